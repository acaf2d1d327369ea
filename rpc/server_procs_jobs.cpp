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

long CServerRpcConnection::LockGenericObjectRPC(LONG p1, LONG p2, unsigned char p3, unsigned char* p4, DWORD p5)
{
    // The holder's name is read straight into the caller's buffer, which
    // starts empty, so that it holds a terminated text whatever the outcome.
    if (p4) std::memset(p4, 0, p5);
    long result = Call(kOpLockGenericObjectRPC, p1, p2, p3, p4, p5);
    if (p4 && p5 > 0) p4[p5 - 1] = 0;
    return result;
}

long CServerRpcConnection::LockGenericObject(LONG p1, LONG p2, unsigned char p3, char* p4, DWORD p5)
{
    return LockGenericObjectRPC(p1, p2, p3, reinterpret_cast<unsigned char*>(p4), p5);
}

long CServerRpcConnection::RetrieveLockedJobsList(_ExportableLockedJobsInfo* p1, DWORD p2, DWORD* p3)
{
    long result = Call(kOpRetrieveLockedJobsList, p1, p2, p3);
    if (result == 0) TerminateRows(p1, *p3);
    return result;
}

long CServerRpcConnection::RetrieveLockedObjectList(_ExportableLockedObjectInfo* p1, DWORD p2, DWORD* p3)
{
    long result = Call(kOpRetrieveLockedObjectList, p1, p2, p3);
    if (result == 0) TerminateRows(p1, *p3);
    return result;
}

long CServerRpcConnection::RISIAddAccessionNumber(LONG p1, const char* p2, _RISReportData* p3, LONG* p4)
{
    long result = Call(kOpRISIAddAccessionNumber, p1, p2, p3, p4);
    if (result == 0) TerminateRecord(*p3);
    return result;
}

long CServerRpcConnection::RISIGetAccessionNumbers(LONG p1, LONG p2, _AccessionNumberList* p3, LONG* p4)
{
    long result = Call(kOpRISIGetAccessionNumbers, p1, p2, p3, p4);
    if (result == 0) TerminateRecord(*p3);
    return result;
}

long CServerRpcConnection::RISIMgtGetAccessionNumbers(LONG p1, _AccessionNumberList* p2, LONG* p3)
{
    long result = Call(kOpRISIMgtGetAccessionNumbers, p1, p2, p3);
    if (result == 0) TerminateRecord(*p2);
    return result;
}

long CServerRpcConnection::AccessionNumbers(LONG p1, DWORD p2, _AccessionNumberList* p3, DWORD p4)
{
    long result = Call(kOpAccessionNumbers, p1, p2, p3, p4);
    if (result == 0) TerminateRecord(*p3);
    return result;
}

long CServerRpcConnection::GetRemoteDictation(const char* p1, const char* p2, short p3, _RemoteDictationBlock* p4)
{
    long result = Call(kOpGetRemoteDictation, p1, p2, p3, p4);
    if (result == 0) TerminateRecord(*p4);
    return result;
}

