// One run of a job list: what happens each time a job list window lists its
// jobs.  The run audits the execution, asks the run-time date prompts, looks
// up accession numbers, counts and totals the matching jobs, selects them
// into the session's temporary table, fetches the rows in blocks of 50 and
// marks the jobs locked on the server.  It knows no window: the window (or a
// test) is its host and shows the progress, the prompts, the messages and
// the rows.  The captions the window shows after a run are made here too.
#pragma once

#include "joblist/job_list_manager.h"
#include "platform/cstring.h"

#include <cstdint>
#include <unordered_map>

class CDBPool;
class CServerRpcConnection;

// The date criteria that a run may prompt for, in prompt order.
constexpr int JOB_LIST_PROMPT_COUNT = 7;

// The answer to one criterion's prompt and the marker that goes back into
// the criterion after the run.
class PromptAnswer {
public:
    void Set(const CString& answer)
    {
        m_answer = answer;
        m_marker = "?p";
    }
    bool IsUnanswered() const { return m_answer.IsEmpty() && m_marker.IsEmpty(); }
    CString GetAnswer() const { return m_answer; }
    const CString& GetMarker() const { return m_marker; }
    void Empty()
    {
        m_answer.Empty();
        m_marker.Empty();
    }

private:
    CString m_answer;
    CString m_marker;
};

// Job id to lock kind.
using LockedJobsMap = std::unordered_map<uint32_t, int32_t>;

// What the run asks of its window.
class JobListRunHost {
public:
    virtual ~JobListRunHost() = default;
    virtual void SetStatusText(const CString& text) = 0;
    // Once per fetched row, before it is added: the window's idle pass and
    // its input.  True when the user cancelled (Escape).
    virtual bool FetchPump() = 0;
    // The progress of the fetch: `fetched` rows so far of `matched`.
    virtual void ShowProgress(int fetched, uint64_t matched) = 0;
    virtual void AddJobRow(ResultRow& row) = 0;
    virtual void EnableList(bool enable) = 0;
    virtual void SelectFirstRow() {}
    // The date prompt of one criterion: IDOK with the expanded range,
    // IDCANCEL, or -1 when no dialog could be shown.
    virtual int AskDateRange(const char* caption, CString& range) = 0;
    // An error box for a status code.
    virtual void ErrorBox(long status) = 0;
    // A message box with the text as it stands, its caption string id and
    // style (MB_ICONINFORMATION, MB_ICONERROR...).
    virtual void MessageBox(const CString& text, UINT captionId, UINT style) = 0;
};

// What a run needs besides its query.
struct JobListRunContext {
    CServerRpcConnection* rpc = nullptr;  // locked jobs and audit entries; may be null
    CDBPool* pool = nullptr;
    CString userName;
    int accessionLookup = 0;                      // the program looks accession numbers up
    const _ReportFixedRecord* document = nullptr;  // the window's own copy of the report
    int oneTime = 0;                               // a quick report: copied, never read again
};

// The sums of one run.
struct JobListTotals {
    uint64_t lengthSum = 0;
    uint64_t totalTatSum = 0;
    uint64_t trnTatSum = 0;
    uint64_t tatCount = 0;
    bool lengthShown = false;
    bool totalTatShown = false;
    bool trnTatShown = false;
};

class CJobListRun {
public:
    CJobListRun(CJobListManager& query, JobListRunHost& host) : m_query(query), m_host(host) {}

    // The whole run: the rows added (0 when it stopped early).
    int ExecuteReport(const JobListRunContext& context);
    // 1 to go on, 0 to stop (a prompt was cancelled or could not be shown).
    int AskRunTimePrompts(_ReportFixedRecord& queryCopy);
    void RestorePromptMarkers(_ReportFixedRecord& queryCopy) const;
    // 1, or 0 when the server call failed (the map is then empty).  The
    // failure is shown, or with `failure` only kept there (0 when none).
    int LoadLockedJobs(CServerRpcConnection* rpc, LockedJobsMap& locked, long* failure = nullptr);
    // Forgets every prompt answer (the window closes).
    void ForgetPromptAnswers();

    bool IsRunning() const { return m_running; }
    const JobListTotals& Totals() const { return m_totals; }
    uint64_t MatchedCount() const { return m_matched; }
    int Partial() const { return m_partial; }
    int LimitFlag() const { return m_limit; }
    PromptAnswer& Answer(int i) { return m_answers[i]; }

private:
    int Run(const JobListRunContext& context);
    void Audit(const JobListRunContext& context, unsigned event);

    CJobListManager& m_query;
    JobListRunHost& m_host;
    PromptAnswer m_answers[JOB_LIST_PROMPT_COUNT];
    LockedJobsMap m_locked;
    JobListTotals m_totals;
    uint64_t m_matched = 0;
    int m_partial = 0;
    int m_limit = 0;
    int m_fetched = 0;
    bool m_running = false;
};

// The document title after a run.
CString JobListTitle(int oneTime, const char* reportName, uint64_t matched, int partial, int limitFlag,
                     int rowLimit, const JobListTotals& totals);
// The status-bar line after a run: the average turnaround times and, when
// `showOffset`, the time-zone mode and the display bias (seconds, GMT =
// shown time + bias).
CString JobListStatusLine(const JobListTotals& totals, bool showOffset, int mode, int64_t displayBias);
// "Retrieving %d of %d... (press ESC to cancel)" filled.
CString JobListProgressText(int fetched, uint64_t matched);
// The job table of a status index: "Aud_Purged" for 5, else "Aud_Online".
const char* JobTableName(int statusIndex);
