// The next run of a schedule: daily at once a day or within a window,
// weekly on a day mask, with duration dates, in UTC and in a zone whose
// clock changes; a mask without any day ends instead of looping.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/timestamp.h"
#include "dbclient/db_utils.h"
#include "dbclient/schema_records.h"
#include "support/scoped_time_zone.h"
#include "support/timestamp_fields.h"

namespace {

// Builds a zeroed record with the same times for each test: once at 12:00, window 08:00 to 17:00.
// Times of day are written as hour times 100 plus minutes, so 1700 is 17:00. Callers add only what
// their case needs; a weekly schedule has no day until its mask is set.
_ScheduleFixedRecord Schedule(int occurrence, int frequency, int runsType = 0)
{
    _ScheduleFixedRecord s;
    // Has to come before the assignments below. It leaves both duration dates and the weekly mask
    // at zero, which the cases without dates rely on.
    std::memset(static_cast<void*>(&s), 0, sizeof s);
    s.OccuranceType = uint8_t(occurrence);
    s.DailyFrequencyType = uint8_t(frequency);
    s.HowManyRunsType = uint8_t(runsType);
    s.DailyOccursOnceAt = 1200;
    s.DailyStartingTime = 800;
    s.DailyEndingTime = 1700;
    // A marker, not a time: the calculation must leave the fraction as it found it, and the tests
    // look for 321 afterwards.
    s.WillRunNextAt.fraction = 321;
    return s;
}

std::string Next(const _ScheduleFixedRecord& s) { return StampFields(s.WillRunNextAt); }

struct Case {
    const char* what;
    _ScheduleFixedRecord schedule;
    CTime now;
    const char* expected;
};

void RunCases(const Case* cases, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        // Works on a copy because the calculation writes its result into the record it is given,
        // while the table is const.
        _ScheduleFixedRecord s = cases[i].schedule;
        CalculateOriginalScheduleWillRunNextAt(cases[i].now, &s);
        EXPECT_EQ(Next(s), cases[i].expected) << cases[i].what;
        EXPECT_EQ(s.WillRunNextAt.fraction, 321u) << cases[i].what;
    }
}

TEST(Schedule, findsTheNextRunInEveryZone)
{
    for (const char* zone : {"UTC", "America/New_York", "Asia/Kolkata"}) {
        SCOPED_TRACE(zone);
        // Must precede the CTime values, whose constructor takes its fields as local time. The
        // expected texts are wall clock times too, so one table serves all three zones.
        ScopedTimeZone tz(zone);
        // 2026-12-16 is a Wednesday.
        auto at = [](int d, int h, int m, int s = 0) { return CTime(2026, 12, d, h, m, s); };
        _ScheduleFixedRecord onceADay = Schedule(0, 0, 1);
        _ScheduleFixedRecord window = Schedule(0, 1);
        _ScheduleFixedRecord startsLater = Schedule(0, 0, 1);
        // The search moves to the starting date itself: from the 16th at 13:00 the answer is noon
        // on the 24th, although noon has passed today.
        startsLater.DurationStartingDate = Stamp(2026, 12, 24);
        _ScheduleFixedRecord windowLater = Schedule(0, 1);
        windowLater.DurationStartingDate = Stamp(2026, 12, 24);
        _ScheduleFixedRecord windowEnded = Schedule(0, 1);
        windowEnded.DurationStartingDate = Stamp(2026, 12, 1);
        // With both dates set and the end behind now, the result is the window's close on the last
        // day, the 10th at 17:00, which lies in the past.
        windowEnded.DurationEndingDate = Stamp(2026, 12, 10);
        _ScheduleFixedRecord endOnly = Schedule(0, 1);
        endOnly.DurationEndingDate = Stamp(2026, 12, 10);
        _ScheduleFixedRecord overnight = Schedule(0, 1);
        // A start later than the end makes the window run over midnight: 23:00 and 05:59 are
        // inside it, while 12:00 waits for 22:00.
        overnight.DailyStartingTime = 2200;
        overnight.DailyEndingTime = 600;
        _ScheduleFixedRecord mondays = Schedule(1, 0);
        // Bit 0 is Monday and bit 6 Sunday, so Wednesday is 0x04. The runs type stays 0 here, yet
        // the weekly result is noon and not the current minute as in the daily case.
        mondays.WeeklyOnWhatDaysMask = 0x01;
        _ScheduleFixedRecord wednesdays = Schedule(1, 1);
        wednesdays.WeeklyOnWhatDaysMask = 0x04;
        _ScheduleFixedRecord sundays = Schedule(1, 0);
        sundays.WeeklyOnWhatDaysMask = 0x40;
        const Case cases[] = {
            {"at once", Schedule(0, 0, 0), at(16, 9, 41, 17), "2026-12-16 09:41:00"},
            {"once a day, still to come", onceADay, at(16, 10, 0), "2026-12-16 12:00:00"},
            {"once a day, passed", onceADay, at(16, 13, 0), "2026-12-17 12:00:00"},
            {"once a day, exactly now", onceADay, at(16, 12, 0), "2026-12-16 12:00:00"},
            {"once a day, month end", onceADay, at(31, 13, 0), "2027-01-01 12:00:00"},
            {"once a day, starts later", startsLater, at(16, 13, 0), "2026-12-24 12:00:00"},
            {"window, after it", window, at(16, 18, 30), "2026-12-17 08:00:00"},
            {"window, inside it", window, at(16, 12, 15, 40), "2026-12-16 12:15:00"},
            {"window, before it", window, at(16, 7, 0), "2026-12-16 08:00:00"},
            {"window, at its end", window, at(16, 17, 0), "2026-12-16 17:00:00"},
            {"window, starts later", windowLater, at(16, 12, 0), "2026-12-24 08:00:00"},
            {"window, ended", windowEnded, at(16, 12, 0), "2026-12-10 17:00:00"},
            {"window, an ending date alone is not consulted", endOnly, at(16, 12, 0), "2026-12-16 12:00:00"},
            {"window over midnight, late", overnight, at(16, 23, 0), "2026-12-16 23:00:00"},
            {"window over midnight, early", overnight, at(16, 5, 59), "2026-12-16 05:59:00"},
            {"window over midnight, daytime", overnight, at(16, 12, 0), "2026-12-16 22:00:00"},
            {"window over midnight, at its start", overnight, at(16, 22, 0), "2026-12-16 22:00:00"},
            {"weekly on Mondays from a Wednesday", mondays, at(16, 10, 0), "2026-12-21 12:00:00"},
            {"weekly on Wednesdays, the day itself", wednesdays, at(16, 12, 0), "2026-12-16 12:00:00"},
            {"weekly on Wednesdays, window passed", wednesdays, at(16, 18, 0), "2026-12-23 08:00:00"},
            {"weekly on Sundays", sundays, at(16, 10, 0), "2026-12-20 12:00:00"},
        };
        RunCases(cases, sizeof cases / sizeof cases[0]);
    }
}

// Adding 24 hours to noon would give 13:00 in spring and 11:00 in autumn; the expected times hold
// only if the date is advanced and the clock time kept.
TEST(Schedule, keepsTheWallClockTimeOverADaylightSavingChange)
{
    ScopedTimeZone tz("America/New_York");
    _ScheduleFixedRecord onceADay = Schedule(0, 0, 1);
    _ScheduleFixedRecord window = Schedule(0, 1);
    const Case cases[] = {
        // Clocks go forward on 2026-03-08 and back on 2026-11-01.
        {"spring", onceADay, CTime(2026, 3, 7, 13, 0, 0), "2026-03-08 12:00:00"},
        {"autumn", onceADay, CTime(2026, 10, 31, 13, 0, 0), "2026-11-01 12:00:00"},
        {"window, spring", window, CTime(2026, 3, 7, 18, 0, 0), "2026-03-08 08:00:00"},
    };
    RunCases(cases, sizeof cases / sizeof cases[0]);
}

TEST(Schedule, aWeekWithoutAnyDayEndsWithNoDate)
{
    ScopedTimeZone tz("UTC");
    // 0x80 is not zero but lies above Sunday's 0x40, so it names no day either.
    for (uint8_t mask : {uint8_t(0), uint8_t(0x80)}) {
        _ScheduleFixedRecord s = Schedule(1, 0);
        s.WeeklyOnWhatDaysMask = mask;
        // Starts from a real date, so the zeros expected below prove that the calculation cleared
        // it.
        s.WillRunNextAt = {2020, 1, 2, 3, 4, 5, 321};
        CalculateOriginalScheduleWillRunNextAt(CTime(2026, 12, 16, 10, 0, 0), &s);
        // The cast prints the mask as a number; a uint8_t would be streamed as a character.
        EXPECT_EQ(Next(s), "0000-00-00 00:00:00") << int(mask);
        EXPECT_EQ(s.WillRunNextAt.fraction, 321u);
    }
}

// Unlike the empty week, which gives an all-zero date, these kinds give a valid one. In UTC the
// epoch begins at midnight; New York's clocks then showed 19:00 on the day before.
TEST(Schedule, otherKindsTakeTheStartOfTheEpoch)
{
    ScopedTimeZone tz("UTC");
    const Case cases[] = {
        {"monthly", Schedule(2, 0), CTime(2026, 12, 16, 10, 0, 0), "1970-01-01 00:00:00"},
        {"daily, unknown frequency", Schedule(0, 2), CTime(2026, 12, 16, 10, 0, 0), "1970-01-01 00:00:00"},
    };
    RunCases(cases, sizeof cases / sizeof cases[0]);
}

}  // namespace
