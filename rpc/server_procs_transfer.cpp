// The server connection's procedures for job transfer between servers,
// library transfer in blocks, the sibling product family, provider roles
// and profile items: each is one call of its row.  main_delivery.cpp
// delivers the out values only from a successful call; a failed call
// leaves plain out values at 0, in/out values as the caller had them and
// the buffers it fills zeroed, so that nothing undefined is left behind.
#include "rpc/server_rpc_connection.h"

#include <algorithm>
#include <cstring>

#include "common/records.h"
#include "rpcrt/dcerpc_transport.h"

namespace {

constexpr long kListTooSmall = -41;

// The first text of a search block that asks for the user profile's pool.
constexpr char kUseProfilePool[] = "use pool in user profile";

}  // namespace

long CServerRpcConnection::DJTValidateJob(const char* p1, const char* p2) { return Call(kOpDJTValidateJob, p1, p2); }

long CServerRpcConnection::DisconnectDJTChannel(const char* p1, DWORD p2)
{
    return Call(kOpDisconnectDJTChannel, p1, p2);
}

long CServerRpcConnection::DJTTransferedToReady(DWORD p1, const char* p2)
{
    return Call(kOpDJTTransferedToReady, p1, p2);
}

long CServerRpcConnection::ValidateTransferredJobIdOurs(DWORD p1, DWORD p2, const char* p3)
{
    return Call(kOpValidateTransferredJobIdOurs, p1, p2, p3);
}

long CServerRpcConnection::PrepareSourceFileForDJT(LONG p1, unsigned char* p2, LONG p3, DWORD* p4)
{
    return Call(kOpPrepareSourceFileForDJT, p1, p2, p3, p4);
}

long CServerRpcConnection::CompleteDJTFileUsage(DWORD p1) { return Call(kOpCompleteDJTFileUsage, p1); }

long CServerRpcConnection::SendSourceTargetsJobId(DWORD p1, DWORD p2)
{
    return Call(kOpSendSourceTargetsJobId, p1, p2);
}

long CServerRpcConnection::SignalSourceServerConnected(DWORD p1) { return Call(kOpSignalSourceServerConnected, p1); }

long CServerRpcConnection::InsertJTResult(const unsigned char* p1, LONG p2) { return Call(kOpInsertJTResult, p1, p2); }

long CServerRpcConnection::GetDJTValidationEntry(DWORD p1, _RPC_DJTValidationFixedRecord* p2)
{
    return Call(kOpGetDJTValidationEntry, p1, p2);
}

long CServerRpcConnection::RemoveDJTValidationFixedRecord(DWORD p1)
{
    return Call(kOpRemoveDJTValidationFixedRecord, p1);
}

long CServerRpcConnection::PrepareLibraryTransfer(LONG p1, DWORD* p2)
{
    return Call(kOpPrepareLibraryTransfer, p1, p2);
}

long CServerRpcConnection::TransferLibraryBlock(DWORD p1, LONG p2, unsigned char* p3, LONG* p4)
{
    return Call(kOpTransferLibraryBlock, p1, p2, p3, p4);
}

long CServerRpcConnection::CompleteLibraryTransfer(DWORD p1) { return Call(kOpCompleteLibraryTransfer, p1); }

long CServerRpcConnection::FRGetNextJob(LONG p1, DWORD* p2) { return Call(kOpFRGetNextJob, p1, p2); }

long CServerRpcConnection::FRInitiateAudioFileDownloadSessionSpecifyingEncoding2(DWORD p1, DWORD p2, LONG* p3,
                                                                                 LONG* p4, LONG p5)
{
    return Call(kOpFRInitiateAudioFileDownloadSessionSpecifyingEncoding2, p1, p2, p3, p4, p5);
}

long CServerRpcConnection::FRGetAudioFileBlock3(LONG p1, LONG p2, unsigned char* p3, LONG* p4, LONG* p5)
{
    return Call(kOpFRGetAudioFileBlock3, p1, p2, p3, p4, p5);
}

long CServerRpcConnection::FRCloseAudioFileDownloadSession2(LONG p1, DWORD* p2)
{
    return Call(kOpFRCloseAudioFileDownloadSession2, p1, p2);
}

long CServerRpcConnection::FRUnlockAudioJobAndClearECD(LONG p1, DWORD p2)
{
    return Call(kOpFRUnlockAudioJobAndClearECD, p1, p2);
}

long CServerRpcConnection::FRMoveJobToXFR(LONG p1, DWORD p2) { return Call(kOpFRMoveJobToXFR, p1, p2); }

long CServerRpcConnection::FRLockJob(LONG p1, DWORD p2, unsigned char p3) { return Call(kOpFRLockJob, p1, p2, p3); }

long CServerRpcConnection::FRSignoff(LONG p1, DWORD p2) { return Call(kOpFRSignoff, p1, p2); }

long CServerRpcConnection::FRReject(LONG p1, DWORD p2) { return Call(kOpFRReject, p1, p2); }

long CServerRpcConnection::FRUploadLogFile(const unsigned char* p1, DWORD p2)
{
    return Call(kOpFRUploadLogFile, p1, p2);
}

long CServerRpcConnection::FRSetSelfAssignMask(const APISearchBlockDef* p1, LONG p2)
{
    if (UseHttp()) {
        // The tunnel carries no null reference: the pool block stands for
        // "no block".
        APISearchBlockDef pool{};
        std::memcpy(pool.Text[0], kUseProfilePool, sizeof kUseProfilePool);
        return Call(kOpFRSetSelfAssignMask, p1 ? p1 : &pool, p2);
    }
    // Over RPC the pool is asked for by sending no block.
    const bool pool = p1 && strnlen(p1->Text[0], sizeof p1->Text[0]) == sizeof kUseProfilePool - 1 &&
                      std::memcmp(p1->Text[0], kUseProfilePool, sizeof kUseProfilePool - 1) == 0;
    return Call(kOpFRSetSelfAssignMask, pool ? nullptr : p1, p2);
}

long CServerRpcConnection::FRGetSettings(DWORD p1, DWORD* p2) { return Call(kOpFRGetSettings, p1, p2); }

long CServerRpcConnection::GetFoliantProviderRoleCount(DWORD* p1) { return Call(kOpGetFoliantProviderRoleCount, p1); }

long CServerRpcConnection::GetFoliantProviderRoles(short p1, DWORD* p2, DWORD p3, LONG* p4, unsigned char* p5,
                                                   DWORD p6)
{
    long result = Call(kOpGetFoliantProviderRoles, p1, p2, p3, p4, p5, p6);
    // Each role needs its id and p3 bytes of name: a needed count is capped
    // at what one answer can carry of both.
    if (result == kListTooSmall) *p2 = std::min<DWORD>(*p2, DWORD(dcerpc::kMaxStubSize / (4 + std::max<DWORD>(p3, 1))));
    return result;
}

long CServerRpcConnection::GetProfileItem(DWORD p1, DWORD p2, char* p3, LONG p4)
{
    if (!p3) return long(RPC_X_NULL_REF_POINTER);
    // The answer needs room for at least its terminator.
    if (p4 < 1 || uint64_t(p4) > dcerpc::kMaxStubSize) return long(RPC_X_BAD_STUB_DATA);
    long result = Call(kOpGetProfileItem, p1, p2, p3, p4);
    // The tunnel fills all p4 bytes: the text ends inside them.
    p3[p4 - 1] = '\0';
    if (result != 0) std::memset(p3, 0, size_t(p4));
    return result;
}

long CServerRpcConnection::SetProfileItem(DWORD p1, DWORD p2, const char* p3)
{
    return Call(kOpSetProfileItem, p1, p2, p3);
}
