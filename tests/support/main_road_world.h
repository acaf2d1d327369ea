// The world of the main road: a display of its own (the keys typed here
// reach no other test's windows), a private folder with the settings
// (registry), the installation root with the help book, the application
// data, the run-time folder (named mutexes), the server's databases, a
// package store, a private installation of the program with the watcher,
// and a recording player; the testserver program on a free block of the
// endpoint table's ports; the installed program as a process whose output
// lines are kept; keys and clicks through xdotool; screenshots of the
// display; the server's rows read from its SQLite files.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/child_process.h"
#include "support/upgrade_signing.h"

// One start of the installed program and the lines it wrote.
class ProgramRun {
public:
    ProgramRun() = default;
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;
    ~ProgramRun();
    // Starts the program with a request line to its robot on its standard
    // input; it is then the run the world's Focus and Click wait on.
    bool Start(const std::vector<std::string>& argv);
    // The run started last and not yet gone, or null.
    static ProgramRun* Latest();
    // Asks the program's robot to catch up with the display
    // (framework/demo/demo_robot.h: "sync <n>") and waits for its answer:
    // everything done on the display before has had its effect and is
    // painted.  False at the deadline or when the program has ended.
    bool Settle(int timeoutMs = 20000);
    // Reads lines until one holds `text` (after the line `from`); true
    // when it came within timeoutMs.
    bool WaitFor(const std::string& text, int timeoutMs, size_t from = 0);
    // Reads what is there (at most timeoutMs).
    void Drain(int timeoutMs);
    // The first line at or after `from` that holds `text`, or -1.
    long Find(const std::string& text, size_t from = 0) const;
    const std::vector<std::string>& lines() const { return lines_; }
    std::string Text() const;
    int Wait(int timeoutMs) { return child_.Wait(timeoutMs); }
    int Stop() { return child_.Stop(SIGTERM); }
    int pid() const { return child_.pid(); }

private:
    ChildProcess child_;
    std::vector<std::string> lines_;
    unsigned syncs_ = 0;
};

class MainRoadWorld : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The testserver program with the demo seed and the package store on
    // a free block of ports (the same block again on a restart); the
    // settings of the demonstration written for it.
    bool StartServer();
    void StopServer();

    // The program and the watcher installed with the version; one item of
    // the package ZAV/Clients offered.
    bool Install(const std::string& version);
    bool WriteProgram(const std::string& path, const std::string& version) const;
    void Offer(const std::string& name, const std::string& version, const std::string& bytes);

    // Starts the installed program (no robot answers: the keys answer).
    bool Launch(ProgramRun& run);

    // xdotool with the arguments: its output, empty when it failed.
    static std::string Xdo(const std::vector<std::string>& args);
    // The shown window whose name matches the pattern (a regular
    // expression), waited for up to timeoutMs; 0 when none.
    static unsigned long WaitForWindow(const std::string& pattern, int timeoutMs);
    // The shown windows, with their names.
    static std::vector<std::pair<unsigned long, std::string>> ShownWindows();
    // A shown window that is not among `before`, waited for; 0 when none.
    static unsigned long WaitForNewWindow(const std::vector<std::pair<unsigned long, std::string>>& before,
                                          int timeoutMs, std::string* name);
    // Gives the window the keyboard focus (no window manager: the input
    // focus is set directly) and types or presses through XTEST.  Focus
    // and Click return once the latest program run has caught up
    // (ProgramRun::Settle).
    static void Focus(unsigned long window);
    static void Type(const std::string& text);
    static void Keys(const std::vector<std::string>& keys);
    static void Click(unsigned long window, int x, int y);
    // Waits until the latest program run has caught up with the display:
    // a shown window has painted and takes keys.
    static bool Settle();
    // Presses the key that opens a menu (alt and its letter, where the
    // keyboard focus is); true once the program's test build says a menu
    // opened, so the menu's entry can be typed.
    static bool KeyOpensMenu(ProgramRun& run, const std::string& key);
    // Asks the window to close as a window manager does (WM_DELETE_WINDOW).
    static bool AskToClose(unsigned long window);
    // File > Exit typed into the main frame; the program then ends as
    // ExpectEnded says, its lines counted from those before the menu.
    void ExitFromFileMenu(ProgramRun& run, unsigned long main, size_t logFrom = std::string::npos) const;
    // The program has ended: "result 0" among its lines from `mark` on and
    // exit status 0; with `logFrom`, "STOP application." in the client log
    // after that much of it.
    void ExpectEnded(ProgramRun& run, size_t mark, size_t logFrom = std::string::npos) const;

    // Saves the display as screenshots/mainroad_<name>.png in the build tree.
    static bool Shot(const std::string& name);

    // The rows of a statement on one of the server's databases (its file
    // <db>.db), each row's columns as text (NULL as "(null)").
    std::vector<std::vector<std::string>> Sql(const std::string& db, const std::string& sql) const;
    long SqlCount(const std::string& db, const std::string& sql) const;
    // The row of the saved report of that name, its columns by name
    // (empty when there is not exactly one).
    std::vector<std::pair<std::string, std::string>> ReportRow(const std::string& name) const;
    // Runs a changing statement on one of the server's databases, as
    // another client would change the row: true when it ran.
    bool SqlChange(const std::string& db, const std::string& sql) const;

    std::string ClientLog() const;
    bool WatcherRuns() const;
    // Processes whose program file lies in the installation.
    int InstalledProcesses() const;
    bool WatcherMutexExists() const;

    std::string folder_, install_, packages_, played_;
    int offset_ = 0;
    UpgradeSigner signer_;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
    ChildProcess server_;
    ChildProcess display_;
    std::vector<std::string> serverArgs_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes, unsigned mode = 0644);
bool Contains(const std::string& text, const std::string& part);
