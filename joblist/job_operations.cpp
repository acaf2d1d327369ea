// The job operations of a job list window: each status change clears the
// caller's row buffer, sets the job id and status index, chooses the
// server's status-change code from the job's present status (the table of
// job_action_codes.tsv), and sends the job-data text through the server
// connection; delete, edit and the interrupted check forward to their
// server procedures.  The local list is never touched here: the commands
// update and redraw the row afterwards.
#include "joblist/job_list_manager.h"

#include "audio/job_record.h"
#include "dbclient/job_record_ops.h"
#include "dbclient/tables.h"
#include "framework/zav_client.h"
#include "rpc/server_rpc_connection.h"

#include <cstdio>
#include <cstring>

const JobActionCode* FindJobActionCode(int operation, int statusIndex)
{
    for (std::size_t i = 0; i < g_jobActionCodes_count; ++i) {
        const JobActionCode& a = g_jobActionCodes[i];
        if (a.operation == operation && a.fromIndex == statusIndex) return &a;
    }
    return nullptr;
}

namespace {

// Without a server connection the operations answer "not connected".
constexpr int kNotConnected = -9;

void ClearRow(ResultRow& row, DWORD jobId, int statusIndex)
{
    std::memset(&row, 0, sizeof row);
    row.job.JobId = jobId;
    row.job.CurrentAudioTableIndex = uint8_t(statusIndex);
}

template <size_t N>
void CopyText(char (&field)[N], const char* text)
{
    std::snprintf(field, N, "%s", text ? text : "");
}

}  // namespace

bool CJobListManager::IsRisOverridableError(long result)
{
    switch (result) {
    case -296:
    case -84:
    case -85:
    case -86:
    case -87:
    case -88:
        return true;
    default:
        return false;
    }
}

int32_t CJobListManager::ChangeSource() const
{
    const int type = m_pClient ? m_pClient->GetRegistrationClientType() : m_registrationClientType;
    return type == JOB_ALTERNATE_SOURCE_CLIENT_TYPE ? JOB_CHANGE_SOURCE_ALTERNATE : JOB_CHANGE_SOURCE;
}

// The job's Flags from the on-line job table: 0 with the RIS bit in ris,
// -122 when the read failed.
int CJobListManager::ReadRisFlag(DWORD jobId, int statusIndex, bool& ris)
{
    ris = false;
    CAud_OnlineTable table;
    _AudioFixedRecord record;
    std::memset(&record, 0, sizeof record);
    record.CurrentAudioTableIndex = uint8_t(statusIndex);
    if (GetAudioFixedRecordFlags(&table, &record, statusIndex, int(jobId), m_pPool) != 1)
        return JOB_OP_ILLEGAL_TABLE_OPERATION;
    ris = (record.Flags & JOB_FLAG_RIS) != 0;
    return 0;
}

int CJobListManager::SendStatusChange(const JobActionCode& action, const _AudioFixedRecord& record, bool ris,
                                      int* overridable, long* risError, int override)
{
    if (!m_pRpc) return kNotConnected;
    const CAudioFixedRecord object(&record);
    const CString text = object;
    if (!ris)
        return int(m_pRpc->ChangeJobStatus(uint16_t(action.code), ChangeSource(), text, "", JOB_CHANGE_TRAILER));
    LONG status = 0;
    const long r = m_pRpc->ChangeJobStatusRISI(uint16_t(action.code), ChangeSource(), text, "", JOB_CHANGE_TRAILER,
                                               &status, override ? 1 : 0);
    if (risError) *risError = status;
    if (overridable) *overridable = IsRisOverridableError(r) ? 1 : 0;
    return int(r);
}

// The common frame of a status change without record changes of its own.
int CJobListManager::ChangeStatus(int operation, DWORD jobId, int statusIndex, ResultRow& row, int* overridable,
                                  long* risError, int override)
{
    if (overridable) *overridable = 0;
    if (risError) *risError = 0;
    ClearRow(row, jobId, statusIndex);
    const JobActionCode* action = FindJobActionCode(operation, statusIndex);
    if (!action) return JOB_OP_ILLEGAL_TABLE_OPERATION;
    if (operation == JOP_MARK_OPEN && m_pRpc && m_pRpc->HasJobBeenReviewed(jobId) == 0) return JOB_OP_JOB_REVIEWED;
    if (operation == JOP_MARK_READY && statusIndex == JOB_STATUS_SPECIAL_ASSIGNED) {
        // Back to the pool: no transcriptionist.
        row.job.TranscriptionistId[0] = '\0';
        row.job.TranscriptionistSite = 0;
    }
    bool ris = false;
    if (action->risCapable)
        if (int r = ReadRisFlag(jobId, statusIndex, ris)) return r;
    return SendStatusChange(*action, row.job, ris, overridable, risError, override);
}

int CJobListManager::MarkReady(DWORD jobId, int statusIndex, ResultRow& row, int& overridable, long& risError,
                               int override)
{
    return ChangeStatus(JOP_MARK_READY, jobId, statusIndex, row, &overridable, &risError, override);
}

int CJobListManager::MarkOpen(DWORD jobId, int statusIndex, ResultRow& row, int& overridable, long& risError,
                              int override)
{
    return ChangeStatus(JOP_MARK_OPEN, jobId, statusIndex, row, &overridable, &risError, override);
}

int CJobListManager::MarkValidate(DWORD jobId, int statusIndex, ResultRow& row, int& overridable, long& risError,
                                  int override)
{
    return ChangeStatus(JOP_MARK_VALIDATE, jobId, statusIndex, row, &overridable, &risError, override);
}

int CJobListManager::MarkTransferred(DWORD jobId, int statusIndex, ResultRow& row)
{
    return ChangeStatus(JOP_MARK_TRANSFERRED, jobId, statusIndex, row, nullptr, nullptr, 0);
}

int CJobListManager::MarkSignedOff(DWORD jobId, int statusIndex, ResultRow& row, long transSite, const char* transId)
{
    ClearRow(row, jobId, statusIndex);
    const JobActionCode* action = FindJobActionCode(JOP_MARK_SIGNED_OFF, statusIndex);
    if (!action) return JOB_OP_ILLEGAL_TABLE_OPERATION;
    // The signing transcriptionist travels in the text only.
    _AudioFixedRecord record = row.job;
    CAudioFixedRecord object(&record);
    object.SetTranscriptionistSite(int32_t(transSite));
    object.SetTranscriptionistId(transId);
    return SendStatusChange(*action, object.GetRecord(), false, nullptr, nullptr, 0);
}

int CJobListManager::MarkInterrupted(DWORD jobId, int statusIndex, ResultRow& row, long transSite,
                                     const char* transId)
{
    ClearRow(row, jobId, statusIndex);
    const JobActionCode* action = FindJobActionCode(JOP_MARK_INTERRUPTED, statusIndex);
    if (!action) return JOB_OP_ILLEGAL_TABLE_OPERATION;
    if (!m_pRpc) return kNotConnected;
    // The transcription begins at the server's time; without it the job
    // would carry no begin date, so a failed read ends the operation.
    if (long r = m_pRpc->GetServerTimestamp(&row.job.DateTransBegin)) return int(r);
    CopyText(row.job.TranscriptionistId, transId);
    row.job.TranscriptionistSite = int32_t(transSite);
    return SendStatusChange(*action, row.job, false, nullptr, nullptr, 0);
}

int CJobListManager::AssignJob(DWORD jobId, int statusIndex, ResultRow& row, long transSite, const char* transId)
{
    ClearRow(row, jobId, statusIndex);
    const JobActionCode* action = FindJobActionCode(JOP_ASSIGN, statusIndex);
    if (!action) return JOB_OP_ILLEGAL_TABLE_OPERATION;
    CopyText(row.job.TranscriptionistId, transId);
    row.job.TranscriptionistSite = int32_t(transSite);
    CAudioFixedRecord object(&row.job);
    object.SetTranscriptionistSite(int32_t(transSite));
    object.SetTranscriptionistId(transId);
    return SendStatusChange(*action, object.GetRecord(), false, nullptr, nullptr, 0);
}

int CJobListManager::DeleteJob(DWORD jobId, int statusIndex, ResultRow& row)
{
    ClearRow(row, jobId, statusIndex);
    if (!m_pRpc) return kNotConnected;
    return int(m_pRpc->ManagementDelete(jobId, uint8_t(statusIndex)));
}

int CJobListManager::EditJob(DWORD jobId, int statusIndex, _AudioFixedRecord& change, DWORD changeMask,
                             DWORD changeMask2)
{
    change.JobId = jobId;
    change.CurrentAudioTableIndex = uint8_t(statusIndex);
    PadJob(&change);
    if (!m_pRpc) return kNotConnected;
    const CAudioFixedRecord object(&change);
    const CString text = object;
    return int(m_pRpc->ManagementAudioRecordEdit(text, changeMask, changeMask2));
}

int CJobListManager::CheckForInterrupted(long transSite, const char* transId)
{
    if (!m_pRpc) return kNotConnected;
    return int(m_pRpc->CheckForInterrupted(LONG(transSite), transId ? transId : ""));
}
