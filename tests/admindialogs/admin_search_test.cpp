// The administration dialogs' searches against the test server with the
// demo seed, logged on as the demo user; the rows are compared with the
// server's own tables read from the same database files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "admindialogs/audit_rows.h"
#include "support/temp_folder.h"
#include "dbclient/db_rpc_pool.h"
#include "joblist/access_audit_query.h"
#include "joblist/djt_validation_query.h"
#include "joblist/quillet_db_pool.h"
#include "joblist/review_access_query.h"
#include "joblist/skipped_jobs_query.h"
#include "platform/message_box.h"
#include "rpc/server_rpc_connection.h"
#include "support/logged_on_demo.h"
#include "testserver/tsql/tsql_session.h"
#include "ui/list_export.h"

namespace {

// Runs the access audit, skipped job, review and validation queue searches through the logged-on
// pool and compares the rows with values fixed by the seed or with what the server's engine finds
// in the same files. Each test records message boxes from its first line and expects none at its
// end, so a search that reports trouble in a box fails even when its rows are right. Job numbers,
// sites and counts come from the seed, and a change there has to be followed here.
std::string S(const CString& s)
{
    return std::string(static_cast<const char*>(s), size_t(s.GetLength()));
}

// Logs on before each test body; pool_, the way to the server, and dbDir_, the folder of its
// database files, come from the base class.
class AdminSearch : public LoggedOnDemo {
protected:
    void SetUp() override { StartLoggedOn({}, true); }

    // The UniqueIds that the server's engine gives for `where`.
    std::set<uint32_t> ServerIds(const std::string& where) { return ServerAuditIds(dbDir_, where); }
};

// A set drops order and duplicates, so callers compare the row count separately.
std::set<uint32_t> Ids(const std::vector<AccessAuditRow>& rows)
{
    std::set<uint32_t> ids;
    for (const AccessAuditRow& r : rows) ids.insert(r.uniqueId);
    return ids;
}

// Sets checked as well, without which a bound does not take part in the search.
AccessAuditBound Bound(int y, int mo, int d, int h, int mi, int s)
{
    AccessAuditBound b;
    b.checked = true;
    b.year = y, b.month = mo, b.day = d, b.hour = h, b.minute = mi, b.second = s;
    return b;
}

TEST_F(AdminSearch, accessAuditSearchMatchesTheServersRows)
{
    ScopedMessageBoxRecorder boxes;
    // The where text is written by hand and run by the server's engine, independently of the
    // select that the search builds. The fixed count is needed too: two empty results would
    // otherwise agree with each other.
    const struct {
        const char* name;
        void (*fill)(AccessAuditSearch&);
        const char* where;
        size_t count;
    } cases[] = {
        {"every row", [](AccessAuditSearch&) {}, "", 12},
        {"one job", [](AccessAuditSearch& s) { s.jobId = "20001"; }, "WHERE VoiceJobId = 20001", 2},
        {"job not a number", [](AccessAuditSearch& s) { s.jobId = "abc"; }, "WHERE VoiceJobId = 0", 0},
        {"job and document",
         [](AccessAuditSearch& s) {
             // The reference condition names only the job, so the case expects document 504 to
             // exclude none of the 3 rows of job 20004.
             s.jobId = "20004";
             s.documentId = "504";
         },
         "WHERE VoiceJobId = 20004", 3},
        {"viewer with a quote", [](AccessAuditSearch& s) { s.viewerLastName = "O'Neill"; },
         "WHERE ViewerLastName = 'O''Neill'", 3},
        {"site and user",
         [](AccessAuditSearch& s) {
             s.siteId = "MAIN";
             s.userId = "jdoe";
         },
         "WHERE SiteId = 'MAIN' AND UserId = 'jdoe'", 3},
        {"from only", [](AccessAuditSearch& s) { s.from = Bound(2026, 12, 2, 0, 0, 0); },
         "WHERE WhenAccessed > '12/02/2026 00:00:00'", 8},
        {"to only", [](AccessAuditSearch& s) { s.to = Bound(2026, 12, 1, 12, 0, 0); },
         "WHERE WhenAccessed < '12/01/2026 12:00:00'", 2},
        {"both",
         [](AccessAuditSearch& s) {
             // With both bounds the reference includes the end points (>= and <=), while the cases
             // with a single bound use strict > and <. A row at exactly 09:00:00 would belong to
             // this range but not to "from only" with the same time.
             s.from = Bound(2026, 12, 1, 9, 0, 0);
             s.to = Bound(2026, 12, 2, 7, 16, 0);
         },
         "WHERE WhenAccessed >= '12/01/2026 09:00:00' AND WhenAccessed <= '12/02/2026 07:16:00'", 5},
        {"text and range",
         [](AccessAuditSearch& s) {
             s.mrn = "1000500";
             // The reference leaves the dates out: both rows with this MRN are expected to lie
             // within 2 December.
             s.from = Bound(2026, 12, 2, 0, 0, 0);
             s.to = Bound(2026, 12, 2, 23, 59, 59);
         },
         "WHERE MRN = '1000500'", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AccessAuditSearch s;
        c.fill(s);
        const std::vector<AccessAuditRow> rows = RunAccessAuditSearch(pool_.Get(), s);
        // Catches a row returned twice, which the comparison of id sets below cannot see.
        EXPECT_EQ(rows.size(), c.count);
        EXPECT_EQ(Ids(rows), ServerIds(c.where));
    }
    EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(AdminSearch, accessAuditTextsAndTheirCsvLines)
{
    ScopedMessageBoxRecorder boxes;
    // An untouched search has no term and no checked date, so it returns the whole seeded audit
    // table.
    const std::vector<AccessAuditRow> rows = RunAccessAuditSearch(pool_.Get(), AccessAuditSearch{});
    ASSERT_EQ(rows.size(), 12u);
    std::vector<ListRowTexts> cells;
    std::set<std::string> modes, objects;
    for (const AccessAuditRow& r : rows) {
        cells.push_back(r.texts);
        modes.insert(S(r.texts[3]));
        if (S(r.texts[3]) == "Delete") {  // object and system 3
            EXPECT_EQ(S(r.texts[2]), "");
            EXPECT_EQ(S(r.texts[4]), "");
        }
    }
    EXPECT_EQ(modes.count("Unknown (11)"), 1u);
    EXPECT_EQ(modes.count("Nolvex"), 1u);
    // Twelve rows and twelve different texts: each row has an access type of its own.
    EXPECT_EQ(modes.size(), 12u);
    const std::vector<CString> lines = CsvLines(AccessAuditHeadings(), cells);
    // One heading line and twelve rows.
    ASSERT_EQ(lines.size(), 13u);
    bool sawFormula = false;
    for (const CString& line : lines) {
        const std::string l = S(line);
        // Eighteen columns need 17 separators. The count is exact, so a comma left inside a cell
        // would fail here as an eighteenth.
        EXPECT_EQ(std::count(l.begin(), l.end(), ','), 17) << l;
        // A line break inside a cell would split one record over two lines of the export. The two
        // texts checked below must therefore come out joined by blanks.
        EXPECT_EQ(l.find('\n'), std::string::npos);
        EXPECT_EQ(l.find('\r'), std::string::npos);
        // Remembered outside the loop, so the test fails if the row with this text never appears.
        if (l.find("=SUM(A1:A9)") != std::string::npos) sawFormula = true;
        if (l.find("edited") != std::string::npos) {
            EXPECT_NE(l.find("edited  then saved"), std::string::npos);
        }
        if (l.find("first line") != std::string::npos) {
            EXPECT_NE(l.find("first line second line"), std::string::npos);
        }
    }
    EXPECT_TRUE(sawFormula);
    EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(AdminSearch, skippedJobsOfTheVisibleSitesWithLiteralDescriptions)
{
    ScopedMessageBoxRecorder boxes;
    // Sites by visibility: itself; the listed sites (none for EAST, 5); every site.
    EXPECT_EQ(LoadSkippedJobsVisibleSites(pool_.Get(), {1, 0}), (std::set<uint32_t>{1}));
    // The pair is the site id and its visibility: 0 for itself, 1 for the listed sites, 2 for
    // every site. With 1 and nothing listed the set is empty; the site itself is not added.
    EXPECT_TRUE(LoadSkippedJobsVisibleSites(pool_.Get(), {5, 1}).empty());
    const std::set<uint32_t> every = LoadSkippedJobsVisibleSites(pool_.Get(), {1, 2});
    EXPECT_EQ(every, (std::set<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8}));

    // Sorted job numbers, so the comparison does not depend on the order in which the server
    // returns rows.
    auto jobs = [](const std::vector<SkippedJobRow>& rows) {
        std::vector<std::string> out;
        for (const SkippedJobRow& r : rows) out.push_back(S(r.texts[2]));
        std::sort(out.begin(), out.end());
        return out;
    };
    // Job 999999 is not on line: the join leaves it out.
    const std::vector<SkippedJobRow> all = RunSkippedJobsSearch(pool_.Get(), "", every);
    EXPECT_EQ(jobs(all), (std::vector<std::string>{"22900", "22901", "22902", "22903"}));
    EXPECT_EQ(jobs(RunSkippedJobsSearch(pool_.Get(), "", {1})), (std::vector<std::string>{"22900", "22901"}));
    // The user narrows the result within the visible sites: of the four jobs, two are asmith's.
    EXPECT_EQ(jobs(RunSkippedJobsSearch(pool_.Get(), "asmith", every)),
              (std::vector<std::string>{"22902", "22903"}));
    EXPECT_TRUE(RunSkippedJobsSearch(pool_.Get(), "nobody", every).empty());
    // An empty site set must find nothing. Treating it as "no site condition" would show jobs to a
    // user who may see no site.
    EXPECT_TRUE(RunSkippedJobsSearch(pool_.Get(), "", {}).empty());

    // Keyed by job number because the row order is not fixed here.
    std::map<std::string, std::string> descriptions;
    for (const SkippedJobRow& r : all) {
        // Ends the test before texts[4] is read from a row that is too short.
        ASSERT_EQ(r.texts.size(), 5u);
        descriptions[S(r.texts[2])] = S(r.texts[4]);
    }
    EXPECT_EQ(descriptions["22900"], "Job skipped by jdoe: no audio (100%)");
    // The %n and %x must arrive as plain characters; reading a description as a format a second
    // time would consume them.
    EXPECT_EQ(descriptions["22901"], "abcdef%n%x");
    EXPECT_EQ(descriptions["22902"], "Job skipped by asmith: left, for later (100%)");
    EXPECT_EQ(descriptions["22903"], "%s%n%n%x");
    EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(AdminSearch, reviewAccessesFollowTheReportSitesVisibility)
{
    ScopedMessageBoxRecorder boxes;
    // Joins job, site and user without sorting, because the order is part of what is checked. The
    // first call asks for 22951, 22950 and 20002, so the rows of 22951 come first, and 20002 has
    // none to show.
    auto texts = [](const std::vector<ReviewAccessRow>& rows) {
        std::vector<std::string> out;
        for (const ReviewAccessRow& r : rows) out.push_back(std::to_string(r.jobId) + "|" + S(r.site) + "|" + S(r.user));
        return out;
    };
    // Site 1 sees every site: each job's rows in the order of the ids
    // (job 22951 also has a generated review).
    EXPECT_EQ(texts(LoadJobReviews(pool_.Get(), {22951, 22950, 20002}, 1)),
              (std::vector<std::string>{"22951|MAIN: Main Hospital|asmith", "22951|NORTH: North Clinic|jdoe", "22950|<Default>|jdoe",
                                        "22950|MAIN: Main Hospital|jdoe", "22950|SOUTH: South Clinic|oneill",
                                        "22950|99|asmith"}));
    // Site 4 sees itself and the rows without a site; site 3 the sites 1 and 4 listed for it.
    EXPECT_EQ(texts(LoadJobReviews(pool_.Get(), {22950, 22951}, 4)),
              (std::vector<std::string>{"22950|<Default>|jdoe", "22950|SOUTH: South Clinic|oneill"}));
    // Here 22950 is asked for first and leads. Its <Default> row appears although the list of site
    // 3 names only sites 1 and 4.
    EXPECT_EQ(texts(LoadJobReviews(pool_.Get(), {22950, 22951}, 3)),
              (std::vector<std::string>{"22950|<Default>|jdoe", "22950|MAIN: Main Hospital|jdoe",
                                        "22950|SOUTH: South Clinic|oneill", "22951|MAIN: Main Hospital|asmith"}));
    const std::vector<ReviewAccessRow> one = LoadJobReviews(pool_.Get(), {22950}, 1);
    // one[0] is read next, so an empty result has to end the test.
    ASSERT_FALSE(one.empty());
    EXPECT_NE(S(one[0].date).find("2026"), std::string::npos);

    // A user typed without blanks finds rows stored both ways.
    EXPECT_EQ(texts(SearchReviews(pool_.Get(), "jdoe", "", 1)),
              (std::vector<std::string>{"22950|<Default>|jdoe", "22950|MAIN: Main Hospital|jdoe",
                                        "22951|NORTH: North Clinic|jdoe"}));
    // A site selection replaces the report site's visibility.
    EXPECT_EQ(texts(SearchReviews(pool_.Get(), "", "=4,99", 4)),
              (std::vector<std::string>{"22950|SOUTH: South Clinic|oneill", "22950|99|asmith"}));
    // The rows of asmith belong to MAIN and to site 99, and site 4 sees neither.
    EXPECT_TRUE(SearchReviews(pool_.Get(), "asmith", "", 4).empty());
    // A selection that is not a plain list of sites gives no rows instead of changing the
    // condition. In the next check the quotes stay part of the user name, which matches nobody.
    EXPECT_TRUE(SearchReviews(pool_.Get(), "", "1) OR (1=1", 1).empty());
    EXPECT_TRUE(SearchReviews(pool_.Get(), "x' OR '1'='1", "", 1).empty());
    // With no user and no selection only the visibility is left, and site 1 sees every site: 3000
    // / 25 + 5 = 125 rows.
    EXPECT_EQ(SearchReviews(pool_.Get(), "", "", 1).size(), size_t(3000 / 25 + 5));
    EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(AdminSearch, djtQueueByVisibilityAndClearRemovesOnlyTheRowShown)
{
    ScopedMessageBoxRecorder boxes;
    // Gives source job, system, script and target job. Names that are gone leave their places
    // empty, as in "7002|||22962".
    auto texts = [](const std::vector<DJTValidationRow>& rows) {
        std::vector<std::string> out;
        for (const DJTValidationRow& r : rows)
            out.push_back(std::to_string(r.sourceJobId) + "|" + S(r.systemName) + "|" + S(r.scriptName) + "|" +
                          std::to_string(r.targetJobId));
        return out;
    };
    // Every site; a system and a script that are gone give empty names.
    std::vector<DJTValidationRow> all = LoadDJTValidationQueue(pool_.Get(), 1, 2);
    // all[1] is removed further down, so the queue must have its four rows before the test goes
    // on.
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(texts(all), (std::vector<std::string>{"7001|North DJT|Nightly transfer|22960",
                                                    "7001|South DJT|Nightly transfer|22961", "7002|||22962",
                                                    "7003|North DJT|Nightly transfer|22963"}));
    // Site 4 sees itself; site 3 the sites 1 and 4 listed for it; site 5
    // sees listed sites but has none listed: only its own (none waiting).
    EXPECT_EQ(LoadDJTValidationQueue(pool_.Get(), 4, 0).size(), 1u);
    // The arguments are the site and then its visibility, numbered as for the skipped jobs.
    EXPECT_EQ(LoadDJTValidationQueue(pool_.Get(), 3, 1).size(), 3u);
    EXPECT_TRUE(LoadDJTValidationQueue(pool_.Get(), 5, 1).empty());
    EXPECT_EQ(S(DJTValidationTitle(1)), "1 job currently waiting for DJT validation");
    EXPECT_EQ(S(DJTValidationTitle(0)), "0 jobs currently waiting for DJT validation");
    EXPECT_EQ(S(DJTValidationTitle(4)), "4 jobs currently waiting for DJT validation");

    // Clear the South system's row of source job 7001: the North one stays.
    ASSERT_EQ(RemoveDJTValidationRow(pool_.Get(), all[1]), 1);
    // The removed row shares source job 7001 and its script with the first row and differs in
    // system and target job. A delete by source job alone would have taken both.
    EXPECT_EQ(texts(LoadDJTValidationQueue(pool_.Get(), 1, 2)),
              (std::vector<std::string>{"7001|North DJT|Nightly transfer|22960", "7002|||22962",
                                        "7003|North DJT|Nightly transfer|22963"}));
    // Opens the database files with a session of its own, so the counts below come from the stored
    // table and not from the filtered queue.
    tsql::Catalog catalog(dbDir_);
    tsql::Session session(catalog);
    tsql::Outcome o = session.Execute("SELECT COUNT(*) FROM SonvUserConfig.dbo.DJTValidation WHERE SourceJobId = 7001");
    // Without a result set the index on the next line would be out of range.
    ASSERT_TRUE(o.ok) << o.message;
    EXPECT_EQ(o.results[0].rows[0][0].i, 1);
    o = session.Execute("SELECT COUNT(*) FROM SonvUserConfig.dbo.DJTValidation");
    // The queue showed 4 rows and one was removed, which leaves 3; the validated row, which the
    // queue does not list, makes 4.
    EXPECT_EQ(o.results[0].rows[0][0].i, 4);  // the validated row stays as well
    EXPECT_TRUE(boxes.Calls().empty());
}

}  // namespace
