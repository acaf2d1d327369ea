// The demonstration program's world for the window tests: a private folder
// per test (registry, APPDATA with the client log, the run-time folder of
// the named mutexes, the client folder), the testserver program on a block
// of the endpoint table's ports that can be stopped and started again on
// the same ports, and runs of the demonstration program whose output lines
// ("window ...", "status N", "result N") are collected.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/testserver_process.h"

struct DemoRun {
    std::vector<std::string> lines;
    int exitCode = -1;
    bool ended = false;

    // The windows written out, the statuses posted, the program's result.
    std::vector<std::string> Windows() const;
    std::vector<long> Statuses() const;
    long Result() const;  // -99999 when not written
    bool Has(const std::string& text) const;
    int Count(const std::string& text) const;
    std::string Text() const;
};

class DemoWorld : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the server with `extra` switches on a free block of ports
    // (the same block after a restart).
    bool StartServer(const std::vector<std::string>& extra = {});
    void StopServer();
    bool RestartServer();

    // Starts the demonstration program with the robot's answers and the
    // extra environment ("NAME=value"); "/con:127.0.0.1" unless args given.
    bool Launch(ChildProcess& child, const std::string& answers, const std::vector<std::string>& env = {},
                const std::vector<std::string>& args = {"/con:127.0.0.1", "/lang:useng"});
    // Reads the program's lines into run until it ends (at most
    // timeoutMs), then its exit code.
    void Finish(ChildProcess& child, DemoRun& run, int timeoutMs);
    // Launch and Collect.
    DemoRun Run(const std::string& answers, const std::vector<std::string>& env = {}, int timeoutMs = 30000,
                const std::vector<std::string>& args = {"/con:127.0.0.1", "/lang:useng"});
    // Reads lines into run until one contains `text`.
    bool ReadUntil(ChildProcess& child, DemoRun& run, const std::string& text, int timeoutMs);

    std::string ClientFolder() const { return folder_ + "/client"; }
    std::string LogText() const;
    std::string folder_;
    int offset_ = 0;
    int httpPort_ = 0;  // the HTTP tunnel's port, with "--http-port 0"

private:
    // One start of the server on offset_; false when it did not get ready.
    bool StartServerOnce();
    TestRegistryFolder registry_;
    ChildProcess server_;
    std::vector<std::string> serverArgs_;
};

std::string ReadFileText(const std::string& path);
