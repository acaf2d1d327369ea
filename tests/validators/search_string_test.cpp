// Search strings: normalisation, syntax refusals and the numeric bounds.
#include "ui/validators.h"
#include "validator_test_support.h"

namespace {
// Feeds search strings through validators that clean the text in place or refuse it with one box.
// A table row gives the input, the allowed characters and the numeric kind that sets the upper
// bound, and the parameterised test compares either the cleaned text or the message. The later
// tests cover what the table leaves out: focus, the star mask, the format pass alone, channel
// mappings and single numbers. They share the fixture's recorder, so each of them provokes at most
// one box before calling OnlyMessage.
struct SearchCase {
    const char* input;
    const char* allowed;
    int kind;
    int expected;
    const char* output;  // normalised text when accepted
    const char* message; // the box when refused
};

const char kDigits[] = "1234567890";

// Blanks and leading zeros go from every term, on both sides of a dash: " 007 , 10-020 " becomes
// 7,10-20. A comma at the end is dropped, but one at the start or a doubled one is refused. The
// largest value of a kind is accepted and the next one refused, as with 255 and 256 for
// NUMERIC_KIND_BYTE, while NUMERIC_KIND_NONE lets 99999999999 through. 4294967296 is 2^32, which
// would shrink to 0 in 32 bits, and the 20-digit range end exceeds even 64 bits; both must still
// be reported as too large.
const SearchCase kSearchCases[] = {
    {" 007 , 10-020 ", kDigits, NUMERIC_KIND_INT32, 1, "7,10-20", ""},
    {"0", kDigits, NUMERIC_KIND_INT32, 0, nullptr, "Zero (0) is an invalid entry for this field."},
    {"5,00", kDigits, NUMERIC_KIND_INT32, 0, nullptr, "Zero (0) is an invalid entry for this field."},
    {"5,,6", kDigits, NUMERIC_KIND_INT32, 0, nullptr, "Invalid syntax at or before ,6."},
    {",5", kDigits, NUMERIC_KIND_NONE, 0, nullptr, "Invalid syntax at or before ,5."},
    {"5<>6", kDigits, NUMERIC_KIND_INT32, 0, nullptr, "Invalid format.  <> is not supported."},
    {"<=0005", kDigits, NUMERIC_KIND_INT32, 1, "<=5", ""},
    {"> 12", kDigits, NUMERIC_KIND_INT32, 1, ">12", ""},
    {">", kDigits, NUMERIC_KIND_INT32, 0, nullptr,
     "Invalid syntax at or near > (Syntax is <Token>Number) where <Token> is on of the following: <, >, <=, >=."},
    {">=", kDigits, NUMERIC_KIND_NONE, 0, nullptr,
     "Invalid syntax at or near  (Syntax is <Token>Number) where <Token> is on of the following: <, >, <=, >=."},
    {"1,2,", kDigits, NUMERIC_KIND_INT32, 1, "1,2", ""},
    {"12a", kDigits, NUMERIC_KIND_NONE, 0, nullptr, "The statement contains the following invalid character: a."},
    {"-5", kDigits, NUMERIC_KIND_NONE, 0, nullptr,
     "Invalid syntax. The '-' character can not be the first character (Syntax is #-#)."},
    {"5-", kDigits, NUMERIC_KIND_NONE, 0, nullptr, "Invalid syntax at or near 5 (Syntax is #-#)."},
    {"20-10", kDigits, NUMERIC_KIND_NONE, 1, "20-10", ""}, // the bounds are not compared
    {"2147483647", kDigits, NUMERIC_KIND_INT32, 1, "2147483647", ""},
    {"2147483648", kDigits, NUMERIC_KIND_INT32, 0, nullptr,
     "The value entered is too large. The maximum value allowed is <2,147,483,647>"},
    {"4294967296", kDigits, NUMERIC_KIND_INT32, 0, nullptr,
     "The value entered is too large. The maximum value allowed is <2,147,483,647>"},
    {"1-99999999999999999999", kDigits, NUMERIC_KIND_INT32, 0, nullptr,
     "The value entered is too large. The maximum value allowed is <2,147,483,647>"},
    {"255", kDigits, NUMERIC_KIND_BYTE, 1, "255", ""},
    {"256", kDigits, NUMERIC_KIND_BYTE, 0, nullptr, "The value entered is too large. The maximum value allowed is <255>"},
    {"32767", kDigits, NUMERIC_KIND_SHORT, 1, "32767", ""},
    {"32768", kDigits, NUMERIC_KIND_SHORT, 0, nullptr,
     "The value entered is too large. The maximum value allowed is <32,767>"},
    {"99999999999", kDigits, NUMERIC_KIND_NONE, 1, "99999999999", ""},
    {"ab0,0c1", pszValidIdFieldCharacters, NUMERIC_KIND_NONE, 1, "ab0,c1", ""},
    {"", kDigits, NUMERIC_KIND_INT32, 1, "", ""},
};

class SearchStrings : public ValidatorTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(SearchStrings, normaliseOrRefuseWithTheirMessage)
{
    const SearchCase& c = GetParam();
    CString text(c.input);
    EXPECT_EQ(ValidateSearchString(&text, &edit, c.allowed, c.kind), c.expected);
    // The output is null in refused rows, so it may be compared only after an accepted one. An
    // accepted string must also have shown no box.
    if (c.expected) {
        EXPECT_EQ(text, c.output);
        EXPECT_EQ(OnlyMessage(), "");
    } else {
        EXPECT_EQ(OnlyMessage(), c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SearchStrings, ::testing::ValuesIn(kSearchCases));

TEST_F(ValidatorTest, syntaxRefusalsFocusTheEditButTooLargeLeavesTheFocus)
{
    CString text("5,,6");
    EXPECT_EQ(ValidateSearchString(&text, &edit, kDigits, NUMERIC_KIND_INT32), 0);
    EXPECT_TRUE(Focused());

    // A second control is needed because the first already has the focus from the syntax refusal
    // and could not show that this call left it alone.
    MemoryEditControl other;
    CString large("2147483648");
    EXPECT_EQ(ValidateSearchString(&large, &other, kDigits, NUMERIC_KIND_INT32), 0);
    EXPECT_EQ(other.FocusCount(), 0);
}

// The star is not in kDigits, so it is accepted as a mask of its own and not as an allowed
// character. Other masks are cleaned like search strings, with the blanks around the dash removed.
TEST_F(ValidatorTest, maskStringAcceptsAStarUnchanged)
{
    CString star("*");
    EXPECT_EQ(ValidateMaskString(&star, &edit, kDigits), 1);
    EXPECT_EQ(star, "*");
    CString mask(" 010 - 20 ");
    EXPECT_EQ(ValidateMaskString(&mask, &edit, kDigits), 1);
    EXPECT_EQ(mask, "10-20");
}

TEST_F(ValidatorTest, invalidCharacterOfTheCombinedSetIsNamed)
{
    // Passes the blank pass (letters are allowed there) but the format pass
    // names the allowed set together with the operators.
    CString text("1a");
    EXPECT_EQ(ValidateFormatOfSearchString(&text, &edit, kDigits), 0);
    // The listed set is kDigits followed by the operators ,<>-= and so differs from the table's
    // message, which names the one offending character.
    EXPECT_EQ(OnlyMessage(),
              "The string contains one or more invalid characters.  The following characters are the only valid "
              "characters: 1234567890,<>-=.");
}

// The caller passes no character set; the refusal text shows the digits and operators the
// validator uses. Ranges, plain numbers and comparisons may be mixed in one list, and 05 loses its
// zero as in a search string.
TEST_F(ValidatorTest, channelMappingUsesDigitsAndOperators)
{
    CString text(" 1-3, 05 ,>7");
    EXPECT_EQ(ValidateChannelMapping(&text, &edit), 1);
    EXPECT_EQ(text, "1-3,5,>7");
    CString bad("1,x");
    EXPECT_EQ(ValidateChannelMapping(&bad, &edit), 0);
    EXPECT_EQ(OnlyMessage(),
              "The string contains one or more invalid characters.  The following characters are the only valid "
              "characters: 1234567890,<>-=.");
}

TEST_F(ValidatorTest, singleNumberWithoutShowFlagRefusesQuietly)
{
    // The # is outside the allowed digits. The third argument, 0, is the show flag and keeps the
    // refusal without a box.
    CString text("12#");
    EXPECT_EQ(ValidateSingleNumber(&text, &edit, 0, kDigits), 0);
    EXPECT_EQ(OnlyMessage(), "");
    CString zero("0");
    // This overload has no show flag. Zero is a valid single number and keeps its digit, whereas
    // the search string "0" in the table is refused.
    EXPECT_EQ(ValidateSingleNumber(&zero, &edit, kDigits), 1);
    EXPECT_EQ(zero, "0");
}
} // namespace
