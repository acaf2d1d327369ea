// The upgrade cycle's world: a private installation folder holding the
// demonstration program as the job-list program's file ("quillet"), its
// libraries and the watcher, all run from there; a private registry, log
// and run-time folder (the named mutexes); the testserver program on a free
// block of the endpoint table's ports serving a package store; and the
// watcher, started by the program and left behind when it ends, collected
// by this process (a child subreaper) with its exit status.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/shown_windows.h"
#include "support/testserver_process.h"
#include "support/upgrade_signing.h"

// One start of the installed program: its output lines ("window ...",
// "status N", "result N"), its exit code, and the client log it wrote.
struct ClientRun {
    std::vector<std::string> lines;
    int exitCode = -1;
    bool ended = false;
    std::string log;
    std::string errors;

    long Result() const;  // -99999 when not written
    bool Has(const std::string& text) const;
    std::string Text() const;
};

// How many of a run's lines hold `text`.
int LinesWith(const ClientRun& run, const std::string& text);
// Whether anything, a dangling link too, stands at `path`.
bool Exists(const std::string& path);

class UpgradeCycleWorld : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The installation: the program and the framework library carrying the
    // file version `version`, the other libraries, and `watcher` as the
    // watcher's file.
    void Install(const std::string& version, const char* watcher);
    // The program's file as installed with the version (a stripped copy of
    // the demonstration program with its version record).
    bool WriteProgram(const std::string& path, const std::string& version) const;
    bool WriteFrameworkLibrary(const std::string& path, const std::string& version) const;

    // One item of the package ZAV/Clients: its bytes and manifest line,
    // and its signature (the item NAME.minisig) made with the packager's
    // key, which the installation trusts.
    void Offer(const std::string& name, const std::string& version, bool required, const std::string& bytes,
               const std::string& modified = "-");
    // The item alone, without a signature.
    void OfferUnsigned(const std::string& name, const std::string& version, bool required, const std::string& bytes,
                       const std::string& modified = "-");

    // Starts the server with the package store and `extra` on a free block
    // of ports, and points the registry at it.
    bool StartServer(const std::vector<std::string>& extra = {});

    // Starts the installed program with the robot's answers.
    bool Launch(ChildProcess& child, const std::string& answers);
    // Reads its lines until its result (at most timeoutMs), then its exit
    // code and the log lines written since it started.
    void Finish(ChildProcess& child, ClientRun& run, int timeoutMs);
    ClientRun Start(const std::string& answers, int timeoutMs = 40000);
    // Reads the program's lines into run until one holds `text`.
    bool ReadUntil(ChildProcess& child, ClientRun& run, const std::string& text, int timeoutMs);

    // After the program's end: waits for the watcher it left behind to
    // end; its wait status, kWatcherEndedUnderItsProgram when none is left
    // (it ended while the program ran, which collected it), or -1 when it
    // still runs after timeoutMs.  Its waiting box ("cannot proceed until
    // all client applications are closed") is closed as a user would.
    static constexpr int kWatcherEndedUnderItsProgram = -2;
    int WaitForWatcher(int timeoutMs);
    // Closes the shown boxes of this installation's watchers that have
    // the caption; how many (tests/support/shown_windows.h closes them).
    int CloseWatcherBoxes(const std::string& caption);
    int watcherBoxesClosed_ = 0;
    // For a failure's text: the watcher processes, their states and shown
    // windows, and the holding folder's files.
    std::string DescribeWatchers() const;
    // Whether a watcher process of this installation runs or waits to be
    // collected.
    bool WatcherProcessExists() const;

    // Every file of the installation (sub-folders too, the holding folder
    // and the installed state left out) and its bytes.
    std::map<std::string, std::string> Snapshot() const;
    std::string Holding(const std::string& name = "") const;
    std::vector<std::string> HoldingFiles() const;

    std::string root_, install_, packages_;
    UpgradeSigner signer_;

private:
    std::vector<pid_t> WatcherPids() const;
    TestRegistryFolder registry_;
    ChildProcess server_;
    size_t logSeen_ = 0;
};

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes, unsigned mode = 0644);

// The exit code of a program whose main returned `result`.
inline int ExitCodeOf(long result) { return int(static_cast<unsigned char>(result)); }

// The robot's answers for a whole start: yes to the newer software, OK to
// the restart, the logon, the password status.
extern const char kAnswers[];
