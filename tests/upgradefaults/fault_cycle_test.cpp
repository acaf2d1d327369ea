// Upgrade faults from end to end, as real processes on a display: the
// installed demonstration program against the test server's package store
// and the real watcher.  Each faulty download installs nothing, the program
// runs its version, the log names the cause, and the next start tries
// again; a server whose version text the signed bytes do not carry gives
// one upgrade, then every start runs without -12; a watcher killed before
// its journal existed leaves the next start to upgrade.
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>

#include "support/wait_until.h"
#include "support/cycle_fixture.h"

namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;

const char kFailedBox[] = "could not be downloaded";
const std::string kFaultAnswers = std::string("could not be downloaded=ok|") + kAnswers;

class FaultCycle : public UpgradeCycleWorld {
protected:
    std::string Clients() const { return packages_ + "/ZAV/Clients"; }
    // The program of version `carried` offered as `offered`, signed as
    // that, served as `serve` says; its bytes.
    std::string OfferProgram(const std::string& carried, const std::string& offered, const std::string& serve = "-")
    {
        EXPECT_TRUE(WriteProgram(root_ + "/new-quillet", carried));
        const std::string fresh = ReadBytes(root_ + "/new-quillet");
        WriteBytes(Clients() + "/QUILLET.EXE", fresh);
        std::ofstream(Clients() + "/manifest.tsv", std::ios::app)
            << "QUILLET.EXE\t" << offered << "\t0\t-\t-\t-\tQUILLET.EXE\t" << serve << '\n';
        EXPECT_TRUE(signer_.SignItem(Clients(), "QUILLET.EXE", offered));
        return fresh;
    }
    // A start that runs the installed program as it is: it logs on, ends
    // of itself with 0, never says cancelled, starts no watcher.
    void ExpectRunsAsItIs(const ClientRun& run, const Files& installed, const std::string& version,
                          const std::string& when)
    {
        ASSERT_TRUE(run.ended) << when << "\n" << run.Text();
        EXPECT_EQ(run.Result(), 0) << when << "\n" << run.Text();
        EXPECT_EQ(run.exitCode, 0) << when;
        EXPECT_TRUE(run.Has("version <" + version + ">")) << when << "\n" << run.Text();
        EXPECT_TRUE(run.Has("window 28000")) << when << ": no logon\n" << run.Text();
        EXPECT_FALSE(run.Has("cancelled")) << when << "\n" << run.Text();
        EXPECT_FALSE(run.Has("Spawning vigilo")) << when << "\n" << run.Text();
        EXPECT_FALSE(WatcherProcessExists()) << when;
        EXPECT_TRUE(Snapshot() == installed) << when << ": the installation changed";
    }
    // The watcher the program left ends well.
    void ExpectWatcherDone(const std::string& when)
    {
        const int status = WaitForWatcher(40000);
        ASSERT_TRUE(WIFEXITED(status)) << when << ": watcher status " << status << "\n" << DescribeWatchers();
        EXPECT_EQ(WEXITSTATUS(status), 0) << when;
    }
};

struct FaultCase {
    const char* name;
    const char* serve;
    std::vector<std::string> switches;
    const char* cause;  // in the client log
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class FaultCycleDownload : public FaultCycle, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultCycleDownload, installsNothingTheProgramRunsAndTheNextStartTriesAgain)
{
    Install("1.0.0.0", ZAV_VIGILO_PATH);
    const Files old = Snapshot();
    const FaultCase& fault = GetParam();
    OfferProgram("1.0.1.0", "1.0.1.0", fault.serve);
    ASSERT_TRUE(StartServer(fault.switches));

    for (int start = 0; start < 2; ++start) {
        const std::string when = std::string(fault.name) + (start ? ", the next start" : ", the first start");
        ClientRun run = Start(kFaultAnswers);
        ExpectRunsAsItIs(run, old, "1.0.0.0", when);
        EXPECT_TRUE(run.Has("Autoupgrade: the download of QUILLET.EXE")) << when << "\n" << run.Text();
        EXPECT_TRUE(run.Has(fault.cause)) << when << "\n" << run.Text();
        EXPECT_EQ(LinesWith(run, kFailedBox), 1) << when << ": told once\n" << run.Text();
        EXPECT_FALSE(Exists(Holding("QUILLET.EXE"))) << when;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Store, FaultCycleDownload,
    ::testing::Values(FaultCase{"sizeLargerThanTheBytes", "size:99999999", {}, "of 99999999 bytes"},
                      FaultCase{"sizeSmallerThanTheBytes", "size:40000", {}, "more than the item's 40000 bytes"},
                      FaultCase{"streamCutShort", "cut:40000", {}, "it ended after 40000 of"},
                      FaultCase{"failedBlock", "-", {"--au-fail-after", "1"}, "failed with status"},
                      FaultCase{"countPastTheBuffer", "-", {"--au-count-beyond-buffer"}, "bytes for a block of"}),
    [](const ::testing::TestParamInfo<FaultCase>& p) { return p.param.name; });

TEST_F(FaultCycle, aVersionTextTheBytesDoNotCarryGivesOneUpgradeThenQuietStarts)
{
    Install("1.0.0.0", ZAV_VIGILO_PATH);
    Files expected = Snapshot();
    // The server says 1.0.2.0 of bytes that carry 1.0.1.0, and signs them so.
    const std::string fresh = OfferProgram("1.0.1.0", "1.0.2.0");
    ASSERT_TRUE(StartServer());

    ClientRun first = Start(kAnswers);
    ASSERT_TRUE(first.ended) << first.Text();
    EXPECT_EQ(first.Result(), -12) << first.Text();
    EXPECT_TRUE(first.Has("brought back <\"QUILLET.EXE\">")) << first.Text();
    ExpectWatcherDone("the upgrade");
    expected["BACKUP_quillet"] = expected.at("quillet");
    expected["quillet"] = fresh;
    ASSERT_TRUE(Snapshot() == expected) << "the new program and its backup";

    for (int start = 0; start < 3; ++start) {
        const std::string when = "start " + std::to_string(start + 2);
        ClientRun run = Start(kAnswers);
        ExpectRunsAsItIs(run, expected, "1.0.1.0", when);
        EXPECT_FALSE(run.Has("brought back")) << when << "\n" << run.Text();
        EXPECT_FALSE(run.Has("newer software")) << when << ": asked\n" << run.Text();
        EXPECT_TRUE(run.Has("QUILLET.EXE is current: the installed file is the one signed as v1.0.2.0, though its "
                            "own version text is <1.0.1.0>"))
            << when << "\n" << run.Text();
    }
}

TEST_F(FaultCycle, aWatcherKilledBeforeItsJournalExistedLeavesTheNextStartToUpgrade)
{
    Install("1.0.0.0", ZAV_VIGILO_KILLPOINTS_PATH);
    Files expected = Snapshot();
    const std::string fresh = OfferProgram("1.0.1.0", "1.0.1.0");
    ASSERT_TRUE(StartServer());

    setenv("VIGILO_KILL_AT", "0", 1);
    ClientRun first = Start(kAnswers);
    unsetenv("VIGILO_KILL_AT");
    ASSERT_TRUE(first.ended) << first.Text();
    ASSERT_EQ(first.Result(), -12) << first.Text();
    const int status = WaitForWatcher(40000);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "watcher status " << status << "\n"
                                                                    << DescribeWatchers();
    ASSERT_FALSE(Exists(install_ + "/.vigilo-journal"));
    ASSERT_TRUE(Snapshot() == expected) << "the killed watcher changed the installation";

    // The shipped watcher is the installation's; the next start finds no
    // journal, fetches the upgrade again and its watcher installs it.
    fs::copy_file(ZAV_VIGILO_PATH, install_ + "/vigilo", fs::copy_options::overwrite_existing);
    expected["vigilo"] = ReadBytes(install_ + "/vigilo");
    ClientRun again = Start(kAnswers);
    ASSERT_TRUE(again.ended) << again.Text();
    EXPECT_EQ(again.Result(), -12) << again.Text();
    EXPECT_TRUE(again.Has("brought back <\"QUILLET.EXE\">")) << again.Text();
    ExpectWatcherDone("the second upgrade");
    expected["BACKUP_quillet"] = expected.at("quillet");
    expected["quillet"] = fresh;
    EXPECT_TRUE(Snapshot() == expected) << "the new program and its backup";

    ClientRun after = Start(kAnswers);
    ExpectRunsAsItIs(after, expected, "1.0.1.0", "the start after");
}

}  // namespace

namespace {

// The milliseconds of the log line "The check-in thread ended N ms after
// its stop.", or -1.
long JoinMs(const std::string& log)
{
    const std::string mark = "The check-in thread ended ";
    const size_t at = log.rfind(mark);
    return at == std::string::npos ? -1 : std::strtol(log.c_str() + at + mark.size(), nullptr, 10);
}

TEST_F(FaultCycle, theCheckInThreadsUpgradeIsJoinedInsideASlowCallAndTouchesNoWindowOffItsThread)
{
    Install("1.0.0.0", ZAV_VIGILO_PATH);
    const Files old = Snapshot();
    OfferProgram("1.0.1.0", "1.0.1.0");
    // Every block takes 1.5 s; the second check-in fails, so the thread
    // runs the upgrade step, and the program's window is closed once the
    // thread downloads (for minutes): its first block is in the holding
    // folder.
    constexpr long kBlockMs = 1500;
    ASSERT_TRUE(StartServer({"--au-slow-ms", std::to_string(kBlockMs), "--checkin-script", "0,-469"}));
    unsetenv("PORTICO_DEMO_RUN_MS");
    ChildProcess child;
    ClientRun run;
    const bool launched = Launch(child, std::string("newer software=no|newer software=yes|") + kAnswers);
    setenv("PORTICO_DEMO_RUN_MS", "300", 1);
    ASSERT_TRUE(launched);
    ASSERT_TRUE(ReadUntil(child, run, "answer yes", 60000)) << run.Text();
    ASSERT_TRUE(WaitUntil([&] { return !HoldingFiles().empty(); }, 60000)) << run.Text();
    // Closed as a user closes it; asked again until the window has taken it.
    ASSERT_TRUE(WaitUntil([&] { return CloseShownWindows({pid_t(child.pid())}, "Portico demonstration") > 0; },
                          30000))
        << run.Text();
    Finish(child, run, 60000);
    ASSERT_TRUE(run.ended) << run.Text();
    EXPECT_EQ(run.Result(), 0) << run.Text();
    EXPECT_EQ(run.exitCode, 0) << run.Text();
    EXPECT_EQ(LinesWith(run, "newer software"), 2) << "asked at the start and by the thread\n" << run.Text();
    EXPECT_TRUE(run.Has("stopped: the program ends; nothing of this upgrade is installed")) << run.Text();
    // The end waited for the call the thread was in (and its session's
    // close), not for the download.
    const long joined = JoinMs(run.log);
    EXPECT_GE(joined, 0) << run.Text();
    EXPECT_LT(joined, kBlockMs + 2500) << run.Text();
    // No window was asked for off the user-interface thread, and the
    // sanitizer saw nothing use the program's object after its end.
    EXPECT_TRUE(run.Has("offthread 0")) << run.Text();
    EXPECT_EQ(run.errors.find("AddressSanitizer"), std::string::npos) << run.errors;
    EXPECT_FALSE(run.Has("Spawning vigilo")) << run.Text();
    EXPECT_FALSE(WatcherProcessExists());
    EXPECT_TRUE(Snapshot() == old) << "the installation changed";
    EXPECT_FALSE(Exists(Holding("QUILLET.EXE")));
}

TEST_F(FaultCycle, aFaultyDownloadOfTheCheckInThreadLeavesTheProgramRunning)
{
    Install("1.0.0.0", ZAV_VIGILO_PATH);
    const Files old = Snapshot();
    OfferProgram("1.0.1.0", "1.0.1.0", "cut:40000");
    ASSERT_TRUE(StartServer({"--checkin-script", "-469"}));
    unsetenv("PORTICO_DEMO_RUN_MS");
    ChildProcess child;
    ClientRun run;
    const bool launched =
        Launch(child, std::string("newer software=no|newer software=yes|could not be downloaded=ok|") + kAnswers);
    setenv("PORTICO_DEMO_RUN_MS", "300", 1);
    ASSERT_TRUE(launched);
    // Once the thread's failure box is answered, the window still shows and
    // is closed as a user closes it.
    ASSERT_TRUE(ReadUntil(child, run, "could not be downloaded", 60000)) << run.Text();
    ASSERT_TRUE(ReadUntil(child, run, "answer ok", 10000)) << run.Text();
    ASSERT_TRUE(WaitUntil([&] { return CloseShownWindows({pid_t(child.pid())}, "Portico demonstration") > 0; },
                          30000))
        << run.Text();
    Finish(child, run, 60000);
    ASSERT_TRUE(run.ended) << run.Text();
    // The program ran until it was closed and ended of itself: the thread's
    // failed step neither quit it nor said cancelled.
    EXPECT_EQ(run.Result(), 0) << run.Text();
    EXPECT_TRUE(run.Has("it ended after 40000 of")) << run.Text();
    EXPECT_EQ(LinesWith(run, kFailedBox), 1) << run.Text();
    EXPECT_FALSE(run.Has("cancelled")) << run.Text();
    EXPECT_TRUE(run.Has("offthread 0")) << run.Text();
    EXPECT_TRUE(Snapshot() == old) << "the installation changed";
}

}  // namespace
