// The job list run against the testserver program's demonstration world:
// count, caption and cells of a saved report; Escape; a row limit; lock
// marks; run-time prompts; the statements a run leaves behind.
#include "support/loaded_rights.h"
#include "support/run_support.h"

#include "ui/date_entry.h"

#include <algorithm>

namespace {

// A date statement as the enter-date dialog hands it back.
std::string Expanded(const char* statement)
{
    CString in(statement);
    CString out;
    EXPECT_EQ(ValidateAndExpandDateTimeRange(&in, nullptr, &out), 1) << statement;
    return out.GetString();
}

bool StartsWith(const std::string& text, const std::string& head) { return text.rfind(head, 0) == 0; }

}  // namespace

TEST_F(JobListRunTest, aSavedReportIsReadAgainCountedFetchedAndCaptioned)
{
    // Report 10 "Ready and Open": statuses Ready and Open, at most 250 rows.
    _ReportFixedRecord doc = OneTimeReport(0, "0,10,1,25,2,25,19,8,13,8");
    doc.UniqueId = 10;
    SetText(doc.Name, "Stale copy");
    CJobListManager m;
    ASSERT_EQ(m.SetUpQuery(TRUE, doc, &rpc_, &EveryJobListRight(), pool()), 0);
    RecordingHost host;
    CJobListRun run(m, host);
    const size_t mark = LogMark();
    const int rows = run.ExecuteReport(Context(&doc, 0));

    const long expected = CountOf("SELECT COUNT(*) FROM SonvOnline.dbo.Aud_Online WHERE CurrentAudioTableIndex IN (0, 1)");
    ASSERT_GT(expected, 250);
    EXPECT_EQ(run.MatchedCount(), uint64_t(expected));
    EXPECT_EQ(rows, 250);
    ASSERT_EQ(host.rows.size(), 250u);
    EXPECT_EQ(run.Partial(), 0);
    EXPECT_EQ(run.LimitFlag(), 1);
    EXPECT_TRUE(host.errors.empty());
    // The saved definition ran (its name and display list), not the copy.
    EXPECT_STREQ(m.GetReport().Name, "Ready and Open");
    EXPECT_TRUE(run.Totals().lengthShown);  // token 13 is on display
    const CString title = JobListTitle(0, m.GetReport().Name, run.MatchedCount(), run.Partial(), run.LimitFlag(),
                                       m.GetRowLimit(), run.Totals());
    const std::string head = "Ready and Open - " + std::to_string(expected) + " matched [limit 250] (";
    EXPECT_TRUE(StartsWith(title.GetString(), head)) << title.GetString();

    // Three cells of the first row against the job's own row.
    const RecordingHost::Row& first = host.rows.front();
    const long status = CountOf("SELECT CurrentAudioTableIndex FROM SonvOnline.dbo.Aud_Online WHERE JobId = " +
                                std::to_string(first.jobId));
    ASSERT_TRUE(status == 0 || status == 1);
    EXPECT_EQ(first.cells[0], std::to_string(first.jobId));
    EXPECT_EQ(first.cells[1], status == 0 ? "RDY" : "OPN");
    {
        CDBConnection c(pool());
        CAud_OnlineTable t;
        char machine[21] = {};
        t.SetSelect(0, AudioCol::DictatedMachine, machine);
        t.AddToWhere(("JobId = " + std::to_string(first.jobId)).c_str());
        ASSERT_EQ(t.ExecuteSelect(c), 1);
        ASSERT_EQ(t.SelectNext(c), KPXSQL_ROW);
        c.Cancel();
        EXPECT_EQ(first.cells[2], std::string(machine));
    }
    // The progress before the last row, the fetch in blocks, the table
    // dropped at the end.
    ASSERT_EQ(host.progress.size(), 250u);
    EXPECT_EQ(host.progress.back(), "Retrieving 249 of " + std::to_string(expected) + "... (press ESC to cancel)");
    EXPECT_GE(CountWith(mark, "INTO #"), 1u);
    EXPECT_TRUE(DroppedAfterSelect(mark));
    EXPECT_NE(std::find(host.statuses.begin(), host.statuses.end(), "Counting..."), host.statuses.end());
}

TEST_F(JobListRunTest, escapeKeepsTheFetchedRowsAndMarksTheCaption)
{
    _ReportFixedRecord doc = OneTimeReport(1 | 2 | 4 | 8 | 16 | 64 | 128, "0,10,1,10,19,10");
    CJobListManager m;
    ASSERT_EQ(m.SetUpQuery(TRUE, doc, &rpc_, &EveryJobListRight(), pool()), 0);
    RecordingHost host;
    host.cancelAtRow = 10;
    CJobListRun run(m, host);
    const size_t mark = LogMark();
    EXPECT_EQ(run.ExecuteReport(Context(&doc, 1)), 10);
    EXPECT_EQ(host.rows.size(), 10u);
    EXPECT_EQ(run.Partial(), 1);
    const long online = CountOf("SELECT COUNT(*) FROM SonvOnline.dbo.Aud_Online WHERE CurrentAudioTableIndex <> 5");
    EXPECT_EQ(run.MatchedCount(), uint64_t(online));
    const CString title = JobListTitle(1, doc.Name, run.MatchedCount(), run.Partial(), run.LimitFlag(), 0, run.Totals());
    EXPECT_EQ(std::string(title.GetString()),
              "One time search - " + std::to_string(online) + " jobs matched (partial/cancelled)");
    EXPECT_TRUE(DroppedAfterSelect(mark));
}

TEST_F(JobListRunTest, aLimitOfOneHundredOnFiveHundredMatches)
{
    _ReportFixedRecord doc = OneTimeReport(1 | 2 | 4 | 8 | 16 | 64 | 128);
    SetText(doc.JobId, "20001-20500");
    doc.SelectRowCount = 100;
    CJobListManager m;
    ASSERT_EQ(m.SetUpQuery(TRUE, doc, &rpc_, &EveryJobListRight(), pool()), 0);
    RecordingHost host;
    CJobListRun run(m, host);
    EXPECT_EQ(run.ExecuteReport(Context(&doc, 1)), 100);
    EXPECT_EQ(run.MatchedCount(), 500u);
    EXPECT_EQ(host.progress.back(), "Retrieving 99 of 500... (press ESC to cancel)");
    const CString title = JobListTitle(1, doc.Name, run.MatchedCount(), run.Partial(), run.LimitFlag(),
                                       m.GetRowLimit(), run.Totals());
    EXPECT_STREQ(title.GetString(), "One time search - 500 jobs matched [limit 100]");
}

TEST_F(JobListRunTest, aLockedJobIsMarkedOnItsFirstRowOnly)
{
    // Job 5001 matches its medical record number twice and comes twice.
    _ReportFixedRecord doc = OneTimeReport(1 | 2 | 4 | 8 | 16 | 64 | 128, "0,10,1,10,34,10");
    SetText(doc.JobId, "5001-5003");
    // Locked by another user of the world.
    CServerRpcConnection other;
    ASSERT_EQ(ConnectToTestServer(other, server_->process(), false), 0);
    DWORD token = 0;
    ASSERT_EQ(other.RegisterClient("", "station-lock", "HOST", "jdoe", 3, 1, &token), 0);
    ASSERT_EQ(other.VerifyLogonClientUser("jdoe", "Secret1"), 0);
    ASSERT_EQ(other.LockAudioJobOnly(1, 5001, 0), 0);
    CJobListManager m;
    ASSERT_EQ(m.SetUpQuery(TRUE, doc, &rpc_, &EveryJobListRight(), pool()), 0);
    RecordingHost host;
    CJobListRun run(m, host);
    EXPECT_EQ(run.ExecuteReport(Context(&doc, 1)), 4);
    other.UnlockAudioJobOnly(1, 5001);
    other.FreeBinding();
    ASSERT_EQ(host.rows.size(), 4u);
    EXPECT_EQ(host.rows[0].jobId, 5001u);
    EXPECT_EQ(host.rows[0].cells[1], "USE_TR");
    EXPECT_EQ(host.rows[1].jobId, 5001u);
    EXPECT_EQ(host.rows[1].locked, 0);
    EXPECT_NE(host.rows[1].cells[1], "USE_TR");
    EXPECT_EQ(host.rows[2].locked, 0);
}

TEST_F(JobListRunTest, aPromptedReportAsksAtEveryRunAndKeepsItsMarker)
{
    _ReportFixedRecord doc = OneTimeReport(1 | 2 | 4 | 8 | 16 | 64 | 128);
    SetText(doc.DateRangeDictated, "?P");
    SetText(doc.JobId, "20001-20500");
    CJobListManager m;
    ASSERT_EQ(m.SetUpQuery(TRUE, doc, &rpc_, &EveryJobListRight(), pool()), 0);
    RecordingHost host;
    CJobListRun run(m, host);
    // A range before every demo job: nothing matches.
    host.answers.push_back({IDOK, Expanded("<01/01/1990 00:00")});
    EXPECT_EQ(run.ExecuteReport(Context(&doc, 1)), 0);
    EXPECT_EQ(run.MatchedCount(), 0u);
    EXPECT_STREQ(m.GetReport().DateRangeDictated, "?p");
    EXPECT_STREQ(run.Answer(0).GetAnswer().GetString(), Expanded("<01/01/1990 00:00").c_str());
    // Asked again; a range after every demo job's start matches them all.
    host.answers.push_back({IDOK, Expanded(">01/01/1990 00:00")});
    EXPECT_EQ(run.ExecuteReport(Context(&doc, 1)), 500);
    ASSERT_EQ(host.prompts.size(), 2u);
    EXPECT_EQ(host.prompts[0], "Date D. Closed");
    EXPECT_EQ(host.prompts[1], "Date D. Closed");
    EXPECT_STREQ(m.GetReport().DateRangeDictated, "?p");

    // Cancel ends the run before anything is counted or selected.
    const size_t mark = LogMark();
    host.answers.push_back({IDCANCEL, ""});
    host.rows.clear();
    EXPECT_EQ(run.ExecuteReport(Context(&doc, 1)), 0);
    EXPECT_TRUE(host.rows.empty());
    EXPECT_EQ(CountWith(mark, "INTO #"), 0u);
    EXPECT_EQ(CountWith(mark, "COUNT("), 0u);
    // Forgotten when the window closes.
    run.ForgetPromptAnswers();
    EXPECT_TRUE(run.Answer(0).IsUnanswered());
}

TEST(JobListCaptions, titlesAndStatusLines)
{
    JobListTotals totals;
    EXPECT_STREQ(JobListTitle(1, "x", 1, 0, 0, 0, totals).GetString(), "One time search - 1 job matched");
    EXPECT_STREQ(JobListTitle(0, "Mine", 1, 0, 0, 0, totals).GetString(), "Mine - 1 job matched");
    EXPECT_STREQ(JobListTitle(0, "Mine", 0, 0, 0, 0, totals).GetString(), "Mine - 0 matched");
    totals.lengthShown = true;
    totals.lengthSum = 86400 + 3661;
    EXPECT_STREQ(JobListTitle(0, "Mine", 7, 0, 1, 5, totals).GetString(), "Mine - 7 matched [limit 5] (1 01:01:01)");
    totals.lengthSum = 59;
    EXPECT_STREQ(JobListTitle(0, "Mine", 7, 1, 1, 5, totals).GetString(),
                 "Mine - 7 matched (partial/cancelled) (00:00:59)");
    // A report name holding a format directive is shown as it stands.
    EXPECT_STREQ(JobListTitle(0, "%s%n", 2, 0, 0, 0, JobListTotals{}).GetString(), "%s%n - 2 matched");

    JobListTotals tat;
    tat.totalTatShown = true;
    EXPECT_STREQ(JobListStatusLine(tat, false, 1, 0).GetString(), ", Avg Total TAT (00:00:00)");
    tat.trnTatShown = true;
    tat.totalTatSum = 3 * 86400;
    tat.trnTatSum = 100;
    tat.tatCount = 2;
    EXPECT_STREQ(JobListStatusLine(tat, false, 1, 0).GetString(),
                 ", Avg Total TAT (1 12:00:00), Avg TRN TAT (00:00:50)");
    JobListTotals none;
    EXPECT_STREQ(JobListStatusLine(none, true, 1, 300 * 60).GetString(), " Server Time (GMT-05:00)");
    EXPECT_STREQ(JobListStatusLine(none, true, 2, -330 * 60).GetString(), " Local Time (GMT+05:30)");
    EXPECT_STREQ(JobListStatusLine(none, true, 0, 0).GetString(), " (GMT+00:00)");
    EXPECT_STREQ(JobListStatusLine(none, true, 3, 300 * 60).GetString(), " (Relative Time)");
    EXPECT_STREQ(JobListStatusLine(none, true, 7, 0).GetString(), "(GMT+00:00)");
    EXPECT_STREQ(JobListStatusLine(none, false, 2, 60).GetString(), "");
}

// The audit pair frames every run that reaches the fetch, cancelled or not,
// under the user's name with the report's name; a run that stops at its
// prompts leaves only the first entry.
TEST_F(JobListRunTest, theAuditPairFramesEveryRunThatReachesTheFetch)
{
    struct Case {
        const char* name;
        const char* prompt;  // the criterion DateRangeDictated
        int cancelAtRow;
        std::vector<int32_t> events;
    };
    const Case cases[] = {
        {"Audited whole", "", -1, {300005, 300006}},
        {"Audited cancelled", "", 5, {300005, 300006}},
        {"Audited prompt unanswered", "?p", -1, {300005}},
    };
    for (const Case& c : cases) {
        _ReportFixedRecord doc = OneTimeReport(1 | 2, "0,10,1,10");
        SetText(doc.Name, c.name);
        SetText(doc.DateRangeDictated, c.prompt);
        CJobListManager m;
        ASSERT_EQ(m.SetUpQuery(TRUE, doc, &rpc_, &EveryJobListRight(), pool()), 0);
        RecordingHost host;
        host.cancelAtRow = c.cancelAtRow;
        CJobListRun run(m, host);
        const int32_t before = LastAuditId();
        run.ExecuteReport(Context(&doc, 1));
        const std::vector<AuditRow> audits = RunAudits(before);
        ASSERT_EQ(audits.size(), c.events.size()) << c.name;
        for (size_t i = 0; i < audits.size(); ++i) {
            EXPECT_EQ(audits[i].event, c.events[i]) << c.name;
            EXPECT_EQ(audits[i].who, "demo") << c.name;
            EXPECT_EQ(audits[i].first, c.name);
            EXPECT_EQ(audits[i].second, "Report") << c.name;
        }
    }
}

// A count or a total that fails is never shown as a result: the title says
// the list is partial, and no internal status box follows the server's own
// message.  The first count of the suite fails, and every total.
class JobListRunFaultTest : public JobListRunTest {
protected:
    static void SetUpTestSuite()
    {
        StartWorld("zav-jlf-", {"--db-fault", " SELECT COUNT(", "--db-fault-error", "1205", "--db-fault-count", "1",
                                "--db-fault", " SELECT SUM(", "--db-fault-error", "1205"});
    }
};

TEST_F(JobListRunFaultTest, aFailedCountOrTotalMarksTheTitlePartial)
{
    struct Case {
        const char* display;
        bool countFails;  // else the count works and only the total fails
    };
    // Token 13 (length) on display adds a total to the run.
    const Case cases[] = {{"0,10,1,10", true}, {"0,10,13,8", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        _ReportFixedRecord doc = OneTimeReport(1 | 2, c.display);
        CJobListManager m;
        ASSERT_EQ(m.SetUpQuery(TRUE, doc, &rpc_, &EveryJobListRight(), pool()), 0);
        RecordingHost host;
        CJobListRun run(m, host);
        const int rows = run.ExecuteReport(Context(&doc, 1));
        if (c.countFails) {
            EXPECT_EQ(rows, 0);
            EXPECT_EQ(run.MatchedCount(), 0u);
        } else {
            EXPECT_GT(rows, 0);
            EXPECT_EQ(uint64_t(rows), run.MatchedCount());
        }
        EXPECT_EQ(run.Partial(), 1);
        EXPECT_TRUE(host.errors.empty());
        const std::string title = JobListTitle(1, doc.Name, run.MatchedCount(), run.Partial(), run.LimitFlag(), 0,
                                               run.Totals())
                                      .GetString();
        EXPECT_NE(title.find(" matched (partial/cancelled)"), std::string::npos) << title;
    }
}

// A fetch of the locks that fails is said once, after the rows of a run
// that otherwise worked (a run that fails on the database too says only
// that).  Every fetch of the locks fails.
class JobListRunLockFaultTest : public JobListRunTest {
protected:
    static void SetUpTestSuite() { StartWorld("zav-jll-", {"--fault-opnum", "40", "--fault-status", "5"}); }
};

TEST_F(JobListRunLockFaultTest, aFailedFetchOfTheLocksIsSaidOnceAfterTheRows)
{
    _ReportFixedRecord doc = OneTimeReport(1 | 2, "0,10,1,10");
    CJobListManager m;
    ASSERT_EQ(m.SetUpQuery(TRUE, doc, &rpc_, &EveryJobListRight(), pool()), 0);
    struct SayingHost : RecordingHost {
        size_t rowsWhenSaid = 0;
        void ErrorBox(long status) override
        {
            rowsWhenSaid = rows.size();
            RecordingHost::ErrorBox(status);
        }
    } host;
    CJobListRun run(m, host);
    const int rows = run.ExecuteReport(Context(&doc, 1));
    EXPECT_GT(rows, 0);
    EXPECT_EQ(run.Partial(), 0);
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors[0], 5);
    EXPECT_EQ(host.rowsWhenSaid, size_t(rows));
}
