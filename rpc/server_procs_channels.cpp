// The server connection's procedures for dictation channels, voice-response
// clients, voice paths, schedules and the profile and voice-form downloads:
// each is one call of its row.  main_delivery.cpp delivers the out values
// (this family's arrays are zeroed after a failure; a count is never
// passed on above the room the caller's array holds).
#include "common/records.h"
#include "common/vocab_records.h"
#include "rpc/server_rpc_connection.h"

// Passes channel, voice-response, schedule and download requests to the base call pattern, one
// operation number per method. The arguments travel as an array of untyped addresses, so the row
// alone decides how many bytes are read or written at each. A parameter's C++ type must therefore
// keep the width the row states, and neighbours of the same type must keep their order, since a
// swap still compiles. The methods keep nothing between calls and return the result code as it
// came.
long CServerRpcConnection::SetChannelFields(LONG p1, const _FieldValueBlock* p2)
{
    return Call(kOpSetChannelFields, p1, p2);
}

long CServerRpcConnection::LogoffUser(LONG p1) { return Call(kOpLogoffUser, p1); }

// The type of p2 is deduced as it stands, so its slot addresses a two-byte copy; widening the
// parameter here without the row would make the two disagree.
long CServerRpcConnection::SetLastCommand(LONG p1, unsigned short p2, const char* p3)
{
    return Call(kOpSetLastCommand, p1, p2, p3);
}

long CServerRpcConnection::SetCurrentState(LONG p1, const char* p2) { return Call(kOpSetCurrentState, p1, p2); }

long CServerRpcConnection::GetClientChannelData(const char* p1, short p2, _ExternalChannelData* p3)
{
    return Call(kOpGetClientChannelData, p1, p2, p3);
}

long CServerRpcConnection::SetChannelMode(LONG p1, unsigned char p2) { return Call(kOpSetChannelMode, p1, p2); }

long CServerRpcConnection::VerifyLogonLoadUserBio(LONG p1, const char* p2, const char* p3)
{
    return Call(kOpVerifyLogonLoadUserBio, p1, p2, p3);
}

long CServerRpcConnection::VerifyLogonLoadUserBioForClient(LONG p1, const char* p2, const char* p3, const char* p4)
{
    return Call(kOpVerifyLogonLoadUserBioForClient, p1, p2, p3, p4);
}

// Sends two numbers by address where VerifyLogonLoadUserBioForClient sends one number and three
// texts. The two forms are separate procedures with their own rows, so one cannot stand in for the
// other's operation number.
long CServerRpcConnection::VerifyLogonLoadUserBioForClientById(LONG p1, LONG p2)
{
    return Call(kOpVerifyLogonLoadUserBioForClientById, p1, p2);
}

long CServerRpcConnection::LoadUserProfile(LONG p1, LONG p2) { return Call(kOpLoadUserProfile, p1, p2); }

// Five pointers of one type follow each other, so two exchanged arguments would compile and put
// values into the wrong variables; the row's order is the only guide.
long CServerRpcConnection::RetrieveGlobalUserStati(LONG p1, unsigned short* p2, unsigned short* p3,
                                                   unsigned short* p4, unsigned short* p5, unsigned short* p6)
{
    return Call(kOpRetrieveGlobalUserStati, p1, p2, p3, p4, p5, p6);
}

long CServerRpcConnection::CollectPerformanceData(_CounterCollectionBlock* p1)
{
    return Call(kOpCollectPerformanceData, p1);
}

long CServerRpcConnection::CompleteScheduleEntry(int p1) { return Call(kOpCompleteScheduleEntry, p1); }

long CServerRpcConnection::CompleteScheduleEntryForChannel(int p1, int p2)
{
    return Call(kOpCompleteScheduleEntryForChannel, p1, p2);
}

// Without parameters, Call's array holds just its closing null pointer and the count passed on is
// 0. That closing entry keeps the array valid, as C++ has no arrays of length zero. The two
// refresh methods below work the same way.
long CServerRpcConnection::RefreshAgeCriticalList() { return Call(kOpRefreshAgeCriticalList); }

long CServerRpcConnection::RefreshAllVRRemoteShareLists() { return Call(kOpRefreshAllVRRemoteShareLists); }

long CServerRpcConnection::RefreshCallAlertScriptList() { return Call(kOpRefreshCallAlertScriptList); }

long CServerRpcConnection::UpdateVRChannel(LONG p1, short p2, int p3) { return Call(kOpUpdateVRChannel, p1, p2, p3); }

long CServerRpcConnection::DisconnectVRChannel(const char* p1, short p2)
{
    return Call(kOpDisconnectVRChannel, p1, p2);
}

// Only sends a request. Unlike LoadVRRegistrySettings, this method does not itself set the address
// or protocol of the connection it is called on.
long CServerRpcConnection::InitializeVRRpcConnection(const char* p1, const char* p2)
{
    return Call(kOpInitializeVRRpcConnection, p1, p2);
}

long CServerRpcConnection::SetVRChannelBusyState(const char* p1, short p2, unsigned char p3)
{
    return Call(kOpSetVRChannelBusyState, p1, p2, p3);
}

// Three widths in one call: the slots address copies of four, two and one bytes, and each must
// match the scalar kind in its place in the row.
long CServerRpcConnection::UseVRChannel(DWORD p1, unsigned short p2, unsigned char p3)
{
    return Call(kOpUseVRChannel, p1, p2, p3);
}

// There is no out parameter, so the answer can only be the returned result code; it is not a
// true/false value.
long CServerRpcConnection::CanCustomerConnectVRChannel(const char* p1)
{
    return Call(kOpCanCustomerConnectVRChannel, p1);
}

long CServerRpcConnection::SetHookState(LONG p1, unsigned char p2) { return Call(kOpSetHookState, p1, p2); }

long CServerRpcConnection::ChangeRoutingScriptForProfile(unsigned char p1, DWORD p2, DWORD p3, DWORD p4)
{
    return Call(kOpChangeRoutingScriptForProfile, p1, p2, p3, p4);
}

long CServerRpcConnection::PromptMaintenance(LONG p1, LONG p2, LONG p3, const char* p4, const char* p5)
{
    return Call(kOpPromptMaintenance, p1, p2, p3, p4, p5);
}

long CServerRpcConnection::CalculateVoicePathStats(const _RPC_VoicePathFixedRecord* p1, LONG p2,
                                                   _VoicePathStats* p3)
{
    return Call(kOpCalculateVoicePathStats, p1, p2, p3);
}

// Neither p2 nor p3 comes with an element count, so the length of both arrays has to be fixed by
// the row, and the caller's arrays must be at least that long.
long CServerRpcConnection::SetLastCommandBlock(LONG p1, const LONG* p2, const DWORD* p3)
{
    return Call(kOpSetLastCommandBlock, p1, p2, p3);
}

long CServerRpcConnection::GetVoicePathIdForProfile(DWORD p1, DWORD* p2)
{
    return Call(kOpGetVoicePathIdForProfile, p1, p2);
}

long CServerRpcConnection::GetVRClientCount(unsigned char* p1, DWORD* p2) { return Call(kOpGetVRClientCount, p1, p2); }

long CServerRpcConnection::GetVRClientSummaryData(DWORD p1, _VRClientSummaryBlock* p2)
{
    return Call(kOpGetVRClientSummaryData, p1, p2);
}

long CServerRpcConnection::SetInformationForChannel(LONG p1, const char* p2)
{
    return Call(kOpSetInformationForChannel, p1, p2);
}

// A separate call from GetVoicePathRecord, with no state held here between the two, so the count
// may be out of date by the time a record is fetched.
long CServerRpcConnection::GetVoicePathCount(unsigned char* p1, DWORD* p2)
{
    return Call(kOpGetVoicePathCount, p1, p2);
}

long CServerRpcConnection::GetVoicePathRecord(DWORD p1, _RPC_VoicePathFixedRecord* p2)
{
    return Call(kOpGetVoicePathRecord, p1, p2);
}

long CServerRpcConnection::CalculateSystemBacklog(DWORD* p1, DWORD* p2)
{
    return Call(kOpCalculateSystemBacklog, p1, p2);
}

long CServerRpcConnection::FireKorTransaction(const char* p1, LONG p2, LONG p3, LONG p4)
{
    return Call(kOpFireKorTransaction, p1, p2, p3, p4);
}

long CServerRpcConnection::MISLinkMessage(LONG p1, int p2, const char* p3)
{
    return Call(kOpMISLinkMessage, p1, p2, p3);
}

// The signature has no by-value room next to the array at p2, unlike GetClientList; look up in the
// row how p3 relates to the array before changing either.
long CServerRpcConnection::GetClientChannelDataForCustomer(DWORD p1, _ExternalChannelData* p2, DWORD* p3)
{
    return Call(kOpGetClientChannelDataForCustomer, p1, p2, p3);
}

long CServerRpcConnection::TellVRsToUpdatePromptLibrary(DWORD p1) { return Call(kOpTellVRsToUpdatePromptLibrary, p1); }

// Two pointers, each followed by a DWORD. As p2 and p4 have the same type, exchanging them
// compiles but gives each buffer the other's number.
long CServerRpcConnection::DownloadProfileFields(const DWORD* p1, DWORD p2, unsigned char* p3, DWORD p4)
{
    return Call(kOpDownloadProfileFields, p1, p2, p3, p4);
}

long CServerRpcConnection::DownloadVoiceFormLibrarySelections(unsigned char* p1, DWORD p2)
{
    return Call(kOpDownloadVoiceFormLibrarySelections, p1, p2);
}

// The bytes at p2 are passed on as a plain buffer: this method adds no terminator of its own,
// unlike the record methods for jobs, which end each text slot after the call.
long CServerRpcConnection::DownloadVoiceFormLibraryStrings(DWORD p1, unsigned char* p2, DWORD p3)
{
    return Call(kOpDownloadVoiceFormLibraryStrings, p1, p2, p3);
}
