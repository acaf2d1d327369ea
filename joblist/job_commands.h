// The job list window's job commands as plain C++: the command table with
// its enabling rules (job_commands.tsv), the selection status mask, and the
// multi-job run shared by the status changes, Assign, Assign with priority
// and note and Delete (confirmation, the Operation Status window, one job
// operation per selected row, failure lines, Cancel between jobs, the RIS
// override question), the interrupted pre-check, the Flags re-read and the
// sticky note edit, the accession numbers' checks, and the commands that
// open one of the window's dialogs.  Execute is the one dispatch point of
// the window's command ids (a table of id to handler).  The list window
// implements IJobListHost; the command set asks it for the rows, the
// dialogs and the boxes, and never touches a window itself.
#pragma once

#include "joblist/job_change_columns.h"
#include "joblist/job_list_manager.h"
#include "joblist/operation_status.h"
#include "platform/cstring.h"

#include <cstdint>
#include <memory>
#include <vector>

class CDBPool;
class IListenHost;
class SonvaleSecurity;

// Command ids of the job list window.
enum JobCommandId : int {
    ID_JOB_MARK_READY = 32772,
    ID_JOB_MARK_SIGNED_OFF = 32771,
    ID_JOB_MARK_TRANSFERRED = 32782,
    ID_JOB_MARK_INTERRUPTED = 32792,
    ID_JOB_MARK_OPEN = 32799,
    ID_JOB_MARK_VALIDATE = 32804,
    ID_JOB_ASSIGN = 32777,
    ID_JOB_ASSIGN_PRIORITY_NOTE = 32838,
    ID_JOB_EDIT = 32775,
    ID_JOB_DELETE = 32795,
    ID_JOB_REVIEW_ACCESS = 32798,
    ID_JOB_REVIEW_ACCESS_BY_USER = 32825,
    ID_JOB_SKIPPED_JOBS = 32823,
    ID_JOB_NEW_EXTERNAL = 32815,
    ID_JOB_STICKY_NOTE = 32839,
    ID_JOB_LISTEN = 32807,
    ID_JOB_LISTEN_NOTES = 32809,
    ID_JOB_DOWNLOAD = 32836,
    ID_JOB_DJT_VALIDATION = 32805,
    ID_JOB_ACCESSION_NUMBERS = 32806,
    ID_VIEW_SELECT_TIME_ZONE = 32812,
    ID_VIEW_STATISTICS = 32835,
    ID_SEARCH_FIND = 57636,
};

// What a command needs beside its own rule.
enum JobCommandGate : int {
    JCG_COMMON = 0,     // not loading, connected, the user's right
    JCG_CONNECTED = 1,  // not loading, connected
    JCG_ALWAYS = 2,
};
enum JobCommandRule : int {
    JCR_NONE = 0,
    JCR_RECOMPUTE_MASK,           // recomputes the selection status mask first
    JCR_NOT_ONLY_PURGED,          // the selection is not exactly Purged
    JCR_REPORT_WITHOUT_PURGED,    // the report's status set lacks Purged
    JCR_REPORT_ONLY_TRANSFERRED,  // the report's status set has no status but Transferred
    JCR_ACCESSION_LOOKUP,         // the accession lookup flag is 1
    JCR_HAVE_TOTALS,              // the last run computed a total
};

struct JobCommandRow {
    int32_t id;
    int32_t option;      // privilege option, -1 none
    uint32_t statusBits; // some selected job holds one of them; 0 no test
    int32_t selection;   // 0 any, 1 at least one row, 2 exactly one
    int32_t gate;        // JobCommandGate
    int32_t rule;        // JobCommandRule
    int32_t built;       // 0: its dialog is not part of the program yet
};
extern const JobCommandRow g_jobCommands[];
extern const std::size_t g_jobCommands_count;
const JobCommandRow* FindJobCommand(int id);

// What the enabling rules read.
struct JobCommandContext {
    int listBusy = 0;
    long connectionStatus = 0;
    const SonvaleSecurity* rights = nullptr;  // null: no right
    uint32_t selectionMask = 0;               // as last computed
    int selectedCount = 0;
    uint32_t reportMask = 0;                  // the executed report's DatabaseMask
    int accessionLookup = 0;
    int haveTotals = 0;
};
bool IsJobCommandEnabled(int id, const JobCommandContext& context);

// What the commands need of the list window.
class IJobListHost : public IChangedRowCells {
public:
    // Rows: the count selected, the next selected row after `after`
    // (-1 from the start; -1 when none), a row's key and its new status,
    // removing a row, the number of rows.
    virtual int GetSelectedCount() = 0;
    virtual int GetNextSelected(int after) = 0;
    virtual bool GetRowKey(int item, DWORD& jobId, int& statusIndex) = 0;
    virtual void SetRowStatus(int item, int statusIndex) = 0;
    virtual void DeleteRow(int item) = 0;
    virtual void RedrawAllRows() = 0;
    // The looked-up texts after a change (the lookup mask), and the target
    // time re-read: 1 while the Target Time column is shown.
    virtual uint32_t RequeryChangedLookups(ResultRow& row, uint32_t changeMask) = 0;
    virtual int RefreshTargetTime(ResultRow& row) = 0;
    // A Yes/No box with the exclamation icon (IDYES or IDNO).
    virtual int Confirm(const CString& text) = 0;
    // The RIS override box (IDYES or IDNO).
    virtual int AskOverrideRisError(DWORD jobId, int result, long risError, const char* verb) = 0;
    // The dialogs: true on OK with their results.
    virtual bool ChooseTranscriptionist(long& site, CString& userId) = 0;
    virtual bool AskPriorityAndNote(int& priority, CString& note) = 0;
    virtual bool EditStickyNote(CString& note) = 0;
    // A new Operation Status window of `total` jobs, shown at once.
    virtual std::shared_ptr<OperationStatus> OpenStatusWindow(int total) = 0;

    // Writes the changed cells of a row through this host's cells (the
    // column table's redraw).
    int RedrawChangedColumns(int item, const ResultRow& row, uint32_t changeMask, uint32_t lookupMask,
                             uint32_t changeMask2);
    // A box with the text and caption as they stand (IDOK, IDYES...).
    virtual int Message(const CString& text, const CString& caption, UINT style);
    // The window's own dialogs and routines; a host without them does
    // nothing.
    virtual void SelectTimeZone() {}
    virtual void FindInList() {}
    virtual void ShowReviewAccess(const std::vector<int32_t>& /*jobIds*/) {}
    virtual void ShowReviewAccessByUser() {}
    virtual void ShowSkippedJobs() {}
    virtual void ShowDJTValidation() {}
    virtual void ShowAccessionNumbers(const _AccessionNumberList& /*list*/, DWORD /*jobId*/) {}
    // The wait cursor around a server call that may take a while.
    virtual void BeginWaitCursor() {}
    virtual void EndWaitCursor() {}
    // The job edit dialog over a zeroed change record and masks: true on
    // OK (job_command_dialogs.cpp).
    virtual bool AskJobEdit(_AudioFixedRecord& /*change*/, uint32_t& /*mask*/, uint32_t& /*mask2*/,
                            bool /*transLocked*/)
    {
        return false;
    }
    // The external job dialog: true on OK.
    virtual bool NewExternalJob() { return false; }
    virtual void ReloadJobList() {}
    virtual void ShowStatistics() {}
    // The windows of Listen and Download (joblist/listen_download.h).
    virtual IListenHost* GetListenHost() { return nullptr; }
};

// The texts of the RIS override box.
CString RisOverrideCaption(DWORD jobId);
CString RisOverrideText(DWORD jobId, int result, long risError, const char* verb);

class JobCommands {
public:
    JobCommands(IJobListHost& host, CJobListManager& manager, CDBPool* pool);

    // The selection status mask: the OR of the selected rows' status bits.
    uint32_t UpdateSelectedStatusMask();
    uint32_t SelectedStatusMask() const { return m_selectionMask; }

    void OnJobMarkReady();
    void OnJobMarkSignedOff();
    void OnJobMarkTransferred();
    void OnJobMarkInterrupted();
    void OnJobMarkOpen();
    void OnJobMarkValidate();
    void OnJobAssign();
    void OnJobAssignPriorityNote();
    void OnJobDelete();
    void OnJobStickyNote();
    void OnJobReviewAccess();
    void OnJobReviewAccessByUser();
    void OnJobSkippedJobs();
    void OnJobDJTValidation();
    void OnJobAccessionNumbers();
    void OnSelectTimeZone();
    void OnFind();
    // Edit, New External Job and Statistics (job_command_dialogs.cpp).
    void OnJobEdit();
    void OnNewExternalJob();
    void OnStatistics();
    // Listen, Listen and View Notes, Download (job_commands_listen.cpp).
    void OnJobListen();
    void OnJobListenNotes();
    void OnJobDownload();

    // Runs the command of a window command id: false when the id has no
    // handler here (the caller checks that the command is enabled).
    bool Execute(int id);

    // The job's Flags into the row buffer when mask has bit 31: 0 when the
    // select ran, -153 when it failed.
    int RequeryJobFlags(DWORD jobId, ResultRow& row, uint32_t mask);

    // The sticky note of a job: 0 with the text (empty without a note),
    // -143 when the job has none, -153 when the read failed (rows cut short
    // included).
    int ReadStickyNote(DWORD jobId, CString& note);
    // Stores the note: writes into the job's row, inserts one only when
    // there is none, deletes it when the text is empty.  0; -153 when the
    // read, the delete or the insert failed; kStickyNoteWriteFailed when
    // the text write failed, with the failing connection's error number in
    // writeError.
    static constexpr int kStickyNoteWriteFailed = 1;
    int StoreStickyNote(DWORD jobId, const CString& note, long* writeError = nullptr);
    // The box of a failed store: -153 with the source location, or string
    // 131 with the job id and the write's error number.
    static void ShowStickyNoteFailure(DWORD jobId, int stored, long writeError);

    // The status window of the last run (null before the first).
    std::shared_ptr<OperationStatus> LastStatus() const { return m_lastStatus.lock(); }

    // One row of the dispatch table.
    struct Handler {
        int id;
        void (JobCommands::*run)();
    };

private:
    static const Handler s_handlers[];
    enum class Kind { Ready, SignedOff, Transferred, Interrupted, Open, Validate, Assign, AssignNote, Delete };
    struct RunParameters {
        explicit RunParameters(Kind k) : kind(k) {}
        Kind kind;
        long site = 0;
        CString userId;
        int priority = 0;
        CString note;
    };
    void Run(const RunParameters& p);
    // One job: the operation's result (after the override question).
    int Operate(const RunParameters& p, DWORD jobId, int statusIndex, ResultRow& row);
    CString FailureLine(Kind kind, DWORD jobId, int result) const;
    bool ConfirmCount(int singleId, int severalId, int count);
    void RereadJob(DWORD jobId, ResultRow& row);
    // While the Target Time column is shown (`shown`, cleared for the rest
    // of the run once it is not): the row's target time read again and the
    // column's bit added to `mask`.
    void AddTargetTime(ResultRow& row, int& shown, uint32_t& mask);
    // The edit of every selected job with one change record and masks.
    void RunEdit(const _AudioFixedRecord& change, uint32_t mask, uint32_t mask2);

    IJobListHost& m_host;
    CJobListManager& m_manager;
    CDBPool* m_pPool;
    uint32_t m_selectionMask = 0;
    // The priority change of the job being assigned with priority and note.
    int m_priorityResult = 0;
    std::weak_ptr<OperationStatus> m_lastStatus;
};
