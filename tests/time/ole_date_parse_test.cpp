// Date parsing in the user's short-date order, the two-digit year window,
// times alone, AM/PM and month names; the short-date pattern and the text
// built from it.
#include "common/timer.h"
#include "common/timestamp.h"
#include "platform/date_order.h"
#include "platform/oledatetime.h"
#include "ui/date_entry_exchange.h"
#include "support/scoped_time_zone.h"
#include "support/time_test_support.h"

namespace {
// Checks how date texts are read and written under the user's short-date setting. Each test puts a
// pattern into a scoped registry first, because the parser, the formatter and the edit-field text
// take the order of day, month and year from it. Further tests derive that pattern from a locale
// format, follow the fraction of a second through CQDTimestamp, and break day-count values down to
// milliseconds. The last one writes a timestamp as edit text and reads it back under the same
// setting.
struct ParseCase {
    const char* pattern; // the user's short-date setting
    const char* text;
    bool ok;
    const char* fields; // "%Y-%m-%d %H:%M:%S" of the result
};

// Two-digit years turn at 30: 29 becomes 2029 and 30 becomes 1930. A time alone falls on
// 1899-12-30, day 0 of the OLE date count. With AM and PM, 12:00 AM is hour 0, 12:15 pm stays 12
// and 7 pm is 19, while 13:00 PM is refused. A month of 13 is refused under either order; the
// parser does not swap day and month to rescue it.
const ParseCase kParseCases[] = {
    {"M/d/yyyy", "1/2/2003", true, "2003-01-02 00:00:00"},
    {"M/d/yyyy", "12/31/2025 23:59:58", true, "2025-12-31 23:59:58"},
    {"dd.MM.yyyy", "1.2.2003", true, "2003-02-01 00:00:00"},
    {"dd.MM.yyyy", "31.12.2025 8:05", true, "2025-12-31 08:05:00"},
    {"yyyy-MM-dd", "2003-01-02", true, "2003-01-02 00:00:00"},
    {"dd/MM/yyyy", "2003-01-02", true, "2003-01-02 00:00:00"}, // a four-digit year first is always Y-M-D
    {"M/d/yyyy", "1/2/29", true, "2029-01-02 00:00:00"},
    {"M/d/yyyy", "1/2/30", true, "1930-01-02 00:00:00"},
    {"M/d/yyyy", "1/2/99", true, "1999-01-02 00:00:00"},
    {"M/d/yyyy", "14:30", true, "1899-12-30 14:30:00"},
    {"M/d/yyyy", "2:30 PM", true, "1899-12-30 14:30:00"},
    {"M/d/yyyy", "12:00 AM", true, "1899-12-30 00:00:00"},
    {"M/d/yyyy", "12:15 pm", true, "1899-12-30 12:15:00"},
    {"M/d/yyyy", "7 pm", true, "1899-12-30 19:00:00"},
    {"M/d/yyyy", "1/2/2003 2:30:15 PM", true, "2003-01-02 14:30:15"},
    {"M/d/yyyy", "January 5, 2026", true, "2026-01-05 00:00:00"},
    {"dd.MM.yyyy", "5 Jan 2026 10:00", true, "2026-01-05 10:00:00"},
    {"M/d/yyyy", "Monday, Jan 5 2026", true, "2026-01-05 00:00:00"},
    {"M/d/yyyy", "2/29/2004", true, "2004-02-29 00:00:00"},
    {"M/d/yyyy", "2/29/2003", false, ""},
    {"M/d/yyyy", "13/1/2003", false, ""},
    {"dd.MM.yyyy", "1/13/2003", false, ""},
    {"M/d/yyyy", "13:00 PM", false, ""},
    {"M/d/yyyy", "25:00", false, ""},
    {"M/d/yyyy", "no date", false, ""},
    {"M/d/yyyy", "", false, ""},
    {"M/d/yyyy", "5", false, ""},
    {"M/d/yyyy", "1/2/2003 #", false, ""},
};

class ShortDateParse : public ::testing::TestWithParam<ParseCase> {
protected:
    // The test framework builds a new fixture for each row, so each row starts with its own
    // registry object.
    ScopedRegistry registry;
};

TEST_P(ShortDateParse, readsTextsInTheUsersOrder)
{
    const ParseCase& c = GetParam();
    // Must come before the parse, which looks up the field order in this setting.
    registry.SetShortDate(c.pattern);
    COleDateTime value;
    EXPECT_EQ(value.ParseDateTime(c.text), c.ok) << c.text;
    if (c.ok) {
        EXPECT_EQ(value.GetStatus(), COleDateTime::valid);
        EXPECT_EQ(value.Format("%Y-%m-%d %H:%M:%S"), c.fields) << c.text;
    } else {
        // A failed parse must also mark the value, so that code reading only the status notices
        // it.
        EXPECT_EQ(value.GetStatus(), COleDateTime::invalid);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ShortDateParse, ::testing::ValuesIn(kParseCases));

TEST(ShortDate, monthAndDayAloneTakeTheCurrentYear)
{
    ScopedRegistry registry;
    registry.SetShortDate("M/d/yyyy");
    COleDateTime value;
    ASSERT_TRUE(value.ParseDateTime("1/2"));
    EXPECT_EQ(value.GetYear(), COleDateTime::GetCurrentTime().GetYear());
    EXPECT_EQ(value.GetMonth(), 1);
    EXPECT_EQ(value.GetDay(), 2);
}

// Composite codes are spelled out (%F gives yyyy-MM-dd), the weekday name is dropped together with
// its blank, and a month name becomes MM. %e has no leading zero and so gives a single d. A format
// without any date part is refused, and the order in its row is not compared.
TEST(ShortDate, patternFromTheLocalesDateFormat)
{
    struct {
        const char* format;
        bool ok;
        const char* pattern;
        DateOrder order;
    } cases[] = {
        {"%m/%d/%y", true, "MM/dd/yy", DateOrder::MonthDayYear},
        {"%d.%m.%Y", true, "dd.MM.yyyy", DateOrder::DayMonthYear},
        {"%Y-%m-%d", true, "yyyy-MM-dd", DateOrder::YearMonthDay},
        {"%F", true, "yyyy-MM-dd", DateOrder::YearMonthDay},
        {"%D", true, "MM/dd/yy", DateOrder::MonthDayYear},
        {"%A %d %B %Y", true, "dd MM yyyy", DateOrder::DayMonthYear},
        {"%e/%m/%Y", true, "d/MM/yyyy", DateOrder::DayMonthYear},
        {"%H:%M", false, "", DateOrder::MonthDayYear},
    };
    for (const auto& c : cases) {
        CString pattern;
        EXPECT_EQ(ShortDatePatternFromStrftime(c.format, pattern), c.ok) << c.format;
        if (c.ok) {
            EXPECT_EQ(pattern, c.pattern) << c.format;
            // Feeding the derived pattern back in shows that both functions agree on the notation.
            EXPECT_EQ(DateOrderOfPattern(pattern), c.order) << c.format;
        }
    }
}

TEST(ShortDate, settingOverridesTheLocale)
{
    ScopedRegistry registry;
    // LC_ALL outranks the other locale variables, so the result does not depend on the machine's
    // own language settings.
    setenv("LC_ALL", "C", 1);
    EXPECT_EQ(GetUserShortDatePattern(), "MM/dd/yy"); // the C locale's "%m/%d/%y"
    registry.SetShortDate("dd.MM.yyyy");
    EXPECT_EQ(GetUserShortDatePattern(), "dd.MM.yyyy");
    EXPECT_EQ(GetUserDateOrder(), DateOrder::DayMonthYear);
    unsetenv("LC_ALL");
}

// The separators come from the setting, but the widths do not: d/M/yy still yields two-digit day
// and month codes and a four-digit year. An unknown run such as ww disappears along with the
// separator before it.
TEST(ShortDate, internationalFormatFollowsTheSetting)
{
    struct {
        const char* setting;
        const char* format;
    } cases[] = {
        {"M/d/yyyy", "%m/%d/%Y %H:%M"},
        {"dd.MM.yyyy", "%d.%m.%Y %H:%M"},
        {"yyyy-MM-dd", "%Y-%m-%d %H:%M"},
        {"d/M/yy", "%d/%m/%Y %H:%M"},
        {"yyyy/MM/dd/ww", "%Y/%m/%d %H:%M"},
        {"d..M", "%d..%m %H:%M"}, // an empty run between two separators shows nothing
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildInternationalFormat(c.setting), c.format) << c.setting;

    // Set before the CTime below is built, since its constructor takes the fields as local time.
    ScopedTimeZone zone("Europe/Berlin");
    ScopedRegistry registry;
    registry.SetShortDate("dd.MM.yyyy");
    CTime time(2026, 3, 5, 14, 7, 9);
    EXPECT_EQ(InternationalFormatDateTimeString(time), "05.03.2026 14:07");
    // A zeroed timestamp is shown as the start of 1980.
    _qdTIMESTAMP_STRUCT null{};
    EXPECT_EQ(InternationalFormatDateTimeString(null), "01.01.1980 00:00");
}

// The digits after the point are a decimal fraction stored as milliseconds, so .250 gives 250 and
// .5 gives 500.
TEST(ShortDate, timestampParsesTheFractionAfterThePoint)
{
    ScopedRegistry registry;
    registry.SetShortDate("M/d/yyyy");
    CQDTimestamp t;
    EXPECT_EQ(t.ParseDateTime("12/31/2025 23:59:58.250"), 1);
    EXPECT_EQ(t.Format("%Y-%m-%d %H:%M:%S.%t"), "2025-12-31 23:59:58.250");
    EXPECT_EQ(t.m_timestamp.fraction, 250u);

    const _qdTIMESTAMP_STRUCT before = t.m_timestamp;
    EXPECT_EQ(t.ParseDateTime("not a date"), 0);
    // A refused text leaves the earlier value whole, fraction included.
    EXPECT_EQ(t.Format("%Y-%m-%d %H:%M:%S.%t"), "2025-12-31 23:59:58.250");
    // With nothing before the point the call still returns 1, but the stored fraction stays at
    // 250.
    EXPECT_EQ(t.ParseDateTime(".5"), 1);
    EXPECT_EQ(t.m_timestamp.fraction, before.fraction);
    EXPECT_EQ(t.ParseDateTime("1/2/2003 10:00:00.5"), 1);
    EXPECT_EQ(t.m_timestamp.fraction, 500u);
}

TEST(OleDate, valuesBreakDownToTheMillisecond)
{
    COleDateTime value(2026, 3, 5, 14, 7, 9);
    // A day has 86,400,000 milliseconds. The sum is a binary fraction that need not hold 42 ms
    // exactly, so the breakdown has to round to the nearest millisecond.
    const double withMs = value.m_dt + 42 / 86400000.0;
    EXPECT_EQ(CTimer::GetMillisecondsFromDate(withMs), 42);
    CQDTimestamp stamp;
    stamp = withMs;
    EXPECT_EQ(stamp.Format("%Y-%m-%d %H:%M:%S.%t"), "2026-03-05 14:07:09.042");
    // The last millisecond of a second must not be rounded up into 14:07:10.
    const double almost = value.m_dt + 999 / 86400000.0;
    stamp = almost;
    EXPECT_EQ(stamp.Format("%H:%M:%S.%t"), "14:07:09.999");

    // Before day 0 the fraction still counts forward from midnight.
    EXPECT_EQ(COleDateTime(-1.25).Format("%Y-%m-%d %H:%M:%S"), "1899-12-29 06:00:00");
    // The whole part -1 names 1899-12-29, and the .25 adds six hours to that day.
    EXPECT_DOUBLE_EQ(COleDateTime(1899, 12, 29, 6, 0, 0).m_dt, -1.25);
    // OLE dates begin with the year 100, so year 1 cannot be represented.
    EXPECT_EQ(COleDateTime(1, 1, 1, 0, 0, 0).GetStatus(), COleDateTime::invalid);
}
} // namespace

namespace {
// The edit text has a two-digit year and slashes whatever the setting says; only the field order
// follows it. Reading 26 back as 2026 relies on the two-digit year window.
TEST(TimestampExchange, editTextReadsBackInTheUsersOrder)
{
    ScopedRegistry registry;
    struct {
        const char* setting;
        const char* text;
    } cases[] = {{"M/d/yyyy", "03/05/26 14:07:09.042"}, {"dd.MM.yyyy", "05/03/26 14:07:09.042"},
                 {"yyyy-MM-dd", "26/03/05 14:07:09.042"}};
    for (const auto& c : cases) {
        registry.SetShortDate(c.setting);
        _qdTIMESTAMP_STRUCT stamp{};
        stamp.year = 2026, stamp.month = 3, stamp.day = 5, stamp.hour = 14, stamp.minute = 7, stamp.second = 9;
        stamp.fraction = 42;
        CQDTimestamp value(stamp);
        EXPECT_EQ(TimestampEditText(value), c.text) << c.setting;

        CQDTimestamp read;
        EXPECT_EQ(TimestampFromEditText(CString(c.text), read), 1) << c.setting;
        EXPECT_EQ(read.Format("%Y-%m-%d %H:%M:%S.%t"), "2026-03-05 14:07:09.042") << c.setting;
        // A refused text must leave the timestamp read just before as it was.
        EXPECT_EQ(TimestampFromEditText(CString("soon"), read), 0);
        EXPECT_EQ(read.Format("%Y-%m-%d %H:%M:%S.%t"), "2026-03-05 14:07:09.042");
    }
}
} // namespace
