// The server connection's procedures for jobs, audio download, locks and
// accession numbers: each is one call of the connection's call pattern.
// Answers are received into copies of the connection's own and reach the
// caller only from a successful call (in/out values keep the caller's
// values after a failure, plain out values are set to zero).  Every count
// the server reports is held to the caller's buffer, and every text slot
// of a record received is terminated inside its width.
#include <cstring>

#include "common/records.h"
#include "rpc/server_rpc_connection.h"

namespace {

constexpr long kListTooSmall = -41;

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

// A plain out value: the answer after success, zero after a failure.
template <typename T>
void DeliverOut(long result, T* to, const T& value)
{
    *to = result == 0 ? value : T{};
}

// An in/out value: the answer after success, the caller's value otherwise.
template <typename T>
void DeliverInOut(long result, T* to, const T& value)
{
    if (result == 0) *to = value;
}

// The rows count of a list answer: clamped to the capacity after success,
// the server's needed count after -41, the caller's value otherwise.
void DeliverRowCount(long result, DWORD capacity, DWORD* to, DWORD value)
{
    if (result == 0) *to = value > capacity ? capacity : value;
    else if (result == kListTooSmall) *to = value;
}

template <typename Row>
long LockedList(CServerRpcConnection* c, long (*call)(CServerRpcConnection*, void**), Row* p1, DWORD p2, DWORD* p3)
{
    if (!p3 || (!p1 && p2 != 0)) return long(RPC_X_NULL_REF_POINTER);
    Row none{};
    DWORD token = 0, count = *p3;
    void* args[] = {&token, p1 ? static_cast<void*>(p1) : &none, &p2, &count};
    long result = call(c, args);
    if (result == 0 && p1) {
        DWORD n = count > p2 ? p2 : count;
        for (DWORD i = 0; i < n; ++i) TerminateRecord(p1[i]);
    }
    DeliverRowCount(result, p2, p3, count);
    return result;
}

}  // namespace

long CServerRpcConnection::GetJobNumber(LONG p1, DWORD* p2)
{
    if (!p2) return long(RPC_X_NULL_REF_POINTER);
    DWORD token = 0, number = 0;
    void* args[] = {&token, &p1, &number};
    long result = CallMainProcedure(kOpGetJobNumber, args);
    DeliverOut(result, p2, number);
    return result;
}

long CServerRpcConnection::InitiateJobSearch(LONG p1, const _SearchBlockDef* p2, unsigned char p3)
{
    if (!p2) return long(RPC_X_NULL_REF_POINTER);
    DWORD token = 0;
    void* args[] = {&token, &p1, const_cast<_SearchBlockDef*>(p2), &p3};
    return CallMainProcedure(kOpInitiateJobSearch, args);
}

long CServerRpcConnection::GetNextJob(LONG p1, unsigned char* p2, DWORD p3, unsigned char p4)
{
    if (!p2 && p3 != 0) return long(RPC_X_NULL_REF_POINTER);
    unsigned char none = 0;
    DWORD token = 0;
    void* args[] = {&token, &p1, p2 ? p2 : &none, &p3, &p4};
    return CallMainProcedure(kOpGetNextJob, args);
}

long CServerRpcConnection::GetInterrupted(DWORD p1, unsigned char* p2, DWORD p3)
{
    if (!p2 && p3 != 0) return long(RPC_X_NULL_REF_POINTER);
    unsigned char none = 0;
    DWORD token = 0;
    void* args[] = {&token, &p1, p2 ? p2 : &none, &p3};
    return CallMainProcedure(kOpGetInterrupted, args);
}

long CServerRpcConnection::CheckForOpen(LONG p1, const char* p2)
{
    DWORD token = 0;
    void* args[] = {&token, &p1, const_cast<char*>(p2)};
    return CallMainProcedure(kOpCheckForOpen, args);
}

long CServerRpcConnection::CheckForInterrupted(LONG p1, const char* p2)
{
    DWORD token = 0;
    void* args[] = {&token, &p1, const_cast<char*>(p2)};
    return CallMainProcedure(kOpCheckForInterrupted, args);
}

long CServerRpcConnection::SetAudioFilePath(LONG p1, const char* p2)
{
    DWORD token = 0;
    void* args[] = {&token, &p1, const_cast<char*>(p2)};
    return CallMainProcedure(kOpSetAudioFilePath, args);
}

long CServerRpcConnection::ManagementAudioRecordEdit(const char* p1, DWORD p2, DWORD p3)
{
    DWORD token = 0;
    void* args[] = {&token, const_cast<char*>(p1), &p2, &p3};
    return CallMainProcedure(kOpManagementAudioRecordEdit, args);
}

long CServerRpcConnection::LockGenericObjectRPC(LONG p1, LONG p2, unsigned char p3, unsigned char* p4, DWORD p5)
{
    if (!p4 && p5 != 0) return long(RPC_X_NULL_REF_POINTER);
    // The holder's name is read straight into the caller's buffer, which
    // starts empty, so that it holds a terminated text whatever the outcome.
    unsigned char none = 0;
    if (p4) std::memset(p4, 0, p5);
    DWORD token = 0;
    void* args[] = {&token, &p1, &p2, &p3, p4 ? p4 : &none, &p5};
    long result = CallMainProcedure(kOpLockGenericObjectRPC, args);
    if (p4 && p5 > 0) p4[p5 - 1] = 0;
    return result;
}

long CServerRpcConnection::LockGenericObject(LONG p1, LONG p2, unsigned char p3, char* p4, DWORD p5)
{
    return LockGenericObjectRPC(p1, p2, p3, reinterpret_cast<unsigned char*>(p4), p5);
}

long CServerRpcConnection::RetrieveLockedJobsList(_ExportableLockedJobsInfo* p1, DWORD p2, DWORD* p3)
{
    return LockedList(
        this, [](CServerRpcConnection* c, void** a) { return c->CallMainProcedure(kOpRetrieveLockedJobsList, a); },
        p1, p2, p3);
}

long CServerRpcConnection::RetrieveLockedObjectList(_ExportableLockedObjectInfo* p1, DWORD p2, DWORD* p3)
{
    return LockedList(
        this, [](CServerRpcConnection* c, void** a) { return c->CallMainProcedure(kOpRetrieveLockedObjectList, a); },
        p1, p2, p3);
}

long CServerRpcConnection::ManagementDelete(DWORD p1, unsigned char p2)
{
    DWORD token = 0;
    void* args[] = {&token, &p1, &p2};
    return CallMainProcedure(kOpManagementDelete, args);
}

long CServerRpcConnection::UnlockAudioJobOnly(short p1, DWORD p2)
{
    DWORD token = 0;
    void* args[] = {&token, &p1, &p2};
    return CallMainProcedure(kOpUnlockAudioJobOnly, args);
}

long CServerRpcConnection::UnlockAudioJobAndClearECD(short p1, DWORD p2)
{
    DWORD token = 0;
    void* args[] = {&token, &p1, &p2};
    return CallMainProcedure(kOpUnlockAudioJobAndClearECD, args);
}

long CServerRpcConnection::LockAudioJobOnly(LONG p1, DWORD p2, unsigned char p3)
{
    DWORD token = 0;
    void* args[] = {&token, &p1, &p2, &p3};
    return CallMainProcedure(kOpLockAudioJobOnly, args);
}

long CServerRpcConnection::LockAudioJobAndUpdateECD(LONG p1, DWORD p2, unsigned char p3)
{
    DWORD token = 0;
    void* args[] = {&token, &p1, &p2, &p3};
    return CallMainProcedure(kOpLockAudioJobAndUpdateECD, args);
}

long CServerRpcConnection::HasJobBeenReviewed(DWORD p1)
{
    DWORD token = 0;
    void* args[] = {&token, &p1};
    return CallMainProcedure(kOpHasJobBeenReviewed, args);
}

long CServerRpcConnection::DeleteOpen(LONG p1, const char* p2, const char* p3, unsigned short p4)
{
    DWORD token = 0;
    void* args[] = {&token, &p1, const_cast<char*>(p2), const_cast<char*>(p3), &p4};
    return CallMainProcedure(kOpDeleteOpen, args);
}

long CServerRpcConnection::RISIClearRDSManager(LONG p1)
{
    DWORD token = 0;
    void* args[] = {&token, &p1};
    return CallMainProcedure(kOpRISIClearRDSManager, args);
}

long CServerRpcConnection::RISIAddAccessionNumber(LONG p1, const char* p2, _RISReportData* p3, LONG* p4)
{
    if (!p3 || !p4) return long(RPC_X_NULL_REF_POINTER);
    _RISReportData report = *p3;
    LONG value = 0;
    DWORD token = 0;
    void* args[] = {&token, &p1, const_cast<char*>(p2), &report, &value};
    long result = CallMainProcedure(kOpRISIAddAccessionNumber, args);
    TerminateRecord(report);
    DeliverInOut(result, p3, report);
    DeliverOut(result, p4, value);
    return result;
}

long CServerRpcConnection::RISIGetAccessionNumbers(LONG p1, LONG p2, _AccessionNumberList* p3, LONG* p4)
{
    if (!p3 || !p4) return long(RPC_X_NULL_REF_POINTER);
    _AccessionNumberList list = *p3;
    LONG status = *p4;
    DWORD token = 0;
    void* args[] = {&token, &p1, &p2, &list, &status};
    long result = CallMainProcedure(kOpRISIGetAccessionNumbers, args);
    TerminateRecord(list);
    DeliverInOut(result, p3, list);
    DeliverInOut(result, p4, status);
    return result;
}

long CServerRpcConnection::RISIMgtGetAccessionNumbers(LONG p1, _AccessionNumberList* p2, LONG* p3)
{
    if (!p2 || !p3) return long(RPC_X_NULL_REF_POINTER);
    _AccessionNumberList list = *p2;
    LONG status = *p3;
    DWORD token = 0;
    void* args[] = {&token, &p1, &list, &status};
    long result = CallMainProcedure(kOpRISIMgtGetAccessionNumbers, args);
    TerminateRecord(list);
    DeliverInOut(result, p2, list);
    DeliverInOut(result, p3, status);
    return result;
}

long CServerRpcConnection::AccessionNumbers(LONG p1, DWORD p2, _AccessionNumberList* p3, DWORD p4)
{
    if (!p3) return long(RPC_X_NULL_REF_POINTER);
    _AccessionNumberList list = *p3;
    DWORD token = 0;
    void* args[] = {&token, &p1, &p2, &list, &p4};
    long result = CallMainProcedure(kOpAccessionNumbers, args);
    TerminateRecord(list);
    DeliverInOut(result, p3, list);
    return result;
}

long CServerRpcConnection::RISIGetJobNumber(const char* p1, LONG p2, _RISIJobIdList* p3, LONG* p4, LONG* p5)
{
    if (!p4 || !p5 || (!p3 && p2 != 0)) return long(RPC_X_NULL_REF_POINTER);
    if (p2 < 0) return long(RPC_X_BAD_STUB_DATA);  // no room is not a huge room
    _RISIJobIdList none{};
    DWORD token = 0, found = DWORD(*p4);
    LONG status = *p5;
    void* args[] = {&token, const_cast<char*>(p1), &p2, p3 ? p3 : &none, &found, &status};
    long result = CallMainProcedure(kOpRISIGetJobNumber, args);
    DWORD count = DWORD(*p4);
    DeliverRowCount(result, DWORD(p2), &count, found);
    *p4 = LONG(count);
    DeliverInOut(result, p5, status);
    return result;
}

long CServerRpcConnection::RISIRescindAccessionNumber(LONG p1, const char* p2, LONG* p3)
{
    if (!p3) return long(RPC_X_NULL_REF_POINTER);
    LONG status = *p3;
    DWORD token = 0;
    void* args[] = {&token, &p1, const_cast<char*>(p2), &status};
    long result = CallMainProcedure(kOpRISIRescindAccessionNumber, args);
    DeliverInOut(result, p3, status);
    return result;
}

long CServerRpcConnection::GetRemoteDictation(const char* p1, const char* p2, short p3, _RemoteDictationBlock* p4)
{
    if (!p4) return long(RPC_X_NULL_REF_POINTER);
    _RemoteDictationBlock block{};
    DWORD token = 0;
    void* args[] = {&token, const_cast<char*>(p1), const_cast<char*>(p2), &p3, &block};
    long result = CallMainProcedure(kOpGetRemoteDictation, args);
    TerminateRecord(block);
    DeliverOut(result, p4, block);
    return result;
}

long CServerRpcConnection::CheckForRemoteDictation(const char* p1, const char* p2, short p3)
{
    DWORD token = 0;
    void* args[] = {&token, const_cast<char*>(p1), const_cast<char*>(p2), &p3};
    return CallMainProcedure(kOpCheckForRemoteDictation, args);
}

long CServerRpcConnection::ClearRemoteDictation(const char* p1, const char* p2, short p3)
{
    DWORD token = 0;
    void* args[] = {&token, const_cast<char*>(p1), const_cast<char*>(p2), &p3};
    return CallMainProcedure(kOpClearRemoteDictation, args);
}

long CServerRpcConnection::Normals(LONG p1, DWORD p2, DWORD p3, _RPC_NormalMapFixedRecord* p4, DWORD* p5, DWORD p6)
{
    if (!p5 || (!p4 && p3 != 0)) return long(RPC_X_NULL_REF_POINTER);
    _RPC_NormalMapFixedRecord none{};
    DWORD token = 0, count = *p5;
    void* args[] = {&token, &p1, &p2, &p3, p4 ? p4 : &none, &count, &p6};
    long result = CallMainProcedure(kOpNormals, args);
    DeliverInOut(result, p5, count > p3 ? p3 : count);
    return result;
}

long CServerRpcConnection::GetRelatedDocumentInfo(DWORD p1, _RelatedDocumentInfoBlock* p2)
{
    if (!p2) return long(RPC_X_NULL_REF_POINTER);
    _RelatedDocumentInfoBlock info = *p2;
    DWORD token = 0;
    void* args[] = {&token, &p1, &info};
    long result = CallMainProcedure(kOpGetRelatedDocumentInfo, args);
    DeliverInOut(result, p2, info);
    return result;
}

long CServerRpcConnection::RefreshAudioExportList()
{
    DWORD token = 0;
    void* args[] = {&token};
    return CallMainProcedure(kOpRefreshAudioExportList, args);
}

long CServerRpcConnection::CountCurrentCheckouts(DWORD p1, const char* p2, unsigned short p3, DWORD* p4)
{
    if (!p4) return long(RPC_X_NULL_REF_POINTER);
    DWORD token = 0, count = 0;
    void* args[] = {&token, &p1, const_cast<char*>(p2), &p3, &count};
    long result = CallMainProcedure(kOpCountCurrentCheckouts, args);
    DeliverOut(result, p4, count);
    return result;
}

long CServerRpcConnection::InitiateAudioFileDownloadSessionSpecifyingEncoding(DWORD p1, DWORD p2, unsigned char p3,
                                                                              LONG* p4, LONG* p5, LONG p6)
{
    if (!p4 || !p5) return long(RPC_X_NULL_REF_POINTER);
    LONG out = 0, both = *p5;
    DWORD token = 0;
    void* args[] = {&token, &p1, &p2, &p3, &out, &both, &p6};
    long result = CallMainProcedure(kOpInitiateAudioFileDownloadSessionSpecifyingEncoding, args);
    DeliverOut(result, p4, out);
    DeliverInOut(result, p5, both);
    return result;
}

long CServerRpcConnection::GetVariableSizeAudioFileBlock(LONG p1, LONG p2, unsigned char* p3, LONG* p4)
{
    if (!p4 || (!p3 && p2 != 0)) return long(RPC_X_NULL_REF_POINTER);
    *p4 = 0;
    if (p2 < 0) return long(RPC_X_BAD_STUB_DATA);  // no room is not a huge room
    unsigned char none = 0;
    LONG delivered = 0;
    DWORD token = 0;
    void* args[] = {&token, &p1, &p2, p3 ? p3 : &none, &delivered};
    long result = CallMainProcedure(kOpGetVariableSizeAudioFileBlock, args);
    if (result != 0) return result;
    // A block is never longer than the buffer it landed in: a server that
    // claims more than it could send has sent a broken answer.
    if (delivered < 0 || delivered > p2) return long(RPC_X_BAD_STUB_DATA);
    *p4 = delivered;
    return result;
}

long CServerRpcConnection::CloseAudioFileDownloadSession(LONG p1, DWORD* p2)
{
    if (!p2) return long(RPC_X_NULL_REF_POINTER);
    DWORD token = 0, value = 0;
    void* args[] = {&token, &p1, &value};
    long result = CallMainProcedure(kOpCloseAudioFileDownloadSession, args);
    DeliverOut(result, p2, value);
    return result;
}

long CServerRpcConnection::ChangeJobStatus(unsigned short p1, LONG p2, const char* p3, const char* p4,
                                           unsigned short p5)
{
    DWORD token = 0;
    void* args[] = {&token, &p1, &p2, const_cast<char*>(p3), const_cast<char*>(p4), &p5};
    return CallMainProcedure(kOpChangeJobStatus, args);
}

long CServerRpcConnection::ChangeJobStatusRISI(unsigned short p1, LONG p2, const char* p3, const char* p4,
                                               unsigned short p5, LONG* p6, LONG p7)
{
    if (!p6) return long(RPC_X_NULL_REF_POINTER);
    LONG status = 0;
    DWORD token = 0;
    void* args[] = {&token, &p1, &p2, const_cast<char*>(p3), const_cast<char*>(p4), &p5, &status, &p7};
    long result = CallMainProcedure(kOpChangeJobStatusRISI, args);
    DeliverOut(result, p6, status);
    return result;
}
