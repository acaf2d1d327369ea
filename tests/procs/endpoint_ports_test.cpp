// The machine's port setting: with the endpoint table's TCP ports offset
// and the tunnel's ports set, a client that knows only the server's address
// reaches a test server started on free ports, over TCP and through the
// tunnel.
#include <gtest/gtest.h>

#include <string>

#include "platform/registry_api.h"
#include "rpc/client_rpc_connection.h"
#include "rpc/endpoint_ports.h"
#include "rpc/http_tunnel.h"
#include "rpc/server_rpc_connection.h"
#include "support/testserver_process.h"

namespace {

class EndpointPorts : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(registry_.Create("procs_ports_")); }

    static void SetMachineValue(const char* name, DWORD value)
    {
        HKEY k = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvanta\\Sonvale\\Client", 0, nullptr, 0, KEY_WRITE,
                                 nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueEx(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
                  ERROR_SUCCESS);
        RegCloseKey(k);
    }

    static std::string Endpoint(CClientRpcConnection::CLIENT_TYPES type, const char* protocol)
    {
        char text[51];
        CClientRpcConnection::GetEndpointByProtocal(text, type, protocol);
        return text;
    }

    TestRegistryFolder registry_;
};

} // namespace

TEST_F(EndpointPorts, offsetMovesEveryTcpPortOfTheTableAndNothingElse)
{
    EXPECT_EQ(Endpoint(CClientRpcConnection::CLIENT_TYPES(0), "ncacn_ip_tcp"), "4022");
    EXPECT_EQ(GetHttpTunnelPort(FALSE), 80);
    SetMachineValue("EndpointPortOffset", 1000);
    EXPECT_EQ(Endpoint(CClientRpcConnection::CLIENT_TYPES(0), "ncacn_ip_tcp"), "5022");
    EXPECT_EQ(Endpoint(CClientRpcConnection::CLIENT_TYPES(7), "ncacn_ip_tcp"), "5052");
    EXPECT_EQ(Endpoint(CClientRpcConnection::CLIENT_TYPES(0), "ncacn_np"), "\\pipe\\svcomm");
    EXPECT_EQ(Endpoint(CClientRpcConnection::CLIENT_TYPES(0), "ncacn_http"), "80");
    SetMachineValue("EndpointPortOffset", DWORD(-22));
    EXPECT_EQ(Endpoint(CClientRpcConnection::CLIENT_TYPES(0), "ncacn_ip_tcp"), "4000");
    SetMachineValue("EndpointPortOffset", 70000);  // would leave the port range: the table's port stays
    EXPECT_EQ(Endpoint(CClientRpcConnection::CLIENT_TYPES(0), "ncacn_ip_tcp"), "4022");
    SetMachineValue("HttpsTunnelPort", 8443);
    SetMachineValue("HttpTunnelPort", 0);  // not a port: the default stays
    EXPECT_EQ(GetHttpTunnelPort(TRUE), 8443);
    EXPECT_EQ(GetHttpTunnelPort(FALSE), 80);
}

TEST_F(EndpointPorts, clientWithTheSettingReachesATestServerOnFreePorts)
{
    TestServerProcess server;
    // The server's own tunnel set-up is left out (http false), so the
    // tunnel's port can only come from the machine setting.
    ASSERT_TRUE(server.Start({"--http-port", "0"}, false));
    ASSERT_GT(server.httpPort, 0);
    SetMachineValue("EndpointPortOffset", DWORD(server.rpcPort - 4022));
    SetMachineValue("HttpTunnelPort", DWORD(server.httpPort));

    CServerRpcConnection tcp;
    tcp.SetProtocol("ncacn_ip_tcp");
    tcp.SetNetworkAddress("127.0.0.1");
    tcp.SetEndpointByClientType(CClientRpcConnection::CLIENT_TYPES(0));
    EXPECT_EQ(std::string(tcp.GetEndpoint()), std::to_string(server.rpcPort));
    tcp.SetRpcExceptionHandler(BareBonesRpcExceptionHandler);
    EXPECT_EQ(tcp.PingTest(), 1);
    ASSERT_EQ(tcp.CreateBinding(), 0);
    // The server takes a check-in only from a session it handed out.
    DWORD tcpToken = 0;
    ASSERT_EQ(tcp.RegisterClient("", "station-tcp", "HOST", "user", 3, 1, &tcpToken), 0);
    EXPECT_EQ(tcp.CheckinWithServer(), 0);

    CServerRpcConnection tunnel;
    TestWireIdentity::AllowPlain(true);  // the tunnel without TLS
    tunnel.SetProtocol("ncacn_http");
    tunnel.SetHttpAddress("127.0.0.1");
    tunnel.SetNetworkAddress("127.0.0.1");
    ASSERT_EQ(tunnel.CreateBinding(), 0);
    DWORD token = 0;
    EXPECT_EQ(tunnel.RegisterClient("", "station-ports", "HOST", "user", 3, 1, &token), 0);
    EXPECT_NE(token, 0u);
}
