// Java strings through the web layer's text conversion, in a Java virtual
// machine: the machine hands every string over as its modified UTF-8 (U+0000
// as C0 80, a supplementary character as two three-byte halves, a lone half
// as it stands), and each must come back as its Windows-1252 text, never cut
// at a U+0000 and with every character outside Windows-1252 as one '?'.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/web/web_text.h"
#include "support/jvm_environment.h"

namespace {

struct JavaCase {
    const char* what;
    std::u16string units;
    std::string cp1252;
};

TEST(WebText, javaStringsComeBackAsTheirWindows1252Text)
{
    JNIEnv* env = TestJavaEnv();
    ASSERT_NE(env, nullptr);
    const std::vector<JavaCase> cases = {
        {"plain ASCII", u"JOBID=42", "JOBID=42"},
        {"U+0000 inside", std::u16string(u"ab\0cd", 5), "ab?cd"},
        {"U+0000 alone", std::u16string(1, u'\0'), "?"},
        {"surrogate pair", u"x\U0001F600y", "x?y"},
        {"first half alone", std::u16string({u'a', char16_t(0xD83D), u'b'}), "a?b"},
        {"second half alone", std::u16string({u'a', char16_t(0xDE00), u'b'}), "a?b"},
        {"halves the wrong way round", std::u16string({char16_t(0xDE00), char16_t(0xD83D)}), "??"},
        {"Windows-1252 letters", u"\u20AC \u00E9\u00DF \u0160\u0178", "\x80 \xE9\xDF \x8A\x9F"},
        {"outside Windows-1252", u"\u0394\u4E2D", "??"},
    };
    for (const JavaCase& c : cases) {
        jstring s = env->NewString(reinterpret_cast<const jchar*>(c.units.data()), jsize(c.units.size()));
        ASSERT_NE(s, nullptr) << c.what;
        const CString text = JavaStringText(env, s);
        EXPECT_EQ(std::string(text.GetString(), size_t(text.GetLength())), c.cp1252) << c.what;
        env->DeleteLocalRef(s);
    }
    // Every Windows-1252 byte goes to Java and back.
    for (int b = 1; b < 256; ++b) {
        const char one[2] = {char(b), 0};
        jstring s = NewJavaString(env, one);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(std::string(JavaStringText(env, s).GetString()), std::string(one)) << "byte " << b;
        env->DeleteLocalRef(s);
    }
}

}  // namespace
