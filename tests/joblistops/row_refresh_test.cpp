// The refresh of a changed job list row against the demonstration world:
// the looked-up texts that a change mask names are read again only for the
// columns shown, the keys a row lacks come from the job's own row, and the
// target time is read again while it is shown.
#include <gtest/gtest.h>

#include "support/ops_support.h"

#include "common/fixed_width_text.h"
#include "joblist/job_row_refresh.h"

#include <set>
#include <string>

namespace {

class RowRefresh : public JobOpsTest {
protected:
    // A text column of a statement, read into a column of that width.
    std::string Text(CKPXSQLTable& t, int column, const std::string& sql)
    {
        CDBConnection c(pool());
        char text[64] = {};
        t.SetSpecialSelect(sql.c_str());
        t.SetSelect(0, column, text);
        if (t.ExecuteSelect(c) != 1) return "<failed>";
        const int r = t.SelectNext(c);
        c.Cancel();
        if (r != KPXSQL_ROW) return "<none>";
        UnpadString(text, sizeof text - 1);
        return text;
    }
    std::string SiteName(int32_t site)
    {
        CSiteTable t;
        return Text(t, 2, "SELECT Name FROM SonvUserConfig.dbo.Site WHERE UniqueId = " + std::to_string(site));
    }
    std::string LastName(int32_t site, const char* user)
    {
        char padded[26];
        std::snprintf(padded, sizeof padded, "%25s", user);
        CVoiceUserBioTable t;
        return Text(t, 2, "SELECT LastName FROM SonvUserConfig.dbo.VoiceUserBio WHERE Site = " + std::to_string(site) +
                              " AND UserId = '" + padded + "'");
    }
    // The job's row as the list holds it: unpadded, no looked-up texts.
    ResultRow RowOf(DWORD job)
    {
        ResultRow row;
        std::memset(&row, 0, sizeof row);
        EXPECT_TRUE(ReadJob(job, row.job));
        UnpadJob(&row.job);
        return row;
    }
    // A job of the status whose dictator has a user row (jdoe of site 1).
    DWORD JobOfJaneDoe(int status)
    {
        return DWORD(Scalar("SELECT MIN(JobId) FROM SonvOnline.dbo.Aud_Online WHERE DictatorId = '                     "
                            "jdoe' AND CurrentAudioTableIndex = " +
                            std::to_string(status)));
    }
    static JobColumnShown Showing(std::set<int> tokens)
    {
        return [tokens](int token) { return tokens.count(token) != 0; };
    }
};

TEST_F(RowRefresh, aChangedDictatorSiteReadsTheShownTextsAgain)
{
    const DWORD job = JobOfJaneDoe(JOB_STATUS_READY);
    ResultRow row = RowOf(job);
    ASSERT_GT(row.job.DictatorSite, 0);
    const std::string site = SiteName(row.job.DictatorSite);
    const std::string last = LastName(row.job.DictatorSite, row.job.DictatorId);
    ASSERT_NE(site, "<none>");
    ASSERT_EQ(last, "Doe");

    struct Case {
        std::set<int> shown;
        uint32_t changeMask;
        uint32_t lookups;  // the text columns read again
    };
    const Case cases[] = {
        {{30, 31, 34}, 0x2, 0x1 | 0x2 | 0x10},  // D. Site: its text, the name, the shown field name
        {{30}, 0x2, 0x1},
        {{31, 35}, 0x1, 0x2},                   // D. User Id: the name alone
        {{35}, 0x8, 0x20},                      // Field 2: its name
        {{30, 31, 32, 33}, 0x10000, 0},         // the status feeds no text
        {{}, 0x2 | 0x1 | 0x800, 0},             // nothing shown, nothing read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.changeMask << " lookups " << c.lookups);
        ResultRow r = RowOf(job);
        const size_t mark = server_->LogLines();
        uint32_t lookups = 0;
        RequeryChangedLookups(pool(), Showing(c.shown), r, c.changeMask, lookups);
        EXPECT_EQ(lookups, c.lookups);
        if (lookups & 0x1) {
            EXPECT_EQ(std::string(r.dictatorSite.Name), site);
        }
        if (lookups & 0x2) {
            EXPECT_EQ(std::string(r.dictator.LastName), last);
        }
        if (!lookups) {
            EXPECT_TRUE(server_->Operations(mark).empty());
        }
    }
}

TEST_F(RowRefresh, keysTheRowLacksComeFromTheJobsRow)
{
    const DWORD job = JobOfJaneDoe(JOB_STATUS_OPEN);
    const ResultRow full = RowOf(job);
    ResultRow row = full;
    row.job.DictatorSite = 0;
    row.job.DictatorId[0] = 0;
    uint32_t lookups = 0;
    EXPECT_EQ(RequeryJobColumn(pool(), Showing({31}), row, 5, lookups), 1);
    EXPECT_EQ(lookups, 0x2u);
    EXPECT_EQ(row.job.DictatorSite, full.job.DictatorSite);
    EXPECT_STREQ(row.job.DictatorId, full.job.DictatorId);
    EXPECT_EQ(std::string(row.dictator.LastName), "Doe");
}

TEST_F(RowRefresh, theTargetTimeIsReadAgainOnlyWhileShown)
{
    const DWORD job = TakeJob(JOB_STATUS_READY);
    const ResultRow full = RowOf(job);
    ResultRow row = full;
    std::memset(&row.job.DateAgeCriticalDue, 0, sizeof row.job.DateAgeCriticalDue);
    EXPECT_EQ(RefreshTargetTime(pool(), Showing({1, 12}), row), 0);
    EXPECT_EQ(row.job.DateAgeCriticalDue.year, 0);
    EXPECT_EQ(RefreshTargetTime(pool(), Showing({21}), row), 1);
    EXPECT_EQ(std::memcmp(&row.job.DateAgeCriticalDue, &full.job.DateAgeCriticalDue,
                          sizeof row.job.DateAgeCriticalDue),
              0);
}

}  // namespace
