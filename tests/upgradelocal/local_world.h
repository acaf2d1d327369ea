// The upgrade cycle's world for faults of the user's own machine: each case
// runs in a forked child of the test in a mount and a process namespace of
// its own (the read-only installation, the small file system of the holding
// folder are seen by nothing else and end with it, and so does every
// process of the case), the package's items replaced whole
// between starts, and the blocks the test server's store served of each
// item.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "support/cycle_fixture.h"
#include "support/shown_windows.h"
#include "support/tied_spawn.h"
#include "support/wait_until.h"

using Files = std::map<std::string, std::string>;

// The robot's answers for a start in which a box may say that a file could
// not be saved, downloaded or trusted, or that the upgrade is cancelled or
// stopped.
inline const std::string kLocalAnswers = std::string("could not save=ok*|upgrade cancelled=ok*|upgrade stopped=ok*|") +
                                         "could not be downloaded=ok*|not signed with a key=ok*|" + kAnswers;

// A case's name as a test name: its letters and digits.
inline std::string CaseName(const char* text)
{
    std::string name;
    for (const char* p = text; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
    return name;
}

// The names whose bytes differ between two snapshots, for a failure's text.
inline std::string Differences(const Files& actual, const Files& expected)
{
    std::string text = "differs:";
    for (const auto& [name, bytes] : actual)
        if (!expected.count(name)) text += " +" + name;
        else if (expected.at(name) != bytes) text += " ~" + name;
    for (const auto& [name, bytes] : expected)
        if (!actual.count(name)) text += " -" + name;
    return text;
}

class LocalWorld : public UpgradeCycleWorld {
protected:
    std::string Clients() const { return packages_ + "/ZAV/Clients"; }

    // The package holds nothing yet.
    void EmptyPackage() const
    {
        std::filesystem::remove(Clients() + "/manifest.tsv");
        std::ofstream(Clients() + "/manifest.tsv", std::ios::trunc) << "# items\n";
    }
    // The installed program offered at its own version: nothing to fetch.
    void OfferNothingNew()
    {
        EmptyPackage();
        Offer("QUILLET.EXE", "1.0.0.0", false, ReadBytes(install_ + "/quillet"));
    }
    // The program of version `version` as the store will offer it (made
    // once, as root_/new-quillet-<version>); its bytes.
    std::string PrepareProgram(const std::string& version) const
    {
        const std::string path = root_ + "/new-quillet-" + version;
        if (!Exists(path)) {
            EXPECT_TRUE(WriteProgram(path, version));
        }
        return ReadBytes(path);
    }
    // The program of version `version` offered (the package holds only
    // it); its bytes.
    std::string OfferProgram(const std::string& version)
    {
        EmptyPackage();
        const std::string fresh = PrepareProgram(version);
        Offer("QUILLET.EXE", version, false, fresh);
        return fresh;
    }

    // Blocks the store served of the item `name` in the client package.
    long Served(const std::string& name) const
    {
        std::ifstream in(Clients() + "/served.tsv");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind(name + "\t", 0) == 0) return std::strtol(line.c_str() + name.size() + 1, nullptr, 10);
        return 0;
    }

    // The watcher the program left ends well.
    void ExpectWatcherDone(const std::string& when)
    {
        const int status = WaitForWatcher(40000);
        ASSERT_TRUE(WIFEXITED(status)) << when << ": watcher status " << status << "\n" << DescribeWatchers();
        EXPECT_EQ(WEXITSTATUS(status), 0) << when;
    }

    // A start that found nothing to do: 0, no box of a cancelled upgrade,
    // no watcher, the installation as it was.
    void ExpectPlainStart(const ClientRun& run, const Files& installed, const std::string& when)
    {
        ASSERT_TRUE(run.ended) << when << "\n" << run.Text();
        EXPECT_EQ(run.Result(), 0) << when << "\n" << run.Text();
        EXPECT_TRUE(run.Has("window 28000")) << when << ": no logon\n" << run.Text();
        EXPECT_FALSE(run.Has("cancelled by user")) << when << "\n" << run.Text();
        EXPECT_FALSE(run.Has("Spawning vigilo")) << when << "\n" << run.Text();
        EXPECT_FALSE(WatcherProcessExists()) << when;
        EXPECT_TRUE(Snapshot() == installed) << when << ": the installation changed; "
                                              << Differences(Snapshot(), installed);
    }

    // Runs `body` in a forked child in a mount namespace and a process
    // namespace of its own (its mounts are private: nothing outside sees
    // them, and they end with it; its /proc shows its own processes, the
    // ones it may signal); the child's failures are reported on its output
    // and fail the test.  Nothing of the case outlives it: the child is
    // tied to the test process, the case's first process (the namespace's
    // first, which the kernel ends with every process in it) to the child.
    // Bounded: a child still running after `limitMs` is killed.
    void InPrivateMounts(const std::function<void()>& body, int limitMs = 150000)
    {
        std::fflush(stdout);
        std::fflush(stderr);
        const pid_t pid = ForkTied();
        ASSERT_GE(pid, 0) << std::strerror(errno);
        if (pid == 0) ::_exit(RunCase(body));
        int status = -1;
        const bool ended = WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, limitMs, 20);
        if (!ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        ASSERT_TRUE(ended) << "the case's child ran past its time";
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the case's child failed (status " << status
                                                                   << "); its output says why";
    }

    // A read-only view of `folder` over itself.
    static bool ReadOnlyBind(const std::string& folder)
    {
        return ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
               ::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    // In the case's child: makes the namespaces, runs `body` as the first
    // process of the new process namespace and answers its exit code.
    int RunCase(const std::function<void()>& body)
    {
        if (::unshare(CLONE_NEWNS | CLONE_NEWPID) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            std::fprintf(stderr, "no namespaces of its own: %s\n", std::strerror(errno));
            return 1;
        }
        // Open for writing while this child lives: the case's process sees
        // its end there if it came before the tie was made.
        int alive[2];
        if (::pipe2(alive, O_CLOEXEC) != 0) return 1;
        const pid_t first = ::fork();
        if (first < 0) return 1;
        if (first == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::close(alive[1]);
            pollfd gone{alive[0], POLLIN, 0};
            if (::poll(&gone, 1, 0) != 0) ::_exit(1);
            if (::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
                ADD_FAILURE() << "no /proc of its own: " << std::strerror(errno);
            else
                body();
            for (pid_t watcher : WatcherProcesses(install_ + "/vigilo")) ::kill(watcher, SIGKILL);
            WaitForWatcher(2000);
            std::fflush(stdout);
            std::fflush(stderr);
            ::_exit(::testing::Test::HasFailure() ? 1 : 0);
        }
        ::close(alive[0]);
        int status = -1;
        while (::waitpid(first, &status, 0) < 0 && errno == EINTR) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    }
};
