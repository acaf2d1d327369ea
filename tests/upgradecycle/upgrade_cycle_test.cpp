// The upgrade from end to end, as real processes on a display: the
// installed program fetches the server's newer files and ends with -12, the
// watcher it started puts them in place once it has ended, and the program
// started again runs the new files and fetches nothing.  A watcher killed at
// a journal point is started again by the next start of the program, which
// ends with -12 and leaves the recovery to it.  A program killed while it
// downloads hands nothing to the watcher.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/handles.h"
#include "platform/named_mutex.h"
#include "support/file_opens.h"
#include "support/wait_until.h"
#include "support/cycle_fixture.h"

namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;

// The installation is exactly `expected`, file by file (bytes are compared,
// never printed).
void ExpectFiles(const Files& now, const Files& expected, const std::string& when)
{
    for (const auto& [rel, bytes] : expected) {
        auto it = now.find(rel);
        if (it == now.end()) {
            ADD_FAILURE() << when << ": " << rel << " is missing";
            continue;
        }
        EXPECT_TRUE(it->second == bytes) << when << ": " << rel << " differs (" << it->second.size() << " bytes, "
                                         << bytes.size() << " expected)";
    }
    for (const auto& [rel, bytes] : now)
        EXPECT_TRUE(expected.count(rel)) << when << ": unexpected " << rel;
}

// The expected installation after an upgrade: the new files, and a backup
// beside each file that was replaced.
Files Upgraded(const Files& old, const Files& fresh)
{
    Files expected = old;
    for (const auto& [rel, bytes] : fresh) {
        if (auto it = old.find(rel); it != old.end()) {
            const fs::path p(rel);
            expected[(p.parent_path() / ("BACKUP_" + p.filename().string())).string()] = it->second;
        }
        expected[rel] = bytes;
    }
    return expected;
}

bool WatcherMutexExists()
{
    HANDLE watcher = OpenMutexA(0, FALSE, "ZAVVigiloMutex");
    if (!watcher) return false;
    CloseHandle(watcher);
    return true;
}

time_t GmtTime(int year, int month, int day, int hour, int minute)
{
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    return ::timegm(&t);
}

class UpgradeCycle : public UpgradeCycleWorld {
protected:
    // The new program and framework library as the server offers them.
    void OfferNewProgram(bool withLibrary)
    {
        ASSERT_TRUE(WriteProgram(root_ + "/new-quillet", "1.0.1.0"));
        fresh_["quillet"] = ReadBytes(root_ + "/new-quillet");
        Offer("QUILLET.EXE", "1.0.1.0", false, fresh_["quillet"]);
        if (withLibrary) {
            ASSERT_TRUE(WriteFrameworkLibrary(root_ + "/new-portico", "1.0.1.0"));
            fresh_["libPortico.so"] = ReadBytes(root_ + "/new-portico");
            Offer("portico.dll", "1.0.1.0", false, fresh_["libPortico.so"]);
        }
    }
    // A codec file the installation lacks, required: it comes unasked.
    void OfferCodec()
    {
        fresh_["ziduzor/ZIDUZOR.ACM"] = "codec of 2026-11-02";
        Offer("ZIDUZOR.ACM", "1.0.0.0", true, fresh_["ziduzor/ZIDUZOR.ACM"], "2026-11-02 08:30:00");
    }

    // A start after the upgrade: the new program runs, logs on, fetches
    // nothing, starts no watcher and ends of itself.
    void ExpectQuietStart(const Files& expected, const std::string& when)
    {
        ClientRun run = Start(kAnswers);
        ASSERT_TRUE(run.ended) << when << "\n" << run.Text();
        EXPECT_EQ(run.Result(), 0) << when << "\n" << run.Text();
        EXPECT_EQ(run.exitCode, 0) << when;
        EXPECT_TRUE(run.Has("version <1.0.1.0>")) << when << "\n" << run.Text();
        EXPECT_TRUE(run.Has("window 28000")) << when << ": no logon\n" << run.Text();
        EXPECT_FALSE(run.Has("brought back")) << when << "\n" << run.Text();
        EXPECT_FALSE(run.Has("newer software")) << when;
        EXPECT_FALSE(run.Has("Spawning vigilo")) << when;
        EXPECT_FALSE(run.Has("An interrupted upgrade")) << when;
        EXPECT_FALSE(WatcherProcessExists()) << when;
        ExpectFiles(Snapshot(), expected, when);
    }

    Files fresh_;
};

TEST_F(UpgradeCycle, newerFilesAreFetchedPutInPlaceByTheWatcherAndThreeRestartsFetchNothing)
{
    Install("1.0.0.0", ZAV_VIGILO_PATH);
    const Files old = Snapshot();
    OfferNewProgram(true);
    OfferCodec();
    ASSERT_TRUE(StartServer());

    ClientRun first = Start(kAnswers);
    ASSERT_TRUE(first.ended) << first.Text();
    EXPECT_EQ(first.Result(), -12) << first.Text();
    EXPECT_EQ(first.exitCode, ExitCodeOf(-12));
    EXPECT_TRUE(first.Has("version <1.0.0.0>")) << first.Text();
    // One question for the newer files; the missing required one unasked.
    EXPECT_EQ(LinesWith(first, "newer software"), 1) << first.Text();
    EXPECT_TRUE(first.Has("must be restarted")) << first.Text();
    for (const char* name : {"QUILLET.EXE", "portico.dll", "ZIDUZOR.ACM"})
        EXPECT_TRUE(first.Has(std::string("brought back <\"") + name + "\">")) << name << "\n" << first.Text();
    EXPECT_TRUE(first.Has("Spawning vigilo application")) << first.Text();
    // Ended before the logon.
    EXPECT_FALSE(first.Has("window 28000")) << first.Text();

    // The watcher waited for the program's end and put every file in place.
    const int status = WaitForWatcher(40000);
    ASSERT_TRUE(WIFEXITED(status)) << "watcher status " << status << "\n" << DescribeWatchers();
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(WatcherMutexExists());
    const Files expected = Upgraded(old, fresh_);
    ExpectFiles(Snapshot(), expected, "after the watcher");
    EXPECT_FALSE(Exists(Holding())) << "downloads or journal left";
    // A replaced program keeps its mode; every file takes the item's time.
    struct stat st = {};
    ASSERT_EQ(::stat((install_ + "/quillet").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    ASSERT_EQ(::stat((install_ + "/ziduzor/ZIDUZOR.ACM").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, GmtTime(2026, 11, 2, 8, 30));

    for (int restart = 1; restart <= 3; ++restart) ExpectQuietStart(expected, "restart " + std::to_string(restart));
}

TEST_F(UpgradeCycle, theWatcherWaitsForTheProgramItWasStartedForAndProceedsWhenItEnds)
{
    Install("1.0.0.0", ZAV_VIGILO_PATH);
    const Files old = Snapshot();
    OfferNewProgram(false);
    ASSERT_TRUE(StartServer());

    // The restart box is left open: the program stays, holding its
    // single-instance mutex, the one the watcher waits for.
    ChildProcess child;
    ClientRun run;
    ASSERT_TRUE(Launch(child, "newer software=yes"));
    ASSERT_TRUE(ReadUntil(child, run, "must be restarted", 40000)) << run.Text();
    // Two seconds on, the watcher asks for the programs to be closed; the
    // box is closed and it goes on waiting.
    int boxes = 0;
    WaitUntil([&] { return (boxes = CloseWatcherBoxes("ZAV auto upgrade")) != 0; }, 20000, 50);
    EXPECT_EQ(boxes, 1);
    // It goes on waiting: two more looks at the program's mutex that found
    // it held, and the watcher has not gone on.
    FileOpens looks(root_ + "/run/orvanta", [](const std::string& name) {
        return name.rfind("mutex.", 0) == 0 && name != "mutex.ZAVVigiloMutex" && name != "mutex.ZAVClientMutex";
    });
    ASSERT_TRUE(looks.Watching());
    EXPECT_GE(looks.WaitFor(2, 20000), 2);
    EXPECT_TRUE(WatcherProcessExists());
    EXPECT_TRUE(WatcherMutexExists());
    EXPECT_FALSE(Exists(install_ + "/.vigilo-journal"));
    ExpectFiles(Snapshot(), old, "while the program runs");

    // However the program ends, the watcher goes on soon after.
    ::kill(child.pid(), SIGKILL);
    child.Wait(10000);
    const int status = WaitForWatcher(40000);
    ASSERT_TRUE(WIFEXITED(status)) << "watcher status " << status << "\n" << DescribeWatchers();
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ExpectFiles(Snapshot(), Upgraded(old, fresh_), "after the program's end");
    EXPECT_FALSE(Exists(Holding()));
}

TEST_F(UpgradeCycle, aProgramKilledWhileDownloadingHandsNothingToTheWatcher)
{
    Install("1.0.0.0", ZAV_VIGILO_PATH);
    const Files old = Snapshot();
    OfferNewProgram(false);
    // Slow blocks: the download is caught on its way.
    ASSERT_TRUE(StartServer({"--au-slow-ms", "30"}));

    ChildProcess child;
    ASSERT_TRUE(Launch(child, kAnswers));
    const bool downloading = WaitUntil(
        [&] {
            for (const std::string& name : HoldingFiles()) {
                struct stat st = {};
                if (name.rfind(".QUILLET.EXE.", 0) == 0 && ::stat(Holding(name).c_str(), &st) == 0 && st.st_size > 0)
                    return true;
            }
            return false;
        },
        20000);
    ASSERT_TRUE(downloading) << "no download seen";
    ::kill(child.pid(), SIGKILL);
    child.Wait(10000);

    // Nothing was handed over: no journal, no download under its name, no
    // watcher, the installation as it was.  The program has ended and been
    // reaped: a watcher it started would exist by now (a program started
    // is running when its start returns), and what it wrote is on disk.
    EXPECT_FALSE(Exists(install_ + "/.vigilo-journal"));
    EXPECT_FALSE(Exists(Holding("QUILLET.EXE")));
    EXPECT_FALSE(WatcherProcessExists());
    EXPECT_FALSE(WatcherMutexExists());
    ExpectFiles(Snapshot(), old, "after the kill");

    // The next start fetches the file again, whole, and the upgrade ends.
    ClientRun again = Start(kAnswers);
    ASSERT_TRUE(again.ended) << again.Text();
    EXPECT_EQ(again.Result(), -12) << again.Text();
    EXPECT_TRUE(again.Has("brought back <\"QUILLET.EXE\">")) << again.Text();
    const int status = WaitForWatcher(40000);
    ASSERT_TRUE(WIFEXITED(status)) << "watcher status " << status << "\n" << DescribeWatchers();
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const Files expected = Upgraded(old, fresh_);
    ExpectFiles(Snapshot(), expected, "after the second start's upgrade");
    EXPECT_FALSE(Exists(install_ + "/.vigilo-journal"));
    EXPECT_FALSE(Exists(Holding("QUILLET.EXE")));
    ExpectQuietStart(expected, "the start after");
}

// The watcher's test build killed at one journal point: one while the
// files are replaced (the recovery rolls forward), the clean-up's (the
// recovery only clears up; every point has the watcher's own tests).
class UpgradeRecovery : public UpgradeCycle, public ::testing::WithParamInterface<int> {};

TEST_P(UpgradeRecovery, theNextStartRestartsAKilledWatcherWhichFinishesTheUpgrade)
{
    Install("1.0.0.0", ZAV_VIGILO_KILLPOINTS_PATH);
    // A plain file older than the server's (its time decides).
    WriteBytes(install_ + "/notes.dat", "notes of January");
    const time_t january = GmtTime(2026, 1, 5, 9, 0);
    const struct timespec times[2] = {{january, 0}, {january, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (install_ + "/notes.dat").c_str(), times, 0), 0);
    Files old = Snapshot();
    OfferNewProgram(false);
    OfferCodec();
    fresh_["notes.dat"] = "notes of December, longer than those of January";
    Offer("notes.dat", "1.0.0.0", false, fresh_["notes.dat"], "2026-12-01 12:00:00");
    ASSERT_TRUE(StartServer());

    const std::string when = "killed at point " + std::to_string(GetParam());
    setenv("VIGILO_KILL_AT", std::to_string(GetParam()).c_str(), 1);
    ClientRun first = Start(kAnswers);
    unsetenv("VIGILO_KILL_AT");
    ASSERT_TRUE(first.ended) << first.Text();
    ASSERT_EQ(first.Result(), -12) << first.Text();
    int status = WaitForWatcher(40000);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << when << ": watcher status " << status << "\n"
                                                                    << DescribeWatchers();
    ASSERT_TRUE(Exists(install_ + "/.vigilo-journal")) << when;
    // Every file is its old or its new self; no program is missing.
    const Files killed = Snapshot();
    for (const char* program : {"quillet", "libPortico.so", "vigilo"})
        EXPECT_TRUE(killed.count(program)) << when << ": " << program << " missing";
    for (const auto& [rel, bytes] : killed) {
        const std::string base = fs::path(rel).filename().string();
        if (base.rfind("BACKUP_", 0) == 0) {
            const std::string original = (fs::path(rel).parent_path() / base.substr(7)).string();
            EXPECT_TRUE(old.count(original) && old.at(original) == bytes) << when << ": " << rel;
        } else if (base[0] != '.') {
            const bool isOld = old.count(rel) && old.at(rel) == bytes;
            const bool isNew = fresh_.count(rel) && fresh_.at(rel) == bytes;
            EXPECT_TRUE(isOld || isNew) << when << ": " << rel << " is neither old nor new";
        }
    }

    // The shipped watcher is the installation's; the next start finds the
    // journal and no watcher, starts one for the recovery and ends.
    fs::copy_file(ZAV_VIGILO_PATH, install_ + "/vigilo", fs::copy_options::overwrite_existing);
    old["vigilo"] = ReadBytes(install_ + "/vigilo");
    ClientRun recovery = Start(kAnswers);
    ASSERT_TRUE(recovery.ended) << recovery.Text();
    EXPECT_EQ(recovery.Result(), -12) << recovery.Text();
    EXPECT_EQ(recovery.exitCode, ExitCodeOf(-12));
    EXPECT_TRUE(recovery.Has("An interrupted upgrade left its journal")) << recovery.Text();
    EXPECT_TRUE(recovery.Has("started to finish an interrupted upgrade")) << recovery.Text();
    // Neither the server nor the user was asked.
    EXPECT_EQ(LinesWith(recovery, "window "), 0) << recovery.Text();
    EXPECT_FALSE(recovery.Has("brought back")) << recovery.Text();
    // A short recovery may end before the program does (and is then
    // collected by it): its end is what counts, and the folder it leaves.
    status = WaitForWatcher(40000);
    if (status != kWatcherEndedUnderItsProgram) {
        ASSERT_TRUE(WIFEXITED(status)) << when << ": recovery watcher status " << status << "\n"
                                       << DescribeWatchers();
        EXPECT_EQ(WEXITSTATUS(status), 0) << when;
    }
    EXPECT_FALSE(WatcherMutexExists()) << when;

    // Wholly new, the backups the old files, journal and downloads gone.
    const Files expected = Upgraded(old, fresh_);
    ExpectFiles(Snapshot(), expected, when + ", recovered");
    EXPECT_FALSE(Exists(Holding())) << when << ": downloads or journal left";
    ExpectQuietStart(expected, when + ", the start after the recovery");
}

// Three files: one point for the checked list, three for each file, then
// the installers' and the clean-up's (twelve in all).
INSTANTIATE_TEST_SUITE_P(JournalPoints, UpgradeRecovery, ::testing::Values(6, 12),
                         [](const ::testing::TestParamInfo<int>& point) {
                             return "point" + std::to_string(point.param);
                         });

}  // namespace
