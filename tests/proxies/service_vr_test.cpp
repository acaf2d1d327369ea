// The voice-response proxy against the testserver program, over TCP and
// through the HTTP tunnel: every procedure's arguments arrive as sent, the
// out values come back, and a failed call leaves its out values at zero.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "common/records.h"
#include "platform/wintypes.h"
#include "proxies/service_fixture.h"
#include "rpc/vr_procedures.h"
#include "rpc/vr_rpc_connection.h"
#include "testserver/service_handlers.h"

namespace {

// Calls the voice-response proxy with chosen values and compares the results with what the server
// computes from them. The parameterised tests share one bound connection per test and repeat
// everything on both transports. The tunnel test instead reads the server's log to see the request
// bytes themselves. The failure tests set up their own connections and check that out values are
// cleared whether the call fails at the server, on the way or before it is sent.
class VRProxy : public ServiceProxyTest<CVRRpcConnection> {};

TEST_P(VRProxy, everyProcedureCarriesItsArguments)
{
    _RemoteDictationBlock block{};
    block.Value0 = -3;
    std::strcpy(block.Text2, "jdoe");
    std::strcpy(block.Field[5], "ACC-4711");
    block.Value220 = 0x0102;
    block.Value228 = -77;
    // The lambda below copies this pointer, not the block, so the block has to outlive the loop
    // over the table.
    const _RemoteDictationBlock* dictation = &block;
    struct Case {
        const char* name;
        std::function<long(CVRRpcConnection&)> call;
        // Most results give each argument its own decimal place, so swapped arguments show.
        // ExecuteOutdial(-2, 3, 4, 5) gives -2000 + 300 + 40 + 5 = -1655; with 3 and 4 exchanged
        // it would be -1565. SetChannelBusyState(4, 0xFE) gives 4000 + 254, where a signed byte
        // would give 3998.
        long expected;
    } cases[] = {
        {"ExecuteBareRPCCall", [](CVRRpcConnection& c) { return c.ExecuteBareRPCCall(); }, 0},
        {"DisconnectChannel", [](CVRRpcConnection& c) { return c.DisconnectChannel(41); }, 42},
        {"ShutdownApplication", [](CVRRpcConnection& c) { return c.ShutdownApplication(); }, 0},
        {"ExecuteOutdial", [](CVRRpcConnection& c) { return c.ExecuteOutdial(-2, 3, 4, 5); }, -2000 + 345},
        {"RemoteUserControl", [](CVRRpcConnection& c) { return c.RemoteUserControl(7, 6, "dictate"); }, 7607},
        {"UpdateChannelRecord", [](CVRRpcConnection& c) { return c.UpdateChannelRecord(12, -3); }, 1197},
        {"SendSinkInformation", [](CVRRpcConnection& c) { return c.SendSinkInformation(2, "sink", 9); }, 2049},
        {"ForceTraceDump", [](CVRRpcConnection& c) { return c.ForceTraceDump(); }, 0},
        {"SetChannelBusyState", [](CVRRpcConnection& c) { return c.SetChannelBusyState(4, 0xFE); }, 4254},
        {"UseChannel", [](CVRRpcConnection& c) { return c.UseChannel(4, 1); }, 4501},
        {"PromptForSpecialAssign", [](CVRRpcConnection& c) { return c.PromptForSpecialAssign(21); }, 42},
        {"PromptForDisconnect", [](CVRRpcConnection& c) { return c.PromptForDisconnect(-7); }, -21},
        {"ExecuteCallForRemoteDictation",
         [dictation](CVRRpcConnection& c) { return c.ExecuteCallForRemoteDictation(1, 2, "5551234", dictation); },
         long(int32_t(ServiceSampleDigest(&block, sizeof block) + 1 + 2 + 7))},
        {"ExecuteCallOnly", [](CVRRpcConnection& c) { return c.ExecuteCallOnly(3, 4, "5551234"); }, 347},
        {"RefreshRemoteVRList", [](CVRRpcConnection& c) { return c.RefreshRemoteVRList(); }, 0},
        {"ExecuteCallAlert", [](CVRRpcConnection& c) { return c.ExecuteCallAlert(11); }, 55},
        {"RecoverCustomer", [](CVRRpcConnection& c) { return c.RecoverCustomer("customer-17"); }, 11},
        {"RecoverCustomerStatus", [](CVRRpcConnection& c) { return c.RecoverCustomer("status:-270"); }, -270},
        {"DownloadNewPromptLibrary", [](CVRRpcConnection& c) { return c.DownloadNewPromptLibrary("lib", 8); }, 3008},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        // All rows use the same connection, so a row that answers an error status, such as -270,
        // must not disturb the next one.
        EXPECT_EQ(t.call(c_), t.expected);
    }
}

TEST_P(VRProxy, jobPositionAnswersBothValues)
{
    // Nonzero starting values, so that an out value the proxy never wrote cannot pass for an
    // answer.
    DWORD position = 0xDEAD, total = 0xBEEF;
    EXPECT_EQ(c_.GetJobPosition(20, &position, &total), 0);
    // For job 20 the server answers 20 + 1 and 20 * 2; the two differ, so exchanged out values
    // would be noticed.
    EXPECT_EQ(position, 21u);
    EXPECT_EQ(total, 40u);
    // The service's own failure: nothing answered, nothing left over.
    position = 0xDEAD;
    // Set again because the first call overwrote both values, and the zeros expected below must
    // come from the failed call.
    total = 0xBEEF;
    EXPECT_EQ(c_.GetJobPosition(-1, &position, &total), 87);
    EXPECT_EQ(position, 0u);
    EXPECT_EQ(total, 0u);
}

TEST_P(VRProxy, nullReferenceAnswers1780)
{
    DWORD total = 0xBEEF;
    // One missing out pointer refuses the call, yet the other out value is still cleared.
    EXPECT_EQ(c_.GetJobPosition(20, nullptr, &total), long(RPC_X_NULL_REF_POINTER));
    EXPECT_EQ(total, 0u);
    EXPECT_EQ(c_.RecoverCustomer(nullptr), long(RPC_X_NULL_REF_POINTER));
    EXPECT_EQ(c_.ExecuteCallForRemoteDictation(1, 2, "5551234", nullptr), long(RPC_X_NULL_REF_POINTER));
    EXPECT_EQ(c_.ExecuteBareRPCCall(), 0);  // the connection is still usable
}

INSTANTIATE_TEST_SUITE_P(Transports, VRProxy, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return TransportName(i.param); });

TEST(VRProxyTunnel, requestsCarryTheTriplesInTheirOrder)
{
    ServiceServer server;
    ASSERT_TRUE(server.Start());
    CVRRpcConnection c;
    ASSERT_EQ(ConnectService(c, server, true), 0);
    struct Case {
        const char* procedure;
        std::function<long()> call;
        // The arguments as they end the request body: a short takes two bytes, a long four, low
        // byte first, and a text keeps its zero. The literals are split before the 'a' because a
        // hexadecimal escape would otherwise take that letter in as another digit.
        std::string inBytes;
    } cases[] = {
        // The short, then the byte with an 'a'.
        {"SetChannelBusyState", [&c] { return c.SetChannelBusyState(4, 0xFE); }, std::string("\x04\0\xfe" "a", 4)},
        {"UseChannel", [&c] { return c.UseChannel(5, 1); }, std::string("\x05\0\x01" "a", 4)},
        {"SendSinkInformation", [&c] { return c.SendSinkInformation(2, "sink", 9); },
         std::string("\x02\0sink\0\x09\0\0\0", 11)},
        {"GetJobPosition",
         [&c] {
             // Out values are not part of the request; just the job number 20 travels, as 14 00 00
             // 00.
             DWORD a = 0, b = 0;
             return c.GetJobPosition(20, &a, &b);
         },
         std::string("\x14\0\0\0", 4)},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.procedure);
        t.call();
        // The newline after the name is searched for too, so a longer procedure name with the same
        // beginning does not match.
        std::string line = server.WaitForLine(HexBytes(std::string(t.procedure) + "\n"));
        EXPECT_TRUE(EndsWith(line, HexBytes(t.inBytes))) << line;
    }
    c.FreeBinding();
}

TEST(VRProxyFailures, failedCallLeavesOutValuesAtZero)
{
    for (bool tunnel : {false, true}) {
        SCOPED_TRACE(TransportName(tunnel));
        ServiceServer server;
        // Makes the server fault procedure number 16, the one GetJobPosition calls, with status
        // 1726.
        ASSERT_TRUE(server.Start({"--fault-opnum", "16", "--fault-status", "1726"}));
        CVRRpcConnection c;
        ASSERT_EQ(ConnectService(c, server, tunnel), 0);
        // Over RPC the server faults the call; through the tunnel the
        // server is gone before the call.
        if (tunnel) server.Stop();
        DWORD position = 0xDEAD, total = 0xBEEF;
        long result = c.GetJobPosition(20, &position, &total);
        // The tunnel run fixes no particular error, only that the call does not report success.
        if (tunnel) EXPECT_NE(result, 0);
        else EXPECT_EQ(result, 1726);
        EXPECT_EQ(position, 0u);
        EXPECT_EQ(total, 0u);
        // Released only where the server is still running.
        if (!tunnel) c.FreeBinding();
    }
}

TEST(VRProxyFailures, noHandlerOrNoBindingAnswersMinus9)
{
    ServiceServer server;
    ASSERT_TRUE(server.Start());
    CVRRpcConnection c;
    EXPECT_EQ(c.ExecuteBareRPCCall(), -9);  // neither handler nor binding
    // Set by hand instead of through ConnectService, which would also install the exception
    // handler this test has to do without.
    c.SetProtocol("ncacn_ip_tcp");
    c.SetNetworkAddress("127.0.0.1");
    c.SetEndpoint(std::to_string(server.rpcPort()).c_str());
    EXPECT_EQ(c.CreateBinding(), 6);  // bound, but without a handler
    DWORD position = 0xDEAD, total = 0xBEEF;
    // A binding exists by now, so the missing handler alone is enough for -9, and the out values
    // are cleared all the same.
    EXPECT_EQ(c.GetJobPosition(1, &position, &total), -9);
    EXPECT_EQ(position, 0u);
    EXPECT_EQ(total, 0u);
    c.FreeBinding();
}

TEST(VRProxyFailures, isItsOwnRuntimeClass)
{
    CVRRpcConnection c;
    EXPECT_EQ(c.GetClientType(), CClientRpcConnection::CLIENT_TYPE_VR_SERVER);
    EXPECT_TRUE(c.IsKindOf(RUNTIME_CLASS(CVRRpcConnection)));
    // Holds only if the class information is chained to the base class, not merely present for the
    // class itself.
    EXPECT_TRUE(c.IsKindOf(RUNTIME_CLASS(CClientRpcConnection)));
    EXPECT_STREQ(c.GetRuntimeClass()->m_lpszClassName, "CVRRpcConnection");
}

}  // namespace
