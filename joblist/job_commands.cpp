// The job commands of the job list window: the enabling rules over the
// command table, the selection status mask, and the multi-job run with its
// confirmations, the Operation Status window, the per-job operation and its
// failure line, Cancel between jobs and the RIS override question; the
// interrupted pre-check, the Flags re-read and the sticky note; the
// accession numbers' checks; the dispatch of the window's command ids.
#include "joblist/job_column_fields.h"
#include "joblist/job_commands.h"
#include "joblist/job_flag_codes.h"
#include "joblist/table_texts.h"

#include "common/registry.h"
#include "common/tmv_error.h"
#include "dbclient/db_connection.h"
#include "dbclient/job_record_ops.h"
#include "dbclient/tables.h"
#include "platform/message_box.h"
#include "platform/resources.h"
#include "rpc/server_rpc_connection.h"
#include "ui/sonvale_security.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

namespace {

// Carries out the job list's commands on its selected rows. Execute finds an id in s_handlers and
// calls its member function; the status commands confirm or ask for a transcriptionist and pack
// the answers in RunParameters for Run. Run takes the selected rows one at a time: Operate makes
// the change through the manager, a failure becomes a line in the status window, and a success is
// read again and redrawn. The sticky note functions go straight to the database and serve both the
// note command and Run. m_priorityResult carries a second result from Operate back to Run.
constexpr int IDS_STICKY_NOTE_FAILED = 131;
constexpr int IDS_HAS_INTERRUPTED = 193;
constexpr int IDS_ERROR_WORD = 241;
constexpr int kNoItemSelected = -207;
constexpr int kDatabaseStepFailed = -153;
constexpr int kRecordNotFound = -143;
// The ChangeMask bits of the columns a status change redraws.
constexpr uint32_t kStatusMask = ChangeBit(JobColumn::Status);
constexpr uint32_t kTargetTimeMask = ChangeBit(JobColumn::TargetTime);
constexpr uint32_t kFlagsMask = ChangeBit(JobColumn::Flags);
constexpr uint32_t kTranscriptionistMask =
    ChangeBit(JobColumn::TranscriptionistId) | ChangeBit(JobColumn::TranscriptionistSite);
// Signing off and interrupting both redraw this group; Run adds to each the date column that goes
// with it.
constexpr uint32_t kTranscribedMask = kStatusMask | kTranscriptionistMask | ChangeBit(JobColumn::TranscribedMachine);

using table_texts::Filled;
using table_texts::StringOf;

CString Formatted(const char* format, ...) ZAV_PRINTF(1, 2);
CString Formatted(const char* format, ...)
{
    // A longer text is cut at 2047 characters and still ends with a null; the return copies it out
    // of the local buffer.
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

}  // namespace

// Null for an id without a row, which IsJobCommandEnabled takes as disabled.
const JobCommandRow* FindJobCommand(int id)
{
    for (std::size_t i = 0; i < g_jobCommands_count; ++i)
        if (g_jobCommands[i].id == id) return &g_jobCommands[i];
    return nullptr;
}

// Each test before the switch can only turn the command off, so a row must pass all of them before
// its own rule is asked. With selection 2 and three selected jobs, for instance, the answer is
// false and the rule is not looked at.
bool IsJobCommandEnabled(int id, const JobCommandContext& c)
{
    const JobCommandRow* row = FindJobCommand(id);
    if (!row || !row->built) return false;
    // JCG_ALWAYS skips only the busy, connection and rights tests; the status, selection and rule
    // tests below still apply. A negative option means that a JCG_COMMON command asks for no
    // right.
    if (row->gate != JCG_ALWAYS) {
        if (c.listBusy || c.connectionStatus != 0) return false;
        // Without a rights object the user holds no right.
        if (row->gate == JCG_COMMON && row->option >= 0 && (!c.rights || !c.rights->IsOptionAvailable(row->option, 0)))
            return false;
    }
    // One matching status is enough: if statusBits names two statuses, a selection with either
    // passes, whatever other statuses are selected with it. With statusBits 0 the test is skipped;
    // with an empty selection mask any non-zero statusBits fails.
    if (row->statusBits && !(c.selectionMask & row->statusBits)) return false;
    if (row->selection == 1 && c.selectedCount < 1) return false;
    if (row->selection == 2 && c.selectedCount != 1) return false;
    switch (row->rule) {
    case JCR_NOT_ONLY_PURGED:
        // False only when purged is the sole status selected; a purged and an open job together
        // pass, and so does an empty mask.
        return c.selectionMask != JobStatusBit(JOB_STATUS_PURGED);
    case JCR_REPORT_WITHOUT_PURGED:
        // The two report rules read reportMask, not the selection's mask, and an empty reportMask
        // passes both.
        return !(c.reportMask & JobStatusBit(JOB_STATUS_PURGED));
    case JCR_REPORT_ONLY_TRANSFERRED:
        return !(c.reportMask & ~JobStatusBit(JOB_STATUS_TRANSFERRED));
    case JCR_ACCESSION_LOOKUP:
        return c.accessionLookup == 1;
    case JCR_HAVE_TOTALS:
        return c.haveTotals != 0;
    default:
        return true;
    }
}

int IJobListHost::RedrawChangedColumns(int item, const ResultRow& row, uint32_t changeMask, uint32_t lookupMask,
                                       uint32_t changeMask2)
{
    // The leading :: picks the free function; without it the name would find this member, which
    // hides the free one.
    return ::RedrawChangedColumns(*this, item, row, changeMask, lookupMask, changeMask2);
}

int IJobListHost::Message(const CString& text, const CString& caption, UINT style)
{
    return ShowMessageBox(nullptr, text, caption, style);
}

// The window's command ids and their handlers; a command whose handler is
// not here does nothing (and its row in the command table says whether it
// is built).
const JobCommands::Handler JobCommands::s_handlers[] = {
    {ID_JOB_MARK_READY, &JobCommands::OnJobMarkReady},
    {ID_JOB_MARK_SIGNED_OFF, &JobCommands::OnJobMarkSignedOff},
    {ID_JOB_MARK_TRANSFERRED, &JobCommands::OnJobMarkTransferred},
    {ID_JOB_MARK_INTERRUPTED, &JobCommands::OnJobMarkInterrupted},
    {ID_JOB_MARK_OPEN, &JobCommands::OnJobMarkOpen},
    {ID_JOB_MARK_VALIDATE, &JobCommands::OnJobMarkValidate},
    {ID_JOB_ASSIGN, &JobCommands::OnJobAssign},
    {ID_JOB_ASSIGN_PRIORITY_NOTE, &JobCommands::OnJobAssignPriorityNote},
    {ID_JOB_DELETE, &JobCommands::OnJobDelete},
    {ID_JOB_STICKY_NOTE, &JobCommands::OnJobStickyNote},
    {ID_JOB_REVIEW_ACCESS, &JobCommands::OnJobReviewAccess},
    {ID_JOB_REVIEW_ACCESS_BY_USER, &JobCommands::OnJobReviewAccessByUser},
    {ID_JOB_SKIPPED_JOBS, &JobCommands::OnJobSkippedJobs},
    {ID_JOB_DJT_VALIDATION, &JobCommands::OnJobDJTValidation},
    {ID_JOB_ACCESSION_NUMBERS, &JobCommands::OnJobAccessionNumbers},
    {ID_VIEW_SELECT_TIME_ZONE, &JobCommands::OnSelectTimeZone},
    {ID_SEARCH_FIND, &JobCommands::OnFind},
    {ID_JOB_EDIT, &JobCommands::OnJobEdit},
    {ID_JOB_NEW_EXTERNAL, &JobCommands::OnNewExternalJob},
    {ID_VIEW_STATISTICS, &JobCommands::OnStatistics},
    {ID_JOB_LISTEN, &JobCommands::OnJobListen},
    {ID_JOB_LISTEN_NOTES, &JobCommands::OnJobListenNotes},
    {ID_JOB_DOWNLOAD, &JobCommands::OnJobDownload},
};

// True means only that a handler ran, even if the user cancelled or the operation failed. Whether
// the command is enabled is a separate question, answered by IsJobCommandEnabled.
bool JobCommands::Execute(int id)
{
    for (const Handler& h : s_handlers)
        if (h.id == id) {
            (this->*h.run)();
            return true;
        }
    return false;
}

CString RisOverrideCaption(DWORD jobId) { return Formatted("Override RIS error for Job %d", int(jobId)); }

// A non-zero RIS error is quoted in place of the result. The verb goes in twice, after "being" and
// after "will be", so it has to be a phrase like "Marked Ready" that reads well in both places.
CString RisOverrideText(DWORD jobId, int result, long risError, const char* verb)
{
    const CString first = risError != 0
                              ? Formatted("RIS interface error %ld has occured.", risError)
                              : Formatted("Voice Error %d (%s) has occured.", result,
                                          static_cast<const char*>(CTMVError::GetErrorMessage(result)));
    return Formatted("%s  This error will prevent job %d from being %s.  If you wish to override this error and "
                     "continue with the operation, choose 'Yes'.  If you do continue, the job will be %s, but the "
                     "RIS system may not be notified of this modification.  This may result in additional RIS "
                     "errors.  If you do not want to continue, choose 'No', correct the cause of the error and then "
                     "retry this operation.",
                     static_cast<const char*>(first), int(jobId), verb, verb);
}

JobCommands::JobCommands(IJobListHost& host, CJobListManager& manager, CDBPool* pool)
    : m_host(host), m_manager(manager), m_pPool(pool)
{
}

uint32_t JobCommands::UpdateSelectedStatusMask()
{
    // Built from zero each time so that the statuses of rows no longer selected drop out. Two open
    // rows and a purged one give two bits; a row whose key cannot be read gives none.
    m_selectionMask = 0;
    for (int item = m_host.GetNextSelected(-1); item >= 0; item = m_host.GetNextSelected(item)) {
        DWORD id = 0;
        int index = 0;
        if (m_host.GetRowKey(item, id, index)) m_selectionMask |= JobStatusBit(index);
    }
    return m_selectionMask;
}

// For a count of 1 the single text is shown as it stands; for 5 the other text is shown with 5
// filled in. Any answer but Yes counts as a refusal.
bool JobCommands::ConfirmCount(int singleId, int severalId, int count)
{
    const CString text = count == 1 ? StringOf(singleId) : Filled(StringOf(severalId), {count});
    return m_host.Confirm(text) == IDYES;
}

void JobCommands::OnJobMarkReady()
{
    const int n = m_host.GetSelectedCount();
    // KVErrorBox returns nothing, so this one statement both reports the empty selection and ends
    // the command.
    if (n < 1) return CTMVError::KVErrorBox(kNoItemSelected, -1, nullptr, nullptr);
    if (ConfirmCount(185, 186, n)) Run(RunParameters(Kind::Ready));
}

void JobCommands::OnJobMarkTransferred()
{
    const int n = m_host.GetSelectedCount();
    if (n < 1) return CTMVError::KVErrorBox(kNoItemSelected, -1, nullptr, nullptr);
    if (ConfirmCount(189, 190, n)) Run(RunParameters(Kind::Transferred));
}

void JobCommands::OnJobMarkOpen()
{
    const int n = m_host.GetSelectedCount();
    if (n < 1) return CTMVError::KVErrorBox(kNoItemSelected, -1, nullptr, nullptr);
    if (ConfirmCount(196, 197, n)) Run(RunParameters(Kind::Open));
}

void JobCommands::OnJobMarkValidate()
{
    const int n = m_host.GetSelectedCount();
    if (n < 1) return CTMVError::KVErrorBox(kNoItemSelected, -1, nullptr, nullptr);
    if (ConfirmCount(198, 199, n)) Run(RunParameters(Kind::Validate));
}

void JobCommands::OnJobDelete()
{
    const int n = m_host.GetSelectedCount();
    if (n < 1) return CTMVError::KVErrorBox(kNoItemSelected, -1, nullptr, nullptr);
    if (ConfirmCount(194, 195, n)) Run(RunParameters(Kind::Delete));
}

void JobCommands::OnJobMarkSignedOff()
{
    const int n = m_host.GetSelectedCount();
    if (n < 1) return CTMVError::KVErrorBox(kNoItemSelected, -1, nullptr, nullptr);
    // The transcriptionist is chosen before the count is confirmed, and cancelling either one ends
    // the command before a job is touched.
    RunParameters p(Kind::SignedOff);
    if (!m_host.ChooseTranscriptionist(p.site, p.userId)) return;
    if (ConfirmCount(183, 184, n)) Run(p);
}

void JobCommands::OnJobMarkInterrupted()
{
    // Enabled with exactly one row only.
    if (m_host.Confirm(StringOf(191)) != IDYES) return;
    RunParameters p(Kind::Interrupted);
    if (!m_host.ChooseTranscriptionist(p.site, p.userId)) return;
    // The results read the other way round from usual: 0 means that an interrupted job was found
    // for this transcriptionist, which stops the command, and only JOB_OP_NO_MORE_JOBS lets the
    // run start. Any other result is an error and is shown as one.
    const int r = m_manager.CheckForInterrupted(p.site, p.userId);
    if (r == 0) {
        CTMVError::MessageBoxA(StringOf(IDS_HAS_INTERRUPTED), IDS_ERROR_CAPTION, MB_OK | MB_ICONINFORMATION, 0);
        return;
    }
    if (r != JOB_OP_NO_MORE_JOBS) return CTMVError::KVErrorBox(r, -1, nullptr, nullptr);
    Run(p);
}

void JobCommands::OnJobAssign()
{
    const int n = m_host.GetSelectedCount();
    if (n < 1) return CTMVError::KVErrorBox(kNoItemSelected, -1, nullptr, nullptr);
    // There is no count to confirm here, so Cancel in the chooser is the last way out before the
    // run starts.
    RunParameters p(Kind::Assign);
    if (!m_host.ChooseTranscriptionist(p.site, p.userId)) return;
    Run(p);
}

void JobCommands::OnJobAssignPriorityNote()
{
    const int n = m_host.GetSelectedCount();
    if (n < 1) return CTMVError::KVErrorBox(kNoItemSelected, -1, nullptr, nullptr);
    RunParameters p(Kind::AssignNote);
    // Both dialogs are answered before the run, so every selected job gets the same priority, note
    // and transcriptionist.
    if (!m_host.AskPriorityAndNote(p.priority, p.note)) return;
    if (!m_host.ChooseTranscriptionist(p.site, p.userId)) return;
    Run(p);
}

// Returns 0 on success. Ready, Open and Validate leave the switch with a verb set and may be tried
// again after the override question; the other kinds return from their case, so their first result
// is final.
int JobCommands::Operate(const RunParameters& p, DWORD id, int index, ResultRow& row)
{
    int overridable = 0;
    long risError = 0;
    int r = 0;
    const char* verb = nullptr;
    switch (p.kind) {
    case Kind::Ready:
        r = m_manager.MarkReady(id, index, row, overridable, risError, 0);
        verb = "Marked Ready";
        break;
    case Kind::Open:
        r = m_manager.MarkOpen(id, index, row, overridable, risError, 0);
        verb = "Marked Open";
        break;
    case Kind::Validate:
        r = m_manager.MarkValidate(id, index, row, overridable, risError, 0);
        verb = "Marked Validate";
        break;
    case Kind::SignedOff:
        return m_manager.MarkSignedOff(id, index, row, p.site, p.userId);
    case Kind::Transferred:
        return m_manager.MarkTransferred(id, index, row);
    case Kind::Interrupted:
        return m_manager.MarkInterrupted(id, index, row, p.site, p.userId);
    case Kind::Assign:
        return m_manager.AssignJob(id, index, row, p.site, p.userId);
    case Kind::AssignNote: {
        _AudioFixedRecord change;
        // The edit's mask names Priority alone, the one field filled in after the record is
        // zeroed.
        std::memset(&change, 0, sizeof change);
        change.Priority = uint16_t(p.priority);
        // The result is put aside instead of returned, so that the job is still assigned when the
        // priority change fails. Run looks at it once the assignment has succeeded.
        m_priorityResult = m_manager.EditJob(id, index, change, ChangeBit(JobColumn::Priority), 0);
        return m_manager.AssignJob(id, index, row, p.site, p.userId);
    }
    case Kind::Delete:
        return m_manager.DeleteJob(id, index, row);
    }
    // The question comes at most once per job: on Yes the same call is repeated with 1 as its last
    // argument, and that second result stands. A new kind that can be overridden needs a verb
    // above and a case here, since the default branch calls MarkValidate.
    if (r != 0 && overridable && m_host.AskOverrideRisError(id, r, risError, verb) == IDYES) {
        switch (p.kind) {
        case Kind::Ready:
            r = m_manager.MarkReady(id, index, row, overridable, risError, 1);
            break;
        case Kind::Open:
            r = m_manager.MarkOpen(id, index, row, overridable, risError, 1);
            break;
        default:
            r = m_manager.MarkValidate(id, index, row, overridable, risError, 1);
            break;
        }
    }
    return r;
}

// The layout depends on the kind. With E for the error word and M for the message, job 12 and
// result -153 give "12 [E: M (-153)]" for Ready and "12 [E -153: M]" for Transferred. A positive
// Ready result is shown as a number without a message, so 5 gives "12 [E: (5)]".
CString JobCommands::FailureLine(Kind kind, DWORD id, int result) const
{
    const CString error = StringOf(IDS_ERROR_WORD);
    const CString message = CTMVError::GetErrorMessage(result);
    const char* e = error;
    const char* m = message;
    switch (kind) {
    case Kind::Ready:
        if (result < 0) return Formatted("%d [%s: %s (%d)]", int(id), e, m, result);
        return Formatted("%d [%s: (%d)]", int(id), e, result);
    case Kind::Assign:
    case Kind::AssignNote:
        return Formatted("%d [%s: %s (%d)]", int(id), e, m, result);
    case Kind::Open:
        // Only -1 has a text of its own for Open; its other results fall through to the general
        // layout.
        if (result == -1) return Formatted("%d [Error: Job has been reviewed]", int(id));
        [[fallthrough]];
    default:
        return Formatted("%d [%s %d: %s]", int(id), e, result, m);
    }
}

// The operations clear the row buffer; the row is redrawn from the job's
// row as the server left it, so that no changed column shows a blank.
void JobCommands::RereadJob(DWORD jobId, ResultRow& row)
{
    CAud_OnlineTable table;
    _AudioFixedRecord record;
    std::memset(&record, 0, sizeof record);
    // Success is 0 here, while GetAudioFixedRecordFlags below reports it with 1. If the read
    // fails, row.job keeps what the operation left in it and the redraw goes on with that.
    if (GetAudioFixedRecord(&table, &record, 0, int(jobId), m_pPool) == 0) {
        UnpadJob(&record);
        row.job = record;
    }
}

// The caller keeps shown for the whole run, starting at 1. Once RefreshTargetTime gives 0 it stays
// 0, so later jobs are not asked again and their masks do not get the target time bit.
void JobCommands::AddTargetTime(ResultRow& row, int& shown, uint32_t& mask)
{
    if (!shown) return;
    shown = m_host.RefreshTargetTime(row);
    if (shown) mask |= kTargetTimeMask;
}

void JobCommands::Run(const RunParameters& p)
{
    const int total = m_host.GetSelectedCount();
    std::shared_ptr<OperationStatus> window = m_host.OpenStatusWindow(total);
    m_lastStatus = window;
    OperationStatusLink status(window);
    window.reset();  // the window owns its state; the run holds a weak reference
    ResultRow row;
    std::memset(&row, 0, sizeof row);
    int ageCritical = 1;
    int item = -1;
    // Cancelled is tested between jobs only: a job that has begun is finished, and those already
    // done are not undone.
    while ((item = m_host.GetNextSelected(item)) >= 0 && !status.Cancelled()) {
        status.TakeCancelPresses();
        DWORD id = 0;
        int index = 0;
        if (!m_host.GetRowKey(item, id, index)) continue;
        // Only AssignNote sets this, so it is cleared for each job; otherwise one job's failed
        // priority change would be reported for the next.
        m_priorityResult = 0;
        const int r = Operate(p, id, index, row);
        if (r != 0) {
            status.AddFailure(FailureLine(p.kind, id, r));
            continue;
        }
        // A job assigned without its new priority is not a full success:
        // its line names the priority change's result; the assignment's
        // own changes are shown all the same.
        if (m_priorityResult != 0) status.AddFailure(FailureLine(p.kind, id, m_priorityResult));
        else status.AddSuccess();
        if (p.kind == Kind::Delete) {
            // Deleting row 4 makes the old row 5 the new row 4, so item goes back to 3 and the
            // next search can find it. Deleting row 0 leaves -1, the value that starts a search at
            // the top. The continue skips the redraw, as the row is gone.
            m_host.DeleteRow(item);
            // The rows below moved up: search again from the row before.
            item -= 1;
            continue;
        }
        int newIndex = index;
        // Status is redrawn for every kind that gets here. The cases below either add columns to
        // this mask or replace it with a wider one that still contains Status.
        uint32_t mask = kStatusMask;
        switch (p.kind) {
        case Kind::Ready:
            newIndex = JOB_STATUS_READY;
            // Back from Special Assigned the job has no transcriptionist.
            if (index == JOB_STATUS_SPECIAL_ASSIGNED) mask |= kTranscriptionistMask;
            break;
        case Kind::SignedOff:
            newIndex = JOB_STATUS_SIGNED_OFF;
            mask = kTranscribedMask | ChangeBit(JobColumn::DateTransCompleted);
            break;
        case Kind::Transferred:
            newIndex = JOB_STATUS_TRANSFERRED;
            break;
        case Kind::Interrupted:
            newIndex = JOB_STATUS_INTERRUPTED;
            mask = kTranscribedMask | ChangeBit(JobColumn::DateTransBegan);
            break;
        case Kind::Open:
            newIndex = JOB_STATUS_OPEN;
            break;
        case Kind::Validate:
            newIndex = JOB_STATUS_VALIDATE;
            break;
        default:
            // Only Assign and AssignNote reach the default, since Delete has already gone on to
            // the next row.
            newIndex = JOB_STATUS_SPECIAL_ASSIGNED;
            mask = kStatusMask | kTranscriptionistMask;
            break;
        }
        // The note is stored only after the assignment has succeeded. If storing fails, a box says
        // so, but the job stays assigned and its row is still redrawn. An empty note removes the
        // one the job had.
        if (p.kind == Kind::AssignNote) {
            long error = 0;
            const int stored = StoreStickyNote(id, p.note, &error);
            if (stored != 0) ShowStickyNoteFailure(id, stored, error);
        }
        // This comes before the steps that set single fields, because a successful reread replaces
        // row.job as a whole: a status, machine name or Flags value put in earlier would be lost.
        RereadJob(id, row);
        UpdateTableChangeAudioRecord(&row.job, newIndex);
        m_host.SetRowStatus(item, newIndex);
        // The machine name is written over the reread value, cut to the size of the field and
        // ended with a null.
        if (p.kind == Kind::Interrupted)
            std::snprintf(row.job.TranscribedMachine, sizeof row.job.TranscribedMachine, "%s",
                          static_cast<const char*>(GetSpecialComputerName()));
        // The Flags column joins the redraw only when its value was read again; after a failed
        // read the mask leaves it out.
        if (p.kind == Kind::Assign || p.kind == Kind::AssignNote)
            if (RequeryJobFlags(id, row, kFlagsMask) == 0) mask |= kFlagsMask;
        if (p.kind == Kind::Ready) AddTargetTime(row, ageCritical, mask);
        // Called once the mask is complete, as it works from the columns named there; what it
        // returns tells the redraw which looked-up texts to take.
        const uint32_t lookups = m_host.RequeryChangedLookups(row, mask);
        m_host.RedrawChangedColumns(item, row, mask, lookups, 0);
    }
    // A cancelled run comes through here too, so the window is told that it has finished however
    // the loop ended.
    m_host.RedrawAllRows();
    status.SetFinished();
}

int JobCommands::RequeryJobFlags(DWORD jobId, ResultRow& row, uint32_t mask)
{
    if (!(mask & kFlagsMask)) return 0;
    CAud_OnlineTable table;
    _AudioFixedRecord record;
    std::memset(&record, 0, sizeof record);
    if (GetAudioFixedRecordFlags(&table, &record, 0, int(jobId), m_pPool) != 1) return kDatabaseStepFailed;
    row.job.Flags = record.Flags;
    return 0;
}

// Three results have to be told apart: 0 for a job with a note row, even one with no text,
// kRecordNotFound for a job without a row, and kDatabaseStepFailed when the answer is not known.
// The note is emptied first, so it holds text only after a full read.
int JobCommands::ReadStickyNote(DWORD jobId, CString& note)
{
    note = "";
    CDBConnection c(m_pPool);
    CStickyNoteTable table;
    _StickyNoteFixedRecord record;
    std::memset(&record, 0, sizeof record);
    table.SetFullSelect(0, &record);
    const int32_t id = int32_t(jobId);
    table.AddToWhere(0, StickyNoteCol::JobId, "=", &id);
    if (table.ExecuteSelect(c) != 1) return kDatabaseStepFailed;
    const int found = table.SelectNext(c);
    // The select is ended here because ReadBLOB uses the same connection next.
    c.Cancel();
    // A fetch that failed is no answer: read as "no note", the user's next
    // note would be stored over the one not shown.
    if (found == KPXSQL_NO_MORE_ROWS) return kRecordNotFound;
    if (found != KPXSQL_ROW) return kDatabaseStepFailed;
    long size = 0;
    void* text = table.ReadBLOB(&c, 0, &size);
    // A null text is an error only with a negative size; otherwise the row exists with an empty
    // note, and the function returns 0.
    if (!text && size < 0) return kDatabaseStepFailed;
    if (text) {
        // Copied by its length, so no closing null is needed in the buffer, which this function
        // then has to free.
        note = CString(static_cast<const char*>(text), int(size));
        std::free(text);
    }
    return 0;
}

// Makes the stored note equal to the one given: an empty note deletes the row, any other is
// written to a row that is inserted first if there is none. Returns 0, kDatabaseStepFailed, or
// kStickyNoteWriteFailed when the text itself could not be written; only that last case fills
// writeError.
int JobCommands::StoreStickyNote(DWORD jobId, const CString& note, long* writeError)
{
    if (writeError) *writeError = 0;
    CString old;
    const int read = ReadStickyNote(jobId, old);
    // A missing row is a normal start, but after any other failure it is not known whether to
    // insert, so nothing is written.
    if (read != 0 && read != kRecordNotFound) return kDatabaseStepFailed;
    CDBConnection selecting(m_pPool);
    CDBConnection writing(m_pPool);
    CStickyNoteTable table;
    const int32_t id = int32_t(jobId);
    table.AddToWhere(0, StickyNoteCol::JobId, "=", &id);
    if (note.IsEmpty()) {
        // With no row and no text there is nothing to delete, and that counts as success.
        if (read == kRecordNotFound) return 0;
        return table.Delete(&selecting, __FILE__, __LINE__) == 1 ? 0 : kDatabaseStepFailed;
    }
    // The row has to be there before its text is written; for a job that already has one, the
    // insert is skipped and WriteBLOB replaces the text.
    if (read == kRecordNotFound) {
        _StickyNoteFixedRecord record;
        std::memset(&record, 0, sizeof record);
        record.JobId = id;
        if (table.Insert(&selecting, &record, __FILE__, __LINE__) != 1) return kDatabaseStepFailed;
    }
    if (table.WriteBLOB(&selecting, &writing, static_cast<const char*>(note), long(note.GetLength())) == 1) return 0;
    // The error of the connection that failed: the writing one, else the
    // selecting one.
    if (writeError)
        *writeError = writing.GetLastConnectionError() ? writing.GetLastConnectionError()
                                                       : selecting.GetLastConnectionError();
    return kStickyNoteWriteFailed;
}

void JobCommands::ShowStickyNoteFailure(DWORD jobId, int stored, long writeError)
{
    // Only a failed write has a text with the job number and the connection's error. Any other
    // result gets the general database error box.
    if (stored == kStickyNoteWriteFailed)
        CTMVError::MessageBoxA(Filled(StringOf(IDS_STICKY_NOTE_FAILED), {long(jobId), writeError}, {""}),
                               IDS_ERROR_CAPTION, MB_OK | MB_ICONERROR, 0);
    else
        CTMVError::KVErrorBox(kDatabaseStepFailed, __LINE__, __FILE__, nullptr);
}

void JobCommands::OnJobStickyNote()
{
    // Only the first selected row is used, however many are selected.
    const int item = m_host.GetNextSelected(-1);
    if (item < 0) return;
    DWORD id = 0;
    int index = 0;
    if (!m_host.GetRowKey(item, id, index)) return;
    CString old;
    const int read = ReadStickyNote(id, old);
    if (read != 0 && read != kRecordNotFound)
        return CTMVError::KVErrorBox(kDatabaseStepFailed, __LINE__, __FILE__, nullptr);
    CString note = old;
    if (!m_host.EditStickyNote(note)) return;
    // With a stored note any difference counts, so clearing "call back" goes on to delete it.
    // Without one only a text that is not empty counts, and OK on an empty box writes nothing.
    const bool changed = read == 0 ? note != old : !note.IsEmpty();
    if (!changed) return;
    long error = 0;
    const int stored = StoreStickyNote(id, note, &error);
    if (stored != 0) ShowStickyNoteFailure(id, stored, error);
}

void JobCommands::OnJobReviewAccess()
{
    std::vector<int32_t> ids;
    for (int item = m_host.GetNextSelected(-1); item >= 0; item = m_host.GetNextSelected(item)) {
        DWORD id = 0;
        int index = 0;
        if (m_host.GetRowKey(item, id, index)) ids.push_back(int32_t(id));
    }
    // Tests the ids collected rather than the selected count, so a selection in which no row gave
    // a key is reported as empty too.
    if (ids.empty()) return CTMVError::KVErrorBox(kNoItemSelected, -1, nullptr, nullptr);
    m_host.ShowReviewAccess(ids);
}

void JobCommands::OnJobReviewAccessByUser() { m_host.ShowReviewAccessByUser(); }

void JobCommands::OnJobSkippedJobs() { m_host.ShowSkippedJobs(); }

void JobCommands::OnJobDJTValidation() { m_host.ShowDJTValidation(); }

void JobCommands::OnSelectTimeZone() { m_host.SelectTimeZone(); }

void JobCommands::OnFind() { m_host.FindInList(); }

void JobCommands::OnJobAccessionNumbers()
{
    const int item = m_host.GetNextSelected(-1);
    if (item < 0) return;
    DWORD id = 0;
    int index = 0;
    if (!m_host.GetRowKey(item, id, index)) return;
    // The job's flags from its own table: only a job dictated through the
    // RIS interface (flagged RIS or ERI) has accession numbers.
    CKPXSQLTable table(GlobalTableNames[index == JOB_STATUS_PURGED ? DB_Aud_Purged : DB_Aud_Online],
                       AudioFixedRecordTable);
    _AudioFixedRecord record;
    std::memset(&record, 0, sizeof record);
    if (GetAudioFixedRecordFlags(&table, &record, 0, int(id), m_pPool) != 1) return;
    uint32_t risFlags = 0, risFlags2 = 0;
    // The mask is built from the flag codes, and one of the two flags is enough to pass the test
    // below.
    CodesToJobFlags("RIS ERI", risFlags, risFlags2);
    if (!(uint32_t(record.Flags) & risFlags)) {
        m_host.Message("This report was not dictated using the RIS interface.", "Information",
                       MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    CServerRpcConnection* rpc = m_manager.GetRpc();
    if (!rpc) return;
    _AccessionNumberList list;
    std::memset(&list, 0, sizeof list);
    LONG risError = 0;
    m_host.BeginWaitCursor();
    // Two results come back: the return value says whether the call itself worked, and risError is
    // what the RIS interface answered. The return value is checked first, since risError means
    // something only after a call that worked. The wait cursor ends before any box can open.
    const long result = rpc->RISIMgtGetAccessionNumbers(LONG(id), &list, &risError);
    m_host.EndWaitCursor();
    if (result != 0) return CTMVError::KVErrorBox(int(result), -1, nullptr, nullptr);
    // These two values get a text that also says the interface is not responding; any other
    // non-zero value is shown with its number alone.
    if (risError == 19 || risError == 100) {
        m_host.Message(Formatted("The Accession numbers are unavailable.  The RIS interface is not responding.  "
                                 "RIS interface error %d.",
                                 int(risError)),
                       "Error", MB_OK | MB_ICONERROR);
        return;
    }
    if (risError != 0) {
        m_host.Message(Formatted("The Accession numbers are unavailable.  RIS interface error %d.", int(risError)),
                       "Error", MB_OK | MB_ICONERROR);
        return;
    }
    // A count below 1 (the server's word, not trusted) is no numbers.
    if (list.Count <= 0) {
        m_host.Message("The RIS system does not contain any Accession numbers for this report.", "Information",
                       MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Reached only with both results 0 and a count of at least 1. The list is a local variable, so
    // a window that stays open after this call needs its own copy.
    m_host.ShowAccessionNumbers(list, id);
}
