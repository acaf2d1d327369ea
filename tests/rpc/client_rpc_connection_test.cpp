// The client connection: endpoints by client type and protocol, binding and
// the interface table against a server on loopback, copies that share a
// binding, the reachability test, the registry loaders and the handlers.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "support/temp_folder.h"
#include "common/registry.h"
#include "rpcrt/dcerpc_server.h"
#include "rpcrt/uuid_util.h"
#include "platform/registry_api.h"
#include "rpc/client_rpc_connection.h"
#include "rpc/server_main_procedures.h"
#include "support/registry_folder.h"
#include "support/testserver_process.h"
#include "testserver/server_interfaces.h"
#include "testserver/test_interfaces.h"

namespace {

using CT = CClientRpcConnection;

// Starts a server on loopback that is ready for binding as soon as the constructor returns; tests
// then build the endpoint text from `port`. The checks in the constructor are EXPECTs, so a failed
// step is reported but does not end the test that owns the object.
class BoundServer {
public:
    BoundServer()
    {
        RegisterServerInterfaces(server);
        // Both servers that CT binds to in this file are given this identity before Start, while
        // the servers in rpc_loopback_test.cpp, reached through bare binding handles, start
        // without it.
        EXPECT_TRUE(AcceptTestIdentity(server));
        // Asking for port 0 lets the system pick a free one and report it through `port`, so tests
        // running side by side do not compete for a fixed number.
        EXPECT_EQ(server.ListenTcp("127.0.0.1", 0, &port), 0u);
        server.Start();
    }
    dcerpc::RpcServer server;
    uint16_t port = 0;
};

TEST(ClientRpcConnection, endpointsByClientTypeAndProtocol)
{
    struct {
        CT::CLIENT_TYPES type;
        const char* protocol;
        const char* endpoint;
    } cases[] = {
        {CT::CLIENT_TYPE_MAIN_SERVER, "ncacn_ip_tcp", "4022"},
        {CT::CLIENT_TYPE_MAIN_SERVER, "ncacn_np", "\\pipe\\svcomm"},
        {CT::CLIENT_TYPE_AUTOUPGRADE, "ncacn_ip_tcp", "4052"},
        {CT::CLIENT_TYPE_AUTOUPGRADE, "ncacn_np", "\\pipe\\autoupgrade"},
        {CT::CLIENT_TYPE_REMOTE_DB, "ncacn_spx", "4022"},
        {CT::CLIENT_TYPE_MEDIA, "ncacn_ip_tcp", "4060"},
        {CT::CLIENT_TYPE_TEVRA_POLLER, "ncacn_np", "\\pipe\\tevrapollercomm"},
        {CT::CLIENT_TYPE_DJT, "ncacn_https", "443"},
        {CT::CLIENT_TYPE_MEDIA, "ncacn_http", "80"},
        {CT::CLIENT_TYPE_MAIN_SERVER, "ncacn_tcp", ""},
        {CT::CLIENT_TYPES(99), "ncacn_ip_tcp", ""},
    };
    for (const auto& c : cases) {
        // The buffer starts as "x" so that the rows expecting "" prove something: for an unknown
        // protocol or client type the function must clear the text, not just leave it alone.
        char endpoint[51] = "x";
        CT::GetEndpointByProtocal(endpoint, c.type, c.protocol);
        EXPECT_STREQ(endpoint, c.endpoint) << c.type << " " << c.protocol;
    }
    // An endpoint given to the constructor is kept as it is; a null one is filled from the client
    // type and protocol, which gives 4025 for this pair.
    CT given(CT::CLIENT_TYPE_DJT, "ncacn_ip_tcp", "host", "9999");
    EXPECT_STREQ(given.GetEndpoint(), "9999");
    CT filled(CT::CLIENT_TYPE_DJT, "ncacn_ip_tcp", "host", nullptr);
    EXPECT_STREQ(filled.GetEndpoint(), "4025");
}

TEST(ClientRpcConnection, protocolDecidesSessionAndSecureFlag)
{
    CT c(CT::CLIENT_TYPE_MAIN_SERVER, "ncacn_https", "host", nullptr);
    EXPECT_EQ(c.GetInternetSession(), nullptr);
    EXPECT_EQ(c.IsSecureHTTP(), 1);
    EXPECT_TRUE(c.UseHttp());
    c.SetProtocol("ncacn_http");
    EXPECT_NE(c.GetInternetSession(), nullptr);
    EXPECT_EQ(c.IsSecureHTTP(), 0);
    // TCP is set after HTTP on purpose: a session existed a moment ago, so the null result shows
    // that changing the protocol drops it.
    c.SetProtocol("ncacn_ip_tcp");
    EXPECT_EQ(c.GetInternetSession(), nullptr);
    EXPECT_EQ(c.IsSecureHTTP(), 0);
    // Texts longer than their fields are cut, never written past.
    c.SetNetworkAddress(std::string(100, 'a').c_str());
    // Of the 100 characters 31 remain, which makes 32 bytes with the terminator.
    EXPECT_EQ(std::strlen(c.GetNetworkAddress()), 31u);
}

TEST(ClientRpcConnection, bindsAndFillsTheInterfaceTable)
{
    BoundServer s;
    std::string port = std::to_string(s.port);
    CT c(CT::CLIENT_TYPE_MAIN_SERVER, "ncacn_ip_tcp", "127.0.0.1", port.c_str());
    EXPECT_EQ(c.CreateBinding(), 6);  // no handler: bound, but refused
    EXPECT_NE(c.GetBindingHandle(), nullptr);
    // The 6 returned above does not undo the binding: the handle is set and this check still gives
    // 0.
    EXPECT_EQ(c.VerifyConnection(), 0);
    c.SetRpcExceptionHandler(DefaultRpcExceptionHandler);
    EXPECT_EQ(c.CreateBinding(), 0);  // the first binding is released, not lost
    // An ASSERT, because entries 0 and 1 are read next and must exist.
    ASSERT_GE(c.GetNumberInterfaces(), 3);  // the main and test interfaces first
    unsigned short major = 0, minor = 0;
    CString uuid, name;
    c.GetInterfaceInformation(0, major, minor, uuid, name);
    EXPECT_EQ(major, 95);
    EXPECT_EQ(minor, 1);
    EXPECT_STREQ(uuid, FormatUuid(ServerMainRpcInterface.syntax.uuid).c_str());
    EXPECT_STREQ(name, "Server: Main");
    // The same variables are passed again, so the empty name below must have been written by this
    // call: `name` held "Server: Main" until now.
    c.GetInterfaceInformation(1, major, minor, uuid, name);
    EXPECT_STREQ(uuid, FormatUuid(kRpcTestInterface.syntax.uuid).c_str());
    EXPECT_STREQ(name, "");  // not in the name map: keeps its previous name
    EXPECT_EQ(c.QueryInterfaceVersion(major, minor), 1);
    EXPECT_EQ(major, 95);
    EXPECT_EQ(c.IsServerListening(), 0);

    {
        // The block ends the copy's life before `c` is used again. If the copy's destructor freed
        // the shared handle, the listening call after the block would run on a dead binding.
        CT copy(&c);
        EXPECT_EQ(copy.GetBindingHandle(), c.GetBindingHandle());
        EXPECT_EQ(copy.GetNumberInterfaces(), c.GetNumberInterfaces());
    }  // the copy does not release the binding it shares
    EXPECT_EQ(c.IsServerListening(), 0);
    EXPECT_EQ(c.FreeBinding(), 0);
    EXPECT_EQ(c.GetBindingHandle(), nullptr);
}

TEST(ClientRpcConnection, interfaceListIsCutAtTwentyEntries)
{
    // Sized once up front, so that no element moves after it has been handed to RegisterInterface.
    static std::vector<NdrInterface> tables(25);
    dcerpc::RpcServer server;
    for (size_t i = 0; i < tables.size(); ++i) {
        // The entries have no procedures, as only their ids matter here; they differ in the first
        // UUID field alone, which grows by one per entry.
        tables[i] = {"many", {{0x11111111u + uint32_t(i), 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}}, 1, 0}, nullptr, 0};
        server.RegisterInterface(tables[i], {});
    }
    ASSERT_TRUE(AcceptTestIdentity(server));
    uint16_t port = 0;
    ASSERT_EQ(server.ListenTcp("127.0.0.1", 0, &port), 0u);
    server.Start();
    CT c(CT::CLIENT_TYPE_MAIN_SERVER, "ncacn_ip_tcp", "127.0.0.1", std::to_string(port).c_str());
    c.SetRpcExceptionHandler(BareBonesRpcExceptionHandler);
    // Having more interfaces than the table holds is not an error: the binding succeeds and the
    // list is just shortened.
    EXPECT_EQ(c.CreateBinding(), 0);
    EXPECT_EQ(c.GetNumberInterfaces(), 20);
    unsigned short major, minor;
    CString uuid, name;
    // The last kept entry is the twentieth registered: 0x11111111 + 19 = 0x11111124, so the cut
    // drops the end of the list and keeps the order.
    c.GetInterfaceInformation(19, major, minor, uuid, name);
    EXPECT_STREQ(uuid, "11111124-0001-0002-0304-05060708090a");
}

TEST(ClientRpcConnection, unreachableServerGivesTheInquiryStatus)
{
    uint16_t closed = 0;
    {
        // Listening and then closing at the end of the block yields a port number that was free
        // and has no listener now. Without the inner block the probe would still be listening
        // during the checks below.
        dcerpc::Socket probe;
        ASSERT_EQ(dcerpc::ListenTcp("127.0.0.1", 0, &probe, &closed), 0u);
    }
    std::string port = std::to_string(closed);
    CT c(CT::CLIENT_TYPE_MAIN_SERVER, "ncacn_ip_tcp", "127.0.0.1", port.c_str());
    c.SetRpcExceptionHandler(BareBonesRpcExceptionHandler);
    EXPECT_EQ(c.PingTest(), 0);
    // The run time's own code comes back unchanged with this handler, where
    // DefaultRpcExceptionHandler answers the same code with -310.
    EXPECT_EQ(c.CreateBinding(), long(RPC_S_SERVER_UNAVAILABLE));
    // A 1 from PingTest therefore does not prove that a server is there: for protocols other than
    // TCP it is the answer without any test.
    CT pipe(CT::CLIENT_TYPE_MAIN_SERVER, "ncacn_np", "127.0.0.1", nullptr);
    EXPECT_EQ(pipe.PingTest(), 1);  // only TCP is tested
    CT spx(CT::CLIENT_TYPE_MAIN_SERVER, "ncacn_spx", "server", nullptr);
    spx.SetRpcExceptionHandler(BareBonesRpcExceptionHandler);
    EXPECT_EQ(spx.CreateBinding(), -1);  // 1703 from the run time: no binding
    EXPECT_EQ(spx.GetBindingHandle(), nullptr);

    BoundServer s;
    CT up(CT::CLIENT_TYPE_MAIN_SERVER, "ncacn_ip_tcp", "127.0.0.1", std::to_string(s.port).c_str());
    EXPECT_EQ(up.PingTest(), 1);
}

TEST(ClientRpcConnection, exceptionHandlersAnswerThePolicy)
{
    // An unavailable server has its own answer, while the next three codes share -309. A caller
    // seeing -309 cannot tell a call that never executed from one that may have.
    EXPECT_EQ(DefaultRpcExceptionHandler(RPC_S_SERVER_UNAVAILABLE, 1, 10, 1), -310);
    EXPECT_EQ(DefaultRpcExceptionHandler(RPC_S_CALL_FAILED_DNE, 1, 10, 1), -309);
    EXPECT_EQ(DefaultRpcExceptionHandler(RPC_S_CALL_FAILED, 1, 10, 1), -309);
    EXPECT_EQ(DefaultRpcExceptionHandler(RPC_S_SERVER_TOO_BUSY, 1, 10, 1), -309);
    EXPECT_EQ(BareBonesRpcExceptionHandler(RPC_S_CALL_FAILED_DNE, 1, 10, 1000), long(RPC_S_CALL_FAILED_DNE));
    // The two initialisers run in the order written, so `b` gets the later number; the exact step
    // of one also needs no other thread to draw a number in between.
    DWORD a = CT::NextSequenceNumber(), b = CT::NextSequenceNumber();
    EXPECT_EQ(b, a + 1);
    CT c;
    EXPECT_EQ(c.GetOrCreateStats(), c.GetOrCreateStats());
}

using ClientRegistry = RegistryFolder;

TEST_F(ClientRegistry, laterDefaultServerWinsAndCommanderSettingsLoad)
{
    const char* base = "SOFTWARE\\Orvanta\\Sonvale\\Client\\Servers\\";
    struct {
        const char* name;
        const char* address;
        unsigned long isDefault;
    } servers[] = {{"A", "10.0.0.1", 1}, {"B", "10.0.0.2", 0}, {"C", "10.0.0.3", 1}};
    for (const auto& s : servers) {
        CRegistry key((std::string(base) + s.name).c_str(), HKEY_LOCAL_MACHINE, 1, 0);
        ASSERT_TRUE(key.GetOpened());
        key.SetValue("Address", s.address, REG_SZ);
        key.SetValue("Protocol", "ncacn_ip_tcp", REG_SZ);
        key.SetValue("IsDefault", s.isDefault);
    }
    CT c;
    char address[32] = "", protocol[15] = "";
    // A and C are both marked as default and B is not. The result is C's address, so a later
    // marked entry replaces an earlier one.
    EXPECT_EQ(c.LoadNewSonvaleClientRegistrySettingsForThinClients(address, protocol), 1);
    EXPECT_STREQ(address, "10.0.0.3");
    EXPECT_STREQ(protocol, "ncacn_ip_tcp");

    EXPECT_EQ(c.LoadTevraRegistrySettings(), 0);
    {
        // The inner block destroys the key object before the loader reads the same key.
        CRegistry tevra("SOFTWARE\\Orvanta\\Sonvale\\Tevra", HKEY_LOCAL_MACHINE, 1, 0);
        tevra.SetValue("CommanderAddress", "cmdr.example", REG_SZ);
    }
    EXPECT_EQ(c.LoadTevraRegistrySettings(), 0);  // the protocol is missing: nothing changes
    EXPECT_STREQ(c.GetNetworkAddress(), "");
    {
        CRegistry tevra("SOFTWARE\\Orvanta\\Sonvale\\Tevra", HKEY_LOCAL_MACHINE, 1, 0);
        tevra.SetValue("CommanderProtocol", "ncacn_ip_tcp", REG_SZ);
    }
    EXPECT_EQ(c.LoadTevraRegistrySettings(), 1);
    EXPECT_STREQ(c.GetNetworkAddress(), "cmdr.example");
    EXPECT_STREQ(c.GetProtocol(), "ncacn_ip_tcp");
}

}  // namespace
