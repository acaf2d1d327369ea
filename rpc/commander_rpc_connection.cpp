// The commander proxy: its one procedure through the services' call pattern.
#include "rpc/commander_rpc_connection.h"

#include "rpc/commander_procedures.h"
#include "rpc/service_call.h"

IMPLEMENT_DYNAMIC(CCommanderRpcConnection, CClientRpcConnection)

CCommanderRpcConnection::CCommanderRpcConnection()
    : CClientRpcConnection(CLIENT_TYPE_COMMANDER, nullptr, nullptr, nullptr)
{
}

CCommanderRpcConnection::~CCommanderRpcConnection() = default;

// The caller's buffer holds an empty string after every failure that gets past the argument check,
// so a partly written answer is never left behind.
long CCommanderRpcConnection::GetAddressForService(int service, const char* text, char* buffer, int size)
{
    // Without room for an answer there is nothing to ask.
    if (!buffer || size <= 0) return long(ERROR_INVALID_PARAMETER);
    buffer[0] = 0;
    DWORD number = DWORD(service);
    DWORD room = DWORD(size);
    // The slots are addresses, so the numbers are copied into locals that outlive the call; a null
    // text goes as "".
    void* args[] = {&number, const_cast<char*>(text ? text : ""), buffer, &room};
    long result = CallServiceProcedure(*this, CommanderServiceTable, kCommanderGetAddressForService, args);
    if (result != 0) buffer[0] = 0;
    return result;
}

int CCommanderRpcConnection::LoadNewSonvaleClientRegistrySettings(int)
{
    char address[33] = {};
    char protocol[16] = {};
    if (!LoadNewSonvaleClientRegistrySettingsForThinClients(address, protocol)) return -1;
    SetProtocol(protocol);
    SetNetworkAddress(address);
    SetHttpAddress(address);
    // The endpoint follows the protocol because each client type has separate pipe, TCP and SPX
    // entries; for type 6 over TCP that is 4051.
    SetEndpointByClientType(CLIENT_TYPE_COMMANDER);
    return 0;
}
