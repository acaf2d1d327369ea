// Every call ends at one deadline taken from the connection's communication
// time-out, however the server dribbles its answer: over TCP, for the
// binding and for a call with all its attempts, and through the HTTP tunnel.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "rpcrt/rpc_runtime.h"
#include "rpc/http_tunnel.h"
#include "rpc/server_rpc_connection.h"
#include "support/testserver_process.h"
#include "wiresafety/wire_support.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

class CallDeadline : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.Create("wiresafety_deadline_"));
        ASSERT_TRUE(TestWireIdentity::Install());
    }
    TestRegistryFolder folder_;
};

}  // namespace

TEST_F(CallDeadline, aBindingToAServerThatTricklesEndsAtTheDeadline)
{
    TrickleServer server;
    ASSERT_TRUE(server.Start());
    CServerRpcConnection c;
    c.SetProtocol("ncacn_ip_tcp");
    c.SetNetworkAddress("127.0.0.1");
    c.SetEndpoint(std::to_string(server.port()).c_str());
    c.SetRpcExceptionHandler(DefaultRpcExceptionHandler);
    unsigned level = 99;
    ASSERT_EQ(c.GetComTimeout(&level), 0);
    EXPECT_EQ(level, 5u) << "the default level: 60 s a call";
    ASSERT_EQ(c.SetComTimeout(0), 0);  // kept for the binding to come: 2 s a call
    auto start = Clock::now();
    EXPECT_EQ(c.CreateBinding(), long(RPC_S_CALL_FAILED));
    double waited = SecondsSince(start);
    EXPECT_GE(waited, 1.8);
    EXPECT_LT(waited, 6.0) << "a byte a second must not keep the binding waiting";
}

TEST_F(CallDeadline, aCallKeepsAllItsAttemptsWithinOneDeadline)
{
    TrickleServer server;
    ASSERT_TRUE(server.Start());
    std::string text = "ncacn_ip_tcp:127.0.0.1[" + std::to_string(server.port()) + "]";
    RPC_BINDING_HANDLE h = nullptr;
    ASSERT_EQ(RpcBindingFromStringBindingA(reinterpret_cast<const unsigned char*>(text.c_str()), &h), 0);
    CServerRpcConnection c;
    c.SetProtocol("ncacn_ip_tcp");
    c.SetBindingHandle(h);
    c.SetRpcExceptionHandler(DefaultRpcExceptionHandler);  // 1726 is tried again...
    c.SetRpcRetryCount(10);
    c.SetRpcRetrySleep(1);
    ASSERT_EQ(c.SetComTimeout(0), 0);
    auto start = Clock::now();
    EXPECT_EQ(c.CheckinWithServer(), long(RPC_S_CALL_FAILED));
    double waited = SecondsSince(start);
    // ... but not past the one deadline: ten attempts would take 20 s.
    EXPECT_GE(waited, 1.8);
    EXPECT_LT(waited, 6.0);
    EXPECT_LE(server.connections(), 2);
    RpcBindingFree(&h);
}

TEST_F(CallDeadline, aTunnelExchangeWithAServerThatTricklesEndsAtTheDeadline)
{
    TestWireIdentity::AllowPlain(true);  // the plain "NonSSL" form
    TrickleServer server("HTTP/1.1 200 OK\r\nContent-Type: application/vorrin\r\nContent-Length: 100000\r\n\r\n");
    ASSERT_TRUE(server.Start());
    SetHttpTunnelPorts(server.port(), 443);
    CServerRpcConnection c;
    c.SetProtocol("ncacn_http");
    c.SetHttpAddress("127.0.0.1");
    c.SetNetworkAddress("127.0.0.1");
    c.SetRpcRetryCount(10);
    c.SetRpcRetrySleep(1);
    ASSERT_EQ(c.SetComTimeout(0), 0);
    auto start = Clock::now();
    EXPECT_EQ(c.CreateBinding(), -465);  // "The request has timed out."
    double waited = SecondsSince(start);
    EXPECT_GE(waited, 1.8);
    EXPECT_LT(waited, 6.0) << "the attempts share the one deadline";
    EXPECT_EQ(c.GetLastInternetError(), DWORD(ERROR_INTERNET_TIMEOUT));
}
