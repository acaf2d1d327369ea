// The server connection over the HTTP tunnel against the testserver
// program's tunnel side: results come back unchanged and are never retried,
// the token arrives through registration, and the procedures the tunnel
// does not offer answer -415 without any request.
#include <gtest/gtest.h>

#include <string>

#include "rpcrt/rpc_runtime.h"
#include "rpc/server_rpc_connection.h"
#include "support/testserver_process.h"

namespace {

class TunnelConnection : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.Create("serverconn_tunnel_"));
        ASSERT_TRUE(server_.Start());
        PointAtTestServer(c_, server_, true);
        c_.SetRpcRetrySleep(1);
        ASSERT_EQ(c_.CreateBinding(), 0);
    }
    void TearDown() override { c_.FreeBinding(); }
    // RPC requests that reached the server, the probes' own not counted.
    long Requests() { return server_.Requests(); }

    TestRegistryFolder folder_;
    TestServerProcess server_;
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
