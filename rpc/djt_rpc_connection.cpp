// The job-transfer proxy's methods: each hands its arguments to the
// services' call pattern with the job-transfer table.
#include "rpc/djt_rpc_connection.h"

#include "rpc/djt_procedures.h"
#include "rpc/service_call.h"

IMPLEMENT_DYNAMIC(CDJTRpcConnection, CClientRpcConnection)

CDJTRpcConnection::CDJTRpcConnection() : CClientRpcConnection(CLIENT_TYPE_DJT, nullptr, nullptr, nullptr) {}

CDJTRpcConnection::~CDJTRpcConnection() = default;

long CDJTRpcConnection::ExecuteDigitalJobTransfer(const _DJTControlBlock* block)
{
    return CallService(*this, DJTServiceTable, kDJTExecuteDigitalJobTransfer, block);
}

long CDJTRpcConnection::StartValidation(const _DJTControlBlock* block)
{
    return CallService(*this, DJTServiceTable, kDJTStartValidation, block);
}

long CDJTRpcConnection::SynchronizeUsers(const _DJTControlBlock* block)
{
    return CallService(*this, DJTServiceTable, kDJTSynchronizeUsers, block);
}

long CDJTRpcConnection::DisconnectChannel(DWORD channel)
{
    return CallService(*this, DJTServiceTable, kDJTDisconnectChannel, channel);
}

long CDJTRpcConnection::SendSinkInformation(short kind, const char* text)
{
    return CallService(*this, DJTServiceTable, kDJTSendSinkInformation, kind, text);
}

long CDJTRpcConnection::ForceTraceDump()
{
    return CallService(*this, DJTServiceTable, kDJTForceTraceDump);
}
