// The date and text utilities under several time zones (one of them on the
// day daylight saving time begins), the voice-board channel names, the list
// selection after a deletion and a new report record's defaults.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "common/timestamp.h"
#include "dbclient/db_utils.h"
#include "dbclient/schema_records.h"
#include "support/scoped_time_zone.h"
#include "support/timestamp_fields.h"

namespace {

// One zone with a local time to format in it and the text expected. The same fields can give
// different texts, because the formatting goes through the zone's clock rules.
struct ZoneCase {
    const char* zone;
    // 02:30 on the zone's 2026 spring-forward day (or any day without one),
    // as the local clock shows it.
    _qdTIMESTAMP_STRUCT gap;
    // Where the clock jumps from 02:00 to 03:00, 02:30 does not exist and comes out one hour
    // later, as 03:30. In a zone without a jump that day it stays 02:30.
    const char* gapText;
};

TEST(Dates, formatsThroughLocalTimeInEveryZone)
{
    // New York and Berlin change their clocks on different Sundays in March, so each has its own
    // date. UTC and Kolkata have no daylight saving time and show that the shift comes from the
    // zone and not from the date.
    const ZoneCase zones[] = {
        {"UTC", Stamp(2026, 3, 8, 2, 30, 0), "03/08/2026 02:30:00"},
        {"America/New_York", Stamp(2026, 3, 8, 2, 30, 0), "03/08/2026 03:30:00"},
        {"Europe/Berlin", Stamp(2026, 3, 29, 2, 30, 0), "03/29/2026 03:30:00"},
        {"Asia/Kolkata", Stamp(2026, 3, 29, 2, 30, 0), "03/29/2026 02:30:00"},
    };
    for (const ZoneCase& z : zones) {
        SCOPED_TRACE(z.zone);
        // The zone must be in force before the first conversion of the round and lasts until the
        // end of the loop body, so one zone does not leak into the next.
        ScopedTimeZone tz(z.zone);
        // The fraction of 123 shows up in none of the texts, which end at whole seconds.
        _qdTIMESTAMP_STRUCT t = Stamp(2026, 12, 19, 13, 45, 30, 123);
        char out[kFormattedDateSize];
        EXPECT_EQ(GetFormattedDate(&t, out), 0);
        EXPECT_STREQ(out, "'12/19/2026 13:45:30'");
        CString text;
        EXPECT_EQ(GetFormattedDateWithoutQuotes(&t, text), 0);
        EXPECT_EQ(text, "12/19/2026 13:45:30");
        EXPECT_EQ(GetDisplayDate(&t, &text), 0);
        EXPECT_EQ(text, "12/19/2026 13:45:30");

        // A time the clock skips is read as the system reads it.
        _qdTIMESTAMP_STRUCT gap = z.gap;
        EXPECT_EQ(GetFormattedDateWithoutQuotes(&gap, text), 0);
        EXPECT_EQ(text, z.gapText);

        // Round trip through CTime keeps the fields and leaves the fraction.
        CTime c;
        ConvertDateTime(&t, &c);
        // CTime holds whole seconds only, so it has no fraction to give back. The 777 put in
        // beforehand shows that the conversion leaves that field alone instead of clearing it.
        _qdTIMESTAMP_STRUCT back = Stamp(0, 0, 0, 0, 0, 0, 777);
        ConvertDateTime(&c, &back);
        EXPECT_EQ(back.year, 2026);
        EXPECT_EQ(back.hour, 13);
        EXPECT_EQ(back.second, 30);
        EXPECT_EQ(back.fraction, 777u);
        CTimeToCString(&c, &text);
        EXPECT_EQ(text, "12/19/2026 13:45:30");

        // The third value is the weekday (6, a Saturday) and the last is 500 milliseconds. Neither
        // reaches the timestamp: the day is 19, and the fraction keeps its earlier 42.
        SYSTEMTIME st{2026, 12, 6, 19, 8, 5, 9, 500};
        _qdTIMESTAMP_STRUCT fromSystem = Stamp(0, 0, 0, 0, 0, 0, 42);
        SystemTimeToqdTIMESTAMP_STRUCT(&st, &fromSystem);
        const _qdTIMESTAMP_STRUCT wanted = Stamp(2026, 12, 19, 8, 5, 9, 42);
        // Comparing the bytes covers every field at once, the untouched fraction included.
        EXPECT_EQ(std::memcmp(&fromSystem, &wanted, sizeof fromSystem), 0);
    }
}

TEST(Dates, withoutADateWriteNullOrNothing)
{
    _qdTIMESTAMP_STRUCT none{};
    none.month = 5;  // only the year decides
    char out[kFormattedDateSize];
    // The result of -1 does not mean that the buffer was left alone: "null" is written, without
    // the quotes a real date gets. GetDisplayDate differs and gives an empty text.
    EXPECT_EQ(GetFormattedDate(&none, out), -1);
    EXPECT_STREQ(out, "null");
    CString text = "x";
    EXPECT_EQ(GetFormattedDateWithoutQuotes(&none, text), -1);
    EXPECT_EQ(text, "null");
    EXPECT_EQ(GetDisplayDate(&none, &text), -1);
    EXPECT_EQ(text, "");
    // Before CTime's range the fields are written as they stand.
    _qdTIMESTAMP_STRUCT old = Stamp(1900, 1, 1, 0, 0, 0);
    EXPECT_EQ(GetFormattedDate(&old, out), 0);
    EXPECT_STREQ(out, "'01/01/1900 00:00:00'");
    // A start value other than zero proves that the conversion writes 0 for a date CTime cannot
    // hold, and does not just leave the target as it was.
    CTime zero(12345);
    ConvertDateTime(&old, &zero);
    EXPECT_EQ(zero.GetTime(), 0);
}

TEST(Dates, differencesCountRealSecondsAcrossTheClockChange)
{
    struct Case {
        const char* zone;
        // From 01:00 to 04:00 the clock face moves three hours everywhere. In New York the hour
        // from 02:00 to 03:00 is skipped that day, so only 2 * 3600 = 7200 seconds pass.
        int seconds;
    } cases[] = {{"UTC", 3 * 3600}, {"America/New_York", 2 * 3600}};
    for (const Case& k : cases) {
        ScopedTimeZone tz(k.zone);
        _qdTIMESTAMP_STRUCT a = Stamp(2026, 3, 8, 4, 0, 0), b = Stamp(2026, 3, 8, 1, 0, 0);
        // The two functions take the same arguments but have opposite signs: SubtractTimes gives
        // the first minus the second, TimeDifference the second minus the first.
        EXPECT_EQ(SubtractTimes(&a, &b), k.seconds) << k.zone;
        EXPECT_EQ(TimeDifference(&a, &b), -k.seconds) << k.zone;
    }
}

TEST(Dates, spansByUnitAndMonthNames)
{
    // Units 0 to 4 are minutes, hours, days, weeks and months. A month counts as 31 days, so two
    // of them are 62 days whatever the calendar says. Other units give result 0 and an empty span.
    struct Case {
        int unit, count, result;
        int64_t seconds;
    } cases[] = {{0, 5, 1, 300},      {1, 2, 1, 7200},         {2, 3, 1, 3 * 86400},
                 {3, 2, 1, 14 * 86400}, {4, 2, 1, 62 * 86400}, {5, 2, 0, 0},
                 {-1, 2, 0, 0}};
    for (const Case& k : cases) {
        // The 99 seconds must not survive a refused unit, which sets the span to zero.
        CTimeSpan span(int64_t(99));
        EXPECT_EQ(Get_TT_TimeSpan(k.unit, k.count, &span), k.result) << k.unit;
        EXPECT_EQ(span.GetTotalSeconds(), k.seconds) << k.unit;
    }
    const char* names[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    // Months count from 1 and the array from 0, hence m - 1. The numbers just outside, 0 and 13,
    // give null below.
    for (int m = 1; m <= 12; ++m) EXPECT_STREQ(Get3DigitMonth(m), names[m - 1]);
    EXPECT_EQ(Get3DigitMonth(0), nullptr);
    EXPECT_EQ(Get3DigitMonth(13), nullptr);
}

TEST(Text, trimsAndFiltersCharacters)
{
    char text[] = "Dr. Smith   ";
    EXPECT_STREQ(TrimSpaces(text), "Dr. Smith");
    char blanks[] = "   ";
    EXPECT_STREQ(TrimSpaces(blanks), "");
    CString out;
    // Only the blanks at the end go; the two in front stay. The trimmed text comes back both as
    // the result and through the second argument.
    EXPECT_EQ(TrimCSpaces(CString("  lead and trail  "), &out), "  lead and trail");
    EXPECT_EQ(out, "  lead and trail");

    CString in = "AB-12_c!", filtered = "stale", removed = "#";
    // The result matches the length of the removed text after the call, 4 for "#-_!", and so
    // counts the "#" that was there before. This call itself takes out three characters. The
    // filtered text, in contrast, is replaced, so "stale" is gone.
    EXPECT_EQ(RemoveUnSupportedCharacters(in, filtered, "ABCabc0123456789", removed), 4);
    EXPECT_EQ(filtered, "AB12c");
    EXPECT_EQ(removed, "#-_!") << "removed is added to, not emptied";
    CString same = "a1b2";
    CString none;
    // Input and output are the same object here, so the function must not empty its output before
    // it has read the input.
    EXPECT_EQ(RemoveUnSupportedCharacters(same, same, "ab", none), 2);
    EXPECT_EQ(same, "ab");
}

TEST(Text, voiceBoardChannelNamesBothWays)
{
    // A board has four channels, so the number is (board - 1) * 4 + channel: B2C3 gives 4 + 3 = 7
    // and B10C4 gives 36 + 4 = 40. A path in front of the name is accepted. A missing letter or
    // number gives -220 and sets the channel to -1.
    struct Case {
        const char* text;
        int result, channel;
    } cases[] = {{"dxxxB2C3", 0, 7},      {"dxxxB2C1", 0, 5},   {"dxxxB1C1", 0, 1},  {"/dev/dxxxB10C4", 0, 40},
                 {"dxxB2C3", -220, -1},   {"dxxxB2", -220, -1}, {"dxxxBC3", -220, -1}, {"dxxxB2C", -220, -1},
                 {"", -220, -1}};
    for (const Case& k : cases) {
        int n = 99;
        EXPECT_EQ(DialogicChannelToInt(&n, k.text), k.result) << k.text;
        EXPECT_EQ(n, k.channel) << k.text;
    }
    char out[32];
    EXPECT_EQ(IntToDialogicChannel(5, out), 0);
    EXPECT_STREQ(out, "dxxxB2C1");
    // The 48 channels fill twelve boards, so the round trip also covers board numbers of two
    // digits.
    for (int n = 1; n <= 48; ++n) {
        IntToDialogicChannel(n, out);
        int back = 0;
        ASSERT_EQ(DialogicChannelToInt(&back, out), 0) << out;
        EXPECT_EQ(back, n);
    }
}

TEST(Lists, selectionAfterADeletion)
{
    // The count is that of the entries left. A selection still within them stays, one past the end
    // moves to the last entry (3 left, 3 selected: 2), and an empty list or no selection gives -1.
    struct Case {
        int count, selection, expected;
    } cases[] = {{3, 3, 2}, {3, 1, 1}, {1, 0, 0}, {0, 0, -1}, {2, -1, -1}, {5, 0, 0}, {-1, 2, -1}};
    for (const Case& k : cases) {
        EXPECT_EQ(GetListBoxDeleteSel(k.count, k.selection), k.expected) << k.count << "," << k.selection;
        EXPECT_EQ(GetListCtrlDeleteSel(k.count, k.selection), k.expected);
        EXPECT_EQ(GetComboBoxDeleteSel(k.count, k.selection), k.expected);
    }
}

TEST(Lists, aNewReportRecordHoldsOnlyItsThreeDefaults)
{
    _ReportFixedRecord report;
    // Filling the record with 0xA5 first makes any byte the initializer forgets show up in the
    // comparison below.
    std::memset(static_cast<void*>(&report), 0xA5, sizeof report);
    EXPECT_EQ(InitializeReportFixedRecord(&report), 0);
    EXPECT_EQ(report.DatabaseMask, 1);
    EXPECT_EQ(report.SortSelection, 0);
    EXPECT_EQ(report.SelectRowCount, 250);
    _ReportFixedRecord expected;
    std::memset(static_cast<void*>(&expected), 0, sizeof expected);
    expected.DatabaseMask = 1;
    expected.SelectRowCount = 250;
    // The comparison takes in padding as well as fields, so it holds only if the initializer
    // clears the whole record before it sets its defaults.
    EXPECT_EQ(std::memcmp(&report, &expected, sizeof report), 0);
    // This pins the record's layout: adding, removing or resizing a field shows up here.
    EXPECT_EQ(sizeof report, 4044u);
}

}  // namespace
