// Events and timed waits: a wait ends at its time-out, or as soon as the
// event is set; a manual-reset event frees every waiter, an auto-reset
// event one; waits mix events and processes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/event.h"
#include "platform/last_error.h"
#include "platform/process.h"
#include "platform/wait.h"
#include "support/wait_until.h"

namespace {

using Ms = std::chrono::milliseconds;

// Runs f and gives the time it took on a clock that never goes back. The cast cuts to whole
// milliseconds, so 200.9 ms counts as 200.
template <typename F> Ms Timed(F f)
{
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now() - start);
}

} // namespace

TEST(Event, timedWaitEndsAtItsTimeoutOrWhenSet)
{
    HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(stop, nullptr);
    Ms took = Timed([&] { EXPECT_EQ(WaitForSingleObject(stop, 200), WAIT_TIMEOUT); });
    EXPECT_GE(took, Ms(200));
    EXPECT_LT(took, Ms(700));

    // Set once this thread is blocked in its wait.
    const int waiter = CurrentThreadId();
    std::thread setter([&] {
        WaitUntil([&] { return ThreadBlocked(waiter); }, 10000, 1);
        SetEvent(stop);
    });
    // The time-out is far above the limit checked below, so a quick return can only come from the
    // event.
    took = Timed([&] { EXPECT_EQ(WaitForSingleObject(stop, 30000), WAIT_OBJECT_0); });
    setter.join();
    EXPECT_LT(took, Ms(2000));
    EXPECT_EQ(WaitForSingleObject(stop, 0), WAIT_OBJECT_0);  // manual: stays set
    EXPECT_TRUE(ResetEvent(stop));
    EXPECT_EQ(WaitForSingleObject(stop, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(CloseHandle(stop));
    // Setting a closed handle must fail with an error, not pass silently.
    EXPECT_FALSE(SetEvent(stop));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Event, manualResetFreesEveryWaiterAutoResetOne)
{
    for (BOOL manual : {TRUE, FALSE}) {
        SCOPED_TRACE(manual ? "manual" : "auto");
        HANDLE e = CreateEventA(nullptr, manual, FALSE, nullptr);
        std::atomic<int> freed{0};
        // Zero means that the thread has not yet stored its id.
        std::atomic<int> ids[3] = {0, 0, 0};
        std::vector<std::thread> waiters;
        // The index is captured by value because the thread outlives this turn of the loop.
        for (int i = 0; i < 3; ++i)
            waiters.emplace_back([&, i] {
                ids[i] = CurrentThreadId();
                // Those an auto-reset event leaves waiting end at their timeout.
                if (WaitForSingleObject(e, manual ? 30000 : 3000) == WAIT_OBJECT_0) ++freed;
            });
        // Set once every waiter is blocked in its wait.
        EXPECT_TRUE(WaitUntil(
            [&] {
                for (const auto& id : ids)
                    if (!id || !ThreadBlocked(id)) return false;
                return true;
            },
            10000, 1));
        SetEvent(e);
        // In the auto-reset turn two waiters stay blocked until their 3000 ms run out, so this
        // join takes about that long. The count is final only after it.
        for (auto& t : waiters) t.join();
        EXPECT_EQ(freed.load(), manual ? 3 : 1);
        // The manual event is still set; the auto-reset one was used up by the waiter it freed.
        EXPECT_EQ(WaitForSingleObject(e, 0), manual ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
        CloseHandle(e);
    }
    HANDLE initiallySet = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    // Even a wait with no time-out takes the signal of an auto-reset event, so the next one finds
    // it unset.
    EXPECT_EQ(WaitForSingleObject(initiallySet, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(initiallySet, 0), WAIT_TIMEOUT);
    CloseHandle(initiallySet);
    EXPECT_EQ(CreateEventA(nullptr, TRUE, FALSE, "Named"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

TEST(Event, waitOnAnEventAndAProcessTogether)
{
    HANDLE e = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE child = nullptr;
    ASSERT_EQ(StartProcess({"/bin/sleep", "0.2"}, "/", 0, &child), 0u);
    HANDLE both[] = {e, child};
    // The event is unset, so the wait ends when the child exits, and the result carries the
    // child's index, 1.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 5000), WAIT_OBJECT_0 + 1);
    // Waiting for all needs the event too, although the child has already ended.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 100), WAIT_TIMEOUT);
    SetEvent(e);
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 100), WAIT_OBJECT_0);
    HANDLE bad[] = {e, reinterpret_cast<HANDLE>(12345)};
    // The first handle is set and would satisfy the wait, but one bad handle fails the whole call.
    EXPECT_EQ(WaitForMultipleObjects(2, bad, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(0, bad, FALSE, 0), WAIT_FAILED);
    CloseHandle(e);
    CloseHandle(child);
}
