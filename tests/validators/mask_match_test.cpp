// Matching job values against the search masks of an administrative group.
#include "ui/validators.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
// Checks a value against comma-separated mask terms, and the helpers that classify and clean one
// term. One matching term is enough, and an empty mask matches nothing. Numbers compare by size,
// so 9 lies outside 10-20,>=100.
TEST(MaskMatch, termsCompareByMagnitude)
{
    struct {
        const char* value;
        const char* mask;
        int expected;
    } cases[] = {
        {"15", "10-20,>=100", 1}, {"100", "10-20,>=100", 1}, {"21", "10-20,>=100", 0},
        {"99", "10-20,>=100", 0}, {"9", "10-20,>=100", 0},   {"12345", "*", 1},
        {"7", "=7", 1},           {"7", "7", 1},             {"8", "7", 0},
        {"6", "<7", 1},           {"7", "<7", 0},            {"7", "<=7", 1},
        {"8", ">7", 1},           {"7", ">7", 0},            {"7", "", 0},
        {"7", "007", 1},          {"AB", "AA-AC", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValidateSingleMask(c.value, c.mask), c.expected) << c.value << " in " << c.mask;
}

// The two-character operators must be recognised before > and <, which also begin them. A bare
// number has the type of =.
TEST(MaskMatch, tokenTypesAreTestedInOrder)
{
    struct {
        const char* term;
        int type;
    } cases[] = {{">=5", 1}, {"<=5", 3}, {">5", 0}, {"<5", 2}, {"=5", 4}, {"1-5", 5}, {"*", 6}, {"5", 4}};
    for (const auto& c : cases)
        EXPECT_EQ(IdentifyTokenType(c.term), c.type) << c.term;
}

// Only the first number loses its zeros: 0010-020 keeps 020.
TEST(MaskMatch, stripDropsOperatorsBlanksAndLeadingZeros)
{
    char out[32];
    strip_strcpy(out, " >= 0070\t");
    EXPECT_STREQ(out, "70");
    strip_strcpy(out, "0010-020");
    EXPECT_STREQ(out, "10-020");
}
} // namespace
