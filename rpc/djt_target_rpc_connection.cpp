// The transfer-target proxy's methods: each hands its arguments to the
// services' call pattern with the transfer-target table; the token slot
// is filled there.
#include "rpc/djt_target_rpc_connection.h"

#include "rpc/djt_target_procedures.h"
#include "rpc/service_call.h"

CDJTTargetServerRpcConnection::CDJTTargetServerRpcConnection()
    : CClientRpcConnection(CLIENT_TYPE_DJT_TARGET, nullptr, nullptr, nullptr)
{
}

CDJTTargetServerRpcConnection::~CDJTTargetServerRpcConnection() = default;

long CDJTTargetServerRpcConnection::RegisterClient(const char* client, const char* application, DWORD* token)
{
    void* args[] = {const_cast<char*>(client), const_cast<char*>(application), token};
    long result =
        CallServiceProcedure(*this, DJTTargetServiceTable, kDJTTargetRegisterClient, args, kServiceCallPlainSleep);
    if (result == 0 && token) SetToken(*token);
    return result;
}

