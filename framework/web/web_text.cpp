// Conversion of texts at the Java boundary.  The virtual machine's
// "modified UTF-8" equals standard UTF-8 for every character that
// Windows-1252 holds (all lie in the basic plane, and a C text holds no
// zero byte), so the standard conversion is exact on the way in; on the way
// back, the modified forms of U+0000 and of supplementary characters have no
// Windows-1252 form and become '?', so a Java string is never cut short.
#include "framework/web/web_text.h"

#include <string>

#include "platform/codepage.h"

jstring NewJavaString(JNIEnv* env, const char* text)
{
    std::string utf8 = Utf8From1252(text ? text : "");
    return env->NewStringUTF(utf8.c_str());
}

CString JavaStringText(JNIEnv* env, jstring text)
{
    if (!text) return CString();
    const char* utf = env->GetStringUTFChars(text, nullptr);
    if (!utf) {
        if (env->ExceptionCheck()) env->ExceptionClear();
        return CString();
    }
    std::string converted = Cp1252FromUtf8(utf);
    env->ReleaseStringUTFChars(text, utf);
    return CString(converted.data(), static_cast<int>(converted.size()));
}
