// The report sheet's read of a report's privilege rows when the server
// fails it once (a deadlock, error 1205) or its rows are cut short (every
// fetch outlasts the connection's call time-out): the list is no answer
// (not the full-rights default entry), the server's message comes back, and
// the store that follows updates the report row but leaves every privilege
// row as it was.  Past the fault the rows read as before.
#include "support/reportlist_support.h"
#include "support/owned_privilege_list.h"
#include "support/report_rows.h"

#include "joblist/report_sheet_store.h"

#include <algorithm>
#include <utility>

namespace {

// The sheet's join of the privilege rows with the group table.
constexpr const char* kSheetRowsStatement = "AdminGroupPointer *=";

struct SheetMode {
    const char* name;
    int mode;
};

// Cases print by name.
void PrintTo(const SheetMode& c, std::ostream* os) { *os << c.name; }

class SheetPrivilegeReadFault : public ::testing::TestWithParam<SheetMode> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server_.Start("zav-rightsclosed2-sheet-", {"--db-fault", kSheetRowsStatement, "--db-fault-error",
                                                               "1205", "--db-fault-count", "1"}));
        ASSERT_TRUE(client_.Connect(server_));
    }
    void TearDown() override
    {
        FreePrivilegeList(list_);
        client_.Disconnect();
        server_.Stop();
    }

    ReportListServer server_;
    ReportListClient client_;
    ScopedMessageBoxRecorder boxes_;
    ReportPrivilegeList list_;
};

TEST_P(SheetPrivilegeReadFault, aFailedReadGivesNoListAndTheStoreKeepsEveryRow)
{
    const int mode = GetParam().mode;
    CDBPool* pool = client_.pool();
    // Report 12: a default row of full rights and group 7's row of none.
    const auto before = StoredPrivilegeRows(pool, kReportGroupZero);
    ASSERT_EQ(before.size(), 2u);
    _ReportFixedRecord r;
    ASSERT_EQ(ReadReportRecord(pool, kReportGroupZero, &r), 0);
    const std::string name = r.Name;

    CString message;
    EXPECT_EQ(LoadPrivilegeList(pool, mode, r, kPhysicians, "Physicians", &list_, &message), 0);
    EXPECT_TRUE(list_.empty()) << "a failed read is no list, not every group's full rights";
    EXPECT_NE(message.str().find("was deadlocked on lock resources"), std::string::npos) << message.GetString();

    std::strcpy(r.Name, "Renamed under a fault");
    EXPECT_EQ(StoreReportAndPrivileges(pool, mode, &r, &list_, false), 1);
    EXPECT_EQ(StoredPrivilegeRows(pool, kReportGroupZero), before);
    EXPECT_EQ(ReportName(pool, kReportGroupZero), mode == 1 ? "Renamed under a fault" : name);

    // Past the fault the rows come back as they are stored.
    FreePrivilegeList(list_);
    EXPECT_EQ(LoadPrivilegeList(pool, mode, r, kPhysicians, "Physicians", &list_, &message), 1);
    EXPECT_TRUE(message.IsEmpty());
    ASSERT_EQ(list_.size(), 2u);
    EXPECT_TRUE(boxes_.Calls().empty());
}

INSTANTIATE_TEST_SUITE_P(PropertiesAndViewOnly, SheetPrivilegeReadFault,
                         ::testing::Values(SheetMode{"properties", 1}, SheetMode{"viewOnly", 2}),
                         [](const ::testing::TestParamInfo<SheetMode>& p) { return p.param.name; });

}  // namespace

namespace {

// Every fetch of rows takes longer than the sheet's connection waits for
// a call (2 s at time-out level 0): its select runs, its rows are cut
// short.  Another connection, which waits for them, reads the rows back
// and stores.
class SheetPrivilegeFetchCutShort : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server_.Start("zav-rightsclosed2-fetch-", {"--db-slow-fetch-ms", "3000"}));
        ASSERT_TRUE(sheet_.Connect(server_));
        ASSERT_EQ(sheet_.rpc()->SetComTimeout(0), 0);
        ASSERT_TRUE(other_.Connect(server_));
    }
    void TearDown() override
    {
        FreePrivilegeList(list_);
        sheet_.Disconnect();
        other_.Disconnect();
        server_.Stop();
    }

    ReportListServer server_;
    ReportListClient sheet_, other_;
    ScopedMessageBoxRecorder boxes_;
    ReportPrivilegeList list_;
};

TEST_F(SheetPrivilegeFetchCutShort, rowsCutShortAreNoListAndTheStoreKeepsEveryRow)
{
    const auto before = StoredPrivilegeRows(other_.pool(), kReportGroupZero);
    ASSERT_EQ(before.size(), 2u);
    _ReportFixedRecord r;
    ASSERT_EQ(ReadReportRecord(other_.pool(), kReportGroupZero, &r), 0);
    CString message;
    EXPECT_EQ(LoadPrivilegeList(sheet_.pool(), 1, r, kPhysicians, "Physicians", &list_, &message), 0);
    EXPECT_TRUE(list_.empty());
    EXPECT_FALSE(message.IsEmpty());
    std::strcpy(r.Name, "Renamed after rows cut short");
    EXPECT_EQ(StoreReportAndPrivileges(other_.pool(), 1, &r, &list_, false), 1);
    EXPECT_EQ(StoredPrivilegeRows(other_.pool(), kReportGroupZero), before);
    EXPECT_EQ(ReportName(other_.pool(), kReportGroupZero), "Renamed after rows cut short");
}

}  // namespace
