// The server connection's procedures for jobs, audio download, locks and
// accession numbers that do more than the one call of their row (the
// others are generated from rpc/main_interface.idl).  main_delivery.cpp
// delivers the out values only from a successful call (in/out values keep
// the caller's values after a failure, plain out values are set to zero)
// and holds every count the server reports to the caller's buffer; every
// text slot of a record received is terminated inside its width here.
#include <cstring>

#include "common/records.h"
#include "rpc/server_rpc_connection.h"

namespace {

template <size_t N>
void Terminate(char (&slot)[N])
{
    slot[N - 1] = '\0';
}

template <size_t M, size_t N>
void Terminate(char (&slots)[M][N])
{
    for (auto& s : slots) Terminate(s);
}

void TerminateRecord(_ExportableLockedJobsInfo& r) { Terminate(r.Holder); }

void TerminateRecord(_ExportableLockedObjectInfo& r)
{
    Terminate(r.Holder);
    Terminate(r.Text59);
    Terminate(r.Text75);
}

void TerminateRecord(_RISReportData& r)
{
    Terminate(r.Text4);
    Terminate(r.Text31);
    Terminate(r.Text48);
    Terminate(r.Text60);
    Terminate(r.Text162);
    Terminate(r.Text264);
    Terminate(r.Text296);
}

void TerminateRecord(_RemoteDictationBlock& r)
{
    Terminate(r.Text2);
    Terminate(r.Text28);
    Terminate(r.Text54);
    Terminate(r.Field);
}

// The list's count is held to its 18 slots.
void TerminateRecord(_AccessionNumberList& r)
{
    Terminate(r.AccessionNumber);
    if (r.Count < 0) r.Count = 0;
    if (r.Count > ZAV_MAX_ACCESSION_NUMBERS) r.Count = ZAV_MAX_ACCESSION_NUMBERS;
}

// Each text slot of the first `count` rows, terminated inside its width.
template <typename Row>
void TerminateRows(Row* rows, DWORD count)
{
    for (DWORD i = 0; rows && i < count; ++i) TerminateRecord(rows[i]);
}

}  // namespace

long CServerRpcConnection::LockGenericObjectRPC(LONG kind, LONG objectId, unsigned char operation, unsigned char* holder, DWORD holderSize)
{
    // The holder's name is read straight into the caller's buffer, which
    // starts empty, so that it holds a terminated text whatever the outcome.
    if (holder) std::memset(holder, 0, holderSize);
    long result = Call(kOpLockGenericObjectRPC, kind, objectId, operation, holder, holderSize);
    if (holder && holderSize > 0) holder[holderSize - 1] = 0;
    return result;
}

long CServerRpcConnection::LockGenericObject(LONG kind, LONG objectId, unsigned char operation, char* holder, DWORD holderSize)
{
    return LockGenericObjectRPC(kind, objectId, operation, reinterpret_cast<unsigned char*>(holder), holderSize);
}

long CServerRpcConnection::RetrieveLockedJobsList(_ExportableLockedJobsInfo* jobs, DWORD capacity, DWORD* count)
{
    long result = Call(kOpRetrieveLockedJobsList, jobs, capacity, count);
    if (result == 0) TerminateRows(jobs, *count);
    return result;
}

long CServerRpcConnection::RetrieveLockedObjectList(_ExportableLockedObjectInfo* objects, DWORD capacity, DWORD* count)
{
    long result = Call(kOpRetrieveLockedObjectList, objects, capacity, count);
    if (result == 0) TerminateRows(objects, *count);
    return result;
}

long CServerRpcConnection::RISIAddAccessionNumber(LONG jobId, const char* number, _RISReportData* report, LONG* count)
{
    long result = Call(kOpRISIAddAccessionNumber, jobId, number, report, count);
    if (result == 0) TerminateRecord(*report);
    return result;
}

long CServerRpcConnection::RISIGetAccessionNumbers(LONG jobId, LONG value, _AccessionNumberList* list, LONG* risStatus)
{
    long result = Call(kOpRISIGetAccessionNumbers, jobId, value, list, risStatus);
    if (result == 0) TerminateRecord(*list);
    return result;
}

long CServerRpcConnection::RISIMgtGetAccessionNumbers(LONG jobId, _AccessionNumberList* list, LONG* risStatus)
{
    long result = Call(kOpRISIMgtGetAccessionNumbers, jobId, list, risStatus);
    if (result == 0) TerminateRecord(*list);
    return result;
}

long CServerRpcConnection::AccessionNumbers(LONG operation, DWORD jobId, _AccessionNumberList* list, DWORD value)
{
    long result = Call(kOpAccessionNumbers, operation, jobId, list, value);
    if (result == 0) TerminateRecord(*list);
    return result;
}

long CServerRpcConnection::GetRemoteDictation(const char* site, const char* user, short kind, _RemoteDictationBlock* dictation)
{
    long result = Call(kOpGetRemoteDictation, site, user, kind, dictation);
    if (result == 0) TerminateRecord(*dictation);
    return result;
}

