// The demonstration program's world: folders, server, runs.
#include "support/demo_fixture.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "common/registry.h"
#include "platform/registry_api.h"
#include "support/display.h"
#include "support/machine_settings_guard.h"
#include "support/private_world.h"
#include "support/process_table.h"
#include "support/table_ports.h"
#include "support/wait_until.h"

namespace {

// Result returns this when no result line was collected, and Finish compares against it to decide
// whether to read on, so it must stay a number the program does not report itself. The header
// names the same value.
constexpr int kNoResult = -99999;

bool StartsWith(const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; }

}  // namespace

// A file that cannot be opened gives an empty string, not an error, so a caller cannot tell a
// missing file from an empty one. Binary mode keeps the bytes as they are.
std::string ReadFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> DemoRun::Windows() const
{
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (StartsWith(l, "window ")) out.push_back(l);
    return out;
}

// "status " is seven characters, so "status 12" gives 12. The values keep the order in which the
// lines were read. std::stol throws when no number follows the prefix.
std::vector<long> DemoRun::Statuses() const
{
    std::vector<long> out;
    for (const std::string& l : lines)
        if (StartsWith(l, "status ")) out.push_back(std::stol(l.substr(7)));
    return out;
}

// The first result line wins; later ones are not looked at.
long DemoRun::Result() const
{
    for (const std::string& l : lines)
        if (StartsWith(l, "result ")) return std::stol(l.substr(7));
    return kNoResult;
}

bool DemoRun::Has(const std::string& text) const { return Count(text) > 0; }

// Counts lines, not occurrences: a line that holds the text twice adds one. Lines that ReadUntil
// took from standard error, marked "stderr: ", are searched too.
int DemoRun::Count(const std::string& text) const
{
    int n = 0;
    for (const std::string& l : lines) n += l.find(text) != std::string::npos;
    return n;
}

std::string DemoRun::Text() const
{
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    return all;
}

void DemoWorld::SetUp()
{
    // The skip returns from here, but TearDown still runs; folder_ is then empty, which is how
    // TearDown knows there are no watchers to look for.
    if (!DisplayGiven()) GTEST_SKIP() << "no display for the program's windows: run it under xvfb-run";
    ASSERT_TRUE(registry_.Create("framework_"));
    folder_ = registry_.path();
    // Each test's own mutexes, log and client folder.
    setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
    setenv("APPDATA", folder_.c_str(), 1);
    // ClientFolder is derived from folder_, so this has to come after folder_ is set.
    ASSERT_EQ(::mkdir(ClientFolder().c_str(), 0700), 0);
    setenv("ORVANTA_CLIENT_DIR", ClientFolder().c_str(), 1);
    // LeakSanitizer reads its options when a process starts, so this acts on the programs started
    // later and not on the test process itself.
    setenv("LSAN_OPTIONS", "suppressions=" ZAV_TOOLKIT_LEAKS ":print_suppressions=0", 1);
    // The language is built in; nothing asks for it.
    setenv("LANG", "C", 1);
    // LC_ALL takes precedence over LANG, so a value inherited from the caller would undo the line
    // above.
    unsetenv("LC_ALL");
    // Watchers whose program ended become this process's children.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
}

namespace {

// This process's children that run a program of `folder`.
std::vector<pid_t> ChildrenRunningFrom(const std::string& folder)
{
    // Only direct children count, because waitpid works on no others; orphaned watchers qualify
    // through the subreaper setting made in SetUp. The slash added to the folder keeps "/t/client"
    // from matching a program in "/t/client2".
    std::vector<pid_t> pids;
    for (const ProcessEntry& p : ProcessTable())
        if (p.parent == ::getpid() && p.program.rfind(folder + "/", 0) == 0) pids.push_back(p.pid);
    return pids;
}

}  // namespace

void DemoWorld::TearDown()
{
    // A watcher the program left that is still at work belongs to this
    // test: it ends with it, before its folder goes.
    if (!folder_.empty()) {
        for (pid_t watcher : ChildrenRunningFrom(ClientFolder())) {
            ::kill(watcher, SIGKILL);
            ::waitpid(watcher, nullptr, 0);
        }
    }
    StopServer();
    unsetenv("ORVANTA_CLIENT_DIR");
    RestoreWorldVariable("XDG_RUNTIME_DIR");
    RestoreWorldVariable("APPDATA");
}

// Tries up to 20 port blocks. The offset and switches that worked stay in offset_ and serverArgs_,
// where RestartServer finds them again.
bool DemoWorld::StartServer(const std::vector<std::string>& extra)
{
    serverArgs_ = extra;
    // The process id is part of the seed so that test processes started within the same second
    // draw different sequences of offsets and rarely compete for one block.
    std::mt19937 random(unsigned(getpid()) * 7919u + unsigned(time(nullptr)));
    for (int attempt = 0; attempt < 20; ++attempt) {
        // A block that turns out to be taken (another test's server started
        // on it meanwhile) is left for another at once.
        offset_ = FreeTablePortOffset(random);
        if (offset_ >= 0 && StartServerOnce()) {
            // Checked before anything is written to HKEY_LOCAL_MACHINE: unless the hive is the
            // test's own, the test fails here and the values below are not set.
            if (const ::testing::AssertionResult own = MachineHiveIsTheTests(); !own) {
                ADD_FAILURE() << "the server's ports are not written: " << own.message();
                return false;
            }
            CRegistry machine("SOFTWARE\\Orvanta\\Sonvale\\Client", HKEY_LOCAL_MACHINE, 1, 0);
            machine.SetValue("EndpointPortOffset", (unsigned long)offset_);
            // httpPort_ stays 0 unless the server announced an HTTP port, and then no tunnel port
            // is written.
            if (httpPort_) machine.SetValue("HttpTunnelPort", (unsigned long)httpPort_);
            RegCloseHives();
            return true;
        }
    }
    return false;
}

// Reads the server's output up to the line "ready". The 20 seconds apply to each line, not to the
// whole start.
bool DemoWorld::StartServerOnce()
{
    std::vector<std::string> argv = {ZAV_TESTSERVER_PATH, "--port-offset", std::to_string(offset_)};
    argv.insert(argv.end(), serverArgs_.begin(), serverArgs_.end());
    const std::vector<std::string> privacy = TestServerPrivacySwitches();
    argv.insert(argv.end(), privacy.begin(), privacy.end());
    if (!server_.Start(argv)) return false;
    std::string line;
    while (server_.ReadLine(&line, 20000)) {
        if (line.rfind("listening http 127.0.0.1:", 0) == 0) httpPort_ = std::stoi(line.substr(25));
        if (line == "ready") return true;
    }
    // A server that did not get ready is ended here, so that the next attempt can use server_
    // again.
    server_.Stop(SIGTERM);
    return false;
}

// Reuses offset_ and serverArgs_ unchanged, so the port offset StartServer wrote to the registry
// still holds. It does not stop a running server; call StopServer first.
bool DemoWorld::RestartServer()
{
    // The ports of a server just ended may still be held a moment: tried
    // again once a listening socket on them can be bound.
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (StartServerOnce()) return true;
        WaitUntil([&] { return TablePortsFree(offset_); }, 5000, 20);
    }
    return false;
}

void DemoWorld::StopServer() { server_.Stop(SIGTERM); }

// The settings reach the program through this process's own environment, so they must be in place
// before Start.
bool DemoWorld::Launch(ChildProcess& child, const std::string& answers, const std::vector<std::string>& env,
                       const std::vector<std::string>& args)
{
    setenv("PORTICO_DEMO_ANSWERS", answers.c_str(), 1);
    // Cleared on each launch, so that a value given to an earlier run does not carry over; env may
    // set them again below.
    unsetenv("PORTICO_DEMO_RUN_MS");
    unsetenv("PORTICO_DEMO_AFTER_CONNECT");
    for (const std::string& e : env) {
        // Split at the first equals sign, so a value may contain more of them: "A=b=c" sets A to
        // "b=c".
        size_t eq = e.find('=');
        setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
    std::vector<std::string> argv = {ZAV_DEMO_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return child.Start(argv);
}

// Each line is stored before it is compared, so the matching line is in run as well. False means
// that the time ran out or no further line came.
bool DemoWorld::ReadUntil(ChildProcess& child, DemoRun& run, const std::string& text, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string line;
    while (std::chrono::steady_clock::now() < deadline) {
        const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                   std::chrono::steady_clock::now())
                                 .count());
        // With less than a millisecond left the cast gives 0, and 1 is passed instead.
        if (!child.ReadLine(&line, left > 0 ? left : 1)) {
            // What the program said on standard error explains the end.
            for (int n = 0; n < 200 && child.ReadLine(&line, 200, true); ++n) run.lines.push_back("stderr: " + line);
            return false;
        }
        run.lines.push_back(line);
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

void DemoWorld::Finish(ChildProcess& child, DemoRun& run, int timeoutMs)
{
    // An earlier ReadUntil may already have taken the result line; waiting for another would then
    // use up the whole timeout.
    run.ended = run.Result() != kNoResult || ReadUntil(child, run, "result ", timeoutMs);
    // A program that wrote its result gets ten seconds to exit; one that did not has already used
    // its time and gets a tenth of a second.
    run.exitCode = child.Wait(run.ended ? 10000 : 100);
}

DemoRun DemoWorld::Run(const std::string& answers, const std::vector<std::string>& env, int timeoutMs,
                       const std::vector<std::string>& args)
{
    ChildProcess child;
    DemoRun run;
    // If the launch fails, the run keeps its defaults: no lines, exit code -1 and ended false.
    if (Launch(child, answers, env, args)) Finish(child, run, timeoutMs);
    return run;
}

std::string DemoWorld::LogText() const { return ReadFileText(folder_ + "/Orvanta/ZAVClientLog/GeneralLog.txt"); }
