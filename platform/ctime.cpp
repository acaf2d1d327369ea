// CTime over time_t and the process's local time zone (TZ), and _ftime.
#include "platform/ctime.h"

#include <climits>
#include <sys/time.h>

// Reads the clock and converts between seconds since 1970 and local calendar fields. Construction
// from fields goes through mktime and a range check. In the other direction GetLocalTm does the
// breakdown for GetAsSystemTime, Field and Format, which answer false, 0 or an empty text when it
// fails. Both _ftime and GetLocalTm call tzset first, because localtime_r need not look at TZ by
// itself.
void _ftime(_timeb* out)
{
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    out->time = now.tv_sec;
    out->millitm = static_cast<unsigned short>(now.tv_nsec / 1000000);
    struct tm local {};
    tzset();
    if (localtime_r(&now.tv_sec, &local)) {
        // The standard-time offset: the current offset less the daylight
        // saving shift while it is in force.
        long west = -local.tm_gmtoff / 60;
        // Two hours east in summer gives tm_gmtoff 7200 and west -120; adding 60 yields -60, the
        // zone's standard offset.
        if (local.tm_isdst > 0)
            west += 60;
        out->timezone = static_cast<short>(west);
        out->dstflag = static_cast<short>(local.tm_isdst > 0 ? 1 : 0);
    } else {
        out->timezone = 0;
        out->dstflag = 0;
    }
}

CTime::CTime(int year, int month, int day, int hour, int minute, int second, int dst)
{
    // This first check keeps the year within what mktime is asked to handle; 1900 to 1969 pass
    // here, and times before 1970 are turned away by the check on the result.
    if (year < 1900 || year > 3000)
        throw CInvalidArgException("CTime: year out of range");
    struct tm fields {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_isdst = dst < 0 ? -1 : (dst > 0 ? 1 : 0);
    // mktime normalises fields instead of refusing them, so April 31 becomes May 1 and does not
    // throw.
    const time_t value = mktime(&fields);
    // mktime answers -1 for its failures; -1 is also 1969-12-31 23:59:59
    // UTC, which lies outside the range all the same.
    if (value < 0 || value > kMaxTime)
        throw CInvalidArgException("CTime: time out of range");
    m_time = value;
}

// The day of the week and the milliseconds of t are ignored; the date alone determines the
// weekday.
CTime::CTime(const SYSTEMTIME& t, int dst)
    : CTime(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, dst)
{
}

CTime CTime::GetCurrentTime() { return CTime(time(nullptr)); }

struct tm* CTime::GetLocalTm(struct tm* out) const
{
    if (!out)
        return nullptr;
    tzset();
    return localtime_r(&m_time, out);
}

bool CTime::GetAsSystemTime(SYSTEMTIME& out) const
{
    struct tm t {};
    // SYSTEMTIME covers the years 1601 to 30827. Outside them out is left untouched.
    if (!GetLocalTm(&t) || t.tm_year + 1900 > 30827 || t.tm_year + 1900 < 1601)
        return false;
    out.wYear = static_cast<WORD>(t.tm_year + 1900);
    out.wMonth = static_cast<WORD>(t.tm_mon + 1);
    out.wDayOfWeek = static_cast<WORD>(t.tm_wday);
    out.wDay = static_cast<WORD>(t.tm_mday);
    out.wHour = static_cast<WORD>(t.tm_hour);
    out.wMinute = static_cast<WORD>(t.tm_min);
    out.wSecond = static_cast<WORD>(t.tm_sec);
    out.wMilliseconds = 0;
    return true;
}

int CTime::Field(int which) const
{
    struct tm t {};
    // 0 cannot be a real month or day, but it is a valid hour, minute or second, so those getters
    // do not reveal a failure.
    if (!GetLocalTm(&t))
        return 0;
    switch (which) {
    case 0: return t.tm_year + 1900;
    case 1: return t.tm_mon + 1;
    case 2: return t.tm_mday;
    case 3: return t.tm_hour;
    case 4: return t.tm_min;
    case 5: return t.tm_sec;
    default: return t.tm_wday + 1;
    }
}

int CTime::GetYear() const { return Field(0); }
int CTime::GetMonth() const { return Field(1); }
int CTime::GetDay() const { return Field(2); }
int CTime::GetHour() const { return Field(3); }
int CTime::GetMinute() const { return Field(4); }
int CTime::GetSecond() const { return Field(5); }

CString CTime::Format(const char* format) const
{
    struct tm t {};
    if (!GetLocalTm(&t))
        return CString();
    return FormatTimeFields(format, t, 127);
}
