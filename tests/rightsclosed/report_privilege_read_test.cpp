// The report privilege reads when the server fails them (a deadlock, error
// 1205): the rows of the list are no answer at all (not "no rows", which
// would give every report full rights), and one report's mask is 0 when
// the select of its group row fails (not its default row's).  After a good
// read the default rows and full rights stay as they were.
#include "support/reportlist_support.h"

#include "common/tmv_error.h"
#include "dbclient/db_connection.h"

#include <gtest/gtest.h>

namespace {

// The privilege rows of the report list's fill, and the group row of
// report 12 (group 7 has mask 0 over a default row of 255).
constexpr const char* kRowsStatement = "P_Site   FROM SonvUserConfig.dbo.ReportPrivilegeMap";
constexpr const char* kGroupRowStatement = "ReportPointer = 12   AND  AdminGroupPointer = 7";

class PrivilegeReadFault : public ::testing::Test {
protected:
    void Start(std::vector<std::string> faults)
    {
        ASSERT_TRUE(server_.Start("zav-rightsclosed-priv-", std::move(faults)));
        ASSERT_TRUE(client_.Connect(server_));
    }
    void TearDown() override
    {
        client_.Disconnect();
        server_.Stop();
    }
    int ReadRows(std::vector<ReportPrivilegeRow>* rows)
    {
        CDBConnection c(client_.pool());
        return ReadReportPrivilegeRows(c, 1, kPhysicians, rows);
    }
    int StepFailedBoxes() const
    {
        int n = 0;
        for (const auto& call : boxes_.Calls())
            if (call.text.str() == CTMVError::GetErrorMessage(-153).GetString()) ++n;
        return n;
    }

    ReportListServer server_;
    ReportListClient client_;
    ScopedMessageBoxRecorder boxes_;
};

TEST_F(PrivilegeReadFault, aFailedRowsReadIsNoAnswerAndTheNextReadIsWhole)
{
    Start({"--db-fault", kRowsStatement, "--db-fault-error", "1205", "--db-fault-count", "1"});
    if (HasFatalFailure()) return;
    std::vector<ReportPrivilegeRow> rows;
    EXPECT_EQ(ReadRows(&rows), 0);
    EXPECT_TRUE(rows.empty());
    // Once past the fault the rows come back, and merge as before: the
    // group's row of 0 wins over report 12's default, 13's default of 0
    // hides it, a report without rows takes full rights.
    EXPECT_EQ(ReadRows(&rows), 1);
    ReportPrivilegeMap map;
    for (const ReportPrivilegeRow& row : rows) MergeReportPrivilegeRow(map, row);
    uint16_t mask = 0;
    EXPECT_FALSE(TakeReportMask(map, kReportGroupZero, &mask));
    EXPECT_FALSE(TakeReportMask(map, kReportDefaultZero, &mask));
    ASSERT_TRUE(TakeReportMask(map, kReportExecuteOnly, &mask));
    EXPECT_EQ(mask, REPORT_PRIVILEGE_EXECUTE);
    ASSERT_TRUE(TakeReportMask(map, kReportNoOutput, &mask));
    EXPECT_EQ(mask, REPORT_PRIVILEGE_FULL);
}

// The fault once or always.
class GroupRowFault : public PrivilegeReadFault, public ::testing::WithParamInterface<bool> {};

TEST_P(GroupRowFault, aFailedGroupRowSelectGrantsNothing)
{
    const bool once = GetParam();
    std::vector<std::string> faults = {"--db-fault", kGroupRowStatement, "--db-fault-error", "1205"};
    if (once) faults.insert(faults.end(), {"--db-fault-count", "1"});
    Start(faults);
    if (HasFatalFailure()) return;
    EXPECT_EQ(LoadReportPrivilegeMask(client_.pool(), kReportGroupZero, kPhysicians), 0);
    EXPECT_EQ(StepFailedBoxes(), 1);
    // The other reports' masks are read as before: the group row, else the
    // default row, else full rights.
    EXPECT_EQ(LoadReportPrivilegeMask(client_.pool(), kReportGroupZero, 9), 255);
    EXPECT_EQ(LoadReportPrivilegeMask(client_.pool(), kReportDefaultZero, kPhysicians), 0);
    EXPECT_EQ(LoadReportPrivilegeMask(client_.pool(), kReportExecuteOnly, kPhysicians), 1);
    EXPECT_EQ(LoadReportPrivilegeMask(client_.pool(), kReportNoOutput, kPhysicians), 255);
    // Tried again: past a single fault the group's own row answers.
    EXPECT_EQ(LoadReportPrivilegeMask(client_.pool(), kReportGroupZero, kPhysicians), 0);
    EXPECT_EQ(StepFailedBoxes(), once ? 1 : 2);
}

INSTANTIATE_TEST_SUITE_P(OnceOrAlways, GroupRowFault, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "once" : "always"; });

}  // namespace
