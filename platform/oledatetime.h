// COleDateTime: a date and time as days since 30 December 1899 in a double
// (the fraction is the time of day, measured away from midnight even for
// negative values), with a validity status; COleDateTimeSpan: a difference
// in days.  Parsing follows the user's short-date order (platform/date_order.h)
// and knows two-digit years, time-only texts, AM/PM and English month names.
#pragma once

#include "platform/ctime.h"
#include "platform/cstring.h"
#include "platform/export.h"
#include "platform/wintypes.h"

using DATE = double;
using LCID = DWORD;

constexpr DWORD VAR_DATEVALUEONLY = 0x00000002;
constexpr DWORD VAR_TIMEVALUEONLY = 0x00000001;
constexpr LCID LANG_USER_DEFAULT = 0x0400;

class ZAV_API COleDateTimeSpan {
public:
    COleDateTimeSpan() noexcept = default;
    COleDateTimeSpan(double days) noexcept : m_span(days) {}
    COleDateTimeSpan(long days, int hours, int minutes, int seconds) noexcept
        : m_span(days + hours / 24.0 + minutes / 1440.0 + seconds / 86400.0) {}
    double GetTotalDays() const { return m_span; }
    double GetTotalHours() const { return m_span * 24.0; }
    double GetTotalMinutes() const { return m_span * 1440.0; }
    double GetTotalSeconds() const { return m_span * 86400.0; }
    operator double() const { return m_span; }

    double m_span = 0.0;
};

class ZAV_API COleDateTime {
public:
    enum DateTimeStatus { error = -1, valid = 0, invalid = 1, null = 2 };

    // The earliest and latest dates the class holds: 100-01-01, 9999-12-31.
    static constexpr double kMinDate = -657434.0;
    static constexpr double kMaxDate = 2958465.99999999;

    COleDateTime() noexcept = default;
    COleDateTime(DATE value) noexcept;
    COleDateTime(int year, int month, int day, int hour, int minute, int second) { SetDateTime(year, month, day, hour, minute, second); }
    COleDateTime(time_t value);
    COleDateTime(const SYSTEMTIME& time);

    // The current local time to the second.
    static COleDateTime GetCurrentTime();

    // 0 and valid on success; 1 and invalid (value 0) when a field is out
    // of range.
    int SetDateTime(int year, int month, int day, int hour, int minute, int second);
    int SetDate(int year, int month, int day) { return SetDateTime(year, month, day, 0, 0, 0); }
    int SetTime(int hour, int minute, int second) { return SetDateTime(1899, 12, 30, hour, minute, second); }

    // Reads a date, a time, or both.  False (and the status invalid) when the
    // text is not one; the locale argument is not used: the user's
    // short-date order decides.
    bool ParseDateTime(const char* text, DWORD flags = 0, LCID locale = LANG_USER_DEFAULT);

    // strftime-like codes (FormatTimeFields); "" unless valid.
    CString Format(const char* format) const;
    // The short date and the time "%H:%M:%S" (without the time when it is
    // midnight, without the date when it is 30 December 1899).
    CString Format(DWORD flags = 0, LCID locale = LANG_USER_DEFAULT) const;

    DateTimeStatus GetStatus() const { return m_status; }
    operator DATE() const { return m_dt; }

    // Fields of the value to the second (milliseconds rounded first); -1
    // (AFX_OLE_DATETIME_ERROR) unless valid.
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    bool GetAsSystemTime(SYSTEMTIME& out) const;
    bool GetAsTm(struct tm& out) const;

    COleDateTime& operator=(DATE value);
    COleDateTimeSpan operator-(const COleDateTime& other) const { return COleDateTimeSpan(Linear() - other.Linear()); }
    COleDateTime operator+(const COleDateTimeSpan& span) const;
    COleDateTime operator-(const COleDateTimeSpan& span) const { return *this + COleDateTimeSpan(-span.m_span); }
    bool operator==(const COleDateTime& o) const { return m_status == o.m_status && m_dt == o.m_dt; }
    bool operator!=(const COleDateTime& o) const { return !(*this == o); }
    bool operator<(const COleDateTime& o) const { return Linear() < o.Linear(); }
    bool operator>(const COleDateTime& o) const { return Linear() > o.Linear(); }
    bool operator<=(const COleDateTime& o) const { return Linear() <= o.Linear(); }
    bool operator>=(const COleDateTime& o) const { return Linear() >= o.Linear(); }

    DATE m_dt = 0.0;
    DateTimeStatus m_status = valid;

    // The value as a plain count of days (negative dates are stored with
    // their time of day counted forward), and back.
    double Linear() const;
    static DATE FromLinear(double days);
};

// Days from 1970-01-01 of a proleptic Gregorian date, and back.
ZAV_API long long DaysFromCivil(long long year, unsigned month, unsigned day);
ZAV_API void CivilFromDays(long long days, int& year, int& month, int& day);
