// The upgrade cycle's world: installation, server, program starts and the
// watcher left behind.
#include "support/cycle_fixture.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
#include "support/shown_windows.h"
#include "support/versioned_binary.h"
#include "support/wait_until.h"

namespace fs = std::filesystem;

// Builds a private installation in the test registry's folder and runs whole program starts in it.
// SetUp prepares folders, environment and signing key; a test then installs, offers items and
// starts the server. Start joins Launch and Finish, which run the program and gather its lines,
// exit code and the log text it added, with logSeen_ carrying the log's earlier length from one to
// the other. Watchers left behind are found by their file in the installation, collected by
// WaitForWatcher and killed in TearDown if they still run.
int LinesWith(const ClientRun& run, const std::string& text)
{
    int n = 0;
    for (const std::string& l : run.lines) n += l.find(text) != std::string::npos;
    return n;
}

bool Exists(const std::string& path)
{
    struct stat st;
    // lstat looks at the link itself; stat would report a dangling one as missing.
    return ::lstat(path.c_str(), &st) == 0;
}

const char kAnswers[] = "newer software=yes|must be restarted=ok|#28000=logon:jdoe:Secret1|#26154=ok*";

namespace {

// Stands for a run without a result line. Finish reads on while it sees this value, so a program
// that really reported it would count as one that gave no result.
constexpr long kNoResult = -99999;

// Searching backwards from position 0 can match only at the start, so the rest of the string is
// not scanned.
bool StartsWith(const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; }

}  // namespace

std::string ReadBytes(const std::string& path)
{
    // A file that cannot be opened gives an empty string. Launch relies on this: before the first
    // start there may be no log, and its length is then 0.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteBytes(const std::string& path, const std::string& bytes, unsigned mode)
{
    fs::create_directories(fs::path(path).parent_path());
    // The unnamed stream is closed at the end of this statement, so the bytes are written out
    // before the mode changes, even to one that forbids writing.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    ::chmod(path.c_str(), mode);
}

long ClientRun::Result() const
{
    // The first result line counts. The prefix is 7 characters long, so "result 5" leaves "5";
    // text that is not a number makes stol throw.
    for (const std::string& l : lines)
        if (StartsWith(l, "result ")) return std::stol(l.substr(7));
    return kNoResult;
}

bool ClientRun::Has(const std::string& text) const
{
    for (const std::string& l : lines)
        if (l.find(text) != std::string::npos) return true;
    // The client log is searched too, but not the error output.
    return log.find(text) != std::string::npos;
}

std::string ClientRun::Text() const
{
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    return all + "--- errors ---\n" + errors + "--- log ---\n" + log;
}

void UpgradeCycleWorld::SetUp()
{
    // The skip returns before install_ is set, and TearDown takes the empty install_ as its sign
    // that there is nothing to undo.
    if (!DisplayGiven()) GTEST_SKIP() << "no display for the program's windows: run it under xvfb-run";
    ASSERT_TRUE(registry_.Create("upgradecycle_"));
    root_ = registry_.path();
    install_ = root_ + "/install";
    packages_ = root_ + "/packages";
    fs::create_directories(packages_ + "/ZAV/Clients");
    ASSERT_EQ(::mkdir((root_ + "/run").c_str(), 0700), 0);
    // This test's own named mutexes and client log.
    setenv("XDG_RUNTIME_DIR", (root_ + "/run").c_str(), 1);
    // Launch and Finish read the client log below this folder, so the two paths must stay in step.
    setenv("APPDATA", root_.c_str(), 1);
    // The program finds its folder from its own file, as installed.
    unsetenv("ORVANTA_CLIENT_DIR");
    unsetenv("VIGILO_KILL_AT");
    setenv("LSAN_OPTIONS", "suppressions=" ZAV_TOOLKIT_LEAKS ":print_suppressions=0", 1);
    setenv("LANG", "C", 1);
    unsetenv("LC_ALL");
    // The program ends a while after it connected.
    setenv("PORTICO_DEMO_RUN_MS", "300", 1);
    // The user chose the system's language once and is not asked again.
    {
        CRegistry user("SOFTWARE\\Orvanta\\Sonvale\\Client", HKEY_CURRENT_USER, 1, 0);
        ASSERT_TRUE(user.GetOpened());
        user.SetValue("LanguageModel", 0UL);
        user.SetValue("LanguageValue", 0UL);
        user.SetValue("DontAskMeAgain", 1UL);
    }
    RegCloseHives();
    // The packager's key, trusted by the installation's settings.
    ASSERT_TRUE(signer_.Create(root_ + "/packager"));
    ASSERT_TRUE(signer_.TrustThisKey());
    // Watchers whose program ended become this process's children.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
}

void UpgradeCycleWorld::TearDown()
{
    // Skipped before anything was set up.
    if (install_.empty()) return;
    // A watcher still waiting is ended: it belongs to this test.
    for (pid_t pid : WatcherPids()) ::kill(pid, SIGKILL);
    // A killed process stays a zombie until its parent collects it, and once the program has ended
    // this process is the watcher's parent.
    WaitForWatcher(2000);
    server_.Stop(SIGTERM);
    RestoreWorldVariable("XDG_RUNTIME_DIR");
    unsetenv("VIGILO_KILL_AT");
}

bool UpgradeCycleWorld::WriteProgram(const std::string& path, const std::string& version) const
{
    return CopyBinaryWithVersion(ZAV_DEMO_PATH, path, version);
}

bool UpgradeCycleWorld::WriteFrameworkLibrary(const std::string& path, const std::string& version) const
{
    return CopyBinaryWithVersion(ZAV_PORTICO_LIBRARY, path, version);
}

// A failed ASSERT leaves only this function. The calling test goes on unless it checks for a fatal
// failure itself.
void UpgradeCycleWorld::Install(const std::string& version, const char* watcher)
{
    fs::create_directories(install_);
    ASSERT_TRUE(WriteProgram(install_ + "/quillet", version));
    ASSERT_TRUE(WriteFrameworkLibrary(install_ + "/libPortico.so", version));
    ASSERT_TRUE(CopyBinaryWithVersion(ZAV_PATCHWELL_LIBRARY, install_ + "/libPatchwell.so", ""));
    ASSERT_TRUE(CopyBinaryWithVersion(ZAV_COMMON_LIBRARY, install_ + "/libZAVCommon.so", ""));
    // Whatever watcher is passed in gets this one file name, because WatcherPids looks for
    // processes by this path.
    ASSERT_TRUE(CopyBinaryWithVersion(watcher, install_ + "/vigilo", ""));
    // The program's libraries are the installation's, not the build's.
    setenv("LD_LIBRARY_PATH", install_.c_str(), 1);
}

void UpgradeCycleWorld::Offer(const std::string& name, const std::string& version, bool required,
                              const std::string& bytes, const std::string& modified)
{
    OfferUnsigned(name, version, required, bytes, modified);
    ASSERT_TRUE(signer_.SignItem(packages_ + "/ZAV/Clients", name, version)) << name;
}

void UpgradeCycleWorld::OfferUnsigned(const std::string& name, const std::string& version, bool required,
                                      const std::string& bytes, const std::string& modified)
{
    const std::string folder = packages_ + "/ZAV/Clients";
    WriteBytes(folder + "/" + name, bytes);
    // Opened for appending, so each offer adds a line. A name offered twice has two lines in the
    // manifest, but the file holds only the later bytes.
    std::ofstream(folder + "/manifest.tsv", std::ios::app)
        << name << '\t' << version << '\t' << (required ? 1 : 0) << '\t' << modified << "\t-\t-\n";
}

bool UpgradeCycleWorld::StartServer(const std::vector<std::string>& extra)
{
    // The process id and the time both go into the seed, so that tests running side by side tend
    // to try different ports.
    std::mt19937 random(unsigned(::getpid()) * 7919u + unsigned(::time(nullptr)));
    for (int attempt = 0; attempt < 20; ++attempt) {
        // The remainder is 0 to 29999, so the offset lies between 20000 and 49999.
        const int offset = 20000 + int(random() % 30000);
        std::vector<std::string> argv = {ZAV_TESTSERVER_PATH, "--port-offset", std::to_string(offset),
                                         "--packages", packages_};
        argv.insert(argv.end(), extra.begin(), extra.end());
        const std::vector<std::string> privacy = TestServerPrivacySwitches();
        argv.insert(argv.end(), privacy.begin(), privacy.end());
        // A server that cannot be started at all would fail on other ports too, so only one that
        // does not become ready is tried again, up to 20 times.
        if (!server_.Start(argv)) return false;
        std::string line;
        bool ready = false;
        while (!ready && server_.ReadLine(&line, 20000)) ready = line == "ready";
        // The output ended, or no line came for 20 seconds. Stop has to come before the next
        // attempt, since Start overwrites the pid and descriptors that server_ holds.
        if (!ready) {
            server_.Stop(SIGTERM);
            continue;
        }
        // The offset is written to the machine hive only when this check passes. A failure ends
        // the start at once, as another port would not change it.
        if (const ::testing::AssertionResult own = MachineHiveIsTheTests(); !own) {
            ADD_FAILURE() << "the server's ports are not written: " << own.message();
            return false;
        }
        CRegistry machine("SOFTWARE\\Orvanta\\Sonvale\\Client", HKEY_LOCAL_MACHINE, 1, 0);
        // Must be the same number the server got as its port offset, or the program would look for
        // it on other ports.
        machine.SetValue("EndpointPortOffset", (unsigned long)offset);
        RegCloseHives();
        return true;
    }
    return false;
}

bool UpgradeCycleWorld::Launch(ChildProcess& child, const std::string& answers)
{
    // The child inherits the environment as it is when it starts, so the answers are set first.
    setenv("PORTICO_DEMO_ANSWERS", answers.c_str(), 1);
    // Marks where this start's log text begins. There is one mark for the whole fixture, so a
    // second Launch before Finish moves it for both programs.
    logSeen_ = ReadBytes(root_ + "/Orvanta/ZAVClientLog/GeneralLog.txt").size();
    return child.Start({install_ + "/quillet", "/con:127.0.0.1"});
}

void UpgradeCycleWorld::Finish(ChildProcess& child, ClientRun& run, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string line;
    // Lines that ReadUntil put into the run count as well: if the result is already among them,
    // nothing more is read here.
    while (run.Result() == kNoResult) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0 || !child.ReadLine(&line, int(left))) break;
        run.lines.push_back(line);
    }
    run.ended = run.Result() != kNoResult;
    // Its exit follows its result line; the sanitizer's checks at exit take a
    // while on a loaded machine.
    run.exitCode = child.Wait(run.ended ? 60000 : 100);
    // What the program wrote to its error output, for the failure's text.
    for (int i = 0; i < 200 && child.ReadLine(&line, 10, true); ++i) run.errors += line + "\n";
    // Read after the program's end, so that what it logged on its way out is included.
    run.log = ReadBytes(root_ + "/Orvanta/ZAVClientLog/GeneralLog.txt");
    // With a mark of 500 and a log of 800 bytes, the last 300 are kept. A log now shorter than the
    // mark was begun anew, so all of it is taken.
    run.log = logSeen_ <= run.log.size() ? run.log.substr(logSeen_) : run.log;
}

bool UpgradeCycleWorld::ReadUntil(ChildProcess& child, ClientRun& run, const std::string& text, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string line;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0 || !child.ReadLine(&line, int(left))) return false;
        // The line that matches is kept in the run too, as are those before it when the wait
        // fails.
        run.lines.push_back(line);
        if (line.find(text) != std::string::npos) return true;
    }
}

ClientRun UpgradeCycleWorld::Start(const std::string& answers, int timeoutMs)
{
    ChildProcess child;
    ClientRun run;
    // When the launch fails, the run keeps its defaults: no lines, not ended, exit code -1.
    if (Launch(child, answers)) Finish(child, run, timeoutMs);
    return run;
}

std::vector<pid_t> UpgradeCycleWorld::WatcherPids() const { return WatcherProcesses(install_ + "/vigilo"); }

bool UpgradeCycleWorld::WatcherProcessExists() const { return !WatcherPids().empty(); }

int UpgradeCycleWorld::WaitForWatcher(int timeoutMs)
{
    int status = -1;
    WaitUntil(
        [&] {
            // Listed afresh in each round, since a watcher may appear or go while this waits.
            const std::vector<pid_t> pids = WatcherPids();
            // A watcher collected below returns at once, so an empty list means that another
            // process collected it or that there was none.
            if (pids.empty()) {
                status = kWatcherEndedUnderItsProgram;
                return true;
            }
            for (pid_t pid : pids) {
                int ended = 0;
                // While the program still runs, the watcher is the program's child and waitpid
                // fails here. It succeeds only after the program's end has passed the watcher on
                // to this process. One call collects one watcher.
                if (::waitpid(pid, &ended, WNOHANG) == pid) {
                    status = ended;
                    return true;
                }
            }
            // A program that takes a while to end makes the watcher ask.
            watcherBoxesClosed_ += CloseWatcherBoxes(kWatcherBoxCaption);
            return false;
        },
        timeoutMs, 20);
    return status;
}

std::string UpgradeCycleWorld::DescribeWatchers() const
{
    std::string text = "watchers:";
    const std::vector<pid_t> pids = WatcherPids();
    for (pid_t pid : pids) {
        const std::string stat = ReadBytes("/proc/" + std::to_string(pid) + "/stat");
        // Keeps the text up to the state letter, so "412 (vigilo) S 1 ..." becomes "412 (vigilo)
        // S". The last closing bracket is used because a process name may itself hold brackets and
        // spaces. A process that has gone meanwhile gives an empty line.
        text += "\n  " + stat.substr(0, stat.find(' ', stat.rfind(')') + 2));
    }
    text += DescribeShownWindows(pids);
    text += "\nholding folder:";
    for (const std::string& name : HoldingFiles()) text += " " + name;
    return text;
}

int UpgradeCycleWorld::CloseWatcherBoxes(const std::string& caption)
{
    return CloseShownWindows(WatcherPids(), caption);
}

std::map<std::string, std::string> UpgradeCycleWorld::Snapshot() const
{
    std::map<std::string, std::string> files;
    for (auto it = fs::recursive_directory_iterator(install_); it != fs::recursive_directory_iterator(); ++it) {
        const std::string rel = fs::relative(it->path(), install_).string();
        if (rel.rfind("UPD_TEMP", 0) == 0) {
            // Files in the holding folder would fail the prefix test anyway; this spares the walk
            // through them.
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        // The watcher's record of installed versions is its bookkeeping, as
        // its journal is; tests that look at it read it themselves.
        if (rel == ".vigilo-installed") continue;
        // Only files are recorded, so an empty folder that was added or removed does not show when
        // two snapshots are compared.
        if (it->is_regular_file()) files[rel] = ReadBytes(it->path().string());
    }
    return files;
}

std::string UpgradeCycleWorld::Holding(const std::string& name) const
{
    // Without a name this is the holding folder itself.
    return install_ + "/UPD_TEMP" + (name.empty() ? "" : "/" + name);
}

std::vector<std::string> UpgradeCycleWorld::HoldingFiles() const
{
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code a missing folder gives an empty list instead of an exception. The names
    // come in directory order, which is not sorted.
    for (const auto& e : fs::directory_iterator(Holding(), ec)) names.push_back(e.path().filename().string());
    return names;
}
