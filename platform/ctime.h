// CTime: a point in time as seconds since 1970-01-01 UTC, built from and
// broken down into local fields (the process's TZ), with the 1970-3000 range
// of the class library's time class.  Also the small C run-time time types
// the code uses beside it: SYSTEMTIME, _timeb and _ftime.
#pragma once

#include "platform/cstring.h"
#include "platform/ctimespan.h"
#include "platform/export.h"
#include "platform/wintypes.h"

#include <ctime>
#include <stdexcept>

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
static_assert(sizeof(SYSTEMTIME) == 16);

// The run-time library's time with milliseconds: `timezone` is the minutes
// west of GMT of standard time, `dstflag` nonzero while daylight saving time
// is in force.
struct _timeb {
    time_t time;
    unsigned short millitm;
    short timezone;
    short dstflag;
};
ZAV_API void _ftime(_timeb* out);

// Thrown when fields or a value lie outside what the time classes accept.
class ZAV_API CInvalidArgException : public std::invalid_argument {
public:
    explicit CInvalidArgException(const char* what) : std::invalid_argument(what) {}
};

// strftime-like formatting of broken-down fields in the "C" locale, so that
// texts never change with the user's locale: %a %A %b %B %c %d %e %H %I %j
// %m %M %p %S %U %w %W %x %X %y %Y %z %Z %%, with '#' dropping leading
// zeros.  At most `limit` characters are kept.
ZAV_API CString FormatTimeFields(const char* format, const struct tm& fields, int limit = 127);

class ZAV_API CTime {
public:
    // The last second that the class accepts: 3000-12-31 23:59:59 UTC.
    static constexpr time_t kMaxTime = 32535215999;

    CTime() noexcept = default;
    CTime(time_t value) noexcept : m_time(value) {}
    // Local fields; dst < 0 lets the system decide daylight saving time.
    // Throws CInvalidArgException outside 1970-01-01 00:00:00 UTC to kMaxTime.
    CTime(int year, int month, int day, int hour, int minute, int second, int dst = -1);
    CTime(const SYSTEMTIME& time, int dst = -1);

    static CTime GetCurrentTime();

    time_t GetTime() const { return m_time; }
    // Null when the value cannot be broken down.
    struct tm* GetLocalTm(struct tm* out) const;
    bool GetAsSystemTime(SYSTEMTIME& out) const;

    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;

    // The local time formatted, at most 127 characters.
    CString Format(const char* format) const;

    CTimeSpan operator-(CTime other) const { return CTimeSpan(static_cast<int64_t>(m_time - other.m_time)); }
    CTime operator+(CTimeSpan span) const { return CTime(m_time + static_cast<time_t>(span.GetTimeSpan())); }
    CTime operator-(CTimeSpan span) const { return CTime(m_time - static_cast<time_t>(span.GetTimeSpan())); }
    CTime& operator+=(CTimeSpan span) { m_time += static_cast<time_t>(span.GetTimeSpan()); return *this; }
    CTime& operator-=(CTimeSpan span) { m_time -= static_cast<time_t>(span.GetTimeSpan()); return *this; }
    bool operator==(CTime other) const { return m_time == other.m_time; }
    bool operator!=(CTime other) const { return m_time != other.m_time; }
    bool operator<(CTime other) const { return m_time < other.m_time; }
    bool operator>(CTime other) const { return m_time > other.m_time; }
    bool operator<=(CTime other) const { return m_time <= other.m_time; }
    bool operator>=(CTime other) const { return m_time >= other.m_time; }

private:
    int Field(int which) const;
    time_t m_time = 0;
};
