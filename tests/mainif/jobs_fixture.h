// The job procedures' tests: the testserver program on free ports (its
// audio folder a temporary folder of the test), and connections to it over
// TCP or through the HTTP tunnel, registered and logged on as a sample user.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "rpcrt/rpc_runtime.h"
#include "rpc/server_rpc_connection.h"
#include "support/testserver_process.h"
#include "support/wait_until.h"

// The parameter: true for the tunnel.
class JobsTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.Create("mainif_jobs_"));
        dir_ = folder_.path();
        setenv("ZAV_TESTSERVER_AUDIO_DIR", (dir_ + "/audio").c_str(), 1);
        std::filesystem::create_directory(dir_ + "/audio");
        bool started = server_.Start();
        unsetenv("ZAV_TESTSERVER_AUDIO_DIR");
        ASSERT_TRUE(started);
        // The server logs every tunnel request: its output is read away so
        // that a full pipe never stops it.
        drain_ = std::thread([this] {
            std::string logged;
            while (!stopDrain_) {
                if (!server_.child.ReadLine(&logged, 100)) {
                    // After the output's end, nothing more comes: on to the stop.
                    WaitUntil([this] { return stopDrain_.load(); }, 20);
                    continue;
                }
                if (logged.rfind("tunnel ", 0) != 0) continue;
                std::lock_guard<std::mutex> lock(tunnelMutex_);
                tunnelLog_.push_back(logged);
            }
        });
        ASSERT_NO_FATAL_FAILURE(Connect(c_, "jdoe", "Secret1"));
    }

    void TearDown() override
    {
        for (auto& other : others_) other->FreeBinding();
        c_.FreeBinding();
        stopDrain_ = true;
        if (drain_.joinable()) drain_.join();
    }

    // Binds, registers and logs `c` on as `login`.
    void Connect(CServerRpcConnection& c, const char* login, const char* password)
    {
        ASSERT_EQ(ConnectToTestServer(c, server_, GetParam()), 0);
        DWORD token = 0;
        ASSERT_EQ(c.RegisterClient("", (std::string("station-") + login).c_str(), "HOST", login, 3, 1, &token), 0);
        ASSERT_EQ(c.VerifyLogonClientUser(login, password), 0);
    }

    // A second connection, logged on as the typist, whose group lacks the
    // job-work right.
    CServerRpcConnection& Typist()
    {
        others_.push_back(std::make_unique<CServerRpcConnection>());
        Connect(*others_.back(), "asmith", "Typist22");
        return *others_.back();
    }

    // A connection that registered but never logged on.
    CServerRpcConnection& Anonymous()
    {
        others_.push_back(std::make_unique<CServerRpcConnection>());
        CServerRpcConnection& c = *others_.back();
        PointAtTestServer(c, server_, GetParam());
        EXPECT_EQ(c.CreateBinding(), 0);
        DWORD token = 0;
        EXPECT_EQ(c.RegisterClient("", "station-anonymous", "HOST", "", 3, 1, &token), 0);
        return c;
    }

    // The body of the last tunnel call of procedure `name` ("_CS_...") that
    // the server logged, split into its eight header lines and its in
    // bytes; false when none arrives within a few seconds.
    bool TunnelCall(const std::string& name, std::vector<std::string>* header, std::string* in, size_t atLeast = 1)
    {
        // The latest call of that name, once `atLeast` of them are logged
        // (the server's log line of a call may come after its answer).
        return WaitUntil(
            [&] {
                std::lock_guard<std::mutex> lock(tunnelMutex_);
                size_t seen = 0;
                std::vector<std::string> latestHeader;
                std::string latestIn;
                for (const std::string& logged : tunnelLog_) {
                    std::string body = Unhex(logged.substr(logged.rfind(' ') + 1));
                    std::vector<std::string> lines;
                    size_t pos = 0;
                    while (lines.size() < 8 && pos < body.size()) {
                        size_t lf = body.find('\n', pos);
                        if (lf == std::string::npos) break;
                        lines.push_back(body.substr(pos, lf - pos));
                        pos = lf + 1;
                    }
                    if (lines.size() == 8 && lines[3] == name) {
                        ++seen;
                        latestHeader = lines;
                        latestIn = body.substr(pos);
                    }
                }
                if (seen >= atLeast && seen > 0) {
                    *header = latestHeader;
                    *in = latestIn;
                    return true;
                }
                return false;
            },
            5000, 20);
    }
    static std::string Unhex(const std::string& hex)
    {
        std::string out;
        for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
        return out;
    }

    TestRegistryFolder folder_;
    TestServerProcess server_;
    std::string dir_;
    CServerRpcConnection c_;
    std::vector<std::unique_ptr<CServerRpcConnection>> others_;
    std::thread drain_;
    std::atomic<bool> stopDrain_{false};
    std::mutex tunnelMutex_;
    std::vector<std::string> tunnelLog_;
};

// Status codes of the sample server.
constexpr long kNotRisJob = -84;
constexpr long kAccessionNotFound = -86;
constexpr long kJobNotFound = -117;
constexpr long kJobLocked = -149;
constexpr long kObjectLocked = -241;
constexpr long kUnlockRefused = -242;
constexpr long kNoPermission = -274;
constexpr long kAudioExhausted = -317;
constexpr long kNoMoreJobs = -308;

#define ZAV_JOBS_INSTANTIATE(suite)                                                                      \
    INSTANTIATE_TEST_SUITE_P(Transports, suite, ::testing::Values(false, true),                           \
                             [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "tunnel" : "tcp"; })
