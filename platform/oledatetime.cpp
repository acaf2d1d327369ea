// COleDateTime and COleDateTimeSpan: conversions between the day count and
// calendar fields, arithmetic and formatting.  Parsing is in
// oledatetime_parse.cpp.
#include "platform/oledatetime.h"

#include "platform/date_order.h"

#include <cmath>

namespace {
// Converts between the stored day count and calendar fields. Setting runs from SetDateTime through
// DaysFromCivil to a plain day count, which FromLinear folds into the stored form; reading runs
// back through Linear, Break and CivilFromDays. Break is the gate for the getters, the tm and
// SYSTEMTIME conversions and both Format methods, so they agree on validity and rounding. Sums
// must use the plain count, because a negative stored value has its time of day running away from
// zero.
constexpr long long kMsPerDay = 86400000;
// Day 0 of the OLE calendar, 30 December 1899, counted from 1970-01-01.
constexpr long long kOleEpoch = -25569;

bool IsLeap(long long y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }
int DaysIn(long long y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

struct Fields {
    int year, month, day, hour, minute, second, wday, yday;
};

// The value to the millisecond, then split; false outside the class's range.
bool Break(const COleDateTime& t, Fields& f)
{
    // The range tests are negated so that a NaN, for which both comparisons are false, is refused
    // too.
    if (t.m_status != COleDateTime::valid || !(t.m_dt >= COleDateTime::kMinDate) || !(t.m_dt <= COleDateTime::kMaxDate))
        return false;
    // Rounding before the split lets a carry reach the date: a value 0.01 ms short of midnight
    // reads as 00:00:00 of the next day, not as 23:59:59.
    const long long ms = std::llround(t.Linear() * static_cast<double>(kMsPerDay));
    long long days = ms / kMsPerDay;
    long long rest = ms % kMsPerDay;
    // Division truncates toward zero, so times before day 0 need a borrow: -1.25 is -0.75 linear,
    // giving days 0 and rest -64800000, which become day -1 and 21600000 ms, 06:00 on 29 December
    // 1899.
    if (rest < 0) {
        rest += kMsPerDay;
        --days;
    }
    CivilFromDays(days + kOleEpoch, f.year, f.month, f.day);
    const long long seconds = rest / 1000;
    f.hour = static_cast<int>(seconds / 3600);
    f.minute = static_cast<int>(seconds / 60 % 60);
    f.second = static_cast<int>(seconds % 60);
    const long long unixDays = days + kOleEpoch;
    f.wday = static_cast<int>(((unixDays % 7) + 7 + 4) % 7); // 1970-01-01 was a Thursday
    f.yday = static_cast<int>(unixDays - DaysFromCivil(f.year, 1, 1));
    return true;
}
} // namespace

long long DaysFromCivil(long long y, unsigned m, unsigned d)
{
    // Years are counted from March, which puts the leap day last and lets one formula give the
    // month offsets. 1970-01-01 becomes year 1969, day 306: era 4, doe 135080, and 584388 + 135080
    // - 719468 = 0.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, int& year, int& month, int& day)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out the leap days so that dividing by 365 cannot run past the year's
    // end; doe 135080 gives 134991 / 365 = 369, hence year 1969 counted from March.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(y + (month <= 2));
}

double COleDateTime::Linear() const
{
    if (m_dt >= 0)
        return m_dt;
    // The whole part names the day and the fraction counts forward from its midnight: -1.25 is -1
    // + 0.25 = -0.75.
    const double whole = std::trunc(m_dt);
    return whole + std::fabs(m_dt - whole);
}

DATE COleDateTime::FromLinear(double days)
{
    if (days >= 0)
        return days;
    // The floor picks the day the time falls in, so -0.75 gives day -1 and fraction 0.25, stored
    // as -1.25.
    const double whole = std::floor(days);
    const double fraction = days - whole;
    return fraction == 0.0 ? whole : whole - fraction;
}

COleDateTime::COleDateTime(DATE value) noexcept : m_dt(value)
{
    // An out-of-range value stays in m_dt; only the status tells that it is unusable.
    m_status = value >= kMinDate && value <= kMaxDate ? valid : invalid;
}

COleDateTime& COleDateTime::operator=(DATE value)
{
    m_dt = value;
    m_status = value >= kMinDate && value <= kMaxDate ? valid : invalid;
    return *this;
}

COleDateTime::COleDateTime(time_t value)
{
    struct tm t {};
    // localtime_r need not read the time zone settings itself, so tzset comes first.
    tzset();
    if (!localtime_r(&value, &t)) {
        m_status = invalid;
        return;
    }
    SetDateTime(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
}

COleDateTime::COleDateTime(const SYSTEMTIME& t)
{
    // The milliseconds and the day of the week are not taken over.
    SetDateTime(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
}

COleDateTime COleDateTime::GetCurrentTime() { return COleDateTime(time(nullptr)); }

int COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second)
{
    // The month is tested before DaysIn, which uses it as an array index.
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysIn(year, month) || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        m_dt = 0;
        m_status = invalid;
        return 1;
    }
    const double days = static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kOleEpoch);
    const double time = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
    m_dt = FromLinear(days + time);
    m_status = valid;
    return 0;
}

int COleDateTime::GetYear() const { Fields f{}; return Break(*this, f) ? f.year : -1; }
int COleDateTime::GetMonth() const { Fields f{}; return Break(*this, f) ? f.month : -1; }
int COleDateTime::GetDay() const { Fields f{}; return Break(*this, f) ? f.day : -1; }
int COleDateTime::GetHour() const { Fields f{}; return Break(*this, f) ? f.hour : -1; }
int COleDateTime::GetMinute() const { Fields f{}; return Break(*this, f) ? f.minute : -1; }
int COleDateTime::GetSecond() const { Fields f{}; return Break(*this, f) ? f.second : -1; }

bool COleDateTime::GetAsSystemTime(SYSTEMTIME& out) const
{
    Fields f{};
    if (!Break(*this, f))
        return false;
    out.wYear = static_cast<WORD>(f.year);
    out.wMonth = static_cast<WORD>(f.month);
    out.wDayOfWeek = static_cast<WORD>(f.wday);
    out.wDay = static_cast<WORD>(f.day);
    out.wHour = static_cast<WORD>(f.hour);
    out.wMinute = static_cast<WORD>(f.minute);
    out.wSecond = static_cast<WORD>(f.second);
    out.wMilliseconds = 0;
    return true;
}

bool COleDateTime::GetAsTm(struct tm& out) const
{
    Fields f{};
    if (!Break(*this, f))
        return false;
    out = tm{};
    out.tm_year = f.year - 1900;
    out.tm_mon = f.month - 1;
    out.tm_mday = f.day;
    out.tm_hour = f.hour;
    out.tm_min = f.minute;
    out.tm_sec = f.second;
    out.tm_wday = f.wday;
    out.tm_yday = f.yday;
    // -1 leaves it to mktime to work out whether daylight saving time applies.
    out.tm_isdst = -1;
    return true;
}

COleDateTime COleDateTime::operator+(const COleDateTimeSpan& span) const
{
    COleDateTime result;
    if (m_status != valid) {
        result.m_status = m_status;
        result.m_dt = m_dt;
        return result;
    }
    // Adding 0.5 to -1.25 (06:00 on the 29th) must give -1.75, 18:00 the same day; the raw sum
    // -0.75 would read as the 30th. The assignment from DATE also checks the range and sets the
    // status.
    result = FromLinear(Linear() + span.m_span);
    return result;
}

CString COleDateTime::Format(const char* format) const
{
    struct tm t {};
    if (!GetAsTm(t))
        return CString();
    return FormatTimeFields(format, t, 255);
}

CString COleDateTime::Format(DWORD flags, LCID /*locale*/) const
{
    Fields f{};
    if (!Break(*this, f))
        return CString();
    const bool noDate = f.year == 1899 && f.month == 12 && f.day == 30;
    const bool noTime = f.hour == 0 && f.minute == 0 && f.second == 0;
    CString out;
    if ((flags & VAR_TIMEVALUEONLY) == 0 && !noDate) {
        // The short-date pattern with its day, month and year letters.
        const CString pattern = GetUserShortDatePattern();
        const char* p = pattern.GetString();
        while (*p) {
            const char c = *p;
            int run = 1;
            while (p[run] == c)
                ++run;
            if (c == 'd')
                out.AppendFormat(run >= 2 ? "%02d" : "%d", f.day);
            else if (c == 'M' && run >= 3) {
                struct tm t {};
                t.tm_mon = f.month - 1;
                out += FormatTimeFields(run >= 4 ? "%B" : "%b", t, 32);
            } else if (c == 'M')
                out.AppendFormat(run >= 2 ? "%02d" : "%d", f.month);
            else if (c == 'y')
                out.AppendFormat(run >= 3 ? "%04d" : "%02d", run >= 3 ? f.year : f.year % 100);
            else
                out.Append(p, run);
            p += run;
        }
    }
    // Day 0 at midnight still prints "00:00:00", so a bare zero value is not blank. With
    // VAR_TIMEVALUEONLY, midnight on another day gives an empty text.
    if ((flags & VAR_DATEVALUEONLY) == 0 && (!noTime || noDate)) {
        if (!out.IsEmpty())
            out += ' ';
        out.AppendFormat("%02d:%02d:%02d", f.hour, f.minute, f.second);
    }
    return out;
}
