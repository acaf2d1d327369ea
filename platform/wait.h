// Waiting on handles as Windows' wait functions do: a process is signalled
// once it has ended, an event while it is set, a mutex while nobody owns
// it (a successful wait makes the calling thread its owner).  Every kind
// of waitable handle derives from WaitableObject.
#pragma once

#include "platform/export.h"
#include "platform/handles.h"
#include "platform/wintypes.h"

#include <chrono>

constexpr DWORD INFINITE = 0xFFFFFFFFu;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_ABANDONED_0 = 0x80;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

class ZAV_API WaitableObject : public HandleObject {
public:
    using Clock = std::chrono::steady_clock;
    // Takes the object when it is signalled, without waiting: a mutex
    // becomes owned by the calling thread, an auto-reset event is reset.
    // True when taken.
    virtual bool TryWait() = 0;
    // Waits until the object can be taken, or until `deadline` (never when
    // `forever`); true when taken.  The default polls TryWait.
    virtual bool WaitUntil(Clock::time_point deadline, bool forever);
};

// WAIT_OBJECT_0, WAIT_TIMEOUT, or WAIT_FAILED with the last error set
// (ERROR_INVALID_HANDLE for a handle that names nothing waitable).
ZAV_API DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// With waitAll, WAIT_OBJECT_0 once every object was taken (objects are
// taken one by one as they become signalled, not all in one step); else
// WAIT_OBJECT_0 + the index of the first object taken.  WAIT_TIMEOUT or
// WAIT_FAILED as above; at most MAXIMUM_WAIT_OBJECTS handles.
ZAV_API DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);
