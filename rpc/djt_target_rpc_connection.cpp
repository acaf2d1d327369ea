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
    DWORD token = 0;
    void* args[] = {&token, jobNumber};
    return CallServiceProcedure(*this, DJTTargetServiceTable, kDJTTargetGetNewJobNumber, args);
}

long CDJTTargetServerRpcConnection::LogonVoiceUser(const char* p1, const char* p2)
{
    DWORD token = 0;
    void* args[] = {&token, const_cast<char*>(p1), const_cast<char*>(p2)};
    return CallServiceProcedure(*this, DJTTargetServiceTable, kDJTTargetLogonVoiceUser, args);
}

long CDJTTargetServerRpcConnection::InitiateDJTTransferSession(DWORD p1, DWORD* session)
{
    DWORD token = 0;
    void* args[] = {&token, &p1, session};
    return CallServiceProcedure(*this, DJTTargetServiceTable, kDJTTargetInitiateDJTTransferSession, args);
}

long CDJTTargetServerRpcConnection::AcceptDJTTransferBlock(DWORD a, DWORD b, DWORD c, const unsigned char* bytes,
                                                           DWORD n)
{
    DWORD token = 0;
    void* args[] = {&token, &a, &b, &c, const_cast<unsigned char*>(bytes), &n};
    return CallServiceProcedure(*this, DJTTargetServiceTable, kDJTTargetAcceptDJTTransferBlock, args);
}

long CDJTTargetServerRpcConnection::CompleteDJTTransferSession(DWORD a, const char* text, DWORD n, unsigned char b)
{
    DWORD token = 0;
    void* args[] = {&token, &a, const_cast<char*>(text), &n, &b};
    return CallServiceProcedure(*this, DJTTargetServiceTable, kDJTTargetCompleteDJTTransferSession, args);
}

long CDJTTargetServerRpcConnection::CheckIfDJTJobHasBeenTranscribed(DWORD a, DWORD b, char* text, DWORD n)
{
    DWORD token = 0;
    void* args[] = {&token, &a, &b, text, &n};
    return CallServiceProcedure(*this, DJTTargetServiceTable, kDJTTargetCheckIfDJTJobHasBeenTranscribed, args);
}

long CDJTTargetServerRpcConnection::LogoffAndShutdownClient(const char* p1)
{
    DWORD token = 0;
    void* args[] = {&token, const_cast<char*>(p1)};
    return CallServiceProcedure(*this, DJTTargetServiceTable, kDJTTargetLogoffAndShutdownClient, args);
}

long CDJTTargetServerRpcConnection::UserGetFirst(LONG p1, const char* p2, ZAV_USERBLOCK* user)
{
    DWORD token = 0;
    void* args[] = {&token, &p1, const_cast<char*>(p2), user};
    return CallServiceProcedure(*this, DJTTargetServiceTable, kDJTTargetUserGetFirst, args);
}

long CDJTTargetServerRpcConnection::UserGetNext(ZAV_USERBLOCK* user)
{
    DWORD token = 0;
    void* args[] = {&token, user};
    return CallServiceProcedure(*this, DJTTargetServiceTable, kDJTTargetUserGetNext, args);
}
