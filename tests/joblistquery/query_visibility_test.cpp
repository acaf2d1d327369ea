// The site visibility term against the demonstration world's sites: MAIN
// sees every site, NORTH the sites listed for it (MAIN and SOUTH), SOUTH
// only itself, ISLE sees listed sites but has none listed, WEST has a
// visibility value the system does not know.  Each with an empty selection,
// "FILL" and a selection of site ids, counted by the query and by hand.
#include "support/query_support.h"

#include "joblist/job_list_query_internal.h"

namespace {

struct VisibilityCase {
    const char* site;       // the report's site, by Id
    const char* selection;  // the report's site criterion
    const char* where;      // the hand-written condition
};

const VisibilityCase kVisibility[] = {
    {"SOUTH", "", "DictatorSite = 4"},
    {"SOUTH", "4,1", "DictatorSite = 4"},
    {"SOUTH", "1", "1 = 0"},
    {"NORTH", "", "DictatorSite IN (1, 4)"},
    {"NORTH", "FILL", "DictatorSite IN (1, 4)"},
    {"NORTH", "=1,3", "DictatorSite = 1"},
    {"NORTH", "3", "1 = 0"},
    {"MAIN", "", "1 = 1"},
    {"MAIN", "FILL", "1 = 1"},
    {"MAIN", "=3,4", "DictatorSite IN (3, 4)"},
    {"ISLE", "", "1 = 0"},
    {"ISLE", "1", "1 = 0"},
    {"WEST", "", "1 = 0"},
    {"WEST", "1,3,4", "1 = 0"},
};

}  // namespace

class Visibility : public JobListQueryTest {
protected:
    void aSiteListsOnlyTheSitesItMaySee();
    void theTermsAsWritten();
    int32_t SiteId(const char* id)
    {
        return int32_t(CountOf("SELECT UniqueId FROM SonvUserConfig.dbo.Site WHERE Id = '" + std::string(id) + "'"));
    }
};

TEST_F(Visibility, aSiteListsOnlyTheSitesItMaySeeWithTheTermsAsWritten)
{
    aSiteListsOnlyTheSitesItMaySee();
    theTermsAsWritten();
}

void Visibility::aSiteListsOnlyTheSitesItMaySee()
{
    CDBConnection c(pool());
    for (const VisibilityCase& k : kVisibility) {
        SCOPED_TRACE(std::string(k.site) + " [" + k.selection + "]");
        _ReportFixedRecord r = MakeReport();
        r.P_Site = SiteId(k.site);
        ASSERT_GT(r.P_Site, 0);
        Set(r.Site, k.selection);
        CJobListManager m;
        ASSERT_EQ(Prepare(m, r), 0);
        uint64_t count = 0;
        const size_t mark = LogMark();
        ASSERT_EQ(m.CountJobs(c, count), 0) << StatementWith(mark, "COUNT(JobId)");
        const long expected = CountOf(c, "SELECT COUNT(*) FROM SonvOnline.dbo.Aud_Online WHERE " +
                                             std::string(k.where) + " AND CurrentAudioTableIndex <> 5");
        EXPECT_EQ(count, uint64_t(expected));
    }
    EXPECT_TRUE(boxes_.Calls().empty());
}

void Visibility::theTermsAsWritten()
{
    const int column = JobColumn("DictatorSite");
    struct Written {
        const char* site;
        const char* selection;
        BOOL unassigned;
        int added;
        const char* where;
    };
    const Written written[] = {
        {"SOUTH", "", TRUE, 1,
         " WHERE  CurrentAudioTableIndex = 0   AND  (  DictatorSite = 4  OR  DictatorSite IS NULL  OR  "
         "DictatorSite = 0  ) "},
        {"SOUTH", "1", FALSE, 1, " WHERE  CurrentAudioTableIndex = 0   AND  DictatorSite = -1 "},
        {"NORTH", "", FALSE, 1, " WHERE  CurrentAudioTableIndex = 0   AND  ( (DictatorSite = 1 OR DictatorSite = 4) ) "},
        {"ISLE", "", TRUE, 1, " WHERE  CurrentAudioTableIndex = 0   AND  (  DictatorSite = -1  ) "},
        {"WEST", "", TRUE, 1, " WHERE  CurrentAudioTableIndex = 0   AND  DictatorSite = -1 "},
        {"MAIN", "", TRUE, 0, " WHERE  CurrentAudioTableIndex = 0  "},
        {"MAIN", "1) OR (1=1", FALSE, 1, " WHERE  CurrentAudioTableIndex = 0   AND  DictatorSite = -1 "},
    };
    CDBConnection c(pool());
    for (const Written& w : written) {
        SCOPED_TRACE(std::string(w.site) + " [" + w.selection + "]");
        CAud_OnlineTable t;
        t.AddJobIndexToWhere(0);
        EXPECT_EQ(SiteVisibilityFilter(&t, column, SiteId(w.site), w.selection, w.unassigned, pool(), TRUE), w.added);
        EXPECT_EQ(std::string(t.GetWhereClause().GetString()), w.where);
        // Every term is one the server takes.
        int32_t id = 0;
        t.SetSelect(0, AudioCol::JobId, &id);
        ASSERT_EQ(t.ExecuteSelect(c), 1);
        while (t.SelectNext(c) == KPXSQL_ROW) {
        }
        c.Cancel();
    }
}
