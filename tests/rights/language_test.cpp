// Language suffixes, the saved choice, and language packs.
#include "support/rights_support.h"

#include "common/tmv_string.h"
#include "platform/resources.h"
#include "ui/language_dialog.h"
#include "common/resource_layers.h"

#include <fstream>

namespace {

// The suffix depends on language and region together. 1036 (0x40C) and 3084 (0xC0C) are both
// French, but only the first has a pack suffix. 0x10407 has the low word 0x0407, which is 1031, so
// the bits above the language id are ignored.
TEST(Language, suffixesByLocaleId)
{
    struct Case { DWORD lcid; const char* suffix; };
    for (const Case c : {Case{1031, "deu"}, Case{1036, "fra"}, Case{1043, "nlb"}, Case{2067, "nlb"},
                         Case{2057, "eng"}, Case{2070, "ptg"}, Case{3082, "esn"}, Case{1033, ""},
                         Case{3084, ""}, Case{0x10407, "deu"}, Case{0, ""}})
        EXPECT_STREQ(LanguageSuffix(c.lcid).GetString(), c.suffix) << c.lcid;
    int count = 0;
    const LanguageChoice* choices = LanguageChoices(&count);
    ASSERT_EQ(count, 9);
    EXPECT_STREQ(choices[0].name, "U.S. English");
    EXPECT_EQ(choices[8].lcid, 1043u);
}

// A pack text takes the place of a format string whose arguments are fixed in the code, so count,
// kind and order of conversions must agree. With %s in place of %d a number would be read as a
// pointer. %% takes no argument and does not count as a conversion.
TEST(Language, conversionsMustMatchTheBuiltInText)
{
    EXPECT_TRUE(SameConversions("User <%s> has %d", "Benutzer <%s> hat %d"));
    EXPECT_TRUE(SameConversions("100%% done", "100%% fertig"));
    EXPECT_FALSE(SameConversions("User <%s>", "Benutzer <%s> %s"));
    EXPECT_FALSE(SameConversions("%d days", "%s Tage"));
    EXPECT_FALSE(SameConversions("plain", "%n"));
}

class LanguageOps : public TempRegistry {
protected:
    void TearDown() override
    {
        // The registered table outlives the fixture. Left in place, it would give its texts to
        // later tests that expect the built-in ones.
        UnregisterStringTable(ResourceLayer::LanguagePack);
        TempRegistry::TearDown();
    }
    std::string Program() const { return m_dir + "/quillet"; }
    void WritePack(const char* suffix, const char* body)
    {
        // The suffix is joined to the program's name, as in quilletdeu.lang. The temporary stream
        // closes at the end of the statement, so the file is complete before it is read.
        std::ofstream(m_dir + "/quillet" + suffix + ".lang") << body;
    }
};

TEST_F(LanguageOps, aPackFromTheProgramsFolderReplacesOnlyMatchingTexts)
{
    // Each entry is an id, a tab and a quoted text. The file is UTF-8, and the bytes C3 A4 come
    // back below as the single byte E4.
    WritePack("deu", "# German\n25224\t\"Corvela DE\"\n25223\t\"Corvela %d\"\n28044\t\"Kein Server gew\xC3\xA4hlt.\"\n");
    uint32_t lcid = 1;
    EXPECT_EQ(PerformLanguageOperationsFor(1, 1031, Program(), nullptr, &lcid), 1);
    EXPECT_EQ(lcid, 1031u);
    EXPECT_STREQ(CTMVString(25224, 1).GetString(), "Corvela DE");
    EXPECT_STREQ(CTMVString(25223, 1).GetString(), "Corvela [%s]") << "conversions differ: refused";
    EXPECT_STREQ(CTMVString(28044, 1).GetString(), "Kein Server gew\xE4hlt.");
}

TEST_F(LanguageOps, noSuffixOrNoPackKeepsTheBuiltInTexts)
{
    // A file without a suffix lies ready, but locale 3084 has no suffix and must not pick it up.
    // Locale 1036 has the suffix fra, but no file.
    WritePack("", "25224\t\"Replaced\"\n");
    uint32_t lcid = 7;
    EXPECT_EQ(PerformLanguageOperationsFor(1, 3084, Program(), nullptr, &lcid), 1);
    EXPECT_EQ(lcid, 3084u);
    EXPECT_STREQ(CTMVString(25224, 1).GetString(), "Corvela");
    EXPECT_EQ(PerformLanguageOperationsFor(1, 1036, Program(), nullptr, &lcid), 1);
    EXPECT_STREQ(CTMVString(25224, 1).GetString(), "Corvela");
}

TEST_F(LanguageOps, theSavedChoiceSkipsTheDialogAndCancelWritesNothing)
{
    int shown = 0;
    // The outcome carries locale 1031 even though it is cancelled; the 0 expected in lcid shows
    // that it is dropped.
    LanguageDialogRunner cancel = [&] { ++shown; return LanguageDialogOutcome{IDCANCEL, 1, 1031, 1}; };
    uint32_t lcid = 5;
    setenv("LANG", "nl_NL.UTF-8", 1);
    WritePack("nlb", "25224\t\"Corvela NL\"\n");
    EXPECT_EQ(PerformLanguageOperationsFor(0, 0, Program(), cancel, &lcid), IDCANCEL);
    EXPECT_EQ(lcid, 0u);
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(ReadSavedLanguage().allPresent);
    EXPECT_STREQ(CTMVString(25224, 1).GetString(), "Corvela NL") << "the default locale picks the pack";
    LanguageDialogRunner dutch = [&] { ++shown; return LanguageDialogOutcome{IDOK, 1, 2067, 1}; };
    EXPECT_EQ(PerformLanguageOperationsFor(0, 0, Program(), dutch, &lcid), IDOK);
    EXPECT_EQ(lcid, 2067u);
    // IDOK is 1 too, so the return value cannot tell a saved choice from a confirmed dialog. The
    // counter of dialogs shown does.
    EXPECT_EQ(PerformLanguageOperationsFor(0, 0, Program(), dutch, &lcid), 1 /* IDOK, no dialog */);
    EXPECT_EQ(shown, 2);
    ResetLanguageSelections();
    EXPECT_EQ(PerformLanguageOperationsFor(0, 0, Program(), dutch, &lcid), IDOK);
    EXPECT_EQ(shown, 3);
    unsetenv("LANG");
}

}
