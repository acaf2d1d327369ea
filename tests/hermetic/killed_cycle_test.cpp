// The upgrade cycle's test killed with SIGKILL in the middle of a case (its
// forked case child, in namespaces of its own, running the installed program
// against the test's server): within 2 s no process of its tree is left, the
// program, the watcher and the test server among them.  This test is the
// subreaper of that tree, so whatever the killed test leaves is seen here.
#include <fcntl.h>
#include <stdlib.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/display.h"
#include "support/private_world.h"
#include "support/process_table.h"
#include "support/temp_folder.h"
#include "support/tied_spawn.h"
#include "support/wait_until.h"

namespace fs = std::filesystem;

namespace {

// The processes that descend from this one, as /proc shows them now.
std::map<pid_t, ProcessEntry> Descendants()
{
    const std::vector<ProcessEntry> all = ProcessTable();
    std::map<pid_t, ProcessEntry> tree;
    bool grew = true;
    while (grew) {
        grew = false;
        for (const ProcessEntry& p : all)
            if ((p.parent == ::getpid() || tree.count(p.parent)) && !tree.count(p.pid)) {
                tree[p.pid] = p;
                grew = true;
            }
    }
    return tree;
}

std::string Describe(const std::map<pid_t, ProcessEntry>& tree)
{
    std::string text;
    for (const auto& [pid, p] : tree) text += " " + std::to_string(pid) + ":" + p.program;
    return text;
}

void ReapAll()
{
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

// The moment of the kill: once the case runs the program file named.
struct Moment {
    const char* name;
    const char* program;  // a file name
};

void PrintTo(const Moment& m, std::ostream* os) { *os << m.name; }

class KilledTest : public ::testing::TestWithParam<Moment> {};

TEST_P(KilledTest, anUpgradeCycleTestKilledMidCaseLeavesNoProcessOfItsCase)
{
    const Moment& moment = GetParam();
    if (!DisplayGiven()) GTEST_SKIP() << "the upgrade cycle shows windows: no display";
    if (::geteuid() != 0) GTEST_SKIP() << "the cycle's cases make namespaces of their own: run as root";
    if (!MachineFolderIsPrivate()) GTEST_SKIP() << MachineFolderNotPrivateBecause();
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    std::string pattern = TempFolderPattern("zav-killed-cycle-");
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::string output = pattern + "/output.txt";
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(out, 0);
    // The case that runs the program and then its watcher in its child;
    // what the killed test leaves in its temporary folder (its identity,
    // its installation) goes with this test's.
    const std::string temp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    ::setenv("TMPDIR", pattern.c_str(), 1);
    const pid_t test = SpawnTied({ZAV_UPGRADELOCAL_CYCLE, "--gtest_filter=Faults/LocalFaultCycle.*/aplainfilenamedUPDTEMP"},
                                 -1, out, out);
    if (temp.empty())
        ::unsetenv("TMPDIR");
    else
        ::setenv("TMPDIR", temp.c_str(), 1);
    ::close(out);
    ASSERT_GT(test, 0);
    const auto log = [&] {
        std::ifstream in(output);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // Mid-case: the installed program, or the watcher it left, runs in the
    // case's child.
    std::map<pid_t, ProcessEntry> before;
    const bool running = WaitUntil(
        [&] {
            before = Descendants();
            for (const auto& [pid, p] : before)
                if (fs::path(p.program).filename() == moment.program) return true;
            return false;
        },
        120000, 10);
    ASSERT_TRUE(running) << "the case never ran " << moment.program << ";" << Describe(before) << "\n" << log();
    ASSERT_EQ(::kill(test, SIGKILL), 0);
    std::map<pid_t, ProcessEntry> left;
    const bool gone = WaitUntil(
        [&] {
            ReapAll();
            left = Descendants();
            return left.empty();
        },
        2000, 10);
    EXPECT_TRUE(gone) << "left 2 s after the kill:" << Describe(left) << "\nthe tree before:" << Describe(before);
    // Nothing is left to end with this test either way.
    for (const auto& [pid, p] : left) ::kill(pid, SIGKILL);
    WaitUntil(
        [&] {
            ReapAll();
            return Descendants().empty();
        },
        10000, 10);
    std::error_code ec;
    fs::remove_all(pattern, ec);
}

// The watcher outlives the program by design (it replaces the program's
// files once the program ended): only the case's namespace ends it.
INSTANTIATE_TEST_SUITE_P(Moments, KilledTest,
                         ::testing::Values(Moment{"theProgramRuns", "quillet"}, Moment{"theWatcherRuns", "vigilo"}),
                         [](const ::testing::TestParamInfo<Moment>& m) { return m.param.name; });

}  // namespace
