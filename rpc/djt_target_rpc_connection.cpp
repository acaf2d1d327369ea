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

long CDJTTargetServerRpcConnection::RegisterClient(const char* p1, const char* p2, DWORD* token)
{
    void* args[] = {const_cast<char*>(p1), const_cast<char*>(p2), token};
    long result =
        CallServiceProcedure(*this, DJTTargetServiceTable, kDJTTargetRegisterClient, args, kServiceCallPlainSleep);
    if (result == 0 && token) SetToken(*token);
    return result;
}

long CDJTTargetServerRpcConnection::GetNewJobNumber(DWORD* jobNumber)
{
    return CallService(*this, DJTTargetServiceTable, kDJTTargetGetNewJobNumber, jobNumber);
}

long CDJTTargetServerRpcConnection::LogonVoiceUser(const char* p1, const char* p2)
{
    return CallService(*this, DJTTargetServiceTable, kDJTTargetLogonVoiceUser, p1, p2);
}

long CDJTTargetServerRpcConnection::InitiateDJTTransferSession(DWORD p1, DWORD* session)
{
    return CallService(*this, DJTTargetServiceTable, kDJTTargetInitiateDJTTransferSession, p1, session);
}

long CDJTTargetServerRpcConnection::AcceptDJTTransferBlock(DWORD a, DWORD b, DWORD c, const unsigned char* bytes,
                                                           DWORD n)
{
    return CallService(*this, DJTTargetServiceTable, kDJTTargetAcceptDJTTransferBlock, a, b, c, bytes, n);
}

long CDJTTargetServerRpcConnection::CompleteDJTTransferSession(DWORD a, const char* text, DWORD n, unsigned char b)
{
    return CallService(*this, DJTTargetServiceTable, kDJTTargetCompleteDJTTransferSession, a, text, n, b);
}

long CDJTTargetServerRpcConnection::CheckIfDJTJobHasBeenTranscribed(DWORD a, DWORD b, char* text, DWORD n)
{
    return CallService(*this, DJTTargetServiceTable, kDJTTargetCheckIfDJTJobHasBeenTranscribed, a, b, text, n);
}

long CDJTTargetServerRpcConnection::LogoffAndShutdownClient(const char* p1)
{
    return CallService(*this, DJTTargetServiceTable, kDJTTargetLogoffAndShutdownClient, p1);
}

long CDJTTargetServerRpcConnection::UserGetFirst(LONG p1, const char* p2, ZAV_USERBLOCK* user)
{
    return CallService(*this, DJTTargetServiceTable, kDJTTargetUserGetFirst, p1, p2, user);
}

long CDJTTargetServerRpcConnection::UserGetNext(ZAV_USERBLOCK* user)
{
    return CallService(*this, DJTTargetServiceTable, kDJTTargetUserGetNext, user);
}
