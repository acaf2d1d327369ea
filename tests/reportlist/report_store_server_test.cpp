// The report list's statements against the testserver program's
// demonstration world: the privilege rows and reports of a site, one
// report's mask, the delete and the privilege replacement (atomic when the
// server fails a step), the choosable sites and the site display texts.
#include "support/reportlist_support.h"

#include "joblist/report_privilege_list.h"
#include "joblist/site_selection.h"

#include <algorithm>

// Suite setup runs once before the first test, so the tests share one server instead of each
// starting its own.
class ReportStore : public ReportListServerTest {
protected:
    static void SetUpTestSuite() { StartServer("zav-reportlist-store-"); }
};

TEST_F(ReportStore, privilegeRowsAndReportsOfTheUsersSite)
{
    CDBConnection c(pool());
    std::vector<ReportPrivilegeRow> rows;
    ASSERT_EQ(ReadReportPrivilegeRows(c, 1, kPhysicians, &rows), 1);
    // All three fields must match in a single row, so the right mask on another group's row does
    // not count.
    auto has = [&](int32_t report, int32_t group, uint16_t mask) {
        return std::any_of(rows.begin(), rows.end(), [&](const ReportPrivilegeRow& r) {
            return r.reportId == report && r.groupId == group && r.mask == mask;
        });
    };
    EXPECT_TRUE(has(kReportGroupZero, 0, 255));  // a NULL group reads as 0
    EXPECT_TRUE(has(kReportGroupZero, kPhysicians, 0));
    EXPECT_TRUE(has(kReportDefaultZero, 0, 0));
    EXPECT_TRUE(has(kReportExecuteOnly, kPhysicians, 1));
    EXPECT_FALSE(has(kReportHiddenFromTranscription, 9, 0));  // another group's row
    // The same connection serves both reads, so the first statement is ended before the second one
    // runs.
    c.Cancel();

    std::vector<std::unique_ptr<_ReportFixedRecord>> reports;
    ASSERT_EQ(ReadSiteReports(c, 1, kPhysicians, &reports), 1);
    // Ids are counted, not just searched for, because a report with both a default and a group row
    // could otherwise come back twice unnoticed.
    std::vector<int32_t> ids;
    for (auto& r : reports) ids.push_back(r->UniqueId);
    // Every report of site 1 comes back once, also those the group's row
    // hides (the mask decides later); the report of site 3 does not.
    for (int32_t id = 1; id <= 18; ++id) EXPECT_EQ(std::count(ids.begin(), ids.end(), id), 1) << id;
    EXPECT_EQ(std::count(ids.begin(), ids.end(), kReportOtherSite), 0);
    for (auto& r : reports)
        if (r->UniqueId == kReportQuoted) {
            EXPECT_STREQ(r->Name, "O'Brien's cases");
            EXPECT_EQ(r->DisplayInformation[0], '\0');  // only id and name are read
        }
}

TEST_F(ReportStore, oneReportsMaskIsTheGroupRowThenTheDefaultThenFull)
{
    // The group's 0 wins although the same report has a default of 255, so a stored 0 must not be
    // taken for a missing row.
    EXPECT_EQ(LoadReportPrivilegeMask(pool(), kReportGroupZero, kPhysicians), 0);
    EXPECT_EQ(LoadReportPrivilegeMask(pool(), kReportGroupZero, 9), 255);  // its default row
    EXPECT_EQ(LoadReportPrivilegeMask(pool(), kReportDefaultZero, kPhysicians), 0);
    EXPECT_EQ(LoadReportPrivilegeMask(pool(), kReportExecuteOnly, kPhysicians), 1);
    EXPECT_EQ(LoadReportPrivilegeMask(pool(), kReportNoOutput, kPhysicians), 255);
    EXPECT_TRUE(boxes_.Calls().empty());
}

TEST_F(ReportStore, deleteTakesTheReportAndItsRowsTogether)
{
    // Without a row to begin with, the count of 0 after the delete would prove nothing.
    ASSERT_EQ(PrivilegeRowCount(pool(), kReportViewOnly), 1);
    EXPECT_EQ(DeleteReportAndPrivileges(pool(), kReportViewOnly, __FILE__, __LINE__), 1);
    EXPECT_EQ(ReportName(pool(), kReportViewOnly), "");
    EXPECT_EQ(PrivilegeRowCount(pool(), kReportViewOnly), 0);
}

TEST_F(ReportStore, privilegeRowsAreReplacedAsAWhole)
{
    // Zeroed items have group 0, which makes the first one the default row. Both live on the
    // stack, so the call may read them but must not take ownership.
    _ReportPrivilegeItem everyone{}, physicians{};
    everyone.mask = REPORT_PRIVILEGE_EXECUTE;
    physicians.groupId = kPhysicians;
    physicians.mask = REPORT_PRIVILEGE_MODIFY;
    ASSERT_EQ(ReplaceReportPrivileges(pool(), kReportQuoted, 1, {&everyone, &physicians}), 1);
    EXPECT_EQ(PrivilegeRowCount(pool(), kReportQuoted), 2);
    EXPECT_EQ(LoadReportPrivilegeMask(pool(), kReportQuoted, kPhysicians), REPORT_PRIVILEGE_MODIFY);
    // Group 9 has no row in the new set and falls back to the default, Execute.
    EXPECT_EQ(LoadReportPrivilegeMask(pool(), kReportQuoted, 9), REPORT_PRIVILEGE_EXECUTE);
}

TEST_F(ReportStore, groupsOfTheSiteAndTheirCount)
{
    // The count is asked for without a site and gives 12. The list for site 1 has 10, as it leaves
    // out personal groups and those of other sites.
    unsigned long count = 0;
    ASSERT_EQ(CountAdminGroups(pool(), &count), 1);
    EXPECT_EQ(count, 12u);
    const std::vector<GroupChoice> groups = ReadSiteAdminGroups(pool(), 1);
    std::vector<std::string> names;
    for (const GroupChoice& g : groups) names.push_back(g.name.str());
    EXPECT_NE(std::find(names.begin(), names.end(), "Radiology Night Team"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "Personal jdoe"), names.end());  // personal
    EXPECT_EQ(std::find(names.begin(), names.end(), "North Staff"), names.end());    // site 3
    EXPECT_EQ(names.size(), 10u);
}

TEST_F(ReportStore, sitesByTheGoverningSitesVisibility)
{
    auto names = [&](int32_t governingId) {
        _SiteFixedRecord governing;
        // This read reports success as 0, unlike the calls above that return 1. ASSERT_EQ cannot
        // stand here, since it returns without a value and the lambda returns a vector.
        EXPECT_EQ(ReadSiteRecord(pool(), governingId, &governing), 0);
        std::vector<std::string> out;
        // The id is joined to the name so that sites sharing a name stay distinct, as with "North
        // Clinic=3" and "North Clinic=5".
        for (const SiteChoice& s : LoadSelectableSites(pool(), governing))
            out.push_back(s.name.str() + "=" + std::to_string(s.id));
        return out;
    };
    // 2: every site by code (DEFAULT, EAST, ISLE, MAIN, NORTH, NORTH2, SOUTH,
    // WEST); two sites share a name and keep their ids.
    EXPECT_EQ(names(1), (std::vector<std::string>{"<Default>=2", "East Annex=6", "Island Clinic=7", "Main Hospital=1",
                                                  "North Clinic=3", "North Clinic=5", "South Clinic=4",
                                                  "West Clinic=8"}));
    // 1: the listed sites; 0: itself; 1 without rows: none.
    std::vector<std::string> north = names(3);
    // Sorting keeps the check independent of the order in which the listed sites arrive.
    std::sort(north.begin(), north.end());
    EXPECT_EQ(north, (std::vector<std::string>{"Main Hospital=1", "South Clinic=4"}));
    EXPECT_EQ(names(4), (std::vector<std::string>{"South Clinic=4"}));
    EXPECT_TRUE(names(6).empty());
}

TEST_F(ReportStore, siteTextsShowNameAndCodeOrAllSites)
{
    EXPECT_STREQ(FormatSiteSelectionText(pool(), "1,3"), "Main Hospital [MAIN],North Clinic [NORTH]");
    EXPECT_STREQ(FormatSiteSelectionText(pool(), "=1,3"), "Main Hospital [MAIN],North Clinic [NORTH]");
    // The unknown id 999 drops out without leaving a gap, and the others keep the order of the
    // text, 5 before 3.
    EXPECT_STREQ(FormatSiteSelectionText(pool(), "5,999,3"), "North Clinic [NORTH2],North Clinic [NORTH]");
    EXPECT_STREQ(FormatSiteSelectionText(pool(), ""), "<All sites>");
    // When no id leads to a site, the text is the same as for an empty selection.
    EXPECT_STREQ(FormatSiteSelectionText(pool(), "999,99999999999"), "<All sites>");
}

// The server fails the privilege delete of report 14 and every privilege
// insert.
class ReportStoreFaults : public ReportStore {
protected:
    // This hides the base fixture's setup, so the suite gets its own server with the faults built
    // in. The faults are matched by statement text, including its double spaces, so rewording the
    // SQL in the store means changing it here too.
    static void SetUpTestSuite()
    {
        server_ = new ReportListServer;
        ASSERT_TRUE(server_->Start("zav-reportlist-faults-", {"--db-fault", "DELETE FROM SonvUserConfig.dbo.ReportPrivilegeMap  WHERE  ReportPointer = 14 ",
                                                               "--db-fault", "INSERT INTO SonvUserConfig.dbo.ReportPrivilegeMap"}));
    }
};

TEST_F(ReportStoreFaults, aFailedPrivilegeDeleteLeavesReportAndRows)
{
    ASSERT_EQ(PrivilegeRowCount(pool(), kReportExecuteOnly), 1);
    // The call returns 0, and both the report and its row must survive. A report delete that ran
    // before the failing step has to be rolled back.
    EXPECT_EQ(DeleteReportAndPrivileges(pool(), kReportExecuteOnly, __FILE__, __LINE__), 0);
    EXPECT_EQ(ReportName(pool(), kReportExecuteOnly), "Execute only");
    EXPECT_EQ(PrivilegeRowCount(pool(), kReportExecuteOnly), 1);
}

TEST_F(ReportStoreFaults, aFailedInsertKeepsTheOldRows)
{
    ASSERT_EQ(PrivilegeRowCount(pool(), kReportGroupZero), 2);
    _ReportPrivilegeItem everyone{};
    everyone.mask = REPORT_PRIVILEGE_MODIFY;
    // The delete fault names only report 14, so here it is the insert that fails. Two rows
    // afterwards show that the removal of the old ones was undone.
    EXPECT_EQ(ReplaceReportPrivileges(pool(), kReportGroupZero, 1, {&everyone}), 0);
    EXPECT_EQ(PrivilegeRowCount(pool(), kReportGroupZero), 2);
    // A mask of 0 shows that the old group row is back; the new default alone would have given
    // Modify.
    EXPECT_EQ(LoadReportPrivilegeMask(pool(), kReportGroupZero, kPhysicians), 0);
}
