// Events within one process (platform/event.h).
#include "platform/event.h"

#include "platform/last_error.h"
#include "platform/wait.h"

#include <condition_variable>
#include <mutex>

namespace {

// Implements an event as a flag guarded by a mutex, with a condition variable for the waiters.
// SetEvent and ResetEvent find the object by its handle and change the flag through Set; TryWait
// and WaitUntil consume it through TakeLocked, which clears it for auto-reset events.
class EventObject : public WaitableObject {
public:
    EventObject(bool manual, bool set) : manual_(manual), set_(set) {}

    bool TryWait() override
    {
        std::lock_guard<std::mutex> lock(m_);
        return TakeLocked();
    }

    bool WaitUntil(Clock::time_point deadline, bool forever) override
    {
        std::unique_lock<std::mutex> lock(m_);
        // The predicate is tested again under the lock after each wake, so a spurious wake, or one
        // where another thread already took an auto-reset event, goes on waiting.
        if (forever) cv_.wait(lock, [&] { return set_; });
        else if (!cv_.wait_until(lock, deadline, [&] { return set_; })) return false;
        return TakeLocked();
    }

    void Set(bool set)
    {
        std::lock_guard<std::mutex> lock(m_);
        // The flag does not count: setting an auto-reset event twice before any wait releases one
        // waiter.
        set_ = set;
        if (!set) return;
        // Only one waiter can take an auto-reset event, so waking more would be wasted.
        if (manual_) cv_.notify_all();
        else cv_.notify_one();
    }

private:
    // The caller must hold m_, so that testing and clearing the flag are one step and two threads
    // cannot both take the same signal.
    bool TakeLocked()
    {
        if (!set_) return false;
        if (!manual_) set_ = false;
        return true;
    }

    std::mutex m_;
    std::condition_variable cv_;
    const bool manual_;
    bool set_;
};

BOOL SetState(HANDLE event, bool set)
{
    auto object = LookupHandleAs<EventObject>(event);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    object->Set(set);
    return TRUE;
}

} // namespace

HANDLE CreateEventA(void*, BOOL manualReset, BOOL initialState, const char* name)
{
    if (name && *name) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    HANDLE h = RegisterHandle(std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE));
    SetLastError(0);
    return h;
}

BOOL SetEvent(HANDLE event) { return SetState(event, true); }
BOOL ResetEvent(HANDLE event) { return SetState(event, false); }
