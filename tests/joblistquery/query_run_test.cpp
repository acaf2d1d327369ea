// Whole runs of the query against the demonstration world: the temporary
// table and its name, the joined result rows (sites, users, id-field
// matches, a duplicate match, a row without a match after one with it), the
// sort by a column not on display, the row limit, the accession numbers,
// and what a run leaves on the session (no table, no row limit), failed
// runs included.
#include "support/loaded_rights.h"
#include "support/query_support.h"

#include "joblist/job_list_query_columns.h"
#include "joblist/job_list_query_internal.h"

#include <algorithm>
#include <set>
#include <unistd.h>

namespace {

std::string Trimmed(const char* text)
{
    std::string s(text);
    s.erase(0, s.find_first_not_of(' '));
    return s;
}

}  // namespace

class Runs : public JobListQueryTest {
protected:
    void theResultRowsCarryTheLookedUpTextsOfEachJob();
    void aSortByAColumnNotOnDisplayStillOrdersTheRows();
    void aLimitKeepsTheFirstRowsInTheReportsOrderAndIsResetAfterwards();
    void aFailedRunLeavesNoTableAndNoRowLimitOnTheSession();
    void aTableLeftByAnEarlierRunIsDroppedQuietlyFirst();
};

// The server starts once per test program, so related checks share a test.
TEST_F(Runs, rowsSortLimitAndWhatARunLeavesBehind)
{
    theResultRowsCarryTheLookedUpTextsOfEachJob();
    aSortByAColumnNotOnDisplayStillOrdersTheRows();
    aLimitKeepsTheFirstRowsInTheReportsOrderAndIsResetAfterwards();
    aFailedRunLeavesNoTableAndNoRowLimitOnTheSession();
    aTableLeftByAnEarlierRunIsDroppedQuietlyFirst();
}

void Runs::theResultRowsCarryTheLookedUpTextsOfEachJob()
{
    // Job id, D. Site, D. Site (Text), D. Name, T. Site (Text), T. Name,
    // Field 1 (Text), Length twice.
    _ReportFixedRecord r = MakeReport(kAllOnline, "0,6,2,8,30,20,31,20,32,20,33,20,34,20,13,8,40,8");
    Set(r.JobId, "5001-5003");
    CJobListManager m;
    ASSERT_EQ(Prepare(m, r), 0);
    const size_t mark = LogMark();
    CDBConnection c(pool());
    QueryRun run = Run(m, c);
    ASSERT_EQ(run.countResult, 0);
    EXPECT_EQ(run.count, 3u);
    ASSERT_EQ(run.selectInto, 1);
    ASSERT_EQ(run.execute, 1);
    EXPECT_EQ(run.drop, 1);

    // Job 5001 matches its medical record number twice: it comes twice.
    ASSERT_EQ(run.rows.size(), 4u);
    std::vector<uint32_t> ids;
    for (const ResultRow& row : run.rows) ids.push_back(row.job.JobId);
    EXPECT_EQ(ids, (std::vector<uint32_t>{5001, 5001, 5002, 5003}));
    std::set<std::string> wards;
    for (int i = 0; i < 2; ++i) {
        const ResultRow& row = run.rows[size_t(i)];
        EXPECT_EQ(Trimmed(row.job.DictatorId), "jdoe");
        EXPECT_EQ(row.job.DictatorSite, 1);
        EXPECT_STREQ(row.dictatorSite.Id, "MAIN");
        EXPECT_STREQ(row.dictatorSite.Name, "Main Hospital");
        EXPECT_STREQ(row.dictator.LastName, "Doe");
        EXPECT_STREQ(row.dictator.FirstName, "Jane");
        wards.insert(row.idFieldMatch[0].record.FieldName);
        EXPECT_EQ(row.job.Length, 15u);
    }
    EXPECT_EQ(wards, (std::set<std::string>{"Ward A", "Ward A2"}));

    // 5002 (rkumar of site 3, typed by asmith of site 1) follows a row whose
    // dictator was found: its own dictator is not, and reads empty.
    const ResultRow& second = run.rows[2];
    EXPECT_STREQ(second.dictatorSite.Name, "North Clinic");
    EXPECT_STREQ(second.dictator.LastName, "");
    EXPECT_STREQ(second.dictator.FirstName, "");
    EXPECT_STREQ(second.transcriptionistSite.Name, "Main Hospital");
    EXPECT_STREQ(second.transcriptionist.LastName, "Smith");
    EXPECT_STREQ(second.idFieldMatch[0].record.FieldName, "Ward B");
    // 5003: nobody matches, no field name.
    const ResultRow& third = run.rows[3];
    EXPECT_STREQ(third.dictator.LastName, "");
    EXPECT_STREQ(third.transcriptionist.LastName, "");
    EXPECT_STREQ(third.idFieldMatch[0].record.FieldName, "");
    EXPECT_STREQ(third.dictatorSite.Name, "South Clinic");

    // The statements as the server received them.
    const CString name = m.GetTempTableName();
    char expectedName[32];
    std::snprintf(expectedName, sizeof expectedName, "#%u", unsigned(rpc_.GetToken()));
    EXPECT_EQ(name, CString(expectedName));
    const std::string into = StatementWith(mark, "INTO " + std::string(name.GetString()));
    ASSERT_FALSE(into.empty());
    // Length is chosen once for tokens 13 and 40.
    size_t lengths = 0;
    for (size_t at = into.find("Length"); at != std::string::npos; at = into.find("Length", at + 1)) ++lengths;
    EXPECT_EQ(lengths, 1u) << into;
    const std::string result = StatementWith(mark, "FROM " + std::string(name.GetString()) + " B");
    ASSERT_FALSE(result.empty());
    for (const char* part : {"AS DictatorSiteName", "AS DictatorLastName", "AS DictatorFirstName",
                             "AS TranscriptionistLastName", "AS Field0FieldName", "SonvUserConfig.dbo.IdFieldMatch",
                             "*=", "FieldNumber = 0", "ORDER BY"})
        EXPECT_NE(result.find(part), std::string::npos) << part << " in " << result;
    // The dictator site's join term comes once for tokens 2 and 30.
    const std::string term = "B.DictatorSite *= C.UniqueId";
    EXPECT_NE(result.find(term), std::string::npos) << result;
    EXPECT_EQ(result.find(term), result.rfind(term)) << result;

    // Nothing is left on the session.
    EXPECT_FALSE(TableExists(c, name));
    EXPECT_EQ(PlainRows(c), 99);
}

void Runs::aSortByAColumnNotOnDisplayStillOrdersTheRows()
{
    // Status and dictator site only; sorted by job id, descending.
    _ReportFixedRecord r = MakeReport(kAllOnline, "1,10,2,10");
    Set(r.JobId, "5010-5030");
    r.SortSelection = 0;
    r.SortType = 1;
    CJobListManager m;
    ASSERT_EQ(Prepare(m, r), 0);
    CDBConnection c(pool());
    QueryRun run = Run(m, c);
    ASSERT_EQ(run.execute, 1);
    ASSERT_EQ(run.rows.size(), 21u);
    for (size_t i = 0; i < run.rows.size(); ++i) EXPECT_EQ(run.rows[i].job.JobId, 5030u - i);
}

void Runs::aLimitKeepsTheFirstRowsInTheReportsOrderAndIsResetAfterwards()
{
    _ReportFixedRecord r = MakeReport(kAllOnline, "0,10,4,10");
    Set(r.JobId, ">=20000");
    r.SelectRowCount = 25;
    r.SortSelection = 2;  // by priority, descending: the priority-200 jobs first
    r.SortType = 1;
    CJobListManager m;
    ASSERT_EQ(Prepare(m, r), 0);
    const size_t mark = LogMark();
    CDBConnection c(pool());
    QueryRun run = Run(m, c);
    EXPECT_EQ(run.count, 3000u);
    ASSERT_EQ(run.execute, 1);
    ASSERT_EQ(run.rows.size(), 25u);
    for (const ResultRow& row : run.rows) EXPECT_EQ(row.job.Priority, 200) << row.job.JobId;

    const std::vector<std::string> log = Statements(mark);
    auto at = [&log](const std::string& part, size_t from = 0) {
        for (size_t i = from; i < log.size(); ++i)
            if (log[i].find(part) != std::string::npos) return i;
        return log.size();
    };
    const size_t limit = at("SET ROWCOUNT 25"), into = at("INTO #"), reset = at("SET ROWCOUNT 0", limit);
    ASSERT_LT(limit, log.size());
    EXPECT_LT(limit, into);
    EXPECT_LT(into, reset);
    EXPECT_LT(reset, log.size());
    EXPECT_EQ(PlainRows(c), 99);

    // No limit: every matching job.
    r.SelectRowCount = 0;
    Set(r.JobId, "5001-5100");
    CJobListManager all;
    ASSERT_EQ(Prepare(all, r), 0);
    EXPECT_EQ(Run(all, c).rows.size(), 100u);
}

void Runs::aFailedRunLeavesNoTableAndNoRowLimitOnTheSession()
{
    _ReportFixedRecord r = MakeReport();
    Set(r.Field6, "FAILINTO");
    r.SelectRowCount = 10;
    CJobListManager m;
    ASSERT_EQ(Prepare(m, r), 0);
    CDBConnection c(pool());
    QueryRun run = Run(m, c);
    EXPECT_EQ(run.countResult, 1);
    EXPECT_EQ(run.selectInto, 0);
    EXPECT_NE(run.execute, 1);
    EXPECT_TRUE(run.rows.empty());
    EXPECT_FALSE(TableExists(c, m.GetTempTableName()));
    EXPECT_EQ(PlainRows(c), 99);
}

void Runs::aTableLeftByAnEarlierRunIsDroppedQuietlyFirst()
{
    _ReportFixedRecord r = MakeReport();
    Set(r.JobId, "5001-5004");
    CJobListManager m;
    ASSERT_EQ(Prepare(m, r), 0);
    CDBConnection c(pool());
    // A run whose drop never came.
    ASSERT_EQ(m.SelectIntoTempTable(c), 1);
    ASSERT_TRUE(TableExists(c, m.GetTempTableName()));
    m.ResetQuery();
    boxes_.Clear();
    QueryRun run = Run(m, c);
    ASSERT_EQ(run.selectInto, 1);
    EXPECT_EQ(run.rows.size(), 4u);
    EXPECT_FALSE(TableExists(c, m.GetTempTableName()));
    EXPECT_TRUE(boxes_.Calls().empty());

    // Without a server token the table is named after the thread.
    CJobListManager local;
    ASSERT_EQ(local.SetUpQuery(TRUE, r, static_cast<CServerRpcConnection*>(nullptr), &EveryJobListRight(), pool()), 0);
    QueryRun second = Run(local, c);
    EXPECT_EQ(second.rows.size(), 4u);
    char name[32];
    std::snprintf(name, sizeof name, "#%u", unsigned(::gettid()));
    EXPECT_EQ(local.GetTempTableName(), CString(name));
}

TEST_F(Runs, accessionNumbersBecomeOneTermPerJob)
{
    _ReportFixedRecord r = MakeReport();
    // Twelve jobs for one number: the lookup needs more room than it asks
    // for first.
    Set(r.AccessionNumber, "ACC-MANY,ACC-SHARED");
    CJobListManager m;
    ASSERT_EQ(Prepare(m, r), 0);
    EXPECT_EQ(m.GetAccessionFlag(), 1);
    ASSERT_EQ(m.GetAccessionJobIds().size(), 14u);
    long risError = -1, jobs = 0;
    ASSERT_EQ(m.LookupAccessionJobIds(risError, jobs), 0);
    EXPECT_EQ(risError, 0);
    EXPECT_EQ(jobs, 14);
    const size_t mark = LogMark();
    CDBConnection c(pool());
    QueryRun run = Run(m, c);
    EXPECT_EQ(run.count, 14u);
    ASSERT_EQ(run.rows.size(), 14u);
    EXPECT_EQ(run.rows.front().job.JobId, 20001u);
    const std::string statement = StatementWith(mark, "COUNT(JobId)");
    EXPECT_NE(statement.find("(JobId = 20101) OR (JobId = 20102)"), std::string::npos) << statement;

    // A number the server keeps asking more room for fails the lookup.
    Set(r.AccessionNumber, "ACC-GROWING");
    CJobListManager growing;
    EXPECT_EQ(Prepare(growing, r), -41);
    EXPECT_TRUE(growing.GetAccessionJobIds().empty());
    // Numbers that found nothing list no job at all.
    uint64_t count = 99;
    ASSERT_EQ(growing.CountJobs(c, count), 0);
    EXPECT_EQ(count, 0u);

    // More jobs than one query holds terms for: refused, nothing listed.
    ASSERT_EQ(RunText(c, "INSERT INTO SonvOnline.dbo.AccessionNumber (JobId, AccessionNumber) SELECT JobId, "
                         "'ACC-BOUND' FROM SonvOnline.dbo.Aud_Online WHERE JobId BETWEEN 20001 AND 20501"),
              1);
    Set(r.AccessionNumber, "ACC-BOUND");
    CJobListManager bound;
    EXPECT_EQ(Prepare(bound, r), JLQ_ACCESSION_TOO_MANY);
    EXPECT_TRUE(bound.GetAccessionJobIds().empty());
    ASSERT_EQ(bound.CountJobs(c, count), 0);
    EXPECT_EQ(count, 0u);
    // At the bound itself the query takes them all.
    ASSERT_EQ(RunText(c, "DELETE FROM SonvOnline.dbo.AccessionNumber WHERE JobId = 20501 AND AccessionNumber = "
                         "'ACC-BOUND'"),
              1);
    CJobListManager atBound;
    ASSERT_EQ(Prepare(atBound, r), 0);
    EXPECT_EQ(atBound.GetAccessionJobIds().size(), kMaxAccessionJobIds);
    ASSERT_EQ(atBound.CountJobs(c, count), 0);
    EXPECT_EQ(count, uint64_t(kMaxAccessionJobIds));
}

TEST(JobListQueryColumns, theDisplayListAndTheColumnTable)
{
    _ReportFixedRecord r = MakeReport(kAllOnline, "0,10,13,8,40,8,41,8,31,20");
    CJobListManager m;
    m.CopyReport(r);
    m.ParseDisplayList();
    EXPECT_EQ(m.GetDisplayTokens(), (std::vector<int>{0, 13, 40, 41, 31}));
    // (commas + 1) / 2 items: a last token without its width is dropped.
    Set(r.DisplayInformation, "0,10,1");
    m.CopyReport(r);
    m.ParseDisplayList();
    EXPECT_EQ(m.GetDisplayTokens(), (std::vector<int>{0}));
    Set(r.DisplayInformation, "0,10,1,20,2");
    m.CopyReport(r);
    m.ParseDisplayList();
    EXPECT_EQ(m.GetDisplayTokens(), (std::vector<int>{0, 1}));

    // Every token of the job list has its row, and every name is a column.
    for (int token = 0; token < 54; ++token) {
        const JobListQueryColumn* row = FindJobListQueryColumn(token);
        ASSERT_NE(row, nullptr) << token;
        if (*row->jobColumn) {
            EXPECT_GE(JobColumn(row->jobColumn), 0) << token;
        }
    }
    EXPECT_EQ(FindJobListQueryColumn(54), nullptr);
}
