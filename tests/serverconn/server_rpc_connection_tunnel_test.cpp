// The server connection over the HTTP tunnel against the testserver
// program's tunnel side: results come back unchanged and are never retried,
// the token arrives through registration, and the procedures the tunnel
// does not offer answer -415 without any request.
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
#include "testserver/main_interface.h"

namespace {

class TunnelConnection : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/serverconn_tunnel_XXXXXX";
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
        int http = 0;
        while (child_.ReadLine(&line, 20000)) {
            if (line.rfind("listening 127.0.0.1:", 0) == 0) rpcPort_ = std::stoi(line.substr(20));
            if (line.rfind("listening http 127.0.0.1:", 0) == 0) http = std::stoi(line.substr(25));
            if (line == "ready") break;
        }
        ASSERT_GT(http, 0);
        ASSERT_GT(rpcPort_, 0);
        SetHttpTunnelPorts(http, 443);
        c_.SetProtocol("ncacn_http");
        c_.SetHttpAddress("127.0.0.1");
        c_.SetNetworkAddress("127.0.0.1");
        c_.SetRpcRetrySleep(1);
        ASSERT_EQ(c_.CreateBinding(), 0);
    }
    void TearDown() override
    {
        c_.FreeBinding();
        RegCloseHives();
        unsetenv("ORVANTA_REGISTRY_DIR");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // RPC requests that reached the server, the probes' own not counted.
    long Requests()
    {
        std::string text = "ncacn_ip_tcp:127.0.0.1[" + std::to_string(rpcPort_) + "]";
        RPC_BINDING_HANDLE h = nullptr;
        if (RpcBindingFromStringBindingA(reinterpret_cast<const unsigned char*>(text.c_str()), &h) != 0) return -1;
        uint32_t requests = 0, connections = 0, ret = 0;
        void* args[] = {&requests, &connections};
        uint32_t status = NdrClientCallStatus(h, ServerMainTestInterface(), kServerProbeOpnum, args, &ret);
        RpcBindingFree(&h);
        if (status) return -1;
        ++probes_;
        return long(requests) - probes_;
    }

    std::string dir_;
    ChildProcess child_;
    int rpcPort_ = 0;
    long probes_ = 0;
    CServerRpcConnection c_;  // no exception handler: the tunnel path needs none
};

TEST_F(TunnelConnection, resultsComeBackUnchangedAfterOneRequest)
{
    EXPECT_EQ(c_.ExecuteBareRPCCall(), 0);
    // Statuses of the server, retryable-looking ones included, end the call.
    for (long status : {0L, -309L, 1726L, 12029L, 12002L, -1L}) {
        SCOPED_TRACE(status);
        long before = Requests();
        std::string name = "status:" + std::to_string(status);
        EXPECT_EQ(c_.ShutdownClient(name.c_str()), status);
        EXPECT_EQ(Requests() - before, 1);
    }
}

TEST_F(TunnelConnection, registrationSetsTheToken)
{
    DWORD token = 0;
    EXPECT_EQ(c_.RegisterClient("", "station-1", "HOST", "user", 3, 1, &token), 0);
    EXPECT_GE(token, 0x10001u);
    EXPECT_EQ(c_.GetToken(), token);
    DWORD refused = 55;
    EXPECT_EQ(c_.RegisterClient("", "status:-353", "HOST", "user", 3, 1, &refused), -353);
    EXPECT_EQ(c_.GetToken(), 0u);
}

TEST_F(TunnelConnection, procedureWithATokenReachesTheServer)
{
    DWORD token = 0;
    ASSERT_EQ(c_.RegisterClient("", "station-2", "HOST", "user", 3, 1, &token), 0);
    long before = Requests();
    EXPECT_EQ(c_.CheckinWithServer(), 0);
    EXPECT_EQ(Requests() - before, 1);
}

TEST_F(TunnelConnection, unofferedProceduresMakeNoRequest)
{
    long before = Requests();
    LONG count = 0;
    unsigned char log[] = {1, 2};
    EXPECT_EQ(c_.GetUserCountBySiteUniqueIdandClientType(1, 2, &count), -415);
    EXPECT_EQ(c_.UploadMSINFOLog(log, 2, "client.log"), -415);
    EXPECT_EQ(c_.UploadEnvironmentData(nullptr), -415);
    EXPECT_EQ(c_.CheckinWithServerWithActivity(), -415);
    EXPECT_EQ(Requests() - before, 0);
}

}  // namespace
