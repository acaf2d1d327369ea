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
    void* args[] = {const_cast<_DJTControlBlock*>(block)};
    return CallServiceProcedure(*this, DJTServiceTable, kDJTExecuteDigitalJobTransfer, args);
}

long CDJTRpcConnection::StartValidation(const _DJTControlBlock* block)
{
    void* args[] = {const_cast<_DJTControlBlock*>(block)};
    return CallServiceProcedure(*this, DJTServiceTable, kDJTStartValidation, args);
}

long CDJTRpcConnection::SynchronizeUsers(const _DJTControlBlock* block)
{
    void* args[] = {const_cast<_DJTControlBlock*>(block)};
    return CallServiceProcedure(*this, DJTServiceTable, kDJTSynchronizeUsers, args);
}

long CDJTRpcConnection::DisconnectChannel(DWORD channel)
{
    void* args[] = {&channel};
    return CallServiceProcedure(*this, DJTServiceTable, kDJTDisconnectChannel, args);
}

long CDJTRpcConnection::SendSinkInformation(short kind, const char* text)
{
    void* args[] = {&kind, const_cast<char*>(text)};
    return CallServiceProcedure(*this, DJTServiceTable, kDJTSendSinkInformation, args);
}

long CDJTRpcConnection::ForceTraceDump()
{
    return CallServiceProcedure(*this, DJTServiceTable, kDJTForceTraceDump, nullptr);
}
