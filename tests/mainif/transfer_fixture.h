// The fixture of the transfer-family tests: the testserver program on free
// ports and a registered server connection to it, over TCP (parameter
// false) or through the HTTP tunnel (true), with its own registry folder.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/registry_api.h"
#include "platform/rpc_runtime.h"
#include "rpc/child_process.h"
#include "rpc/http_tunnel.h"
#include "rpc/server_rpc_connection.h"

class TransferServer : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/mainif_transfer_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        setenv("ORVANTA_REGISTRY_DIR", dir_.c_str(), 1);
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
        ASSERT_GT(rpcPort_, 0);
        ASSERT_GT(httpPort_, 0);
        Connect(c_, GetParam());
    }
    void TearDown() override
    {
        c_.FreeBinding();
        RegCloseHives();
        unsetenv("ORVANTA_REGISTRY_DIR");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // Binds and registers `c` over the tunnel or over TCP.
    void Connect(CServerRpcConnection& c, bool tunnel)
    {
        if (tunnel) {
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
        ASSERT_EQ(c.RegisterClient("", "station-transfer", "HOST", "jdoe", 3, 1, &token), 0);
    }

    std::string dir_;
    int rpcPort_ = 0;
    int httpPort_ = 0;
    ChildProcess child_;
    CServerRpcConnection c_;
};

inline std::string TransportName(const ::testing::TestParamInfo<bool>& i) { return i.param ? "Tunnel" : "Tcp"; }
