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

#include "platform/registry_api.h"
#include "platform/rpc_runtime.h"
#include "rpc/child_process.h"
#include "rpc/http_tunnel.h"
#include "rpc/server_rpc_connection.h"

// The parameter: true for the tunnel.
class JobsTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/mainif_jobs_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        setenv("ORVANTA_REGISTRY_DIR", dir_.c_str(), 1);
        setenv("ZAV_TESTSERVER_AUDIO_DIR", (dir_ + "/audio").c_str(), 1);
        std::filesystem::create_directory(dir_ + "/audio");
        RegCloseHives();
        ResetIEVersionCheck();
        for (const char* v : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            unsetenv(v);
        std::vector<std::string> argv = {ZAV_TESTSERVER_PATH, "--port", "0", "--http-port", "0"};
        ASSERT_TRUE(child_.Start(argv));
        std::string line;
        while (child_.ReadLine(&line, 20000)) {
            if (line.rfind("listening 127.0.0.1:", 0) == 0) rpcPort_ = std::stoi(line.substr(20));
            if (line.rfind("listening http 127.0.0.1:", 0) == 0) httpPort_ = std::stoi(line.substr(25));
            if (line == "ready") break;
        }
        unsetenv("ZAV_TESTSERVER_AUDIO_DIR");
        ASSERT_GT(rpcPort_, 0);
        ASSERT_GT(httpPort_, 0);
        // The server logs every tunnel request: its output is read away so
        // that a full pipe never stops it.
        drain_ = std::thread([this] {
            std::string logged;
            while (!stopDrain_) {
                if (!child_.ReadLine(&logged, 100)) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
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
        RegCloseHives();
        unsetenv("ORVANTA_REGISTRY_DIR");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // Binds, registers and logs `c` on as `login`.
    void Connect(CServerRpcConnection& c, const char* login, const char* password)
    {
        if (GetParam()) {
            SetHttpTunnelPorts(httpPort_, 443);
            c.SetProtocol("ncacn_http");
            c.SetHttpAddress("127.0.0.1");
        } else {
            c.SetProtocol("ncacn_ip_tcp");
            c.SetEndpoint(std::to_string(rpcPort_).c_str());
            c.SetRpcExceptionHandler(DefaultRpcExceptionHandler);
        }
        c.SetNetworkAddress("127.0.0.1");
        c.SetRpcRetrySleep(1);
        c.SetRpcRetryCount(2);
        ASSERT_EQ(c.CreateBinding(), 0);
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
        if (GetParam()) {
            c.SetProtocol("ncacn_http");
            c.SetHttpAddress("127.0.0.1");
        } else {
            c.SetProtocol("ncacn_ip_tcp");
            c.SetEndpoint(std::to_string(rpcPort_).c_str());
            c.SetRpcExceptionHandler(DefaultRpcExceptionHandler);
        }
        c.SetNetworkAddress("127.0.0.1");
        EXPECT_EQ(c.CreateBinding(), 0);
        DWORD token = 0;
        EXPECT_EQ(c.RegisterClient("", "station-anonymous", "HOST", "", 3, 1, &token), 0);
        return c;
    }

    // The body of the last tunnel call of procedure `name` ("_CS_...") that
    // the server logged, split into its eight header lines and its in
    // bytes; false when none arrives within a few seconds.
    bool TunnelCall(const std::string& name, std::vector<std::string>* header, std::string* in)
    {
        for (int wait = 0; wait < 250; ++wait) {
            {
                std::lock_guard<std::mutex> lock(tunnelMutex_);
                for (auto it = tunnelLog_.rbegin(); it != tunnelLog_.rend(); ++it) {
                    std::string body = Unhex(it->substr(it->rfind(' ') + 1));
                    std::vector<std::string> lines;
                    size_t pos = 0;
                    while (lines.size() < 8 && pos < body.size()) {
                        size_t lf = body.find('\n', pos);
                        if (lf == std::string::npos) break;
                        lines.push_back(body.substr(pos, lf - pos));
                        pos = lf + 1;
                    }
                    if (lines.size() == 8 && lines[3] == name) {
                        *header = lines;
                        *in = body.substr(pos);
                        return true;
                    }
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    static std::string Unhex(const std::string& hex)
    {
        std::string out;
        for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
        return out;
    }

    std::string dir_;
    ChildProcess child_;
    int rpcPort_ = 0;
    int httpPort_ = 0;
    CServerRpcConnection c_;
    std::vector<std::unique_ptr<CServerRpcConnection>> others_;
    std::thread drain_;
    std::atomic<bool> stopDrain_{false};
    std::mutex tunnelMutex_;
    std::vector<std::string> tunnelLog_;
};

// Status codes of the sample server.
constexpr long kListTooSmall = -41;
constexpr long kNotRisJob = -84;
constexpr long kAccessionNotFound = -86;
constexpr long kJobNotFound = -117;
constexpr long kJobLocked = -149;
constexpr long kObjectLocked = -241;
constexpr long kUnlockRefused = -242;
constexpr long kNoPermission = -274;
constexpr long kAudioExhausted = -317;

#define ZAV_JOBS_INSTANTIATE(suite)                                                                      \
    INSTANTIATE_TEST_SUITE_P(Transports, suite, ::testing::Values(false, true),                           \
                             [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "tunnel" : "tcp"; })
