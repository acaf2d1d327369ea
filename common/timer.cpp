// CTimer, CTimeObject and the _timeb arithmetic.
#include "common/timer.h"

#include <cmath>

namespace {
// Measures time in two ways, with CTimer over OLE dates, which count in days, and with CTimeObject
// over _timeb pairs of seconds and milliseconds. CTimer keeps three moments: Split moves the last
// one into the previous one and reads the clock anew, and Format reports the spans between them
// without reading the clock. The free functions calculate on _timeb values that the caller owns.
constexpr double kMsPerDay = 86400000.0;

int CompareTimeb(const _timeb& a, const _timeb& b)
{
    if (a.time != b.time)
        return a.time > b.time ? 1 : -1;
    if (a.millitm != b.millitm)
        return a.millitm > b.millitm ? 1 : -1;
    return 0;
}
} // namespace

CTimer::CTimer(const char* name)
{
    if (name)
        m_name = name;
    else
        m_name.Format("0x%p", static_cast<const void*>(this));
    Reset();
}

COleDateTime CTimer::GetPrecisionTime()
{
    _timeb now{};
    _ftime(&now);
    // This constructor takes whole seconds, so the milliseconds are added afterwards as a fraction
    // of a day.
    COleDateTime value(now.time);
    if (value.GetStatus() == COleDateTime::valid)
        value = COleDateTime::FromLinear(value.Linear() + now.millitm / kMsPerDay);
    return value;
}

int CTimer::GetMillisecondsFromDate(const double& oleDate)
{
    // To the nearest millisecond first: a stored millisecond count is
    // rarely exact in a double, and truncating 0.041999... would lose one.
    const double linear = COleDateTime(oleDate).Linear();
    const double dayFraction = linear - std::floor(linear);
    // 42 ms after noon gives 43200042, hence 42. A fraction that rounds up to the full day gives
    // 86400000, hence 0, so the result stays within 0-999.
    const long long ms = std::llround(dayFraction * kMsPerDay);
    return static_cast<int>(ms % 1000);
}

void CTimer::Reset()
{
    // One clock reading serves all three, so both spans start at exactly zero.
    m_start = m_last = m_previous = GetPrecisionTime();
}

void CTimer::Start()
{
    const COleDateTime now = GetPrecisionTime();
    const COleDateTimeSpan measured = m_last - m_start;
    // Moves the start so that time since the last split is not counted. Started at 10:00:00, split
    // at :05 and started again at :20, the start becomes :15; a split at :22 then gives a total of
    // 7 seconds.
    m_start = now - measured;
    m_last = now;
}

void CTimer::Stop() { Reset(); }

double CTimer::Split(double* total)
{
    m_previous = m_last;
    m_last = GetPrecisionTime();
    if (total)
        *total = (m_last - m_start).GetTotalDays();
    return (m_last - m_previous).GetTotalDays();
}

CString CTimer::Format(const char* format) const
{
    CString text;
    text.Format("Start %s.%03d, Last %s.%03d, Elapsed %.3f, Total %.3f", m_start.Format(format).GetString(),
                GetMillisecondsFromDate(m_start.m_dt), m_last.Format(format).GetString(),
                GetMillisecondsFromDate(m_last.m_dt), (m_last - m_previous).GetTotalSeconds(),
                (m_last - m_start).GetTotalSeconds());
    return text;
}

CString CTimer::PrintDataDebug(const char* text) const
{
    CString line;
    line.Format("Timer (%s) %s ", m_name.GetString(), Format("%H:%M:%S").GetString());
    line += text ? text : "";
    line += "\n";
    return line;
}

void CTimeObject::StartTimer() { _ftime(&m_start); }
void CTimeObject::StopTimer() { _ftime(&m_stop); }

double CTimeObject::ComputeElaspedTime() const
{
    if (CompareTimeb(m_stop, m_start) < 0)
        return -1;
    // The millisecond difference may be negative: from 10.900 to 12.100 it is 2000 - 800 = 1200.
    return static_cast<double>(m_stop.time - m_start.time) * 1000.0 + (m_stop.millitm - m_start.millitm);
}

// Answers 0 with a zeroed result when no difference can be formed. `out` must be a separate
// object, as it is cleared before the inputs are read.
int _timeb_difference(_timeb* earlier, _timeb* later, _timeb* out)
{
    *out = _timeb{};
    if (later->millitm < earlier->millitm) {
        // Borrow one second from `later` itself.
        if (later->time <= 0 || later->time <= earlier->time)
            return 0;
        // This changes the caller's value: 12 s 100 ms becomes 11 s 1100 ms, and less 10 s 900 ms
        // that leaves 1 s 200 ms.
        later->time -= 1;
        later->millitm = static_cast<unsigned short>(later->millitm + 1000);
    }
    if (later->time < earlier->time || later->time <= 0)
        return 0;
    out->time = later->time - earlier->time;
    out->millitm = static_cast<unsigned short>(later->millitm - earlier->millitm);
    out->timezone = later->timezone;
    out->dstflag = later->dstflag;
    return 1;
}

// The answer has three values, 1, 0 and -1, so callers must test for > 0, not for nonzero.
int _timeb_IsGreater(_timeb* a, _timeb* b) { return CompareTimeb(*a, *b); }
int _timeb_IsLess(_timeb* a, _timeb* b) { return -CompareTimeb(*a, *b); }

int _timeb_Sum(_timeb* a, _timeb* b, _timeb* out)
{
    unsigned ms = static_cast<unsigned>(a->millitm) + b->millitm;
    // Carries full seconds: 700 + 600 ms add 1 second and leave 300 ms. The zone fields of `out`
    // are not set.
    out->time = a->time + b->time + ms / 1000;
    out->millitm = static_cast<unsigned short>(ms % 1000);
    return 1;
}

int _timeb_Ave(_timeb* sum, int count, _timeb* out)
{
    if (count <= 0)
        return 0;
    out->time = sum->time / count;
    // The seconds left over by the division go into the milliseconds: 7 s 500 ms over 2 gives 3 s
    // and 1500 / 2 = 750 ms. `sum` is read again here, so `out` must be another object.
    out->millitm = static_cast<unsigned short>(((sum->time % count) * 1000 + sum->millitm) / count);
    return 1;
}
