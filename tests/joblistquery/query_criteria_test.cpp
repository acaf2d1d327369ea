// The first select's conditions against the demonstration world: each kind
// of criterion alone and several together counted by the query and by a
// statement written by hand, with the term the server received; the status
// mask (purged jobs only); the refusal of criteria that are not of the
// filter language; the totals.
#include "support/loaded_rights.h"
#include "support/query_support.h"

#include "ui/sonvale_security.h"

namespace {

// One criterion checked two ways: the count from where is compared with the query's own count, and
// term must occur in the statement the server logged. The two may be worded differently, IN
// against OR for instance, as long as they select the same jobs.
struct CriterionCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*apply)(_ReportFixedRecord&);
    const char* where;  // the hand-written condition over Aud_Online
    const char* term;   // a part of the count statement's text
};

// User ids and field values are stored right-aligned in 25 characters, so jdoe is written with 21
// blanks before it and asmith with 19. Numeric columns such as Priority are compared without
// quotes or padding. A comma in a criterion means OR, and a hyphen between two values means
// BETWEEN with both ends included.
const CriterionCase kCases[] = {
    {"dictator", [](_ReportFixedRecord& r) { Set(r.UserId, "jdoe"); },
     "DictatorId = '                     jdoe'", "DictatorId = '                     jdoe'"},
    {"transcriptionist", [](_ReportFixedRecord& r) { Set(r.TranscriptionistUserid, "asmith,tbrown"); },
     "TranscriptionistId IN ('                   asmith', '                   tbrown')",
     "(TranscriptionistId = '                   asmith' OR TranscriptionistId = '                   tbrown')"},
    {"dictatorSite", [](_ReportFixedRecord& r) { Set(r.Site, "3,4"); }, "DictatorSite IN (3, 4)",
     "(DictatorSite = 3 OR DictatorSite = 4)"},
    {"transcriptionistSite", [](_ReportFixedRecord& r) { Set(r.TranscriptionistSite, "=3"); },
     "TranscriptionistSite = 3", "(TranscriptionistSite = 3)"},
    {"jobIdRange", [](_ReportFixedRecord& r) { Set(r.JobId, "5001-5010,20005"); },
     "(JobId BETWEEN 5001 AND 5010 OR JobId = 20005)", "((JobId BETWEEN 5001 AND 5010) OR JobId = 20005)"},
    {"priority", [](_ReportFixedRecord& r) { Set(r.Priority, "200"); }, "Priority = 200", "(Priority = 200)"},
    {"length", [](_ReportFixedRecord& r) { Set(r.Length, ">=250"); }, "Length >= 250", "(Length >= 250)"},
    {"workType", [](_ReportFixedRecord& r) { Set(r.Field2, "XRAY"); }, "Field2 = '                     XRAY'",
     "(Field2 = '                     XRAY')"},
    {"field1Range", [](_ReportFixedRecord& r) { Set(r.Field1, "2000100-2000199"); },
     "Field1 BETWEEN '                  2000100' AND '                  2000199'",
     "((Field1 BETWEEN '                  2000100' AND '                  2000199'))"},
    // Dates are typed in local time (five hours behind GMT).
    {"dictated", [](_ReportFixedRecord& r) { Set(r.DateRangeDictated, "12/05/2026 00:00:00-12/05/2026 23:59:59"); },
     "DateDictClosed BETWEEN '12/05/2026 05:00:00' AND '12/06/2026 04:59:59'",
     "((DateDictClosed BETWEEN '12/05/2026 05:00:00' AND '12/06/2026 04:59:59'))"},
    {"created", [](_ReportFixedRecord& r) { Set(r.DateRangeDictCreated, ">=12/27/2026 00:00:00"); },
     "DateDictCreated >= '12/27/2026 05:00:00'", "(DateDictCreated >= '12/27/2026 05:00:00')"},
    {"transBegin", [](_ReportFixedRecord& r) { Set(r.DateRangeTransBegin, "<12/02/2026 00:00:00"); },
     "DateTransBegin < '12/02/2026 05:00:00'", "(DateTransBegin < '12/02/2026 05:00:00')"},
    {"flags", [](_ReportFixedRecord& r) { r.Flags = 0x200; }, "(Flags & 512) = 512", "((Flags & 512) = 512)"},
    {"proxyDictator", [](_ReportFixedRecord& r) { Set(r.ProxyDictatorId, "nobody"); },
     "ProxyDictatorId = '                   nobody'", "(ProxyDictatorId = '                   nobody')"},
    {"recognition", [](_ReportFixedRecord& r) { Set(r.ZASState, "0"); }, "ZASCurrentState = 0",
     "(ZASCurrentState = 0)"},
    {"combined",
     [](_ReportFixedRecord& r) {
         Set(r.UserId, "jdoe");
         Set(r.Site, "1");
         Set(r.Priority, "100");
         Set(r.Length, "<200");
         // Bit n of the mask stands for status n, so 1 | 8 selects statuses 0 and 3, as the IN
         // list below says. Only the length term is looked for in the statement; the other
         // conditions are covered by the count.
         r.DatabaseMask = 1 | 8;
     },
     "DictatorId = '                     jdoe' AND DictatorSite = 1 AND Priority = 100 AND Length < 200 AND "
     "CurrentAudioTableIndex IN (0, 3)",
     " AND (Length < 200)"},
};

}  // namespace

// The checks are member functions run from one test body. A failed ASSERT inside one of them
// returns from that function only, so the checks after it still run and report their own results.
class Criteria : public JobListQueryTest {
protected:
    void countsTheJobsTheConditionSelects(const CriterionCase& k);
    void statusMaskChoosesTheStatusesInItsOrder();
    void aMaskWithThePurgedBitListsOnlyPurgedJobs();
    void permissionMasksLimitTheJobs();
    void totalsAddUpInSixtyFourBitsAndCompletedOnlyKeepsFinishedJobs();
    void aSavedReportIsReadByItsId();
};

// The server starts once per test program, so related checks share a test.
TEST_F(Criteria, eachKindAloneAndTogetherTheStatusMaskThePermissionMasksAndTheTotals)
{
    for (const CriterionCase& k : kCases) {
        SCOPED_TRACE(k.name);
        countsTheJobsTheConditionSelects(k);
    }
    statusMaskChoosesTheStatusesInItsOrder();
    aMaskWithThePurgedBitListsOnlyPurgedJobs();
    permissionMasksLimitTheJobs();
    totalsAddUpInSixtyFourBitsAndCompletedOnlyKeepsFinishedJobs();
    aSavedReportIsReadByItsId();
}

// With FALSE as its first argument SetUpQuery loads the stored report that UniqueId names, so the
// name, user and columns expected below come from the database and not from the record passed in.
void Criteria::aSavedReportIsReadByItsId()
{
    // The sample's ninth report, "Jane Doe's jobs".
    _ReportFixedRecord r = MakeReport();
    r.UniqueId = 9;
    CJobListManager m;
    ASSERT_EQ(m.SetUpQuery(FALSE, r, &rpc_, &EveryJobListRight(), pool()), 0);
    EXPECT_STREQ(m.GetReport().Name, "Jane Doe's jobs");
    EXPECT_STREQ(m.GetReport().UserId, "jdoe");
    EXPECT_EQ(m.GetDisplayTokens(), (std::vector<int>{0, 1, 2, 19, 13}));
    CDBConnection c(pool());
    uint64_t count = 0;
    ASSERT_EQ(m.CountJobs(c, count), 0);
    EXPECT_EQ(count, uint64_t(CountOf(c, "SELECT COUNT(*) FROM SonvOnline.dbo.Aud_Online WHERE DictatorId = "
                                         "'                     jdoe' AND CurrentAudioTableIndex <> 5")));
    // An id with no stored report must make the set-up itself fail, with its own error code.
    r.UniqueId = 999;
    CJobListManager missing;
    EXPECT_EQ(missing.SetUpQuery(FALSE, r, &rpc_, &EveryJobListRight(), pool()), -143);
}

void Criteria::countsTheJobsTheConditionSelects(const CriterionCase& k)
{
    // Messages left by the previous criterion would otherwise fail the check at the end that this
    // one raised none.
    boxes_.Clear();
    _ReportFixedRecord r = MakeReport();
    k.apply(r);
    CJobListManager m;
    ASSERT_EQ(Prepare(m, r), 0);
    // Status 5 marks purged jobs, which the default report does not list, so the hand-written
    // count leaves them out too. For the combined case, which already names statuses 0 and 3, the
    // extra condition changes nothing.
    const long expected = CountOf("SELECT COUNT(*) FROM SonvOnline.dbo.Aud_Online WHERE " + std::string(k.where) +
                                  " AND CurrentAudioTableIndex <> 5");
    // The expected count is cast to an unsigned type below, where a negative result would turn
    // into a huge number; it is stopped here instead.
    ASSERT_GE(expected, 0);
    const size_t mark = LogMark();
    CDBConnection c(pool());
    // Starts away from zero so that a criterion that matches no job cannot pass merely because
    // CountJobs left the variable untouched.
    uint64_t count = 99;
    const int counted = m.CountJobs(c, count);
    // Fetched before the result is asserted, so that a failure can print the statement along with
    // the first message box, if there was one.
    const std::string statement = StatementWith(mark, "COUNT(JobId)");
    ASSERT_EQ(counted, 0) << statement << (boxes_.Calls().empty() ? "" : boxes_.Calls()[0].text.GetString());
    EXPECT_EQ(count, uint64_t(expected));
    EXPECT_NE(statement.find(k.term), std::string::npos) << statement;
    EXPECT_TRUE(boxes_.Calls().empty());
}

void Criteria::statusMaskChoosesTheStatusesInItsOrder()
{
    // The mask is 131, bits 0, 1 and 7, which must come out as statuses 0, 1 and 7.
    _ReportFixedRecord r = MakeReport(1 | 2 | 128);
    CJobListManager m;
    ASSERT_EQ(Prepare(m, r), 0);
    const size_t mark = LogMark();
    CDBConnection c(pool());
    uint64_t count = 0;
    ASSERT_EQ(m.CountJobs(c, count), 0);
    EXPECT_EQ(count, uint64_t(CountOf("SELECT COUNT(*) FROM SonvOnline.dbo.Aud_Online WHERE "
                                      "CurrentAudioTableIndex IN (0, 1, 7)")));
    const std::string statement = StatementWith(mark, "COUNT(JobId)");
    EXPECT_NE(statement.find("FROM SonvOnline.dbo.Aud_Online"), std::string::npos) << statement;
    // The blank after each number is part of the search: without it the term for status 1 would
    // also be found in one for status 10.
    for (const char* term : {"CurrentAudioTableIndex = 0 ", "CurrentAudioTableIndex = 1 ", "CurrentAudioTableIndex = 7 "})
        EXPECT_NE(statement.find(term), std::string::npos) << term << statement;
    EXPECT_EQ(statement.find("CurrentAudioTableIndex = 3"), std::string::npos) << statement;
}

void Criteria::aMaskWithThePurgedBitListsOnlyPurgedJobs()
{
    // Bit 5 (32) is the purged status. It overrides the bits for statuses 0 and 3 set beside it:
    // the count must be the purged jobs alone, taken from their own table with no status
    // condition.
    _ReportFixedRecord r = MakeReport(32 | 1 | 8);
    CJobListManager m;
    ASSERT_EQ(Prepare(m, r), 0);
    const size_t mark = LogMark();
    CDBConnection c(pool());
    uint64_t count = 0;
    ASSERT_EQ(m.CountJobs(c, count), 0);
    EXPECT_EQ(count, 60u + 300u);
    const std::string statement = StatementWith(mark, "COUNT(JobId)");
    EXPECT_NE(statement.find("FROM SonvOffline.dbo.Aud_Purged"), std::string::npos) << statement;
    EXPECT_EQ(statement.find("CurrentAudioTableIndex"), std::string::npos) << statement;

    // The rows are purged jobs, read from the purged table.
    QueryRun run = Run(m, c);
    ASSERT_EQ(run.execute, 1);
    ASSERT_EQ(run.rows.size(), 360u);
    for (const ResultRow& row : run.rows) EXPECT_EQ(row.job.CurrentAudioTableIndex, 5) << row.job.JobId;
}

void Criteria::permissionMasksLimitTheJobs()
{
    _RPC_AdminGroupFixedRecord group;
    // Cleared first so that the masks not set below are empty strings and limit nothing.
    std::memset(&group, 0, sizeof group);
    Set(group.MaskDictatorSite, "1");
    Set(group.MaskDictatorUserid, "jdoe,cdavis");
    SonvaleSecurity rights(&group);
    _ReportFixedRecord r = MakeReport();
    CJobListManager m;
    ASSERT_EQ(Prepare(m, r, &rights), 0);
    const size_t mark = LogMark();
    CDBConnection c(pool());
    uint64_t count = 0;
    ASSERT_EQ(m.CountJobs(c, count), 0);
    EXPECT_EQ(count, uint64_t(CountOf("SELECT COUNT(*) FROM SonvOnline.dbo.Aud_Online WHERE DictatorSite = 1 AND "
                                      "DictatorId IN ('                     jdoe', '                   cdavis')")));
    // Equal counts would also be reached if both were zero, so the masks must let some jobs
    // through for the comparison to mean anything.
    EXPECT_GT(count, 0u);
    // The report sets neither a site nor a user, so both terms can only come from the group's
    // masks. The two masks are joined by AND, the users within one by OR.
    const std::string statement = StatementWith(mark, "COUNT(JobId)");
    EXPECT_NE(statement.find("(DictatorSite = 1) AND (DictatorId = '                     jdoe' OR DictatorId = "
                             "'                   cdavis')"),
              std::string::npos)
        << statement;

    // The columns the masks need are among the temporary table's.
    ASSERT_EQ(m.SetTempResultTable(), 1);
    EXPECT_GE(m.SelectedColumnPosition(22), 0);  // DictatorSite
    EXPECT_GE(m.SelectedColumnPosition(1), 0);   // DictatorId
}

TEST_F(Criteria, thoseNotOfTheFilterLanguageAreRefusedBeforeAnyStatement)
{
    struct Bad {
        const char* what;
        void (*apply)(_ReportFixedRecord&);
    };
    // Some of these are refused for their column or form and not for stray characters: a range is
    // accepted for job ids but not for sites, and <>100 is refused although other comparisons such
    // as >= and < are accepted.
    const Bad bad[] = {
        {"site", [](_ReportFixedRecord& r) { Set(r.Site, "1) OR (1=1"); }},
        {"site range", [](_ReportFixedRecord& r) { Set(r.Site, "1-9"); }},
        {"transcriptionist site", [](_ReportFixedRecord& r) { Set(r.TranscriptionistSite, "3;DELETE"); }},
        {"job id", [](_ReportFixedRecord& r) { Set(r.JobId, "1 OR 1=1"); }},
        {"user", [](_ReportFixedRecord& r) { Set(r.UserId, "a'b"); }},
        {"not equal", [](_ReportFixedRecord& r) { Set(r.Priority, "<>100"); }},
        {"date", [](_ReportFixedRecord& r) { Set(r.DateRangeDictated, "yesterday'--"); }},
        {"unanswered prompt", [](_ReportFixedRecord& r) { Set(r.DateRangePurged, "?p"); }},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        boxes_.Clear();
        _ReportFixedRecord r = MakeReport();
        b.apply(r);
        CJobListManager m;
        // Set-up accepts the report; the criteria are refused only when the run builds its
        // conditions.
        ASSERT_EQ(Prepare(m, r), 0);
        const size_t mark = LogMark();
        CDBConnection c(pool());
        QueryRun run = Run(m, c);
        // CountJobs returns 0 on success, so 1 is the refusal, while for the select into and the
        // execute 1 is success. No stage may succeed after the refusal.
        EXPECT_EQ(run.countResult, 1);
        EXPECT_EQ(run.count, 0u);
        EXPECT_EQ(run.selectInto, 0);
        EXPECT_NE(run.execute, 1);
        EXPECT_TRUE(run.rows.empty());
        // Other statements may be logged during the run, but none may touch the job table or
        // create a temporary table.
        for (const std::string& s : Statements(mark)) {
            EXPECT_EQ(s.find("Aud_Online"), std::string::npos) << s;
            EXPECT_EQ(s.find("INTO #"), std::string::npos) << s;
        }
        // One message for the run, from the check that failed.
        ASSERT_EQ(boxes_.Calls().size(), 1u);
        EXPECT_EQ(boxes_.Calls()[0].caption, CString("Error"));
    }
}

void Criteria::totalsAddUpInSixtyFourBitsAndCompletedOnlyKeepsFinishedJobs()
{
    _ReportFixedRecord r = MakeReport();
    Set(r.JobId, "5001-5005");
    CJobListManager m;
    ASSERT_EQ(Prepare(m, r), 0);
    CDBConnection c(pool());
    uint64_t sum = 0, count = 0;
    // The last argument limits the total to completed jobs. With FALSE all five jobs count, and
    // their lengths add up to 605; with TRUE below only two of them remain, with a sum of 4424.
    ASSERT_EQ(m.TotalJobs(c, AudioCol::Length, sum, count, FALSE), 0);
    EXPECT_EQ(sum, 15u + 68u + 121u + 174u + 227u);
    EXPECT_EQ(count, 5u);
    ASSERT_EQ(m.TotalJobs(c, AudioCol::TotalTAT, sum, count, TRUE), 0);  // of Signed Off and Transferred
    EXPECT_EQ(sum, 2076u + 2348u);
    EXPECT_EQ(count, 2u);
    // Completed-only totals use a narrower set of statuses, which must not stay behind in the
    // report: later queries of the same manager still need the full mask.
    EXPECT_EQ(m.GetReport().DatabaseMask, kAllOnline);

    // Without a completed status nothing runs.
    _ReportFixedRecord open = MakeReport(1 | 2);
    CJobListManager m2;
    ASSERT_EQ(Prepare(m2, open), 0);
    const size_t mark = LogMark();
    ASSERT_EQ(m2.TotalJobs(c, AudioCol::TotalTAT, sum, count, TRUE), 0);
    // Both variables still held 4424 and 2 from the total above, so the zeros show that the call
    // resets them even when it sends no statement.
    EXPECT_EQ(sum, 0u);
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(StatementWith(mark, "SUM(").empty());
}
