// The server connection's procedures for job transfer between servers,
// library transfer in blocks, the sibling product family, provider roles
// and profile items: each is one call of the connection's call pattern.
// Out values reach the caller only from a successful call; a failed call
// leaves plain out values at 0, in/out values as the caller had them and
// the buffers it fills zeroed, so that nothing undefined is left behind.
#include "rpc/server_rpc_connection.h"

#include <algorithm>
#include <cstring>

#include "common/records.h"
#include "rpcrt/dcerpc_transport.h"

namespace {

constexpr long kNullReference = long(RPC_X_NULL_REF_POINTER);
constexpr long kBadSize = long(RPC_X_BAD_STUB_DATA);
constexpr long kListTooSmall = -41;

// The first text of a search block that asks for the user profile's pool.
constexpr char kUseProfilePool[] = "use pool in user profile";

void ZeroOnFailure(long result, void* buffer, size_t bytes)
{
    if (result != 0 && buffer && bytes) std::memset(buffer, 0, bytes);
}

// A count the server reports, held to the caller's buffer.
LONG Clamp(DWORD reported, LONG most) { return reported > DWORD(most) ? most : LONG(reported); }

}  // namespace

long CServerRpcConnection::DJTValidateJob(const char* p1, const char* p2)
{
    DWORD token = 0;
    void* args[] = {&token, const_cast<char*>(p1), const_cast<char*>(p2)};
    return CallMainProcedure(kOpDJTValidateJob, args);
}

long CServerRpcConnection::DisconnectDJTChannel(const char* p1, DWORD p2)
{
    DWORD token = 0;
    void* args[] = {&token, const_cast<char*>(p1), &p2};
    return CallMainProcedure(kOpDisconnectDJTChannel, args);
}

long CServerRpcConnection::DJTTransferedToReady(DWORD p1, const char* p2)
{
    DWORD token = 0;
    void* args[] = {&token, &p1, const_cast<char*>(p2)};
    return CallMainProcedure(kOpDJTTransferedToReady, args);
}

long CServerRpcConnection::ValidateTransferredJobIdOurs(DWORD p1, DWORD p2, const char* p3)
{
    DWORD token = 0;
    void* args[] = {&token, &p1, &p2, const_cast<char*>(p3)};
    return CallMainProcedure(kOpValidateTransferredJobIdOurs, args);
}

long CServerRpcConnection::PrepareSourceFileForDJT(LONG p1, unsigned char* p2, LONG p3, DWORD* p4)
{
    if (!p4 || (!p2 && p3 > 0)) return kNullReference;
    if (p3 < 0) return kBadSize;
    unsigned char none = 0;
    DWORD token = 0, handle = 0;
    void* args[] = {&token, &p1, p2 ? p2 : &none, &p3, &handle};
    long result = CallMainProcedure(kOpPrepareSourceFileForDJT, args);
    *p4 = result == 0 ? handle : 0;
    ZeroOnFailure(result, p2, size_t(p3));
    return result;
}

long CServerRpcConnection::CompleteDJTFileUsage(DWORD p1)
{
    DWORD token = 0;
    void* args[] = {&token, &p1};
    return CallMainProcedure(kOpCompleteDJTFileUsage, args);
}

long CServerRpcConnection::SendSourceTargetsJobId(DWORD p1, DWORD p2)
{
    DWORD token = 0;
    void* args[] = {&token, &p1, &p2};
    return CallMainProcedure(kOpSendSourceTargetsJobId, args);
}

long CServerRpcConnection::SignalSourceServerConnected(DWORD p1)
{
    DWORD token = 0;
    void* args[] = {&token, &p1};
    return CallMainProcedure(kOpSignalSourceServerConnected, args);
}

long CServerRpcConnection::InsertJTResult(const unsigned char* p1, LONG p2)
{
    if (!p1 && p2 > 0) return kNullReference;
    if (p2 < 0) return kBadSize;
    unsigned char none = 0;
    DWORD token = 0;
    void* args[] = {&token, const_cast<unsigned char*>(p1 ? p1 : &none), &p2};
    return CallMainProcedure(kOpInsertJTResult, args);
}

long CServerRpcConnection::GetDJTValidationEntry(DWORD p1, _RPC_DJTValidationFixedRecord* p2)
{
    if (!p2) return kNullReference;
    _RPC_DJTValidationFixedRecord entry = *p2;
    DWORD token = 0;
    void* args[] = {&token, &p1, &entry};
    long result = CallMainProcedure(kOpGetDJTValidationEntry, args);
    if (result == 0) *p2 = entry;
    return result;
}

long CServerRpcConnection::RemoveDJTValidationFixedRecord(DWORD p1)
{
    DWORD token = 0;
    void* args[] = {&token, &p1};
    return CallMainProcedure(kOpRemoveDJTValidationFixedRecord, args);
}

long CServerRpcConnection::PrepareLibraryTransfer(LONG p1, DWORD* p2)
{
    if (!p2) return kNullReference;
    DWORD token = 0, session = 0;
    void* args[] = {&token, &p1, &session};
    long result = CallMainProcedure(kOpPrepareLibraryTransfer, args);
    *p2 = result == 0 ? session : 0;
    return result;
}

long CServerRpcConnection::TransferLibraryBlock(DWORD p1, LONG p2, unsigned char* p3, LONG* p4)
{
    if (!p4 || (!p3 && p2 > 0)) return kNullReference;
    if (p2 < 0) return kBadSize;
    unsigned char none = 0;
    DWORD token = 0, delivered = 0;
    void* args[] = {&token, &p1, &p2, p3 ? p3 : &none, &delivered};
    long result = CallMainProcedure(kOpTransferLibraryBlock, args);
    *p4 = result == 0 ? Clamp(delivered, p2) : 0;
    ZeroOnFailure(result, p3, size_t(p2));
    return result;
}

long CServerRpcConnection::CompleteLibraryTransfer(DWORD p1)
{
    DWORD token = 0;
    void* args[] = {&token, &p1};
    return CallMainProcedure(kOpCompleteLibraryTransfer, args);
}

long CServerRpcConnection::FRGetNextJob(LONG p1, DWORD* p2)
{
    if (!p2) return kNullReference;
    DWORD token = 0, job = 0;
    void* args[] = {&token, &p1, &job};
    long result = CallMainProcedure(kOpFRGetNextJob, args);
    *p2 = result == 0 ? job : 0;
    return result;
}

long CServerRpcConnection::FRInitiateAudioFileDownloadSessionSpecifyingEncoding2(DWORD p1, DWORD p2, LONG* p3,
                                                                                 LONG* p4, LONG p5)
{
    if (!p3 || !p4) return kNullReference;
    DWORD token = 0;
    LONG session = 0, size = 0;
    void* args[] = {&token, &p1, &p2, &session, &size, &p5};
    long result = CallMainProcedure(kOpFRInitiateAudioFileDownloadSessionSpecifyingEncoding2, args);
    *p3 = result == 0 ? session : 0;
    *p4 = result == 0 ? size : 0;
    return result;
}

long CServerRpcConnection::FRGetAudioFileBlock3(LONG p1, LONG p2, unsigned char* p3, LONG* p4, LONG* p5)
{
    if (!p4 || !p5 || (!p3 && p2 > 0)) return kNullReference;
    if (p2 < 0) return kBadSize;
    unsigned char none = 0;
    DWORD token = 0, delivered = 0;
    LONG position = *p5;
    void* args[] = {&token, &p1, &p2, p3 ? p3 : &none, &delivered, &position};
    long result = CallMainProcedure(kOpFRGetAudioFileBlock3, args);
    *p4 = result == 0 ? Clamp(delivered, p2) : 0;
    if (result == 0) *p5 = position;
    ZeroOnFailure(result, p3, size_t(p2));
    return result;
}

long CServerRpcConnection::FRCloseAudioFileDownloadSession2(LONG p1, DWORD* p2)
{
    if (!p2) return kNullReference;
    DWORD token = 0, total = 0;
    void* args[] = {&token, &p1, &total};
    long result = CallMainProcedure(kOpFRCloseAudioFileDownloadSession2, args);
    *p2 = result == 0 ? total : 0;
    return result;
}

long CServerRpcConnection::FRUnlockAudioJobAndClearECD(LONG p1, DWORD p2)
{
    DWORD token = 0;
    void* args[] = {&token, &p1, &p2};
    return CallMainProcedure(kOpFRUnlockAudioJobAndClearECD, args);
}

long CServerRpcConnection::FRMoveJobToXFR(LONG p1, DWORD p2)
{
    DWORD token = 0;
    void* args[] = {&token, &p1, &p2};
    return CallMainProcedure(kOpFRMoveJobToXFR, args);
}

long CServerRpcConnection::FRLockJob(LONG p1, DWORD p2, unsigned char p3)
{
    DWORD token = 0;
    void* args[] = {&token, &p1, &p2, &p3};
    return CallMainProcedure(kOpFRLockJob, args);
}

long CServerRpcConnection::FRSignoff(LONG p1, DWORD p2)
{
    DWORD token = 0;
    void* args[] = {&token, &p1, &p2};
    return CallMainProcedure(kOpFRSignoff, args);
}

long CServerRpcConnection::FRReject(LONG p1, DWORD p2)
{
    DWORD token = 0;
    void* args[] = {&token, &p1, &p2};
    return CallMainProcedure(kOpFRReject, args);
}

long CServerRpcConnection::FRUploadLogFile(const unsigned char* p1, DWORD p2)
{
    if (!p1 && p2 > 0) return kNullReference;
    unsigned char none = 0;
    DWORD token = 0;
    void* args[] = {&token, const_cast<unsigned char*>(p1 ? p1 : &none), &p2};
    return CallMainProcedure(kOpFRUploadLogFile, args);
}

long CServerRpcConnection::FRSetSelfAssignMask(const APISearchBlockDef* p1, LONG p2)
{
    DWORD token = 0;
    if (UseHttp()) {
        // The tunnel carries no null reference: the pool block stands for
        // "no block".
        APISearchBlockDef pool{};
        std::memcpy(pool.Text[0], kUseProfilePool, sizeof kUseProfilePool);
        void* args[] = {&token, const_cast<APISearchBlockDef*>(p1 ? p1 : &pool), &p2};
        return CallMainProcedure(kOpFRSetSelfAssignMask, args);
    }
    // Over RPC the pool is asked for by sending no block.
    const bool pool = p1 && strnlen(p1->Text[0], sizeof p1->Text[0]) == sizeof kUseProfilePool - 1 &&
                      std::memcmp(p1->Text[0], kUseProfilePool, sizeof kUseProfilePool - 1) == 0;
    void* args[] = {&token, pool ? nullptr : const_cast<APISearchBlockDef*>(p1), &p2};
    return CallMainProcedure(kOpFRSetSelfAssignMask, args);
}

long CServerRpcConnection::FRGetSettings(DWORD p1, DWORD* p2)
{
    if (!p2 && p1 > 0) return kNullReference;
    if (uint64_t(p1) * 4 > dcerpc::kMaxStubSize) return kBadSize;
    DWORD none = 0, token = 0;
    void* args[] = {&token, &p1, p2 ? p2 : &none};
    long result = CallMainProcedure(kOpFRGetSettings, args);
    ZeroOnFailure(result, p2, size_t(p1) * 4);
    return result;
}

long CServerRpcConnection::GetFoliantProviderRoleCount(DWORD* p1)
{
    if (!p1) return kNullReference;
    DWORD token = 0, count = 0;
    void* args[] = {&token, &count};
    long result = CallMainProcedure(kOpGetFoliantProviderRoleCount, args);
    *p1 = result == 0 ? count : 0;
    return result;
}

long CServerRpcConnection::GetFoliantProviderRoles(short p1, DWORD* p2, DWORD p3, LONG* p4, unsigned char* p5,
                                                   DWORD p6)
{
    if (!p2) return kNullReference;
    const DWORD capacity = *p2;
    if ((!p4 && capacity > 0) || (!p5 && p6 > 0)) return kNullReference;
    if (uint64_t(capacity) * 4 > dcerpc::kMaxStubSize || p6 > dcerpc::kMaxStubSize) return kBadSize;
    LONG noIds = 0;
    unsigned char noNames = 0;
    DWORD token = 0, count = capacity;
    void* args[] = {&token, &p1, &count, &p3, p4 ? p4 : &noIds, p5 ? p5 : &noNames, &p6};
    long result = CallMainProcedure(kOpGetFoliantProviderRoles, args);
    if (result == 0) {
        *p2 = std::min(count, capacity);
    } else if (result == kListTooSmall) {
        // The number of roles the server needs, never more than one answer
        // can carry, so that a caller growing its arrays by it stays bounded.
        const DWORD most = DWORD(dcerpc::kMaxStubSize / (4 + std::max<DWORD>(p3, 1)));
        *p2 = std::min(count, most);
    }
    ZeroOnFailure(result, p4, size_t(capacity) * 4);
    ZeroOnFailure(result, p5, p6);
    return result;
}

long CServerRpcConnection::GetProfileItem(DWORD p1, DWORD p2, char* p3, LONG p4)
{
    if (!p3) return kNullReference;
    // The answer needs room for at least its terminator.
    if (p4 < 1 || uint64_t(p4) > dcerpc::kMaxStubSize) return kBadSize;
    DWORD token = 0;
    void* args[] = {&token, &p1, &p2, p3, &p4};
    long result = CallMainProcedure(kOpGetProfileItem, args);
    // The tunnel fills all p4 bytes: the text ends inside them.
    p3[p4 - 1] = '\0';
    ZeroOnFailure(result, p3, size_t(p4));
    return result;
}

long CServerRpcConnection::SetProfileItem(DWORD p1, DWORD p2, const char* p3)
{
    DWORD token = 0;
    void* args[] = {&token, &p1, &p2, const_cast<char*>(p3)};
    return CallMainProcedure(kOpSetProfileItem, args);
}
