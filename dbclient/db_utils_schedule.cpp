// The first-run time of a schedule: daily once a day, daily within a window
// of the day, and weekly on a mask of weekdays, from a given now.
//
// Times of day are hours times 100 plus minutes.  "The next day" keeps the
// wall-clock time across a change of daylight saving time.
#include "common/timestamp.h"
#include "dbclient/db_utils.h"
#include "dbclient/schema_records.h"

namespace {

struct Fields {
    int year, month, day, hour, minute, second, weekday;  // weekday: 0 Sunday
};

Fields Local(CTime t)
{
    struct tm f {};
    if (!t.GetLocalTm(&f)) return {1970, 1, 1, 0, 0, 0, 4};
    return {f.tm_year + 1900, f.tm_mon + 1, f.tm_mday, f.tm_hour, f.tm_min, f.tm_sec, f.tm_wday};
}

// Local fields as a CTime (the day may run past the month's end); the zero
// time when they lie outside CTime's range.
CTime Make(int year, int month, int day, int hour, int minute, int second)
{
    try {
        return CTime(year, month, day, hour, minute, second);
    } catch (const CInvalidArgException&) {
        return CTime(0);
    }
}

CTime DateAt(const Fields& d, int timeOfDay) { return Make(d.year, d.month, d.day, timeOfDay / 100, timeOfDay % 100, 0); }

CTime DateAt(const _qdTIMESTAMP_STRUCT& d, int timeOfDay)
{
    return Make(d.year, d.month, d.day, timeOfDay / 100, timeOfDay % 100, 0);
}

CTime NextDay(CTime t)
{
    const Fields f = Local(t);
    return Make(f.year, f.month, f.day + 1, f.hour, f.minute, f.second);
}

bool HasDate(const _qdTIMESTAMP_STRUCT& d) { return d.year != 0; }

CTime OnceADay(CTime now, const _ScheduleFixedRecord& s)
{
    const Fields t = Local(now);
    const CTime a = DateAt(t, s.DailyOccursOnceAt);
    if (HasDate(s.DurationStartingDate)) {
        const _qdTIMESTAMP_STRUCT& sd = s.DurationStartingDate;
        if (now < Make(sd.year, sd.month, sd.day, t.hour, t.minute, t.second))
            return DateAt(sd, s.DailyOccursOnceAt);
    }
    return now > a ? NextDay(a) : a;
}

CTime Window(CTime now, const _ScheduleFixedRecord& s)
{
    if (HasDate(s.DurationStartingDate)) {
        const _qdTIMESTAMP_STRUCT& sd = s.DurationStartingDate;
        if (now < Make(sd.year, sd.month, sd.day, 0, 0, 0)) return DateAt(sd, s.DailyStartingTime);
        const _qdTIMESTAMP_STRUCT& ed = s.DurationEndingDate;
        if (HasDate(ed) && now > Make(ed.year, ed.month, ed.day, 23, 59, 59)) return DateAt(ed, s.DailyEndingTime);
    }
    const Fields t = Local(now);
    const CTime start = DateAt(t, s.DailyStartingTime);
    const CTime end = DateAt(t, s.DailyEndingTime);
    const CTime own = Make(t.year, t.month, t.day, t.hour, t.minute, 0);
    if (start <= end) {
        if (now < start) return start;
        if (now <= end) return own;
        return NextDay(start);
    }
    // A window whose end lies before its start runs over midnight: from the
    // start to the end of the day, and from midnight to the end.
    if (now >= start || now <= end) return own;
    return start;
}

}  // namespace

void CalculateOriginalScheduleWillRunNextAt(CTime now, _ScheduleFixedRecord* schedule)
{
    if (!schedule) return;
    const _ScheduleFixedRecord& s = *schedule;
    CTime result(0);
    bool weekly = false;
    if (s.OccuranceType == 0) {
        if (s.DailyFrequencyType == 0)
            result = s.HowManyRunsType == 0 ? now : OnceADay(now, s);
        else if (s.DailyFrequencyType == 1)
            result = Window(now, s);
    } else if (s.OccuranceType == 1) {
        if (s.DailyFrequencyType == 0) {
            result = OnceADay(now, s);
            weekly = true;
        } else if (s.DailyFrequencyType == 1) {
            result = Window(now, s);
            weekly = true;
        }
    }
    _qdTIMESTAMP_STRUCT& next = schedule->WillRunNextAt;
    if (weekly) {
        // Monday is bit 0, Sunday bit 6; the result's own day counts.  A
        // mask without any of the seven days has no next run.
        int day = 0;
        for (; day < 7; ++day) {
            const int weekday = (Local(result).weekday + 6) % 7;  // Monday 0 .. Sunday 6
            if (s.WeeklyOnWhatDaysMask & (1u << weekday)) break;
            result = NextDay(result);
        }
        if (day == 7) {
            next.year = 0;
            next.month = next.day = next.hour = next.minute = next.second = 0;
            return;
        }
    }
    const Fields f = Local(result);
    next.year = int16_t(f.year);
    next.month = uint16_t(f.month);
    next.day = uint16_t(f.day);
    next.hour = uint16_t(f.hour);
    next.minute = uint16_t(f.minute);
    next.second = 0;
}
