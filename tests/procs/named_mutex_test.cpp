// Named mutexes between real processes: a mutex exists while a live
// process holds it, ownership is apart from existence, kill -9 lets go of
// both, and of several instances racing to create one owned exactly one
// wins.  Within the process, ownership belongs to a thread.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/last_error.h"
#include "platform/named_mutex.h"
#include "platform/wait.h"
#include "procs/procs_support.h"
#include "support/wait_until.h"
#include "support/child_process.h"
#include "support/private_world.h"

namespace {

// Each test gets a run-time folder of its own, so mutex names never meet
// those of other tests or of programs running on the machine.
class NamedMutex : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(runtime_.path().empty());
        setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    }
    void TearDown() override { RestoreWorldVariable("XDG_RUNTIME_DIR"); }

    // Starts the helper holding `name` (owned with own) and waits for it.
    std::unique_ptr<ChildProcess> Holder(const std::string& name, bool own, std::string* state = nullptr)
    {
        auto child = std::make_unique<ChildProcess>();
        std::vector<std::string> argv = {ZAV_PROCS_HELPER, "hold", name};
        if (own) argv.push_back("own");
        EXPECT_TRUE(child->Start(argv));
        std::string line;
        EXPECT_TRUE(child->ReadLine(&line, 10000));
        EXPECT_EQ(line.rfind("ready", 0), 0u) << line;
        if (state) *state = line;
        return child;
    }

    TempFolder runtime_;
};

} // namespace

TEST_F(NamedMutex, existsWhileAnotherProcessHoldsItOwnedOrNot)
{
    HANDLE h = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "ZAVVigiloMutex");
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    // Held, not owned (as the watcher holds its own mutex): it exists, and
    // a wait takes it at once.
    auto holder = Holder("ZAVVigiloMutex", false);
    h = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "ZAVVigiloMutex");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(h));
    CloseHandle(h);

    // Created owned by another process: it exists and cannot be taken.
    std::string state;
    auto owner = Holder("Docketry", true, &state);
    EXPECT_EQ(state, "ready created");
    h = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "Docketry");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(WaitForSingleObject(h, 150), WAIT_TIMEOUT);
    CloseHandle(h);
    EXPECT_EQ(CreateOwnedMutex("Docketry"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // CreateMutex on an existing mutex gives a handle that is not owned.
    h = CreateMutexA(nullptr, TRUE, "Docketry");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(ReleaseMutex(h));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
    CloseHandle(h);

    // A second holder of an existing mutex reports that it existed.
    auto second = Holder("Docketry", true, &state);
    EXPECT_EQ(state, "ready existed");
}

TEST_F(NamedMutex, killMinus9ReleasesOwnershipAndExistence)
{
    auto owner = Holder("ZAVClientMutex", true);
    HANDLE h = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "ZAVClientMutex");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(WaitForSingleObject(h, 100), WAIT_TIMEOUT);
    // A waiter blocked on the owner goes on as soon as the owner dies.
    std::atomic<DWORD> waited{WAIT_FAILED};
    std::atomic<int> waiterId{0};
    std::thread waiter([&] {
        waiterId = CurrentThreadId();
        waited = WaitForSingleObject(h, 10000);
        if (waited == WAIT_OBJECT_0) ReleaseMutex(h);
    });
    EXPECT_TRUE(WaitUntil([&] { return waiterId && ThreadBlocked(waiterId); }, 10000, 1));
    owner->Stop(SIGKILL);
    waiter.join();
    EXPECT_EQ(waited.load(), WAIT_OBJECT_0);
    CloseHandle(h);

    // With no live holder left the mutex is gone, whatever files remain.
    auto holder = Holder("Quillet", false);
    holder->Stop(SIGKILL);
    EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "Quillet"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    h = CreateOwnedMutex("Quillet");
    EXPECT_NE(h, nullptr);
    CloseHandle(h);
}

TEST_F(NamedMutex, ofInstancesRacingForOwnershipExactlyOneWins)
{
    constexpr int kRacers = 6;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const std::string name = "Race" + std::to_string(round);
        const std::string go = runtime_ / ("go" + std::to_string(round));
        std::vector<std::unique_ptr<ChildProcess>> racers;
        for (int i = 0; i < kRacers; ++i) {
            racers.push_back(std::make_unique<ChildProcess>());
            ASSERT_TRUE(racers.back()->Start({ZAV_PROCS_HELPER, "race", name, go}));
        }
        // Every racer waits for the start before it is given.
        for (auto& r : racers) ASSERT_TRUE(r->WaitFor("waiting", 10000));
        WriteWholeFile(go, "go");
        int won = 0, lost = 0;
        for (auto& r : racers) {
            std::string line;
            ASSERT_TRUE(r->ReadLine(&line, 10000));
            won += line == "won";
            lost += line == "lost";
        }
        EXPECT_EQ(won, 1);
        EXPECT_EQ(lost, kRacers - 1);
    }
}

TEST_F(NamedMutex, ownershipBelongsToOneThreadWhateverItsHandleAndCounts)
{
    HANDLE a = CreateMutexA(nullptr, TRUE, "Shared");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(GetLastError(), 0u);
    // A second handle of this process names the same mutex, owned already
    // by this thread: the wait takes a second count at once.
    HANDLE b = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "Shared");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
    HANDLE c = CreateMutexA(nullptr, TRUE, "Shared");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Another thread waits for the owner, through any handle.
    std::atomic<DWORD> other{WAIT_FAILED};
    std::thread t([&] {
        other = WaitForSingleObject(c, 50);
        BOOL released = ReleaseMutex(a);
        EXPECT_FALSE(released);
        EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
    });
    t.join();
    EXPECT_EQ(other.load(), WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(b));
    std::thread stillHeld([&] { other = WaitForSingleObject(a, 0); });
    stillHeld.join();
    EXPECT_EQ(other.load(), WAIT_TIMEOUT);  // one count left
    EXPECT_TRUE(ReleaseMutex(a));
    EXPECT_FALSE(ReleaseMutex(a));
    // Released: the other thread takes it, and this one waits in turn; the
    // other lets go once this one is blocked in its wait.
    const int self = CurrentThreadId();
    std::atomic<bool> taken{false};
    std::thread taker([&] {
        other = WaitForSingleObject(c, 5000);
        taken = true;
        WaitUntil([&] { return ThreadBlocked(self); }, 10000, 1);
        ReleaseMutex(c);
    });
    EXPECT_TRUE(WaitUntil([&] { return taken.load(); }, 10000, 1));
    EXPECT_EQ(WaitForSingleObject(a, 5000), WAIT_OBJECT_0);
    taker.join();
    EXPECT_EQ(other.load(), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(a));
    // Closing every handle of this process lets the mutex go.
    CloseHandle(a);
    CloseHandle(b);
    HANDLE d = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "Shared");  // c is still open
    EXPECT_NE(d, nullptr);
    CloseHandle(c);
    CloseHandle(d);
    EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "Shared"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(NamedMutex, namesAreKeptApartWhateverTheyHold)
{
    HANDLE odd = CreateOwnedMutex("Global\\a/../b c");
    ASSERT_NE(odd, nullptr);
    HANDLE plain = CreateOwnedMutex("Global_a_b_c");
    EXPECT_NE(plain, nullptr);
    EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "Global\\a/../b"), nullptr);
    EXPECT_EQ(CreateMutexA(nullptr, FALSE, std::string(261, 'x').c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
    // Unnamed mutexes are each their own.
    HANDLE u1 = CreateMutexA(nullptr, TRUE, nullptr);
    HANDLE u2 = CreateMutexA(nullptr, FALSE, nullptr);
    ASSERT_NE(u1, nullptr);
    ASSERT_NE(u2, nullptr);
    EXPECT_EQ(WaitForSingleObject(u2, 0), WAIT_OBJECT_0);
    for (HANDLE h : {odd, plain, u1, u2}) CloseHandle(h);
}
