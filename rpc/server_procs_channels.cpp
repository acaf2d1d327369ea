// The server connection's procedures for dictation channels, voice-response
// clients, voice paths, schedules and the profile and voice-form downloads:
// each is one call of the connection's call pattern.
//
// Out values reach the caller only from a successful call.  Scalars and
// records are received into copies and delivered on success, so that a
// failure leaves the caller's own values; arrays are received in place (no
// allocation of the call's own) and zeroed after a failure, so that no part
// of a broken answer is left behind.  A count that the server answers is
// never passed on above the number of elements the caller's array holds.
#include <cstdint>
#include <cstring>

#include "common/records.h"
#include "common/vocab_records.h"
#include "rpc/server_rpc_connection.h"

namespace {

constexpr long kNullRef = long(RPC_X_NULL_REF_POINTER);
constexpr long kBadCount = long(RPC_X_BAD_STUB_DATA);

// Copies `bytes` of a successful call's answer to the caller.
void Deliver(long result, void* to, const void* from, size_t bytes)
{
    if (result == 0) std::memcpy(to, from, bytes);
}

// An array received in place holds nothing after a failed call.  An array
// larger than any answer can carry was refused before anything reached it.
void ClearOnFailure(long result, void* array, uint64_t bytes)
{
    if (result != 0 && array && bytes && bytes <= uint64_t(INT32_MAX)) std::memset(array, 0, size_t(bytes));
}

}  // namespace

long CServerRpcConnection::SetChannelFields(LONG p1, const _FieldValueBlock* p2)
{
    if (!p2) return kNullRef;
    DWORD token = 0;
    void* args[] = {&token, &p1, const_cast<_FieldValueBlock*>(p2)};
    return CallMainProcedure(kOpSetChannelFields, args);
}

long CServerRpcConnection::LogoffUser(LONG p1)
{
    DWORD token = 0;
    void* args[] = {&token, &p1};
    return CallMainProcedure(kOpLogoffUser, args);
}

long CServerRpcConnection::SetLastCommand(LONG p1, unsigned short p2, const char* p3)
{
    DWORD token = 0;
    void* args[] = {&token, &p1, &p2, const_cast<char*>(p3)};
    return CallMainProcedure(kOpSetLastCommand, args);
}

long CServerRpcConnection::SetCurrentState(LONG p1, const char* p2)
{
    DWORD token = 0;
    void* args[] = {&token, &p1, const_cast<char*>(p2)};
    return CallMainProcedure(kOpSetCurrentState, args);
}

long CServerRpcConnection::GetClientChannelData(const char* p1, short p2, _ExternalChannelData* p3)
{
    // A negative count names no array; read as unsigned it would name one
    // far larger than the caller's.
    if (p2 < 0) return kBadCount;
    if (!p3) return kNullRef;
    DWORD token = 0;
    void* args[] = {&token, const_cast<char*>(p1), &p2, p3};
    long result = CallMainProcedure(kOpGetClientChannelData, args);
    ClearOnFailure(result, p3, uint64_t(p2) * sizeof(_ExternalChannelData));
    return result;
}

long CServerRpcConnection::SetChannelMode(LONG p1, unsigned char p2)
{
    DWORD token = 0;
    void* args[] = {&token, &p1, &p2};
    return CallMainProcedure(kOpSetChannelMode, args);
}

long CServerRpcConnection::VerifyLogonLoadUserBio(LONG p1, const char* p2, const char* p3)
{
    DWORD token = 0;
    void* args[] = {&token, &p1, const_cast<char*>(p2), const_cast<char*>(p3)};
    return CallMainProcedure(kOpVerifyLogonLoadUserBio, args);
}

long CServerRpcConnection::VerifyLogonLoadUserBioForClient(LONG p1, const char* p2, const char* p3, const char* p4)
{
    DWORD token = 0;
    void* args[] = {&token, &p1, const_cast<char*>(p2), const_cast<char*>(p3), const_cast<char*>(p4)};
    return CallMainProcedure(kOpVerifyLogonLoadUserBioForClient, args);
}

long CServerRpcConnection::VerifyLogonLoadUserBioForClientById(LONG p1, LONG p2)
{
    DWORD token = 0;
    void* args[] = {&token, &p1, &p2};
    return CallMainProcedure(kOpVerifyLogonLoadUserBioForClientById, args);
}

long CServerRpcConnection::LoadUserProfile(LONG p1, LONG p2)
{
    DWORD token = 0;
    void* args[] = {&token, &p1, &p2};
    return CallMainProcedure(kOpLoadUserProfile, args);
}

long CServerRpcConnection::RetrieveGlobalUserStati(LONG p1, unsigned short* p2, unsigned short* p3,
                                                   unsigned short* p4, unsigned short* p5, unsigned short* p6)
{
    unsigned short* to[] = {p2, p3, p4, p5, p6};
    for (unsigned short* p : to)
        if (!p) return kNullRef;
    unsigned short v[5] = {};
    DWORD token = 0;
    void* args[] = {&token, &p1, &v[0], &v[1], &v[2], &v[3], &v[4]};
    long result = CallMainProcedure(kOpRetrieveGlobalUserStati, args);
    for (int i = 0; i < 5; ++i) Deliver(result, to[i], &v[i], sizeof v[i]);
    return result;
}

long CServerRpcConnection::CollectPerformanceData(_CounterCollectionBlock* p1)
{
    if (!p1) return kNullRef;
    _CounterCollectionBlock block{};
    DWORD token = 0;
    void* args[] = {&token, &block};
    long result = CallMainProcedure(kOpCollectPerformanceData, args);
    Deliver(result, p1, &block, sizeof block);
    return result;
}

long CServerRpcConnection::CompleteScheduleEntry(int p1)
{
    DWORD token = 0;
    void* args[] = {&token, &p1};
    return CallMainProcedure(kOpCompleteScheduleEntry, args);
}

long CServerRpcConnection::CompleteScheduleEntryForChannel(int p1, int p2)
{
    DWORD token = 0;
    void* args[] = {&token, &p1, &p2};
    return CallMainProcedure(kOpCompleteScheduleEntryForChannel, args);
}

long CServerRpcConnection::RefreshAgeCriticalList()
{
    DWORD token = 0;
    void* args[] = {&token};
    return CallMainProcedure(kOpRefreshAgeCriticalList, args);
}

long CServerRpcConnection::RefreshAllVRRemoteShareLists()
{
    DWORD token = 0;
    void* args[] = {&token};
    return CallMainProcedure(kOpRefreshAllVRRemoteShareLists, args);
}

long CServerRpcConnection::RefreshCallAlertScriptList()
{
    DWORD token = 0;
    void* args[] = {&token};
    return CallMainProcedure(kOpRefreshCallAlertScriptList, args);
}

long CServerRpcConnection::UpdateVRChannel(LONG p1, short p2, int p3)
{
    DWORD token = 0;
    void* args[] = {&token, &p1, &p2, &p3};
    return CallMainProcedure(kOpUpdateVRChannel, args);
}

long CServerRpcConnection::DisconnectVRChannel(const char* p1, short p2)
{
    DWORD token = 0;
    void* args[] = {&token, const_cast<char*>(p1), &p2};
    return CallMainProcedure(kOpDisconnectVRChannel, args);
}

long CServerRpcConnection::InitializeVRRpcConnection(const char* p1, const char* p2)
{
    DWORD token = 0;
    void* args[] = {&token, const_cast<char*>(p1), const_cast<char*>(p2)};
    return CallMainProcedure(kOpInitializeVRRpcConnection, args);
}

long CServerRpcConnection::SetVRChannelBusyState(const char* p1, short p2, unsigned char p3)
{
    DWORD token = 0;
    void* args[] = {&token, const_cast<char*>(p1), &p2, &p3};
    return CallMainProcedure(kOpSetVRChannelBusyState, args);
}

long CServerRpcConnection::UseVRChannel(DWORD p1, unsigned short p2, unsigned char p3)
{
    DWORD token = 0;
    void* args[] = {&token, &p1, &p2, &p3};
    return CallMainProcedure(kOpUseVRChannel, args);
}

long CServerRpcConnection::CanCustomerConnectVRChannel(const char* p1)
{
    DWORD token = 0;
    void* args[] = {&token, const_cast<char*>(p1)};
    return CallMainProcedure(kOpCanCustomerConnectVRChannel, args);
}

long CServerRpcConnection::SetHookState(LONG p1, unsigned char p2)
{
    DWORD token = 0;
    void* args[] = {&token, &p1, &p2};
    return CallMainProcedure(kOpSetHookState, args);
}

long CServerRpcConnection::ChangeRoutingScriptForProfile(unsigned char p1, DWORD p2, DWORD p3, DWORD p4)
{
    DWORD token = 0;
    void* args[] = {&token, &p1, &p2, &p3, &p4};
    return CallMainProcedure(kOpChangeRoutingScriptForProfile, args);
}

long CServerRpcConnection::PromptMaintenance(LONG p1, LONG p2, LONG p3, const char* p4, const char* p5)
{
    DWORD token = 0;
    void* args[] = {&token, &p1, &p2, &p3, const_cast<char*>(p4), const_cast<char*>(p5)};
    return CallMainProcedure(kOpPromptMaintenance, args);
}

long CServerRpcConnection::CalculateVoicePathStats(const _RPC_VoicePathFixedRecord* p1, LONG p2,
                                                   _VoicePathStats* p3)
{
    if (!p1 || !p3) return kNullRef;
    _VoicePathStats stats = *p3;
    DWORD token = 0;
    void* args[] = {&token, const_cast<_RPC_VoicePathFixedRecord*>(p1), &p2, &stats};
    long result = CallMainProcedure(kOpCalculateVoicePathStats, args);
    Deliver(result, p3, &stats, sizeof stats);
    return result;
}

long CServerRpcConnection::SetLastCommandBlock(LONG p1, const LONG* p2, const DWORD* p3)
{
    // A negative count would be read as a count of some four thousand
    // million longs from the caller's arrays.
    if (p1 < 0) return kBadCount;
    if (!p2 || !p3) return kNullRef;
    DWORD token = 0;
    void* args[] = {&token, &p1, const_cast<LONG*>(p2), const_cast<DWORD*>(p3)};
    return CallMainProcedure(kOpSetLastCommandBlock, args);
}

long CServerRpcConnection::GetVoicePathIdForProfile(DWORD p1, DWORD* p2)
{
    if (!p2) return kNullRef;
    DWORD id = 0, token = 0;
    void* args[] = {&token, &p1, &id};
    long result = CallMainProcedure(kOpGetVoicePathIdForProfile, args);
    Deliver(result, p2, &id, sizeof id);
    return result;
}

long CServerRpcConnection::GetVRClientCount(unsigned char* p1, DWORD* p2)
{
    if (!p1 || !p2) return kNullRef;
    unsigned char count = 0;
    DWORD clients[32] = {};
    DWORD token = 0;
    void* args[] = {&token, &count, clients};
    long result = CallMainProcedure(kOpGetVRClientCount, args);
    // The numbers always fill 32 slots: a count above them names numbers
    // the caller's array does not hold.
    if (count > 32) count = 32;
    Deliver(result, p1, &count, sizeof count);
    Deliver(result, p2, clients, sizeof clients);
    return result;
}

long CServerRpcConnection::GetVRClientSummaryData(DWORD p1, _VRClientSummaryBlock* p2)
{
    if (!p2) return kNullRef;
    _VRClientSummaryBlock block{};
    DWORD token = 0;
    void* args[] = {&token, &p1, &block};
    long result = CallMainProcedure(kOpGetVRClientSummaryData, args);
    Deliver(result, p2, &block, sizeof block);
    return result;
}

long CServerRpcConnection::SetInformationForChannel(LONG p1, const char* p2)
{
    DWORD token = 0;
    void* args[] = {&token, &p1, const_cast<char*>(p2)};
    return CallMainProcedure(kOpSetInformationForChannel, args);
}

long CServerRpcConnection::GetVoicePathCount(unsigned char* p1, DWORD* p2)
{
    if (!p1 || !p2) return kNullRef;
    // The caller's count sizes the array on both paths; the count that comes
    // back is the server's, which may claim more ids than the array holds.
    const unsigned char room = *p1;
    unsigned char count = room;
    DWORD token = 0;
    void* args[] = {&token, &count, p2};
    long result = CallMainProcedure(kOpGetVoicePathCount, args);
    ClearOnFailure(result, p2, uint64_t(room) * sizeof(DWORD));
    *p1 = result != 0 ? 0 : count > room ? room : count;
    return result;
}

long CServerRpcConnection::GetVoicePathRecord(DWORD p1, _RPC_VoicePathFixedRecord* p2)
{
    if (!p2) return kNullRef;
    _RPC_VoicePathFixedRecord path{};
    DWORD token = 0;
    void* args[] = {&token, &p1, &path};
    long result = CallMainProcedure(kOpGetVoicePathRecord, args);
    Deliver(result, p2, &path, sizeof path);
    return result;
}

long CServerRpcConnection::CalculateSystemBacklog(DWORD* p1, DWORD* p2)
{
    if (!p1 || !p2) return kNullRef;
    DWORD first = 0, second = 0, token = 0;
    void* args[] = {&token, &first, &second};
    long result = CallMainProcedure(kOpCalculateSystemBacklog, args);
    Deliver(result, p1, &first, sizeof first);
    Deliver(result, p2, &second, sizeof second);
    return result;
}

long CServerRpcConnection::FireKorTransaction(const char* p1, LONG p2, LONG p3, LONG p4)
{
    DWORD token = 0;
    void* args[] = {&token, const_cast<char*>(p1), &p2, &p3, &p4};
    return CallMainProcedure(kOpFireKorTransaction, args);
}

long CServerRpcConnection::MISLinkMessage(LONG p1, int p2, const char* p3)
{
    DWORD token = 0;
    void* args[] = {&token, &p1, &p2, const_cast<char*>(p3)};
    return CallMainProcedure(kOpMISLinkMessage, args);
}

long CServerRpcConnection::GetClientChannelDataForCustomer(DWORD p1, _ExternalChannelData* p2, DWORD* p3)
{
    if (!p2 || !p3) return kNullRef;
    DWORD filled = 0, token = 0;
    void* args[] = {&token, &p1, p2, &filled};
    long result = CallMainProcedure(kOpGetClientChannelDataForCustomer, args);
    ClearOnFailure(result, p2, uint64_t(p1) * sizeof(_ExternalChannelData));
    *p3 = result != 0 ? 0 : filled > p1 ? p1 : filled;
    return result;
}

long CServerRpcConnection::TellVRsToUpdatePromptLibrary(DWORD p1)
{
    DWORD token = 0;
    void* args[] = {&token, &p1};
    return CallMainProcedure(kOpTellVRsToUpdatePromptLibrary, args);
}

long CServerRpcConnection::DownloadProfileFields(const DWORD* p1, DWORD p2, unsigned char* p3, DWORD p4)
{
    if (!p1 || !p3) return kNullRef;
    DWORD token = 0;
    void* args[] = {&token, const_cast<DWORD*>(p1), &p2, p3, &p4};
    long result = CallMainProcedure(kOpDownloadProfileFields, args);
    ClearOnFailure(result, p3, p4);
    return result;
}

long CServerRpcConnection::DownloadVoiceFormLibrarySelections(unsigned char* p1, DWORD p2)
{
    if (!p1) return kNullRef;
    DWORD token = 0;
    void* args[] = {&token, p1, &p2};
    long result = CallMainProcedure(kOpDownloadVoiceFormLibrarySelections, args);
    ClearOnFailure(result, p1, p2);
    return result;
}

long CServerRpcConnection::DownloadVoiceFormLibraryStrings(DWORD p1, unsigned char* p2, DWORD p3)
{
    if (!p2) return kNullRef;
    DWORD token = 0;
    void* args[] = {&token, &p1, p2, &p3};
    long result = CallMainProcedure(kOpDownloadVoiceFormLibraryStrings, args);
    ClearOnFailure(result, p2, p3);
    return result;
}
