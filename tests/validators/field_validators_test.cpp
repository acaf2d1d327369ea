// Length, character, id-field, number and express re-record validators.
#include "ui/validators.h"
#include "validator_test_support.h"

namespace {
// Runs the validators on text they may rewrite in place, then checks the return value (1 accepted,
// 0 refused), the rewritten text, the recorded message box and the focus of the fixture's edit
// control. Boxes pile up within one test and OnlyMessage fails on a second one, so a test that
// provokes several refusals clears the recorder between them. Id fields and express sites run from
// tables, one test per row. In this first test the five characters of "  ab " are trimmed to two
// before they are held against the minimum of 3.
TEST_F(ValidatorTest, sqlStringWritesTheTrimmedTextBackAndCountsIt)
{
    CString text("  ab ");
    EXPECT_EQ(ValidateSQLString(&text, 3, &edit, 1), 0);
    EXPECT_EQ(text, "ab");
    EXPECT_EQ(edit.GetText(), "ab");
    EXPECT_EQ(OnlyMessage(), "The string must be at least 3 characters in length.  You have entered 2 characters.");
    EXPECT_TRUE(Focused());
}

TEST_F(ValidatorTest, sqlStringWithoutShowFlagIsQuietAndLeavesTheEdit)
{
    edit.SetText("x");
    CString text("  ab ");
    EXPECT_EQ(ValidateSQLString(&text, 3, &edit, 0), 0);
    EXPECT_EQ(edit.GetText(), "x");
    EXPECT_EQ(OnlyMessage(), "");
    EXPECT_FALSE(Focused());
    // Trimming leaves exactly three characters, so the minimum itself is long enough.
    CString enough(" abc ");
    EXPECT_EQ(ValidateSQLString(&enough, 3, &edit, 1), 1);
    EXPECT_EQ(enough, "abc");
}

// The raw text has three characters and would meet the minimum of 2; only the trimmed "a" falls
// short. This variant has no show flag and moves the focus without a box.
TEST_F(ValidatorTest, trimSqlStringFocusesWithoutMessage)
{
    CString text("  a");
    EXPECT_EQ(ValidateTrimSQLString(&text, 2, &edit), 0);
    EXPECT_EQ(text, "a");
    EXPECT_EQ(OnlyMessage(), "");
    EXPECT_TRUE(Focused());
}

TEST_F(ValidatorTest, stringInListNamesTheSetOrAsksForIntegers)
{
    CString text("12x");
    // The full digit set gets its own wording about integers, while another set, such as "12"
    // below, is listed character by character.
    EXPECT_EQ(ValidateKPXStringInList(&text, "1234567890", &edit, 1), 0);
    EXPECT_EQ(OnlyMessage(), "The value contains one or more invalid characters.This value can contain only integers");
    boxes.Clear();
    EXPECT_EQ(ValidateKPXStringInList(&text, "12", &edit, 1), 0);
    EXPECT_EQ(OnlyMessage(),
              "The string contains one or more invalid characters.  The following characters are the only valid "
              "characters: 12.");
    EXPECT_EQ(ValidateKPXStringInList("12x", "12x"), 1);
    // All of 12x is in the set, so this refusal comes from the extra argument 4, which the
    // three-character text does not meet.
    EXPECT_EQ(ValidateKPXStringInList(&text, 4, "12x", &edit, 0), 0);
}

// One call of ValidateIdField and its results. The output is null for refused rows, where the text
// left behind is not checked; message and focus are compared for every row.
struct IdCase {
    const char* input;
    int show;
    int expected;
    const char* output;
    const char* message;
    bool focused;
};

// The show flag does not silence everything: a single "0" brings the box even with show 0, while
// "00" then only takes the focus and "AB#" does neither. Leading zeros go from accepted ids, so
// 007A becomes 7A, and an empty id is accepted.
const IdCase kIdCases[] = {
    {"", 1, 1, "", "", false},
    {"007A", 1, 1, "7A", "", false},
    {"A-1/2", 1, 1, "A-1/2", "", false},
    {"0", 0, 0, nullptr, "Zero (0) is an invalid entry for this field.", true},
    {"00", 0, 0, nullptr, "", true},
    {"00", 1, 0, nullptr, "Zero (0) is an invalid entry for this field.", true},
    {"AB#", 1, 0, nullptr, "Invalid syntax. AB# contains invalid characters.", true},
    {"AB#", 0, 0, nullptr, "", false},
};

class IdFields : public ValidatorTest, public ::testing::WithParamInterface<IdCase> {};

TEST_P(IdFields, acceptNonZeroRunsOfIdCharacters)
{
    const IdCase& c = GetParam();
    CString text(c.input);
    EXPECT_EQ(ValidateIdField(&text, &edit, c.show), c.expected);
    if (c.expected) {
        EXPECT_EQ(text, c.output);
    }
    EXPECT_EQ(OnlyMessage(), c.message);
    EXPECT_EQ(Focused(), c.focused);
}

// Each row runs with a fresh fixture, so boxes and focus cannot carry over from one row to the
// next.
INSTANTIATE_TEST_SUITE_P(Cases, IdFields, ::testing::ValuesIn(kIdCases));

// The bounds are inclusive: 2592000 passes and 2592001 does not. 2147483648 is one more than a
// signed 32-bit number holds and would turn negative if cut to that size. "12abc" is accepted, so
// digits followed by letters are not refused here; callers that need pure digits must check the
// characters separately.
TEST_F(ValidatorTest, inRangeReadsPastThirtyTwoBitsWithoutWrapping)
{
    struct {
        const char* text;
        long low, high;
        int expected;
    } cases[] = {
        {"2592000", 0, 2592000, 1},
        {"2592001", 0, 2592000, 0},
        {"4294967296", 0, 255, 0}, // 0 in 32 bits
        {"2147483648", 0, 2147483647, 0},
        {"-1", 0, 255, 0},
        {"12abc", 0, 255, 1},
    };
    for (const auto& c : cases) {
        boxes.Clear();
        CString text(c.text);
        EXPECT_EQ(ValidateInRange(&text, c.low, c.high, &edit), c.expected) << c.text;
    }
    CString text("256");
    EXPECT_EQ(ValidateInRange(&text, 0, 255, &edit), 0);
    EXPECT_EQ(OnlyMessage(), "The entered number must be in the range of 0 to 255.");
}

// The third argument decides whether negative values are allowed: with 0 the range starts at 0,
// with 1 it mirrors the upper bound. The hour bound is 20 * 365 * 24 = 175200 and the month bound
// 20 * 12 = 240, so 241 months is the first value refused.
TEST_F(ValidatorTest, ttTimeBoundsAreTwentyYearsPerUnit)
{
    EXPECT_EQ(ValidateTTTime(1, 175200, 0, &edit), 1);
    EXPECT_EQ(ValidateTTTime(1, -175200, 1, &edit), 1);
    EXPECT_EQ(OnlyMessage(), "");
    EXPECT_EQ(ValidateTTTime(1, -1, 0, &edit), 0);
    EXPECT_EQ(OnlyMessage(), "Invalid Hour.  The Hour value must be in the 0 to 175200 range.");
    boxes.Clear();
    EXPECT_EQ(ValidateTTTime(4, 241, 1, &edit), 0);
    EXPECT_EQ(OnlyMessage(), "Invalid Month.  The Month value must be in the -240 to 240 range.");
    boxes.Clear();
    EXPECT_EQ(ValidateTTTime(7, 1, 0, &edit), 0);
    EXPECT_EQ(OnlyMessage(), "Undefined Type 7.");
}

TEST_F(ValidatorTest, callAlertDropsLeadingZerosAndWantsDigits)
{
    CString text("007");
    EXPECT_EQ(ValidateCallAlertField(&text, &edit), 1);
    EXPECT_EQ(text, "7");
    // Stripping the zeros leaves an empty string, so the refusal is about length, with 0
    // characters counted, and not about the value zero.
    CString zeros("000");
    EXPECT_EQ(ValidateCallAlertField(&zeros, &edit), 0);
    EXPECT_EQ(OnlyMessage(), "The string must be at least 1 characters in length.  You have entered 0 characters.");
    boxes.Clear();
    CString letters("7A");
    EXPECT_EQ(ValidateCallAlertField(&letters, &edit), 0);
    EXPECT_EQ(OnlyMessage(), "Invalid syntax. 7A contains invalid characters.");
}

// With the escapes resolved, the accepted path is \\server\share and the refused one is the two
// backslashes alone. Only the number of boxes is checked, not their wording.
TEST_F(ValidatorTest, voicePathNeedsANetworkPrefix)
{
    CString good("\\\\server\\share");
    EXPECT_EQ(ValidateVoicePath(&good, &edit), 1);
    EXPECT_TRUE(boxes.Calls().empty());
    CString bad("\\\\");
    EXPECT_EQ(ValidateVoicePath(&bad, &edit), 0);
    EXPECT_EQ(boxes.Calls().size(), 1u);
    EXPECT_TRUE(Focused());
}

TEST_F(ValidatorTest, zeroAndBlankHelpers)
{
    struct {
        const char* text;
        int allZeros, isZero;
    } cases[] = {{"", 1, 0}, {"000", 1, 1}, {" 00 x", 0, 1}, {"010", 0, 0}, {"x0", 0, 0}};
    for (const auto& c : cases) {
        CString text(c.text);
        EXPECT_EQ(StringAllZeros(&text), c.allZeros) << c.text;
        EXPECT_EQ(NumberIsZero(&text), c.isZero) << c.text;
    }
    CString spaced(" a b ");
    // The blank between the letters goes too, not just those at the ends.
    DumpSpaces(&spaced);
    EXPECT_EQ(spaced, "ab");
    EXPECT_EQ(ValidateRISIIdField("AB-12*"), 1);
    EXPECT_EQ(ValidateRISIIdField("AB 12"), 0);
}

// Needs no show or focus column: the site validator takes no flag, and focus is not checked here.
// As with the ids, a null output marks a refused row.
struct ExpressCase {
    const char* input;
    int expected;
    const char* output;
    const char* message;
};

// Tokens are uppercased and lose their blanks, so " ! w " becomes !W. "!AB" is refused for its
// length although B is no valid token either. Sites run from 1 to 65536 inclusive after leading
// zeros are dropped; 4294967297 is 2^32 + 1 and would pass as site 1 if it were cut to 32 bits.
const ExpressCase kExpressSites[] = {
    {"!a", 1, "!A", ""},
    {" ! w ", 1, "!W", ""},
    {"!X", 0, nullptr, "Invalid Express Re-Record syntax.  Invaild token X.  Valid tokens are: AWSD."},
    {"!", 0, nullptr, "Invalid Express Re-Record syntax.  Missing Token."},
    {"!AB", 0, nullptr, "Invalid Express Re-Record syntax.  Too many characters entered."},
    {"A!", 0, nullptr, "Invalid Express Re-Record syntax near A."},
    {"0065536", 1, "65536", ""},
    {"65537", 0, nullptr, "Invalid Express Re-Record syntax.  Site must be in the range of 1 to 65536"},
    {"4294967297", 0, nullptr, "Invalid Express Re-Record syntax.  Site must be in the range of 1 to 65536"},
    {"000", 0, nullptr, "Zero (0) is an invalid entry for this field."},
    {"12a", 0, nullptr, "The value contains one or more invalid characters.This value can contain only integers"},
    {"", 1, "", ""},
};

class ExpressSites : public ValidatorTest, public ::testing::WithParamInterface<ExpressCase> {};

TEST_P(ExpressSites, acceptSitesAndTokens)
{
    const ExpressCase& c = GetParam();
    CString text(c.input);
    EXPECT_EQ(ValidateExpressReRecordSite(&text, &edit), c.expected);
    if (c.expected) {
        EXPECT_EQ(text, c.output);
    }
    EXPECT_EQ(OnlyMessage(), c.message);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExpressSites, ::testing::ValuesIn(kExpressSites));

TEST_F(ValidatorTest, expressFieldChecksIdsOrZeros)
{
    CString id("007B");
    EXPECT_EQ(ValidateExpressReRecordField(&id, &edit, 0), 1);
    EXPECT_EQ(id, "7B");
    CString number("00");
    EXPECT_EQ(ValidateExpressReRecordField(&number, &edit, 1), 0);
    EXPECT_EQ(OnlyMessage(), "Zero (0) is an invalid entry for this field.");
    // J is not among the AWSD tokens of the site validator, yet the field validator accepts it and
    // uppercases it.
    CString token("!j");
    EXPECT_EQ(ValidateExpressReRecordField(&token, &edit, 1), 1);
    EXPECT_EQ(token, "!J");
}
} // namespace
