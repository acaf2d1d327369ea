// The job list run and the captions of its window.
#include "joblist/job_list_run.h"

#include "common/client_log.h"
#include "common/resource_format.h"
#include "dbclient/db_connection.h"
#include "dbclient/sql_table.h"
#include "joblist/job_columns.h"
#include "joblist/job_operations.h"
#include "joblist/quillet_captions.h"
#include "platform/ctimespan.h"
#include "rpc/job_lists.h"
#include "rpc/server_rpc_connection.h"

#include <cstring>
#include <vector>

namespace {

// CJobListManager::ReadReport's answer when its select failed.
constexpr int kReportSelectFailed = -153;

// A run that stops early, at a prompt, a failed read of the definition or the accession lookup,
// writes only the start entry; the end entry belongs to a run that reached its last step.
constexpr unsigned kAuditRunStart = 300005;
constexpr unsigned kAuditRunEnd = 300006;

// A date criterion of the report and the caption row of its prompt.
struct PromptCriterion {
    // The array size is part of the pointer's type, so a criterion fits this table only if its
    // field is exactly 61 chars: 60 of text and the terminator.
    char (_ReportFixedRecord::*field)[61];
    int captionRow;
};
// The row number here is also the index into m_answers, and the order is the order in which the
// user is asked.
const PromptCriterion kPromptCriteria[JOB_LIST_PROMPT_COUNT] = {
    {&_ReportFixedRecord::DateRangeDictated, 13},     {&_ReportFixedRecord::DateRangeDictCreated, 16},
    {&_ReportFixedRecord::DateRangeTranscribed, 14},  {&_ReportFixedRecord::DateRangeTransBegin, 17},
    {&_ReportFixedRecord::DateRangePurged, 15},       {&_ReportFixedRecord::DateRangeSourceClosed, 21},
    {&_ReportFixedRecord::DateRangeTargetTime, 18},
};

template <std::size_t N>
void CopyText(char (&field)[N], const char* text)
{
    // strncpy writes no terminator when the text fills the space, so the last byte is set by hand:
    // a 70-character text leaves 60 characters and a zero in a 61-byte field.
    std::strncpy(field, text, N - 1);
    field[N - 1] = 0;
}

// The length is bounded by the array, so a field filled to its last byte without a terminator is
// still read within its limits.
template <std::size_t N>
CString FieldText(const char (&field)[N])
{
    return CString(field, static_cast<int>(strnlen(field, N)));
}

CString LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

// A string-table text with its "%s" and "%d" filled in order by the given
// texts; the table's text never reaches printf.
CString Fill(UINT id, std::initializer_list<CString> args) { return FillResourceText(LoadText(id), args); }

CString Number(long long value)
{
    CString text;
    text.Format("%lld", value);
    return text;
}

CString Duration(uint64_t seconds)
{
    // Days are added only from 24 hours up: 3725 seconds give "01:02:05", and 93784 seconds give
    // "1 02:03:04".
    const CTimeSpan span(static_cast<int64_t>(seconds));
    return span.Format(span.GetDays() >= 1 ? "%D %H:%M:%S" : "%H:%M:%S");
}

bool Shown(const CJobListManager& query, std::initializer_list<JobColumn> tokens)
{
    for (int token : query.GetDisplayTokens())
        for (JobColumn wanted : tokens)
            if (token == Token(wanted)) return true;
    return false;
}

}  // namespace

CString JobListProgressText(int fetched, uint64_t matched)
{
    return Fill(254, {Number(fetched), Number(static_cast<long long>(matched))});
}

const char* JobTableName(int statusIndex) { return statusIndex == JOB_STATUS_PURGED ? "Aud_Purged" : "Aud_Online"; }

// Without a connection the answer is also 0, but with no message and a failure of 0, so a caller
// tells the two cases apart by the failure value. If the server lists a job id twice, emplace
// keeps the first lock kind.
int CJobListRun::LoadLockedJobs(CServerRpcConnection* rpc, LockedJobsMap& locked, long* failure)
{
    if (failure) *failure = 0;
    locked.clear();
    if (!rpc) return 0;
    std::vector<_ExportableLockedJobsInfo> rows;
    const long result = RetrieveAllLockedJobs(*rpc, &rows);
    if (result != 0) {
        if (failure)
            *failure = result;
        else
            m_host.ErrorBox(result);
        return 0;
    }
    for (const _ExportableLockedJobsInfo& row : rows)
        locked.emplace(static_cast<uint32_t>(row.JobId), row.SetNumber);
    return 1;
}

void CJobListRun::Audit(const JobListRunContext& context, unsigned event)
{
    if (!context.rpc) return;
    const CString name = FieldText(m_query.GetReport().Name);
    context.rpc->AuditLog(context.userName, event, 2, name, "Report", "", "", "", "", 0);
}

// Run passes the query's own report here, so the answers replace the markers in the live record
// and stay there until RestorePromptMarkers is called. Criteria without a marker are left as they
// are.
int CJobListRun::AskRunTimePrompts(_ReportFixedRecord& queryCopy)
{
    for (int i = 0; i < JOB_LIST_PROMPT_COUNT; ++i) {
        char(&criterion)[61] = queryCopy.*kPromptCriteria[i].field;
        criterion[sizeof criterion - 1] = 0;
        if (!ContainsPromptMarker(criterion)) continue;
        CString range;
        // The answers outlive the run, so when no dialog can be shown (-1) the answer given in an
        // earlier run is used again; with no earlier answer the run stops. An OK with an empty
        // range still counts as answered, because Set fills the marker too.
        const int answer = m_host.AskDateRange(CriteriaCaptionTable[kPromptCriteria[i].captionRow], range);
        if (answer == IDOK) {
            m_answers[i].Set(range);
        } else if (answer == IDCANCEL || m_answers[i].IsUnanswered()) {
            // Cancel ends the run: the report is never run without the
            // limit its prompt asks for.
            return 0;
        }
        CopyText(criterion, m_answers[i].GetAnswer());
    }
    return 1;
}

// This also serves a run cancelled halfway: if the first prompt was answered and the second
// cancelled on a first run, the first field gets its "?p" back and the second never lost its own.
void CJobListRun::RestorePromptMarkers(_ReportFixedRecord& queryCopy) const
{
    for (int i = 0; i < JOB_LIST_PROMPT_COUNT; ++i)
        if (!m_answers[i].IsUnanswered()) CopyText(queryCopy.*kPromptCriteria[i].field, m_answers[i].GetMarker());
}

void CJobListRun::ForgetPromptAnswers()
{
    for (PromptAnswer& answer : m_answers) answer.Empty();
}

int CJobListRun::ExecuteReport(const JobListRunContext& context)
{
    // The host handles window input in FetchPump and shows dialogs during a run, so a second call
    // can arrive before the first is done. It returns 0 and leaves the counters, totals and locks
    // of the active run alone.
    if (m_running) return 0;
    m_running = true;
    const int rows = Run(context);
    m_running = false;
    return rows;
}

int CJobListRun::Run(const JobListRunContext& context)
{
    m_fetched = 0;
    m_matched = 0;
    m_partial = 0;
    // A failed fetch of the locks is said once the run is over, and only
    // when the run said nothing else: a server that is gone fails the
    // database steps too, and one failed refresh shows one message.
    long lockFailure = 0;
    // The locks are fetched once, before the rows are selected, so a job locked later in the run
    // is not marked.
    LoadLockedJobs(context.rpc, m_locked, &lockFailure);
    m_query.ResetQuery();
    m_totals = JobListTotals{};

    // Count, totals, select, fetch and drop share this one connection, because the temporary table
    // belongs to its session.
    CDBConnection c(context.pool);
    {
        CString name = FieldText(m_query.GetReport().Name);
        if (name.IsEmpty() && context.document) name = FieldText(context.document->Name);
        ClientLog("EXECUTING report <%s>", name.GetString());
        if (context.rpc) context.rpc->AuditLog(context.userName, kAuditRunStart, 2, name, "Report", "", "", "", "", 0);
    }

    // Every run sees the saved definition; a quick report has none.
    if (context.oneTime || m_query.GetReportId() == 0) {
        if (context.document) m_query.CopyReport(*context.document);
    } else {
        const int read = m_query.ReadReport();
        if (read != 0) {
            // A select that failed has had its message from the pool's
            // handler; the internal status would only repeat it.
            if (read != kReportSelectFailed) m_host.ErrorBox(read);
            // With m_matched still 0, this flag makes JobListTitle mark the list as partial
            // instead of showing a plain empty result.
            m_partial = 1;
            return 0;
        }
    }
    if (!AskRunTimePrompts(m_query.GetReport())) {
        RestorePromptMarkers(m_query.GetReport());
        return 0;
    }

    if (context.accessionLookup && m_query.GetReport().AccessionNumber[0] != 0) {
        long risError = 0;
        long jobCount = 0;
        const int status = m_query.LookupAccessionJobIds(risError, jobCount);
        if (status != 0) {
            m_host.ErrorBox(status);
            return 0;
        }
        // An empty id list means an unknown accession number only when risError is 0; otherwise
        // the box below shows the error number.
        if (risError == 0 && m_query.GetAccessionJobIds().empty()) {
            m_host.MessageBox("The Report cannot be executed.  There are no reports on the system with this "
                              "Accession Number.",
                              25201, MB_ICONINFORMATION);
            return 0;
        }
        if (risError != 0) {
            m_host.MessageBox(Fill(risError == 100 ? 181 : 182, {Number(risError)}), 25198, MB_ICONERROR | MB_OK);
            return 0;
        }
    }

    m_host.SetStatusText(LoadText(255));
    int error = m_query.CountJobs(c, m_matched);
    // A count or a total that failed makes the list partial: the title
    // never shows a failure as a result that matched nothing.
    int countFailed = error;

    using C = JobColumn;
    m_totals.lengthShown = Shown(m_query, {C::LengthSeconds, C::LengthMinutes, C::LengthLines});
    m_totals.totalTatShown = Shown(m_query, {C::OverallTat});
    m_totals.trnTatShown = Shown(m_query, {C::TranscriptionTat});
    uint64_t ignored = 0;
    if (m_totals.lengthShown) {
        error = m_query.TotalJobs(c, AudioCol::Length, m_totals.lengthSum, ignored, FALSE);
        // The failures are gathered with OR because error is overwritten by each call; a later
        // success must not hide an earlier failure.
        countFailed |= error;
    }
    if (m_totals.totalTatShown) {
        error = m_query.TotalJobs(c, AudioCol::TotalTAT, m_totals.totalTatSum, m_totals.tatCount, TRUE);
        countFailed |= error;
    }
    if (m_totals.trnTatShown) {
        error = m_query.TotalJobs(c, AudioCol::RunningTAT, m_totals.trnTatSum, m_totals.tatCount, TRUE);
        countFailed |= error;
    }

    c.Cancel();
    m_query.SelectIntoTempTable(c);
    m_query.SetRowLimit(c);
    m_query.BuildResultSelect();
    // A failed count or total lives on in countFailed only, so it does not by itself keep the rows
    // from being fetched.
    error = 0;

    m_host.SetStatusText(LoadText(251));
    if (m_query.ExecuteQuery(c) != 1) error = 1;
    // The count, the totals and the select have all run by now. Restored any earlier, the record
    // would hold "?p" where they need a date range.
    RestorePromptMarkers(m_query.GetReport());

    // The fetch loop ends by its condition or by break, so control always reaches the call that
    // enables the list again; a return inside the loop would leave it disabled.
    m_host.EnableList(false);
    m_host.SetStatusText(LoadText(253));
    c.SetRowCacheSize(50);
    if (m_matched != 0) {
        while (error == 0) {
            const int fetched = m_query.FetchNextJob(c);
            if (fetched != KPXSQL_ROW) {
                // A failed fetch leaves a partial list, and says so.
                if (fetched != KPXSQL_NO_MORE_ROWS) error = 1;
                break;
            }
            // Escape does not drop the current row: it is still added, and the loop ends at its
            // next test. Escape on the third row leaves three rows, a result of 3 and a partial
            // list.
            if (m_host.FetchPump()) error = 1;
            m_host.ShowProgress(m_fetched, m_matched);
            ++m_fetched;
            ResultRow& row = *m_query.GetResultRecord();
            row.locked = 0;
            const auto lock = m_locked.find(row.job.JobId);
            if (lock != m_locked.end()) {
                row.locked = 1;
                row.lockKind = lock->second;
                // Each lock marks one row at most, and what remains in the map belongs to jobs
                // that were not listed.
                m_locked.erase(lock);
            }
            m_host.AddJobRow(row);
        }
    }
    m_host.EnableList(true);
    m_partial = error || countFailed ? 1 : 0;
    // Escape sets m_partial too, so a cancelled run does not report the lock failure either.
    if (lockFailure != 0 && !m_partial) m_host.ErrorBox(lockFailure);
    // The flag says that a limit is set, not that it cut the list: a limit of 500 gives 1 even
    // when 20 jobs matched.
    m_limit = m_query.GetReport().SelectRowCount > 0 ? 1 : 0;
    m_host.SelectFirstRow();

    // After Escape or a failed fetch, rows may still be pending on the connection, so they are
    // cancelled before the drop is sent.
    c.Cancel();
    m_query.DropTempResultTable(c);
    m_query.ResetQuery();
    m_locked.clear();
    Audit(context, kAuditRunEnd);
    return m_fetched;
}

// The number is the count of matching jobs, not of fetched rows, and 0 takes the plural text. A
// partial list hides the limit: with both flags set only text 219 is added.
CString JobListTitle(int oneTime, const char* reportName, uint64_t matched, int partial, int limitFlag,
                     int rowLimit, const JobListTotals& totals)
{
    CString title;
    const CString count = Number(static_cast<long long>(matched));
    const CString name = reportName ? reportName : "";
    if (oneTime)
        title = matched == 1 ? LoadText(215) : Fill(216, {count});
    else
        title = matched == 1 ? Fill(217, {name}) : Fill(218, {name, count});
    if (partial)
        title += LoadText(219);
    else if (limitFlag)
        title += Fill(220, {Number(rowLimit)});
    if (totals.lengthShown) title += " (" + Duration(totals.lengthSum) + ")";
    return title;
}

CString JobListStatusLine(const JobListTotals& totals, bool showOffset, int mode, int64_t displayBias)
{
    CString line;
    if (totals.totalTatShown) {
        // The average is a whole-number division, so 10 seconds over 3 jobs show as 3; a count of
        // 0 shows a zero duration instead of dividing by it.
        line += Fill(221, {Duration(totals.tatCount ? totals.totalTatSum / totals.tatCount : 0)});
    }
    if (totals.trnTatShown) {
        line += Fill(222, {Duration(totals.tatCount ? totals.trnTatSum / totals.tatCount : 0)});
    }
    if (showOffset) {
        CString label;
        switch (mode) {
        case 0:
        case 4: label = " "; break;
        case 1: label = " " + LoadText(248) + " "; break;
        case 2: label = " " + LoadText(249) + " "; break;
        case 3: label = " (" + LoadText(250) + ")"; break;
        default: break;
        }
        // Mode 3 shows its text alone, modes 1 and 2 put a text before the offset, and modes 0 and
        // 4 show just the offset after a blank.
        if (mode != 3) {
            const int64_t minutes = displayBias / 60;
            // The bias is what must be added to reach GMT, so the sign is turned: 18000 seconds
            // give -05:00, and -19800 give +05:30. The remainder has the sign of the minutes,
            // hence its own negation below.
            const int hours = static_cast<int>(-(minutes / 60));
            const int rest = static_cast<int>(minutes % 60 < 0 ? -(minutes % 60) : minutes % 60);
            CString offset;
            offset.Format("(%s%+03d:%02d)", LoadText(247).GetString(), hours, rest);
            label += offset;
        }
        line += label;
    }
    return line;
}
