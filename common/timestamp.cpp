// CQDTimestamp and the free time-stamp functions: conversions, shifts by a
// bias, the local bias and the text forms.
#include "common/timestamp.h"

#include "common/registry.h"
#include "common/time_entry.h"
#include "common/timer.h"
#include "platform/date_order.h"

#include <cstring>
#include <sys/time.h>

namespace {
// The fields of a stamp, with year 0 read as 1980-01-01 00:00:00.
void FieldsOrDefault(const _qdTIMESTAMP_STRUCT& t, int& y, int& mo, int& d, int& h, int& mi, int& s)
{
    if (t.year == 0) {
        y = 1980, mo = 1, d = 1, h = 0, mi = 0, s = 0;
        return;
    }
    y = t.year, mo = t.month, d = t.day, h = t.hour, mi = t.minute, s = t.second;
}

// The one place where a record becomes a CTime: a record with year 0 turns into 1980-01-01
// 00:00:00 instead of being refused. The final -1 leaves it to the C library whether daylight
// saving time applies to the fields.
CTime ToCTime(const _qdTIMESTAMP_STRUCT& t)
{
    int y, mo, d, h, mi, s;
    FieldsOrDefault(t, y, mo, d, h, mi, s);
    return CTime(y, mo, d, h, mi, s, -1);
}

// struct tm counts years from 1900 and months from 0, so tm_year 124 with tm_mon 0 is stored as
// 2024 and month 1. The fraction is left as it was; callers that need it set do so after this
// call.
void SetFields(_qdTIMESTAMP_STRUCT& out, const struct tm& t)
{
    out.year = static_cast<int16_t>(t.tm_year + 1900);
    out.month = static_cast<uint16_t>(t.tm_mon + 1);
    out.day = static_cast<uint16_t>(t.tm_mday);
    out.hour = static_cast<uint16_t>(t.tm_hour);
    out.minute = static_cast<uint16_t>(t.tm_min);
    out.second = static_cast<uint16_t>(t.tm_sec);
}

// Moves wall-clock fields by a number of minutes.  The shift is calendar
// arithmetic on the fields, so that a daylight-saving change of the
// process's own zone between the two times does not add or lose an hour: the
// bias alone relates the two.  The time must lie in CTime's range as local
// time (the conversion it stood for refused others).
_qdTIMESTAMP_STRUCT Shift(const _qdTIMESTAMP_STRUCT& time, long minutes)
{
    (void)ToCTime(time);
    int y, mo, d, h, mi, s;
    FieldsOrDefault(time, y, mo, d, h, mi, s);
    // Everything is put into one count of seconds so that carries over hours, days, months and
    // leap days need no special cases. For 2024-03-01 00:30 and -60 minutes, the sum is 1800
    // seconds short of midnight, which gives 2024-02-29 23:30.
    const long long seconds = DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400LL +
                              h * 3600LL + mi * 60LL + s + minutes * 60LL;
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    // C++ division rounds toward zero, so a negative count leaves a negative rest. A count of
    // -3600 gives day 0 and rest -3600, corrected to day -1 and 82800, which is 23:00 of the day
    // before.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    int ny, nmo, nd;
    CivilFromDays(days, ny, nmo, nd);
    _qdTIMESTAMP_STRUCT out{};
    out.year = static_cast<int16_t>(ny);
    out.month = static_cast<uint16_t>(nmo);
    out.day = static_cast<uint16_t>(nd);
    out.hour = static_cast<uint16_t>(rest / 3600);
    out.minute = static_cast<uint16_t>(rest / 60 % 60);
    out.second = static_cast<uint16_t>(rest % 60);
    // The default date for year 0 is an exact midnight, so a leftover fraction is dropped with the
    // other fields.
    out.fraction = time.year == 0 ? 0 : time.fraction;
    return out;
}

// Fills the record from the system clock, in local time or GMT. If the conversion to fields fails,
// the record is left untouched.
void NowWithMilliseconds(bool local, _qdTIMESTAMP_STRUCT* out)
{
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm t {};
    // localtime_r need not read the TZ setting by itself, so it is loaded first; otherwise a zone
    // change could go unnoticed.
    tzset();
    if (!(local ? localtime_r(&now.tv_sec, &t) : gmtime_r(&now.tv_sec, &t)))
        return;
    SetFields(*out, t);
    // Nanoseconds are cut, not rounded, so 999,999,999 gives 999 and cannot reach 1000, which
    // would need a carry into the seconds.
    out->fraction = static_cast<uint32_t>(now.tv_nsec / 1000000);
}
} // namespace

// Zone and daylight flag keep their initial zeros, since the CTime assignment does not set them.
CQDTimestamp::CQDTimestamp(const CTime& time) { *this = time; }

// Goes through the _timeb assignment because that is the one that fills the zone and daylight flag
// as well as the fields.
void CQDTimestamp::Now()
{
    _timeb now{};
    _ftime(&now);
    *this = now;
}

// The stamp is local time here, while the free GetTimeAndBias gives GMT. The bias comes from a
// separate call and includes daylight saving time, so it can differ from m_zoneMinutes. A null
// bias is allowed.
void CQDTimestamp::GetTimeAndBias(short* bias)
{
    Now();
    if (bias)
        *bias = static_cast<short>(GetLocalTimeBias());
}

// Takes the date and time down to the second from SYSTEMTIME and the milliseconds from CTimer.
// Zone and daylight flag are not changed.
CQDTimestamp& CQDTimestamp::operator=(const double& oleDate)
{
    const COleDateTime value(oleDate);
    SYSTEMTIME st{};
    if (value.GetAsSystemTime(st)) {
        m_timestamp.year = static_cast<int16_t>(st.wYear);
        m_timestamp.month = st.wMonth;
        m_timestamp.day = st.wDay;
        m_timestamp.hour = st.wHour;
        m_timestamp.minute = st.wMinute;
        m_timestamp.second = st.wSecond;
    }
    m_timestamp.fraction = static_cast<uint32_t>(CTimer::GetMillisecondsFromDate(oleDate));
    return *this;
}

CQDTimestamp& CQDTimestamp::operator=(const CTime& time)
{
    struct tm t {};
    if (time.GetLocalTm(&t))
        SetFields(m_timestamp, t);
    // A CTime holds whole seconds, so an older fraction must not survive the assignment.
    m_timestamp.fraction = 0;
    return *this;
}

CQDTimestamp& CQDTimestamp::operator=(const struct tm& fields)
{
    SetFields(m_timestamp, fields);
    m_timestamp.fraction = 0;
    return *this;
}

CQDTimestamp& CQDTimestamp::operator=(const _timeb& time)
{
    struct tm t {};
    tzset();
    if (!localtime_r(&time.time, &t)) {
        // Without usable fields, the zone is still brought up to date; date, time and daylight
        // flag stay as they were.
        m_zoneMinutes = static_cast<int16_t>(GetLocalTimeBias());
        return *this;
    }
    *this = t;
    // Must come after the struct tm assignment, which sets the fraction to 0.
    m_timestamp.fraction = time.millitm;
    m_zoneMinutes = time.timezone;
    m_daylight = time.dstflag;
    return *this;
}

CQDTimestamp::operator SYSTEMTIME() const
{
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(m_timestamp.year);
    st.wMonth = m_timestamp.month;
    // The weekday is not worked out from the date, so a receiver must not rely on it.
    st.wDayOfWeek = 0;
    st.wDay = m_timestamp.day;
    st.wHour = m_timestamp.hour;
    st.wMinute = m_timestamp.minute;
    st.wSecond = m_timestamp.second;
    st.wMilliseconds = static_cast<WORD>(m_timestamp.fraction);
    return st;
}

CQDTimestamp::operator struct tm() const
{
    struct tm t {};
    t.tm_sec = m_timestamp.second;
    t.tm_min = m_timestamp.minute;
    t.tm_hour = m_timestamp.hour;
    t.tm_mday = m_timestamp.day;
    t.tm_mon = m_timestamp.month - 1;
    t.tm_year = m_timestamp.year - 1900;
    // Weekday and day of the year are placeholders, not derived from the date.
    t.tm_wday = 0;
    t.tm_yday = 0;
    // Follows the stored flag, which the _timeb assignment sets; a stamp built from a plain record
    // has 0 here.
    t.tm_isdst = m_daylight != 0 ? 1 : 0;
    return t;
}

CQDTimestamp::operator CTime() const
{
    // Unlike ToCTime, this does not replace year 0 by a default date, so check for a date before
    // converting.
    return CTime(m_timestamp.year, m_timestamp.month, m_timestamp.day, m_timestamp.hour, m_timestamp.minute,
                 m_timestamp.second, -1);
}

int CQDTimestamp::IsValidDate() const
{
    // A test for any content, not for ranges: an all-zero stamp gives 0, but an hour alone is
    // enough for 1. The fraction does not count.
    const long sum = m_timestamp.year + m_timestamp.month + m_timestamp.day + m_timestamp.hour +
                     m_timestamp.minute + m_timestamp.second;
    return sum > 0 ? 1 : 0;
}

CString CQDTimestamp::Format(const char* format) const
{
    if (!IsValidDate() || !format)
        return CString();
    CString pattern(format);
    const int at = pattern.Find("%t");
    if (at >= 0) {
        // Three leading digits of the fraction, whatever its length.
        uint32_t value = m_timestamp.fraction;
        // The digit count decides how many to cut: 1234567 has seven, so four divisions by 10
        // leave 123. A value below 1000 is not cut, and 45 is padded to "045".
        int digits = 0;
        for (uint32_t v = value; v; v /= 10)
            ++digits;
        for (int i = 3; i < digits; ++i)
            value /= 10;
        CString three;
        three.Format("%03u", value);
        // The fraction is put in before the strftime step, which has no code of this meaning. The
        // first "%t" is the one replaced.
        pattern = pattern.Left(at) + three + pattern.Mid(at + 2);
    }
    return FormatTimeFields(pattern, static_cast<struct tm>(*this), 127);
}

// Both arguments are ignored; the layout is fixed.
CString CQDTimestamp::Format(unsigned long, unsigned long) const { return Format("%m/%d/%Y %H:%M:%S.%t"); }

int CQDTimestamp::ParseDateTime(const char* text, unsigned long, unsigned long)
{
    CString dateTime(text ? text : "");
    CString fractionText;
    // The fraction is split off first and read separately, so the date parser gets the text
    // without it. With no point, fractionText stays empty and the fraction ends up 0.
    const int point = dateTime.Find('.');
    if (point >= 0) {
        fractionText = dateTime.Mid(point);
        dateTime = dateTime.Left(point);
    }
    // Null text, empty text or text that starts with the point counts as success and leaves the
    // stamp as it was.
    if (dateTime.IsEmpty())
        return 1;
    COleDateTime value;
    // On failure nothing has been stored yet, so the stamp keeps its old value.
    if (!value.ParseDateTime(dateTime, 0, LANG_USER_DEFAULT))
        return 0;
    *this = value.m_dt;
    // The point and its digits as a decimal number, in milliseconds
    // (truncated); read here rather than by the C library so that the
    // user's locale cannot change what the point means.
    uint32_t milliseconds = 0;
    int place = 0;
    for (int i = 1; i < fractionText.GetLength() && fractionText[i] >= '0' && fractionText[i] <= '9'; ++i) {
        // Digits past the third are passed over but still counted, so ".1239" gives 123.
        if (place < 3)
            milliseconds = milliseconds * 10 + static_cast<uint32_t>(fractionText[i] - '0');
        ++place;
    }
    // Short fractions are scaled up: ".5" reads as 5 with one place, then becomes 50 and 500.
    for (; place < 3; ++place)
        milliseconds *= 10;
    // Must follow the assignment from the parsed date, which sets a fraction of its own.
    m_timestamp.fraction = milliseconds;
    return 1;
}

void CQDTimestamp::GetConvertedBiasedTime(_qdTIMESTAMP_STRUCT*, long bias)
{
    // The sign is turned because local = GMT - bias: with a bias of 300, 12:00 becomes 07:00. A
    // stamp with no content is left alone, so it does not turn into a shifted 1980 date.
    if (IsValidDate())
        m_timestamp = Shift(m_timestamp, -bias);
}

long CQDTimestamp::GetLocalTimeBias()
{
    // The offset now in force, standard or daylight time: GMT = local + bias.
    const time_t now = time(nullptr);
    struct tm t {};
    tzset();
    if (!localtime_r(&now, &t))
        return 0;
    // tm_gmtoff is in seconds east of Greenwich, hence the change of sign: -18000 gives 300, and
    // 19800 gives -330.
    return -t.tm_gmtoff / 60;
}

// Stores GMT; GetLocalBiasedTime is the counterpart for local time.
void GetTime(_qdTIMESTAMP_STRUCT* time)
{
    if (time)
        NowWithMilliseconds(false, time);
}

// GMT fields are put into the CTime as if they were local time, so its local fields show GMT.
void GetTime(CTime* time)
{
    if (!time)
        return;
    const time_t now = ::time(nullptr);
    struct tm t {};
    gmtime_r(&now, &t);
    *time = CTime(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, -1);
}

// The two results belong together: GetConvertedBiasedTime with this time and bias gives the local
// time. Either pointer may be null.
void GetTimeAndBias(_qdTIMESTAMP_STRUCT* time, short* bias)
{
    GetTime(time);
    if (bias)
        *bias = GetLocalTimeBias();
}

void GetLocalBiasedTime(_qdTIMESTAMP_STRUCT* time)
{
    if (time)
        NowWithMilliseconds(true, time);
}

// The input is read and not changed; the shifted time is the return value. The pointer must not be
// null.
_qdTIMESTAMP_STRUCT GetConvertedBiasedTime(_qdTIMESTAMP_STRUCT* time, long bias)
{
    return Shift(*time, -bias);
}

// The reverse of GetConvertedBiasedTime for the same bias, and it too needs a non-null pointer.
_qdTIMESTAMP_STRUCT UnBiasedToBiasedTime(_qdTIMESTAMP_STRUCT* time, long bias) { return Shift(*time, bias); }

void GetNullTime(_qdTIMESTAMP_STRUCT* time)
{
    if (time)
        std::memset(time, 0, sizeof *time);
}

short GetLocalTimeBias() { return static_cast<short>(CQDTimestamp::GetLocalTimeBias()); }

CString ConvertDateToCString(_qdTIMESTAMP_STRUCT& time)
{
    // Tested here because Format would accept a record that has a time but no date.
    if (time.year == 0)
        return CString();
    return CQDTimestamp(time).Format("%m/%d/%Y %H:%M:%S");
}

// Copies date and time; the record's fraction keeps its earlier value.
void tmStructToqdTIMESTAMP_STRUCT(struct tm* fields, _qdTIMESTAMP_STRUCT* time)
{
    if (fields && time)
        SetFields(*time, *fields);
}

void CTimeToqdTIMESTAMP_STRUCT(CTime* source, _qdTIMESTAMP_STRUCT* time)
{
    struct tm t {};
    if (source && time && source->GetLocalTm(&t))
        SetFields(*time, t);
}

// Year 0 arrives as 1980-01-01 00:00:00. With either pointer null, the result is not touched.
void qdTIMESTAMP_STRUCTToCTime(_qdTIMESTAMP_STRUCT* time, CTime* result)
{
    if (time && result)
        *result = ToCTime(*time);
}

unsigned long DiffqdTIMESTAMP_STRUCT(_qdTIMESTAMP_STRUCT* a, _qdTIMESTAMP_STRUCT* b)
{
    // A 32-bit unsigned value, as callers have always received it: a negative
    // difference wraps around within 32 bits.
    const int64_t seconds = (ToCTime(*a) - ToCTime(*b)).GetTotalSeconds();
    // If a is one second before b, the result is 4294967295.
    return static_cast<uint32_t>(seconds);
}

// Looks at the year alone, and a negative year does not count as a date.
int ContainsDate(_qdTIMESTAMP_STRUCT* time) { return time && time->year > 0 ? 1 : 0; }

int IsValidTime(_qdTIMESTAMP_STRUCT* time)
{
    return time && time->year != 0 && time->month != 0 && time->day != 0 ? 1 : 0;
}

int ValidateDateTime(_qdTIMESTAMP_STRUCT* time)
{
    if (!time)
        return 0;
    if (time->year < 1970 || time->year > 2036 || time->month < 1 || time->month > 12)
        return 0;
    // The month must have passed its check before it is used to look up the day limit. The year
    // matters for February: the 29th passes in 2024 and not in 2023.
    if (time->day < 1 || time->day > DaysOfMonth(time->year, time->month))
        return 0;
    // The fields are unsigned, so testing the upper limits is enough.
    return time->hour <= 23 && time->minute <= 59 ? 1 : 0;
}

int CStringDateTimeToqdTIMESTAMP_STRUCT(CString& text, _qdTIMESTAMP_STRUCT* time)
{
    // Clearing first means that refused text leaves a record with no date, and accepted text a
    // fraction of 0. The caller must pass a record, since it is written without a further check.
    GetNullTime(time);
    short y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    // CheckDateTimeText answers 0 for success, the reverse of this function's own result.
    if (CheckDateTimeText(text, &y, &mo, &d, &h, &mi, &s) != 0)
        return 0;
    time->year = y;
    time->month = static_cast<uint16_t>(mo);
    time->day = static_cast<uint16_t>(d);
    time->hour = static_cast<uint16_t>(h);
    time->minute = static_cast<uint16_t>(mi);
    time->second = static_cast<uint16_t>(s);
    return 1;
}
