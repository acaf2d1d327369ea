// Timers: CTimer, a named precision timer with millisecond resolution over
// OLE date-times in local time; CTimeObject, a stopwatch over _timeb; and
// arithmetic on _timeb values.
#pragma once

#include "platform/ctime.h"
#include "platform/cstring.h"
#include "platform/export.h"
#include "platform/oledatetime.h"

class ZAV_API CTimer {
public:
    // Without a name, the timer is named after its address ("0x%p").
    explicit CTimer(const char* name = nullptr);
    CTimer(const CTimer& other) = default;
    CTimer& operator=(const CTimer& other) = default;
    ~CTimer() = default;

    // The current local time to the millisecond.
    static COleDateTime GetPrecisionTime();
    // The milliseconds within the second of an OLE date.
    static int GetMillisecondsFromDate(const double& oleDate);

    void Reset();
    // Goes on from now, keeping the time measured so far.
    void Start();
    void Stop();
    // Days since the last split; `total` receives the days since the start.
    double Split(double* total = nullptr);
    CString Format(const char* format) const;
    // The trace line of the timer; written nowhere in the delivered system.
    CString PrintDataDebug(const char* text) const;

    const CString& GetName() const { return m_name; }

private:
    CString m_name;
    COleDateTime m_start;
    COleDateTime m_last;
    COleDateTime m_previous;
};

class ZAV_API CTimeObject {
public:
    CTimeObject() {}
    ~CTimeObject() {}
    void StartTimer();
    void StopTimer();
    // Milliseconds from start to stop; -1 when stop lies before start.
    double ComputeElaspedTime() const;

    _timeb m_start{};
    _timeb m_stop{};
};

ZAV_API int _timeb_difference(_timeb* earlier, _timeb* later, _timeb* out);
ZAV_API int _timeb_IsGreater(_timeb* a, _timeb* b);
ZAV_API int _timeb_IsLess(_timeb* a, _timeb* b);
ZAV_API int _timeb_Sum(_timeb* a, _timeb* b, _timeb* out);
ZAV_API int _timeb_Ave(_timeb* sum, int count, _timeb* out);
