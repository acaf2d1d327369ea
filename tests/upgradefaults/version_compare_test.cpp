// Version texts as the upgrade compares them: three numbers against four
// is lower, other differing counts and fewer than three numbers say
// nothing, equal counts compare number by number, and a text that is not
// wholly a version (a number past 32 bits, text after the last number) is
// never newer.
#include <gtest/gtest.h>

#include "autoupgrade/au_parse.h"
#include "autoupgrade/patchwell.h"

namespace {

TEST(VersionTexts, compareByTheirCountsThenNumberByNumber)
{
    struct {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"80.4.1626", "80.5.626", -1},  // a weighted sum would make these equal
        {"80.5.626", "80.4.1626", 1},
        {"1.2.3", "1.2.3.0", -1},       // three against four
        {"1.2.3.0", "1.2.3", 0},        // four against three
        {"1.2.3.9", "1.2.4", 0},
        {"1.2.4", "1.2.3.9", -1},
        {"1.0", "1.0.0.1", 0},          // fewer than three numbers
        {"1.0.0.1", "1.0", 0},
        {"2", "1.9.9.9", 0},
        {"1.0", "2.0", 0},
        {"1.2.3", "1.2.4", -1},
        {"1.2.4", "1.2.3", 1},
        {"1.2.3.4", "1.2.3.4", 0},
        {"2.0.0.0", "10.0.0.0", -1},
        {"1.0.0.999999", "1.0.1.0", -1},
        {" 1.0.0.1", "1.0.0.2 ", -1},   // blanks around the numbers
        {"1.0.0.0", "1.0.1.0junk", 0},  // text after the last number
        {"1.0.0.0", "1.0.1.0.7", 0},    // a fifth number
        {"1.0.0", "1.0.1.", 0},
        {"1.0.0.0", "1.0.4294967297.0", 0},  // past 32 bits
        {"1.0.0.0", "1.0.99999999999999999999.0", 0},
        {"1.0.0.2147483647", "1.0.1.0", -1},
        {"", "1.0.0.0", 0},
        {"abc", "1.0", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(patchwell::CompareVersionTexts(c.a, c.b), c.expected) << c.a << " / " << c.b;
        EXPECT_EQ(CompareVersionStrings(c.a, c.b), c.expected) << "exported: " << c.a << " / " << c.b;
    }
}

}  // namespace
