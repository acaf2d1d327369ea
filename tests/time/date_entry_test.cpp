// Typed dates and times and the expansion of date search statements.
#include "platform/message_box.h"
#include "platform/ctime.h"
#include "ui/date_entry.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// Runs typed dates, times and search statements through the entry checks and compares the result
// code, the loaded parts and the message box. The fixture supplies a recorder for message boxes
// and an edit control held in memory, so a test can read what the user would have seen. Most cases
// sit in tables, where a refused text carries its message number or message text. The recorder
// keeps its calls until cleared, so a test that provokes several messages must clear it before it
// reads the next one.
class DateEntry : public ::testing::Test {
protected:
    // Gives the text of the one recorded box, or an empty text when none was shown. The checks
    // here do not stop the test, so with two boxes it reports a failure and still returns the
    // first text.
    std::string OnlyMessage()
    {
        const auto calls = boxes.Calls();
        if (calls.empty())
            return "";
        EXPECT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].caption, "Error");
        return calls[0].text.str();
    }
    ScopedMessageBoxRecorder boxes;
    MemoryEditControl edit;
};

struct DateCase {
    const char* text;
    int message; // 0: loads
    // Compared only in rows that load; refused rows hold zeros as filler.
    int year, month, day;
};

// The rows also fix which check answers first. 2/29/2100 is refused for its day, since 2100 is no
// leap year while 2000 is, although its year also lies past 2036; so the day is checked before the
// range. 01/01/1970 and 12/31/2036 are the outermost days that load.
const DateCase kDates[] = {
    {"2/29/2004", 0, 2004, 2, 29},   {"2/29/2000", 0, 2000, 2, 29},    {"12/31/2036", 0, 2036, 12, 31},
    {"01/01/1970", 0, 1970, 1, 1},   {"2/29/2100", 25659, 0, 0, 0},    {"12/31/1969", 26087, 0, 0, 0},
    {"1/1/2037", 26087, 0, 0, 0},    {"1/1/99", 25649, 0, 0, 0},       {"12/31/20366", 25650, 0, 0, 0},
    {"12-31-2025", 25651, 0, 0, 0},  {"/12/2025", 25652, 0, 0, 0},     {"12312025", 25651, 0, 0, 0},
    {"12/312025", 25653, 0, 0, 0},   {"12//2025", 25654, 0, 0, 0},     {"12/31/20/", 25656, 0, 0, 0},
    {"1/12/12/", 25656, 0, 0, 0},    {"123/1234/", 25655, 0, 0, 0},    {"1a/1/2025", 25656, 0, 0, 0},
    {"13/1/2025", 25657, 0, 0, 0},   {"1/1/40000", 25658, 0, 0, 0},    {"4/31/2025", 25659, 0, 0, 0},
};

TEST_F(DateEntry, datesLoadOrAreRefusedInOrder)
{
    for (const auto& c : kDates) {
        boxes.Clear();
        CString text(c.text);
        // Starting at -1 lets the refused rows show that the caller's year was not written.
        short y = -1, m = -1, d = -1;
        EXPECT_EQ(ValidateAndLoadDate(&text, &edit, &y, &m, &d, 0), c.message == 0 ? 1 : 0) << c.text;
        if (c.message == 0) {
            EXPECT_EQ(y, c.year);
            EXPECT_EQ(m, c.month);
            EXPECT_EQ(d, c.day);
            EXPECT_EQ(OnlyMessage(), "") << c.text;
        } else {
            // ValidateAndLoadDate answers only 1 or 0, so the exact message number is taken from
            // CheckDateText, which accepts null for parts the caller does not want.
            EXPECT_EQ(CheckDateText(CString(c.text), DateTextForm::Entry, nullptr, nullptr, nullptr), c.message)
                << c.text;
            EXPECT_EQ(y, -1);
            EXPECT_FALSE(OnlyMessage().empty());
        }
    }
}

TEST_F(DateEntry, refusalShowsTheTextAndFocusesUnlessQuiet)
{
    CString text("1/1/2037");
    short y, m, d;
    EXPECT_EQ(ValidateAndLoadDate(&text, &edit, &y, &m, &d, 0), 0);
    EXPECT_EQ(OnlyMessage(), "Date out of range.\nPlease use date values between January 1, 1970 and December 31, 2036.");
    EXPECT_TRUE(edit.WholeTextSelectedAndFocused());

    boxes.Clear();
    // A new control, because the first one has already received the focus and its count would not
    // be zero.
    MemoryEditControl quietEdit;
    EXPECT_EQ(ValidateAndLoadDate(&text, &quietEdit, &y, &m, &d, 1), 0);
    EXPECT_EQ(OnlyMessage(), "");
    EXPECT_EQ(quietEdit.FocusCount(), 0);
}

// The entry form finds a text as short as 1/2/03 too short; the search form reads on and refuses
// its year, which is not widened to 2003. 2/30/1900 is wrong in day and year and gets the year's
// number; in 2000 the same day is what gets reported.
TEST_F(DateEntry, searchDatesTakeShortTextsAndCheckTheYearFirst)
{
    struct {
        const char* text;
        int message;
    } cases[] = {{"1/2/03", 26087}, {"2/30/1900", 26087}, {"2/30/2000", 25659}, {"1/2/2003", 0}, {"1/2/3", 25649}};
    for (const auto& c : cases)
        EXPECT_EQ(CheckDateText(CString(c.text), DateTextForm::Search, nullptr, nullptr, nullptr), c.message)
            << c.text;
}

TEST_F(DateEntry, timesLoadOrAreRefused)
{
    struct {
        const char* text;
        int message;
        int hour, minute;
    } cases[] = {
        {"9:05", 0, 9, 5},     {"09:05", 0, 9, 5},    {"9:305", 0, 9, 5},    {"23:59", 0, 23, 59},
        {"9:5", 25660, 0, 0},  {"123:45", 25661, 0, 0}, {"1230", 25662, 0, 0}, {":1230", 25663, 0, 0},
        {"123:4", 25663, 0, 0}, {"12:3", 25663, 0, 0}, {"1a:30", 25663, 0, 0}, {"24:00", 25664, 0, 0},
        {"12:60", 25665, 0, 0},
    };
    for (const auto& c : cases) {
        short h = -1, m = -1;
        // Zero means the time was loaded; any other result is the message number.
        EXPECT_EQ(CheckTimeText(CString(c.text), &h, &m), c.message) << c.text;
        if (c.message == 0) {
            EXPECT_EQ(h, c.hour) << c.text;
            EXPECT_EQ(m, c.minute) << c.text;
        }
    }
    // With seconds, an empty minute counts as zero, so 1::5 loads as 1:00:05. Nothing before the
    // first colon gives the same number as hour 24.
    struct {
        const char* text;
        int message;
        int hour, minute, second;
    } withSeconds[] = {
        {"12:30:15", 0, 12, 30, 15}, {"1::5", 0, 1, 0, 5},      {"12:30", 25668, 0, 0, 0}, {"1:2", 25666, 0, 0, 0},
        {"12:30:150", 25667, 0, 0, 0}, {":1:2:3", 25664, 0, 0, 0}, {"1:a:30", 25669, 0, 0, 0}, {"1:2:3:4", 25669, 0, 0, 0},
        {"24:00:00", 25664, 0, 0, 0}, {"12:60:00", 25665, 0, 0, 0}, {"12:00:60", 25670, 0, 0, 0},
    };
    for (const auto& c : withSeconds) {
        short h = -1, m = -1, s = -1;
        EXPECT_EQ(CheckTimeTextWithSeconds(CString(c.text), &h, &m, &s), c.message) << c.text;
        if (c.message == 0) {
            EXPECT_EQ(h, c.hour);
            EXPECT_EQ(m, c.minute);
            EXPECT_EQ(s, c.second);
        }
    }
}

TEST_F(DateEntry, dateTimeNeedsABlank)
{
    CString text("1/2/2003");
    short y, mo, d, h, mi, s;
    EXPECT_EQ(ValidateAndLoadDateTime(&text, &edit, &y, &mo, &d, &h, &mi, 0), 0);
    EXPECT_EQ(OnlyMessage(), "Invalid date/time entered.  Please use the format MM/DD/YYYY HH:MM.");
    CString full("1/2/2003 14:30:15");
    // The overload with a pointer for the seconds takes HH:MM:SS; the one above stops at the
    // minutes.
    EXPECT_EQ(ValidateAndLoadDateTime(&full, &edit, &y, &mo, &d, &h, &mi, &s, 0), 1);
    EXPECT_EQ(y, 2003);
    EXPECT_EQ(h, 14);
    EXPECT_EQ(s, 15);
    // The first refusal is still recorded and would make OnlyMessage count two boxes.
    boxes.Clear();
    CString both("1/2/2003 24:00");
    EXPECT_EQ(ValidateDateTime(&both, &edit), 0);
    EXPECT_EQ(OnlyMessage(), "Invalid time; unknown hour.  The hour must be in the range of 0 to 23.");
}

struct ExpandCase {
    const char* input;
    int expected;
    const char* output;
    const char* message;
};

// A statement stands for the whole period it names: 1/2/2003 14 runs from 14:00:00 to 14:59:59,
// and a time given to the second stays one moment. Comparisons pick the edge that keeps their
// meaning: < and >= take the start, <= and > take the end, so >1/2/2003 excludes that whole day.
// In a range the left side takes its start and the right side its end. One comma at the end is
// accepted, an empty statement before another is not.
const ExpandCase kExpansions[] = {
    {"1/2/2003", 1, "1/2/2003 00:00:00-1/2/2003 23:59:59", ""},
    {"1/2/2003 14", 1, "1/2/2003 14:00:00-1/2/2003 14:59:59", ""},
    {"1/2/2003 14:30", 1, "1/2/2003 14:30:00-1/2/2003 14:30:59", ""},
    {"1/2/2003 14:30:15", 1, "1/2/2003 14:30:15", ""},
    {"1/2/2003 8:5:7", 1, "1/2/2003 08:05:07", ""},
    {"1/2/03", 0, nullptr, "The statement contains invalid data at or before 1/2/03."},
    {"<1/2/2003", 1, "<1/2/2003 00:00:00", ""},
    {"<=1/2/2003", 1, "<=1/2/2003 23:59:59", ""},
    {">1/2/2003", 1, ">1/2/2003 23:59:59", ""},
    {">=1/2/2003 14", 1, ">=1/2/2003 14:00:00", ""},
    {">1/2/2003 14:30:15", 1, ">1/2/2003 14:30:15", ""},
    {"=1/2/2003", 0, nullptr, "The statement contains invalid data at or before =1/2/2003."},
    {"<<<1/2/2003", 0, nullptr, "The statement contains invalid data at or before <<<1/2/2003."},
    {"1/2/2003 8-1/3/2003", 1, "1/2/2003 08:00:00-1/3/2003 23:59:59", ""},
    {"1/2/2003 - 1/3/2003 12:00:00", 1, "1/2/2003 00:00:00-1/3/2003 12:00:00", ""},
    {"1/2/2003-", 0, nullptr, "The statement contains invalid data at or before 1/2/2003-."},
    {"1/2/2003,,1/5/2003", 0, nullptr, "The statement contains invalid data at or before ."},
    {",1/5/2003", 0, nullptr, "The statement contains invalid data at or before ."},
    {"1/2/2003,", 1, "1/2/2003 00:00:00-1/2/2003 23:59:59", ""},
    {"1/2/2003, >=1/5/2003", 1, "1/2/2003 00:00:00-1/2/2003 23:59:59,>=1/5/2003 00:00:00", ""},
    {"1/2/2003 14:", 0, nullptr, "The statement contains invalid data at or before 1/2/2003 14:."},
    {"1/2/2003 25", 0, nullptr, "Invalid time; unknown hour.  The hour must be in the range of 0 to 23."},
    {"13/2/2003", 0, nullptr, "Invalid date; month must be in the range of 1 to 12."},
    {"1/2/1960", 0, nullptr,
     "Date out of range.\nPlease use date values between January 1, 1970 and December 31, 2036."},
    {"1/2/2003 a", 0, nullptr, "The statement contains invalid data at or before 1/2/2003 a."},
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second Test base
// beside the one from DateEntry.
class Expansions : public DateEntry, public ::testing::WithParamInterface<ExpandCase> {};

TEST_P(Expansions, becomeExplicitRanges)
{
    const ExpandCase& c = GetParam();
    CString input(c.input);
    // Old content shows that the result replaces the text and is not appended to it.
    CString output("left over");
    EXPECT_EQ(ValidateAndExpandDateTimeRange(&input, &edit, &output), c.expected);
    EXPECT_EQ(input, c.input);
    // Refused rows have a null output, which must not be compared.
    if (c.expected) {
        EXPECT_EQ(output, c.output);
    }
    EXPECT_EQ(OnlyMessage(), c.message);
}

INSTANTIATE_TEST_SUITE_P(Cases, Expansions, ::testing::ValuesIn(kExpansions));

TEST_F(DateEntry, monthAndDayTakeTheCurrentYear)
{
    CString input("1/2");
    CString output;
    ASSERT_EQ(ValidateAndExpandDateTimeRange(&input, &edit, &output), 1);
    // Taken from the clock, so the expected text holds in whichever year the test runs.
    const CString year = CTime::GetCurrentTime().Format("%Y");
    EXPECT_EQ(output, "1/2/" + year + " 00:00:00-1/2/" + year + " 23:59:59");
}

// A field for one moment cannot hold a range, so the text is rewritten to the first second of the
// period: hour 14 becomes 14:00:00.
TEST_F(DateEntry, singleDateFieldKeepsTheStartOfItsPeriod)
{
    CString text("1/2/2003 14");
    short y, mo, d, h, mi, s;
    ASSERT_EQ(ValidateAndGetExpandDateTime(&text, &edit, &y, &mo, &d, &h, &mi, &s), 1);
    EXPECT_EQ(text, "1/2/2003 14:00:00");
    EXPECT_EQ(h, 14);
    EXPECT_EQ(mi, 0);
    CString bad("=1/2/2003");
    EXPECT_EQ(ValidateAndGetExpandDateTime(&bad, &edit, &y, &mo, &d, &h, &mi, &s), 0);
    EXPECT_EQ(OnlyMessage(), "The statement contains invalid data at or before =1/2/2003.");
}

TEST_F(DateEntry, helpers)
{
    CString rest("a,b"), statement;
    // Cuts off the text before the first comma; the comma ends up in neither part.
    GetNextDateTimeStatement(&rest, &statement);
    EXPECT_EQ(statement, "a");
    EXPECT_EQ(rest, "b");
    CString digits("7");
    MakeTwoDigits(&digits);
    EXPECT_EQ(digits, "07");
    CString empty;
    MakeTwoDigits(&empty);
    EXPECT_EQ(empty, "");
    // The index starts at 0 for January. February holds 28 here, so the leap day has to be added
    // by whoever uses the table.
    EXPECT_EQ(DaysInMonth[1], 28);
}
} // namespace
