// The report sheet's statements against the testserver program's
// demonstration world: the privilege list by mode, the store of a new and a
// changed report with its privilege rows, modes that store nothing (the
// rows of report pointer 0 survive), atomicity under the server's fault
// switch, and a stored report read back by the job list query.
#include "support/loaded_rights.h"
#include "support/owned_privilege_list.h"
#include "support/report_rows.h"
#include "support/report_sheet_support.h"
#include "support/reportlist_support.h"

#include "dbclient/db_utils.h"
#include "joblist/job_list_manager.h"
#include "joblist/report_sheet_rules.h"
#include "joblist/report_sheet_store.h"

#include <algorithm>

namespace {

// A new report with the default column list, as the sheet stores it.
_ReportFixedRecord NewRecord(const char* name)
{
    // The default list is written to DisplayInformation as pairs of numbers. The store test below
    // expects eight pairs, "0,6,1,7,2,8,5,10,6,8,7,9,25,12,12,16", and the first number of each
    // pair comes back from GetDisplayTokens as 0, 1, 2, 5, 6, 7, 25, 12.
    _ReportFixedRecord r = NewReportRecord(name);
    ApplyDefaultDisplayList(&r);
    return r;
}

}  // namespace

// Tests load the privilege list for a mode, hand it with the report to StoreReportAndPrivileges,
// and then ask the database what changed. The server is started once for the suite, so report
// counts are compared with a number read at the start of the test and not with a fixed total.
class SheetStore : public ReportListServerTest {
protected:
    static void SetUpTestSuite() { StartServer("zav-reportsheet-store-"); }
    void TearDown() override
    {
        // The list holds plain pointers, which the container does not delete. Freeing them here
        // also covers a test that a failed ASSERT left early.
        FreePrivilegeList(list_);
        ReportListServerTest::TearDown();
    }

    // Shared by all loads of one test. A filled list is freed before the next load, or its entries
    // would be lost.
    ReportPrivilegeList list_;
};

// The mode decides where the list comes from: 0 builds it for a new report, 1 and 2 read the rows
// of the report in UniqueId, and 5 gives none.
TEST_F(SheetStore, privilegeListByMode)
{
    _ReportFixedRecord r{};
    const CString group = ReadAdminGroupName(pool(), kPhysicians);
    // An empty name would let the groupName comparison below pass without showing anything.
    ASSERT_FALSE(group.IsEmpty());
    // A new report gets two entries: group 0, the default, with mask 0, and the user's own group
    // with every bit set (255).
    LoadPrivilegeList(pool(), 0, r, kPhysicians, group, &list_);
    ASSERT_EQ(list_.size(), 2u);
    EXPECT_EQ(list_[0]->groupId, 0u);
    EXPECT_EQ(list_[0]->mask, 0);
    EXPECT_EQ(list_[1]->groupId, uint32_t(kPhysicians));
    EXPECT_EQ(list_[1]->mask, 255);
    EXPECT_STREQ(list_[1]->groupName, group);
    FreePrivilegeList(list_);

    r.UniqueId = kReportGroupZero;  // a default row and group 7's row
    LoadPrivilegeList(pool(), 1, r, kPhysicians, group, &list_);
    ASSERT_EQ(list_.size(), 2u);
    // Stored rows are looked up by group, so the test does not depend on the order the query
    // returns them in. Each result is checked against end() before it is dereferenced.
    auto entry = [&](uint32_t g) {
        return std::find_if(list_.begin(), list_.end(), [&](auto* p) { return p->groupId == g; });
    };
    ASSERT_NE(entry(0), list_.end());
    EXPECT_EQ((*entry(0))->mask, 255);
    EXPECT_STREQ((*entry(0))->groupName, "");
    ASSERT_NE(entry(kPhysicians), list_.end());
    EXPECT_EQ((*entry(kPhysicians))->mask, 0);
    FreePrivilegeList(list_);

    r.UniqueId = kReportNoOutput;  // no rows: every group full rights
    LoadPrivilegeList(pool(), 2, r, kPhysicians, group, &list_);
    ASSERT_EQ(list_.size(), 1u);
    EXPECT_EQ(list_[0]->groupId, 0u);
    EXPECT_EQ(list_[0]->mask, 255);
    FreePrivilegeList(list_);

    // The record still names the report for which mode 2 just gave one entry, so the empty list
    // comes from the mode and not from the report.
    LoadPrivilegeList(pool(), 5, r, kPhysicians, group, &list_);
    EXPECT_TRUE(list_.empty());
    EXPECT_TRUE(boxes_.Calls().empty());
}

TEST_F(SheetStore, newThenModifyStoresTheReportAndItsRows)
{
    const long before = ReportCount(pool());
    _ReportFixedRecord r = NewRecord("Sheet new");
    LoadPrivilegeList(pool(), 0, r, kPhysicians, ReadAdminGroupName(pool(), kPhysicians), &list_);
    // On success the store answers 1 and writes the new row's id into the record, which is how the
    // caller can find the report again.
    ASSERT_EQ(StoreReportAndPrivileges(pool(), 0, &r, &list_), 1);
    ASSERT_GT(r.UniqueId, 0);
    EXPECT_EQ(ReportCount(pool()), before + 1);

    _ReportFixedRecord back;
    ASSERT_EQ(ReadReportRecord(pool(), r.UniqueId, &back), 0);
    EXPECT_STREQ(back.Name, "Sheet new");
    EXPECT_STREQ(back.DisplayInformation, "0,6,1,7,2,8,5,10,6,8,7,9,25,12,12,16");
    EXPECT_EQ(PrivilegeRowCount(pool(), r.UniqueId), 2);
    // Group 7 has a row of its own. Group 9 has none and falls back to the row of group 0.
    EXPECT_EQ(LoadReportPrivilegeMask(pool(), r.UniqueId, kPhysicians), 255);
    EXPECT_EQ(LoadReportPrivilegeMask(pool(), r.UniqueId, 9), 0);  // the default row, mask 0

    // Modify: the row is updated in place and its rows replaced.
    FreePrivilegeList(list_);
    // The list now comes from the two rows just stored, not from the defaults of a new report.
    LoadPrivilegeList(pool(), 1, back, kPhysicians, "", &list_);
    ASSERT_EQ(list_.size(), 2u);
    for (auto* p : list_) p->mask = 255;
    std::strcpy(back.Name, "Sheet changed");
    back.DatabaseMask = 0x20;
    // Two rows afterwards mean that the old ones were deleted first; inserting alone would leave
    // four. The unchanged report count shows an update and no second insert.
    ASSERT_EQ(StoreReportAndPrivileges(pool(), 1, &back, &list_), 1);
    EXPECT_EQ(ReportCount(pool()), before + 1);
    EXPECT_EQ(ReportName(pool(), back.UniqueId), "Sheet changed");
    EXPECT_EQ(PrivilegeRowCount(pool(), back.UniqueId), 2);
    // Group 9 still has no row, so its 255 comes from the default row that the loop changed.
    EXPECT_EQ(LoadReportPrivilegeMask(pool(), back.UniqueId, 9), 255);
    EXPECT_TRUE(boxes_.Calls().empty());
}

TEST_F(SheetStore, viewOnlyAndQuickStoreNothingAndOrphanRowsSurvive)
{
    // A quick report keeps UniqueId 0. If the store touched privilege rows in mode 5, it would
    // work on pointer 0 and hit this row.
    ASSERT_EQ(RunSql(pool(), "INSERT INTO SonvUserConfig.dbo.ReportPrivilegeMap (ReportPointer, AdminGroupPointer, "
                             "PrivilegeMask, P_Site) VALUES (0, NULL, 1, 1)"),
              1);
    const long before = ReportCount(pool());
    const long orphans = PrivilegeRowCount(pool(), 0);
    // At least one row, since the demonstration world may hold others for pointer 0; the later
    // check compares with the number found here.
    ASSERT_GE(orphans, 1);

    _ReportFixedRecord quick = NewRecord("Quick Report");
    LoadPrivilegeList(pool(), 5, quick, kPhysicians, "", &list_);
    // The answer 1 means that nothing failed, not that something was written: the id stays 0.
    EXPECT_EQ(StoreReportAndPrivileges(pool(), 5, &quick, &list_), 1);
    EXPECT_EQ(quick.UniqueId, 0);

    _ReportFixedRecord view;
    ASSERT_EQ(ReadReportRecord(pool(), kReportAllReady, &view), 0);
    const std::string name = view.Name;
    std::strcpy(view.Name, "Changed while viewing");
    // No free is needed before this load, because mode 5 left the list empty.
    LoadPrivilegeList(pool(), 2, view, kPhysicians, "", &list_);
    const long rows = PrivilegeRowCount(pool(), kReportAllReady);
    // Both the name and the masks are changed on purpose, so that a store in view mode would have
    // something to write.
    for (auto* p : list_) p->mask = 0;
    EXPECT_EQ(StoreReportAndPrivileges(pool(), 2, &view, &list_), 1);

    EXPECT_EQ(ReportCount(pool()), before);
    EXPECT_EQ(PrivilegeRowCount(pool(), 0), orphans);
    EXPECT_EQ(ReportName(pool(), kReportAllReady), name);
    EXPECT_EQ(PrivilegeRowCount(pool(), kReportAllReady), rows);
}

// Follows a report through the whole path: criteria are read, checked and written into the record,
// the record is stored, and the job list manager builds a query from it and counts jobs.
TEST_F(SheetStore, aStoredReportIsReadBackByTheJobListQuery)
{
    _ReportFixedRecord r = NewRecord("Sheet query");
    r.DatabaseMask = 0x1 | 0x2;
    r.SelectRowCount = 10;
    // The criteria as the two search pages check and write them.
    UsersAndDatesValues ud;
    ReadUsersAndDates(r, &ud);
    ud.users[0] = "jdoe";
    // The date range here and the job id range below are wide, so both criteria reach the query
    // and jobs can still be found.
    ud.dates[0] = "01/01/2000-12/31/2030";
    ASSERT_EQ(CheckUsersAndDates(&ud, UsersAndDatesEdits{}), 1);
    WriteUsersAndDates(ud, &r);
    IdFieldValues id;
    ReadIdFields(r, false, &id);
    id.jobId = "1-99999999";
    ASSERT_EQ(CheckIdFields(&id, IdFieldEdits{}), 1);
    WriteIdFields(id, false, &r);
    LoadPrivilegeList(pool(), 0, r, kPhysicians, "", &list_);
    ASSERT_EQ(StoreReportAndPrivileges(pool(), 0, &r, &list_), 1);

    CJobListManager m;
    // SetUpQuery and CountJobs answer 0 for success, whereas the store and the criteria checks
    // answer 1.
    ASSERT_EQ(m.SetUpQuery(FALSE, r, client_.rpc(), &EveryJobListRight(), pool()), 0);
    EXPECT_STREQ(m.GetReport().Name, "Sheet query");
    EXPECT_EQ(m.GetDisplayTokens(), (std::vector<int>{0, 1, 2, 5, 6, 7, 25, 12}));
    CDBConnection c(pool());
    uint64_t count = 0;
    // On failure the text of the first recorded message box, if there is one, is added to the test
    // output.
    ASSERT_EQ(m.CountJobs(c, count), 0) << (boxes_.Calls().empty() ? "" : boxes_.Calls()[0].text.GetString());
    // A count above 0 alone would not show that every criterion was accepted, so refusals are
    // checked separately.
    EXPECT_EQ(m.CriteriaRefused(), 0);
    EXPECT_GT(count, 0u);
    EXPECT_TRUE(boxes_.Calls().empty());
}

// The server fails every privilege insert and the privilege delete of
// report 14.
class SheetStoreFaults : public SheetStore {
protected:
    // Hides the function of the base class, so this suite runs against its own server. The blank
    // after 14 keeps the first text from also being the start of a delete for report 140. The
    // second text ends at the table name and so fits an insert with whatever values.
    static void SetUpTestSuite()
    {
        StartServer("zav-reportsheet-faults-",
              {"--db-fault", "DELETE FROM SonvUserConfig.dbo.ReportPrivilegeMap  WHERE  ReportPointer = 14 ",
               "--db-fault", "INSERT INTO SonvUserConfig.dbo.ReportPrivilegeMap"});
    }
};

TEST_F(SheetStoreFaults, aFailedPrivilegeStepLeavesNoReportAndNoRows)
{
    const long before = ReportCount(pool());
    _ReportFixedRecord r = NewRecord("Never stored");
    LoadPrivilegeList(pool(), 0, r, kPhysicians, "", &list_);
    // The report's own insert is not among the faults; the privilege insert fails. The unchanged
    // count shows that the report row did not stay, and UniqueId must still be 0 so that the
    // record does not name a row that does not exist.
    EXPECT_EQ(StoreReportAndPrivileges(pool(), 0, &r, &list_), 0);
    EXPECT_EQ(r.UniqueId, 0);
    EXPECT_EQ(ReportCount(pool()), before);

    // Modify: the name change is rolled back with the failed rows.
    _ReportFixedRecord m;
    ASSERT_EQ(ReadReportRecord(pool(), kReportGroupZero, &m), 0);
    const std::string name = m.Name;
    FreePrivilegeList(list_);
    LoadPrivilegeList(pool(), 1, m, kPhysicians, "", &list_);
    std::strcpy(m.Name, "Renamed");
    // The delete for this report is not made to fail, only the inserts are. The two rows counted
    // below therefore show that the rollback covers the old privilege rows as well as the name.
    EXPECT_EQ(StoreReportAndPrivileges(pool(), 1, &m, &list_), 0);
    EXPECT_EQ(ReportName(pool(), kReportGroupZero), name);
    EXPECT_EQ(PrivilegeRowCount(pool(), kReportGroupZero), 2);

    // A failed delete of the old rows too.
    ASSERT_EQ(ReadReportRecord(pool(), kReportExecuteOnly, &m), 0);
    std::strcpy(m.Name, "Renamed");
    // The list still holds the entries of the previous report. That does not matter here, since no
    // privilege insert succeeds on this server.
    EXPECT_EQ(StoreReportAndPrivileges(pool(), 1, &m, &list_), 0);
    EXPECT_EQ(ReportName(pool(), kReportExecuteOnly), "Execute only");
    EXPECT_EQ(PrivilegeRowCount(pool(), kReportExecuteOnly), 1);
}
