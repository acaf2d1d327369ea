// What a test starts dies with it.  The helper program plays a test
// program: it starts the testserver program and /bin/sleep (from a thread
// that ends at once), each through the tests' own start
// (support/tied_spawn.h), and holds its identity folder.  Killed with
// SIGKILL, as ctest's time-out or an interrupted run kills it, it can
// clean up nothing itself: the kernel ends its children within the second,
// and its identity folder (the test password) lies in the run's temporary
// folder, which the run removes.  Ended normally, it removes the folder.
#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/temp_folder.h"
#include "support/wait_until.h"

namespace fs = std::filesystem;

namespace {

// Whether the process runs (a zombie no longer does).  Orphans come to
// this process (a subreaper), which collects them here.
bool Runs(pid_t pid)
{
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

class ChildLife : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The helper's children, orphaned by its death, become this
        // process's: their end is seen and they are collected here.
        ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        // A temporary folder of the helper's own, as ./test.sh gives a run.
        std::string pattern = TempFolderPattern("zav-childlife-");
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        tmp_ = pattern;
        const char* old = std::getenv("TMPDIR");
        if (old) oldTmp_ = old;
        ::setenv("TMPDIR", tmp_.c_str(), 1);
        const bool started = helper_.Start({ZAV_CHILDLIFE_HELPER}, true);
        if (oldTmp_)
            ::setenv("TMPDIR", oldTmp_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        ASSERT_TRUE(started);
        std::string seen;
        ASSERT_TRUE(helper_.WaitFor("ready", 120000, false, &seen)) << seen;
        std::istringstream lines(seen);
        for (std::string word, value; lines >> word && std::getline(lines >> std::ws, value);) {
            if (word == "server") server_ = std::stoi(value);
            if (word == "sleeper") sleeper_ = std::stoi(value);
            if (word == "identity") identity_ = value;
        }
        ASSERT_GT(server_, 0) << seen;
        ASSERT_GT(sleeper_, 0) << seen;
        ASSERT_FALSE(identity_.empty()) << seen;
    }
    void TearDown() override
    {
        helper_.Stop(SIGKILL);
        for (pid_t pid : {server_, sleeper_})
            if (pid > 0 && Runs(pid)) ::kill(pid, SIGKILL);
        std::error_code ec;
        if (!tmp_.empty()) fs::remove_all(tmp_, ec);
    }

    ChildProcess helper_;
    std::string tmp_, identity_;
    std::optional<std::string> oldTmp_;
    pid_t server_ = -1, sleeper_ = -1;
};

TEST_F(ChildLife, aKilledTestProgramTakesItsServerAndItsOtherChildrenWithItWithinASecond)
{
    // Started from a thread that has ended, the program still runs: it
    // lives as long as the test program, not as long as that thread.
    EXPECT_TRUE(Runs(sleeper_));
    ASSERT_TRUE(Runs(server_));
    // The identity folder, with the password in it, lies in the run's
    // temporary folder.
    EXPECT_EQ(identity_.rfind(tmp_ + "/zav-identity-", 0), 0u) << identity_;
    EXPECT_TRUE(fs::exists(identity_));
    ASSERT_EQ(::kill(helper_.pid(), SIGKILL), 0);
    EXPECT_EQ(helper_.Wait(10000), -1);
    EXPECT_TRUE(WaitUntil([&] { return !Runs(server_); }, 1000, 10)) << "the test server outlived its test";
    EXPECT_TRUE(WaitUntil([&] { return !Runs(sleeper_); }, 1000, 10)) << "a program outlived its test";
}

TEST_F(ChildLife, aTestProgramThatEndsRemovesItsIdentityFolderAndEndsItsServer)
{
    ASSERT_TRUE(fs::exists(identity_));
    ASSERT_TRUE(helper_.WriteLine("exit"));
    EXPECT_EQ(helper_.Wait(30000), 0);
    EXPECT_FALSE(fs::exists(identity_)) << "the identity folder (the test password) was left behind";
    EXPECT_TRUE(WaitUntil([&] { return !Runs(server_); }, 1000, 10));
    // Nothing else of the program is left in its temporary folder.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(tmp_, ec))
        ADD_FAILURE() << "left behind: " << entry.path();
}

}  // namespace
