// Requests that once ended the test server: tunnel out sizes taken from the
// request, an out text of capacity 0, sizes that travel after the arrays
// they size, and SQL nested without bound.  After each the server must
// still serve a valid client.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "rpcrt/rpc_runtime.h"
#include "platform/wintypes.h"
#include "rpc/djt_target_procedures.h"
#include "rpc/remote_db_connection.h"
#include "rpc/server_main_procedures.h"
#include "support/robust_support.h"
#include "support/testserver_process.h"
#include "testserver/main_interface.h"

namespace {

class HostileRequests : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(registry_.Create("zav-robust-"));
        // Hostile bytes in clear text reach the server's unmarshalling: the
        // plain form, on a machine that allows it.
        TestWireIdentity::AllowPlain(true);
        ASSERT_TRUE(server_.Start({"--plain-server"}));
    }
    void TearDown() override { EXPECT_EQ(server_.child.Stop(SIGTERM), 0) << "the server ends cleanly"; }

    TestRegistryFolder registry_;
    TestServerProcess server_;
};

TEST_F(HostileRequests, tunnelOutSizesAreHeldToTheInDataLimit)
{
    const int binding = robust::TunnelBinding(server_.httpPort);
    ASSERT_NE(binding, 0);
    for (const char* total : {"100000000000", "4000000000", "16777217"}) {
        std::string body = "0\n" + std::to_string(binding) + "\n0\n_CS_ExecuteBareRPCCall\n0\n" + total + "\nid\n9\n";
        robust::HttpReply r = robust::Post(server_.httpPort, "ServerRpc2", body);
        EXPECT_EQ(r.status, 200) << total;
        EXPECT_EQ(r.body, "1783\r\n") << "an out total of " << total << " bytes is refused as bad stub data";
    }
    // The limit itself is served.
    std::string body = "0\n" + std::to_string(binding) + "\n0\n_CS_ExecuteBareRPCCall\n0\n16777216\nid\n9\n";
    robust::HttpReply r = robust::Post(server_.httpPort, "ServerRpc2", body);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body.size(), 3u + 16777216u);
    robust::ExpectServed(server_, true);
}

TEST_F(HostileRequests, anOutTextOfCapacityZeroTravelsAsNothing)
{
    const int binding = robust::TunnelBinding(server_.httpPort);
    ASSERT_NE(binding, 0);
    std::string body = "0\n" + std::to_string(binding) + "\n0\n_CS_TestEchoText\n6\n0\nid\n9\n" +
                       std::string("\x78\x00\x00\x00\x00\x00", 6);
    robust::HttpReply r = robust::Post(server_.httpPort, "ServerRpc2", body);
    EXPECT_EQ(r.status, 200);
    // The call reaches the server, whose answer has no room for the text's
    // terminator: bad stub data, and no out bytes.
    EXPECT_EQ(r.body, "1783\r\n");
    robust::ExpectServed(server_, true);
}

// Each procedure takes an array whose size parameter comes after it; the
// stub is made consistent, then that later size is changed.
TEST_F(HostileRequests, aSizeAfterItsArrayMustMatchTheArray)
{
    // A token of the transfer target first.
    std::string text = "ncacn_ip_tcp:127.0.0.1[" + std::to_string(server_.rpcPort) + "]";
    RPC_BINDING_HANDLE h = nullptr;
    ASSERT_EQ(RpcBindingFromStringBindingA(reinterpret_cast<const unsigned char*>(text.c_str()), &h), 0u);
    char name[] = "robust", machine[] = "box";
    uint32_t token = 0, ret = 0;
    void* registerArgs[] = {name, machine, &token};
    ASSERT_EQ(NdrClientCallStatus(h, DJTTargetRpcInterface, kDJTTargetRegisterClient, registerArgs, &ret), 0u);
    RpcBindingFree(&h);
    ASSERT_NE(token, 0u);

    struct Case {
        const char* what;
        const NdrInterface& iface;
        uint16_t opnum;
        int sizeParam;
    } cases[] = {
        {"AcceptDJTTransferBlock", DJTTargetRpcInterface, kDJTTargetAcceptDJTTransferBlock, 5},
        {"CompleteDJTTransferSession", DJTTargetRpcInterface, kDJTTargetCompleteDJTTransferSession, 3},
        {"InsertJTResult", ServerMainTestInterface(), kOpInsertJTResult, 2},
    };
    for (const Case& c : cases) {
        const NdrProcedure& proc = c.iface.procedures[c.opnum];
        std::vector<std::vector<uint8_t>> storage(proc.paramCount, std::vector<uint8_t>(64, 0));
        std::vector<void*> args(proc.paramCount);
        for (size_t i = 0; i < args.size(); ++i) args[i] = storage[i].data();
        std::memcpy(storage[0].data(), &token, 4);
        uint32_t n = 8;
        std::memcpy(storage[size_t(c.sizeParam)].data(), &n, 4);
        std::memcpy(storage[size_t(c.sizeParam) - 1].data(), "JT:12345", 8);
        std::vector<uint8_t> stub;
        ASSERT_EQ(NdrMarshalRequest(proc, args.data(), &stub), 0u) << c.what;
        // The consistent call is answered.
        EXPECT_EQ(robust::RawCall(server_.rpcPort, c.iface, c.opnum, stub), 0u) << c.what;
        // The size that follows the array (the last 4-byte value before
        // any byte parameter) claims a million bytes.
        const bool byteLast = proc.params[proc.paramCount - 1].kind == NDR_U8;
        const size_t at = stub.size() - (byteLast ? 5 : 4);
        uint32_t claimed;
        std::memcpy(&claimed, stub.data() + at, 4);
        ASSERT_EQ(claimed, n) << c.what << ": the size parameter's bytes";
        uint32_t million = 1000000;
        std::memcpy(stub.data() + at, &million, 4);
        EXPECT_EQ(robust::RawCall(server_.rpcPort, c.iface, c.opnum, stub), RPC_X_BAD_STUB_DATA) << c.what;
        robust::ExpectServed(server_, false);
    }
}

TEST_F(HostileRequests, sqlNestingIsBoundedWithTheServersError)
{
    CClientRpcConnection source(CClientRpcConnection::CLIENT_TYPE_MEDIA, nullptr, nullptr, "0");
    PointAtTestServer(source, server_, false, BareBonesRpcExceptionHandler);
    source.SetRpcRetrySleep(1);
    ASSERT_EQ(source.CreateBinding(), 0);
    ASSERT_EQ(RegisterAtTestServer(source, server_), 0);  // the channel is a registered client's
    CRemoteDBConnection db(&source);
    auto errorOf = [&](const std::string& sql, LONG* number) {
        DWORD h = 0;
        long r = db.SetCommand(&h, sql.c_str());
        if (r == 0) r = db.Exec(&h);
        char text[512] = {};
        LONG ignored = 0;
        EXPECT_EQ(db.GetErrorInformation(&h, &ignored, text, sizeof text), 0);
        *number = r;
        db.Cancel(&h);
        db.CloseConnection(&h);
        return std::string(text);
    };
    const std::string deep = "SELECT " + std::string(5000, '(') + "1" + std::string(5000, ')');
    LONG status = 0;
    std::string message = errorOf(deep, &status);
    EXPECT_GT(status, 0);
    EXPECT_NE(message.find("nested too deeply"), std::string::npos) << message;
    // A statement longer than the server takes.
    std::string longest = "SELECT 1 WHERE 'a' = '" + std::string(1100000, 'a') + "'";
    message = errorOf(longest, &status);
    EXPECT_GT(status, 0);
    EXPECT_NE(message.find("ran out of internal resources"), std::string::npos) << message.substr(0, 200);
    // Ordinary nesting still runs.
    const std::string modest = "SELECT " + std::string(30, '(') + "1" + std::string(30, ')');
    DWORD h = 0;
    EXPECT_EQ(db.SetCommand(&h, modest.c_str()), 0);
    EXPECT_EQ(db.Exec(&h), 0);
    db.Cancel(&h);
    db.CloseConnection(&h);
    source.FreeBinding();
    robust::ExpectServed(server_, false);
}

}  // namespace
