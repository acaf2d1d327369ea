// The server connection's procedures for jobs, audio download, locks and
// accession numbers: each is one call of its row.  main_delivery.cpp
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

long CServerRpcConnection::GetJobNumber(LONG p1, DWORD* p2) { return Call(kOpGetJobNumber, p1, p2); }

long CServerRpcConnection::InitiateJobSearch(LONG p1, const _SearchBlockDef* p2, unsigned char p3)
{
    return Call(kOpInitiateJobSearch, p1, p2, p3);
}

long CServerRpcConnection::GetNextJob(LONG p1, unsigned char* p2, DWORD p3, unsigned char p4)
{
    return Call(kOpGetNextJob, p1, p2, p3, p4);
}

long CServerRpcConnection::GetInterrupted(DWORD p1, unsigned char* p2, DWORD p3)
{
    return Call(kOpGetInterrupted, p1, p2, p3);
}

long CServerRpcConnection::CheckForOpen(LONG p1, const char* p2) { return Call(kOpCheckForOpen, p1, p2); }

long CServerRpcConnection::CheckForInterrupted(LONG p1, const char* p2) { return Call(kOpCheckForInterrupted, p1, p2); }

long CServerRpcConnection::SetAudioFilePath(LONG p1, const char* p2) { return Call(kOpSetAudioFilePath, p1, p2); }

long CServerRpcConnection::ManagementAudioRecordEdit(const char* p1, DWORD p2, DWORD p3)
{
    return Call(kOpManagementAudioRecordEdit, p1, p2, p3);
}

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

long CServerRpcConnection::ManagementDelete(DWORD p1, unsigned char p2) { return Call(kOpManagementDelete, p1, p2); }

long CServerRpcConnection::UnlockAudioJobOnly(short p1, DWORD p2) { return Call(kOpUnlockAudioJobOnly, p1, p2); }

long CServerRpcConnection::UnlockAudioJobAndClearECD(short p1, DWORD p2)
{
    return Call(kOpUnlockAudioJobAndClearECD, p1, p2);
}

long CServerRpcConnection::LockAudioJobOnly(LONG p1, DWORD p2, unsigned char p3)
{
    return Call(kOpLockAudioJobOnly, p1, p2, p3);
}

long CServerRpcConnection::LockAudioJobAndUpdateECD(LONG p1, DWORD p2, unsigned char p3)
{
    return Call(kOpLockAudioJobAndUpdateECD, p1, p2, p3);
}

long CServerRpcConnection::HasJobBeenReviewed(DWORD p1) { return Call(kOpHasJobBeenReviewed, p1); }

long CServerRpcConnection::DeleteOpen(LONG p1, const char* p2, const char* p3, unsigned short p4)
{
    return Call(kOpDeleteOpen, p1, p2, p3, p4);
}

long CServerRpcConnection::RISIClearRDSManager(LONG p1) { return Call(kOpRISIClearRDSManager, p1); }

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

long CServerRpcConnection::RISIGetJobNumber(const char* p1, LONG p2, _RISIJobIdList* p3, LONG* p4, LONG* p5)
{
    return Call(kOpRISIGetJobNumber, p1, p2, p3, p4, p5);
}

long CServerRpcConnection::RISIRescindAccessionNumber(LONG p1, const char* p2, LONG* p3)
{
    return Call(kOpRISIRescindAccessionNumber, p1, p2, p3);
}

long CServerRpcConnection::GetRemoteDictation(const char* p1, const char* p2, short p3, _RemoteDictationBlock* p4)
{
    long result = Call(kOpGetRemoteDictation, p1, p2, p3, p4);
    if (result == 0) TerminateRecord(*p4);
    return result;
}

long CServerRpcConnection::CheckForRemoteDictation(const char* p1, const char* p2, short p3)
{
    return Call(kOpCheckForRemoteDictation, p1, p2, p3);
}

long CServerRpcConnection::ClearRemoteDictation(const char* p1, const char* p2, short p3)
{
    return Call(kOpClearRemoteDictation, p1, p2, p3);
}

long CServerRpcConnection::Normals(LONG p1, DWORD p2, DWORD p3, _RPC_NormalMapFixedRecord* p4, DWORD* p5, DWORD p6)
{
    return Call(kOpNormals, p1, p2, p3, p4, p5, p6);
}

long CServerRpcConnection::GetRelatedDocumentInfo(DWORD p1, _RelatedDocumentInfoBlock* p2)
{
    return Call(kOpGetRelatedDocumentInfo, p1, p2);
}

long CServerRpcConnection::RefreshAudioExportList() { return Call(kOpRefreshAudioExportList); }

long CServerRpcConnection::CountCurrentCheckouts(DWORD p1, const char* p2, unsigned short p3, DWORD* p4)
{
    return Call(kOpCountCurrentCheckouts, p1, p2, p3, p4);
}

long CServerRpcConnection::InitiateAudioFileDownloadSessionSpecifyingEncoding(DWORD p1, DWORD p2, unsigned char p3,
                                                                              LONG* p4, LONG* p5, LONG p6)
{
    return Call(kOpInitiateAudioFileDownloadSessionSpecifyingEncoding, p1, p2, p3, p4, p5, p6);
}

long CServerRpcConnection::GetVariableSizeAudioFileBlock(LONG p1, LONG p2, unsigned char* p3, LONG* p4)
{
    return Call(kOpGetVariableSizeAudioFileBlock, p1, p2, p3, p4);
}

long CServerRpcConnection::CloseAudioFileDownloadSession(LONG p1, DWORD* p2)
{
    return Call(kOpCloseAudioFileDownloadSession, p1, p2);
}

long CServerRpcConnection::ChangeJobStatus(unsigned short p1, LONG p2, const char* p3, const char* p4,
                                           unsigned short p5)
{
    return Call(kOpChangeJobStatus, p1, p2, p3, p4, p5);
}

long CServerRpcConnection::ChangeJobStatusRISI(unsigned short p1, LONG p2, const char* p3, const char* p4,
                                               unsigned short p5, LONG* p6, LONG p7)
{
    return Call(kOpChangeJobStatusRISI, p1, p2, p3, p4, p5, p6, p7);
}
