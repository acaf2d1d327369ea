// The wait functions over the handle table (platform/wait.h).  A single
// wait hands the deadline to the object, which may block in the kernel or
// on a condition variable; a wait on several objects polls them, sleeping
// a little longer each round up to 10 ms, which is precise enough for the
// callers' waits of a second or more.
#include "platform/wait.h"

#include "platform/last_error.h"

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct Deadline {
    bool forever;
    WaitableObject::Clock::time_point at;
};

Deadline DeadlineAfter(DWORD milliseconds)
{
    return {milliseconds == INFINITE,
            WaitableObject::Clock::now() + std::chrono::milliseconds(milliseconds == INFINITE ? 0 : milliseconds)};
}

} // namespace

bool WaitableObject::WaitUntil(Clock::time_point deadline, bool forever)
{
    auto pause = std::chrono::microseconds(500);
    for (;;) {
        if (TryWait()) return true;
        const auto now = Clock::now();
        if (!forever && now >= deadline) return false;
        auto step = pause;
        if (!forever) step = std::min<std::chrono::microseconds>(
            step, std::chrono::duration_cast<std::chrono::microseconds>(deadline - now) + std::chrono::microseconds(1));
        std::this_thread::sleep_for(step);
        pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(10));
    }
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    auto object = LookupHandleAs<WaitableObject>(handle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    const Deadline d = DeadlineAfter(milliseconds);
    return object->WaitUntil(d.at, d.forever) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds)
{
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<std::shared_ptr<WaitableObject>> objects;
    for (DWORD i = 0; i < count; ++i) {
        auto object = LookupHandleAs<WaitableObject>(handles[i]);
        if (!object) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        objects.push_back(std::move(object));
    }
    if (count == 1) {
        const Deadline d = DeadlineAfter(milliseconds);
        return objects[0]->WaitUntil(d.at, d.forever) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    }
    const Deadline d = DeadlineAfter(milliseconds);
    std::vector<bool> taken(count, false);
    auto pause = std::chrono::microseconds(500);
    for (;;) {
        bool all = true;
        for (DWORD i = 0; i < count; ++i) {
            if (taken[i]) continue;
            if (objects[i]->TryWait()) {
                if (!waitAll) return WAIT_OBJECT_0 + i;
                taken[i] = true;
            } else {
                all = false;
            }
        }
        if (all) return WAIT_OBJECT_0;
        if (!d.forever && WaitableObject::Clock::now() >= d.at) return WAIT_TIMEOUT;
        std::this_thread::sleep_for(pause);
        pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(10));
    }
}
