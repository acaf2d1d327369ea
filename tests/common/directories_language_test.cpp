// The command-line switch that chooses the user-interface language.
#include "common/language.h"

#include "platform/command_line.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(LanguageSwitch, knownSwitchesComparedExactly)
{
    // The word after the colon must match in full and in case: "German" and "germanx" are both
    // refused. "ask" is a known word with language 0, so only the result tells it from a failure.
    const struct {
        const char* line;
        int result;
        unsigned long language;
    } cases[] = {
        {"docketry.exe /lang:german /other", 1, 1031},
        {"docketry.exe /lang:German", 0, 99},
        {"docketry.exe", 0, 99},
        {"docketry.exe /lang:ukeng", 1, 2057},
        {"docketry.exe /lang:useng", 1, 1033},
        {"docketry.exe /lang:french /x", 1, 1036},
        {"docketry.exe /lang:spanish", 1, 3082},
        {"docketry.exe /lang:port", 1, 2070},
        {"docketry.exe /lang:ask", 1, 0},
        {"docketry.exe /lang:germanx", 0, 99},
        {"docketry.exe /lang:", 0, 99},
        // Only the first switch counts.
        {"docketry.exe /lang:klingon /lang:german", 0, 99},
        {"", 0, 99},
    };
    for (const auto& c : cases) {
        // Set anew for each line. 99 is none of the languages in the table, so it shows that a
        // refused switch leaves the caller's value alone.
        unsigned long language = 99;
        EXPECT_EQ(ParseLanguageSwitch(c.line, &language), c.result) << c.line;
        EXPECT_EQ(language, c.language) << c.line;
    }
    EXPECT_EQ(ParseLanguageSwitch(nullptr, nullptr), 0);
}

TEST(LanguageSwitch, programsOwnCommandLine)
{
    // The test program is started without a language switch.
    const std::string line = GetCommandLine();
    // Shows that the line is that of this process and not an empty one, for which the next check
    // would pass too. It depends on the name of the test executable.
    EXPECT_NE(line.find("test_common"), std::string::npos) << line;
    unsigned long language = 99;
    EXPECT_EQ(ParseCommandLineLanguageArguments(&language), 0);
    EXPECT_EQ(language, 99u);
}

} // namespace
