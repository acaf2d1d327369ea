// The web layer's server binding through the commander service.
#include "framework/web/web_binding.h"

#include "framework/client_text.h"
#include "framework/zav_client.h"
#include "rpc/commander_procedures.h"
#include "rpc/commander_rpc_connection.h"
#include "rpc/server_rpc_connection.h"

namespace {
constexpr int kAddressField = 31;
}  // namespace

long GetServerConnection(CServerRpcConnection* connection)
{
    if (!connection) return long(ERROR_INVALID_PARAMETER);
    CCommanderRpcConnection commander;
    if (commander.LoadNewSonvaleClientRegistrySettings(1) == -1) return ZAV_RESULT_NO_COMMANDER_SOURCE;
    commander.SetRpcExceptionHandler(BareBonesRpcExceptionHandler);
    if (long result = commander.CreateBinding()) return result;
    char servers[ZAV_COMMANDER_ANSWER_SIZE + 1] = {};
    if (long result = commander.GetAddressForService(kCommanderServiceServer, "", servers, ZAV_COMMANDER_ANSWER_SIZE))
        return result;
    // An empty list binds nothing, which is not a success.
    long result = long(RPC_S_SERVER_UNAVAILABLE);
    for (const CString& address : SplitAddressList(servers)) {
        // The connection holds 31 characters: a longer address is never cut
        // into another machine's name.
        if (address.GetLength() > kAddressField) {
            result = long(RPC_S_INVALID_NET_ADDR);
            continue;
        }
        connection->SetNetworkAddress(address);
        connection->SetProtocol("ncacn_ip_tcp");
        connection->SetRpcExceptionHandler(DefaultRpcExceptionHandler);
        connection->SetEndpointByClientType(CClientRpcConnection::CLIENT_TYPE_MAIN_SERVER);
        if (!connection->PingTest()) {
            result = long(RPC_S_SERVER_UNAVAILABLE);
            continue;
        }
        result = connection->CreateBinding();
        if (result == 0) break;
    }
    return result;
}
