// The statements of the database library and the job list as SQL Server
// reads them, run on the testserver program's strict translator over the
// demonstration world: NULL tested with IS NULL in the site filter and the
// report list's default rows, CKPXSQLField terms that carry only numbers of
// their column's type, and the fast-first-row select written as the query
// hint its server's version reads.
#include "support/exec_server_test.h"
#include "support/select_number.h"

#include "dbclient/sql_field.h"
#include "joblist/job_list_manager.h"
#include "joblist/report_list_store.h"
#include "joblist/report_privileges.h"

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The int32 first column of every row a statement answers; empty when it fails.
std::vector<int32_t> Numbers(CDBPool* pool, const std::string& sql)
{
    CDBConnection c(pool);
    CKPXSQLTable t(GlobalTableNames[DB_Aud_Online], AudioFixedRecordTable);
    int32_t value = 0;
    t.SetSelect(0, AudioCol::JobId, &value);
    t.SetSpecialSelect(sql.c_str());
    std::vector<int32_t> out;
    if (t.ExecuteSelect(c) != 1) return out;
    while (t.SelectNext(c) == KPXSQL_ROW) out.push_back(value);
    c.Cancel();
    std::sort(out.begin(), out.end());
    return out;
}

// The JobIds a table object's select answers, in order.
std::vector<int32_t> JobIds(CDBPool* pool, CKPXSQLTable& t)
{
    CDBConnection c(pool);
    int32_t id = 0;
    t.SetSelect(0, AudioCol::JobId, &id);
    std::vector<int32_t> out;
    if (t.ExecuteSelect(&c) != 1) return {-1};
    while (t.SelectNext(&c) == KPXSQL_ROW) out.push_back(id);
    c.Cancel();
    std::sort(out.begin(), out.end());
    return out;
}

size_t CountOperations(const std::vector<std::string>& ops, const std::string& part)
{
    return size_t(std::count_if(ops.begin(), ops.end(), [&](const std::string& s) { return s.find(part) != std::string::npos; }));
}

}  // namespace

class DialectWorld : public ExecServerTest {
protected:
    static void SetUpTestSuite()
    {
        ExecServerOptions options;
        options.extra = {"--seed", "demo"};
        ASSERT_TRUE(StartServer("zav-sqldialect-", options));
    }
    int32_t SiteId(const char* id)
    {
        return int32_t(SelectNumber(pool(), "SELECT UniqueId FROM SonvUserConfig.dbo.Site WHERE Id = '" + std::string(id) + "'"));
    }
};

TEST_F(DialectWorld, theSiteFilterWithUnassignedJobsReturnsTheRowsSqlServerWould)
{
    // Two waiting jobs of MAIN lose their site: one to NULL, one to 0.
    const std::vector<int32_t> main =
        Numbers(pool(), "SELECT JobId FROM SonvOnline.dbo.Aud_Online WHERE CurrentAudioTableIndex = 0 AND DictatorSite = 1");
    ASSERT_GE(main.size(), 2u);
    {
        CDBConnection c(pool());
        ASSERT_EQ(RunText(c, "UPDATE SonvOnline.dbo.Aud_Online SET DictatorSite = NULL WHERE JobId = " + std::to_string(main[0])), 1);
        ASSERT_EQ(RunText(c, "UPDATE SonvOnline.dbo.Aud_Online SET DictatorSite = 0 WHERE JobId = " + std::to_string(main[1])), 1);
    }
    struct Case {
        const char* site;
        BOOL unassigned;
        const char* where;  // the condition as SQL Server reads it
    };
    const Case cases[] = {
        {"SOUTH", TRUE, "(DictatorSite = 4 OR DictatorSite IS NULL OR DictatorSite = 0)"},
        {"SOUTH", FALSE, "DictatorSite = 4"},
        {"NORTH", TRUE, "(DictatorSite IN (1, 4) OR DictatorSite IS NULL OR DictatorSite = 0)"},
        {"NORTH", FALSE, "DictatorSite IN (1, 4)"},
    };
    const int column = 22;  // DictatorSite
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.site) + (k.unassigned ? " with unassigned" : ""));
        CAud_OnlineTable t;
        t.AddJobIndexToWhere(0);
        ASSERT_EQ(SiteVisibilityFilter(&t, column, SiteId(k.site), "", k.unassigned, pool(), TRUE), 1);
        const std::vector<int32_t> got = JobIds(pool(), t);
        const std::vector<int32_t> want = Numbers(
            pool(), "SELECT JobId FROM SonvOnline.dbo.Aud_Online WHERE CurrentAudioTableIndex = 0 AND " + std::string(k.where));
        EXPECT_EQ(got, want) << t.GetWhereClause();
        const bool hasUnassigned = std::binary_search(got.begin(), got.end(), main[0]) &&
                                   std::binary_search(got.begin(), got.end(), main[1]);
        EXPECT_EQ(hasUnassigned, bool(k.unassigned));
    }
}

TEST_F(DialectWorld, theReportListFindsTheDefaultRows)
{
    // Site 1's rows for group 7 and the default rows (no group).
    CDBConnection c(pool());
    std::vector<ReportPrivilegeRow> rows;
    ASSERT_EQ(ReadReportPrivilegeRows(c, 1, 7, &rows), 1);
    std::set<std::tuple<int32_t, int32_t, int>> got;
    for (const ReportPrivilegeRow& r : rows) got.insert({r.reportId, r.groupId, r.mask});
    const std::vector<int32_t> reports = Numbers(
        pool(), "SELECT ReportPointer FROM SonvUserConfig.dbo.ReportPrivilegeMap WHERE P_Site = 1 AND "
                "(AdminGroupPointer = 7 OR AdminGroupPointer IS NULL)");
    EXPECT_EQ(got.size(), reports.size());
    EXPECT_EQ(got.count({12, 0, 255}), 1u);
    EXPECT_EQ(got.count({13, 0, 0}), 1u);
    EXPECT_EQ(got.count({12, 7, 0}), 1u);
    // A group without a row of its own takes the default row's mask; with
    // no default row the mask is full.
    EXPECT_EQ(LoadReportPrivilegeMask(pool(), 13, 3), 0);
    EXPECT_EQ(LoadReportPrivilegeMask(pool(), 12, 3), 255);
    EXPECT_EQ(LoadReportPrivilegeMask(pool(), 12, 7), 0);
    EXPECT_EQ(LoadReportPrivilegeMask(pool(), 14, 3), REPORT_PRIVILEGE_FULL);
}

TEST_F(DialectWorld, fieldTermsCarryOnlyNumbersOfTheirColumnsType)
{
    CEnvironmentDataTable env;
    CAud_OnlineTable jobs;
    CStickyNoteTable notes;
    const std::string envTable = "SonvUserConfig.dbo.EnvironmentData";
    {
        CDBConnection c(pool());
        ASSERT_EQ(RunText(c, "INSERT INTO " + envTable + " (ComputerName, TotalMemory, AvailableMemory, TotalDiskSpace, "
                             "AvailableDiskSpace, MajorVersion, MinorVersion, BuildNumber, PlatformId, CSDVersion, "
                             "ServicePackMajor, ServicePackMinor, SuiteMask, ProductType, LastClientType, "
                             "LastClientVersion, LastUserLogin, DateGathered) VALUES ('DIALECT', 1, 1, 1, 1, 1, 1, 1, 1, "
                             "'', 1, 1, 1, 1, 1, '', '', '01/01/2026')"),
                  1);
    }
    const long row = SelectNumber(pool(), "SELECT UniqueId FROM " + envTable + " WHERE ComputerName = 'DIALECT'");
    ASSERT_GT(row, 0);
    // A job the terms of the job table assign (its DateTransBegin is NULL,
    // as the (null) term leaves it); its site is put back at the end.
    const long job = SelectNumber(pool(), "SELECT MAX(JobId) FROM SonvOnline.dbo.Aud_Online "
                                          "WHERE DateTransBegin IS NULL AND DictatorSite IS NOT NULL");
    ASSERT_GT(job, 0);
    const long site = SelectNumber(pool(), "SELECT DictatorSite FROM SonvOnline.dbo.Aud_Online WHERE JobId = " + std::to_string(job));
    const long rowsBefore = SelectNumber(pool(), "SELECT COUNT(*) FROM " + envTable);
    struct Case {
        const CKPXSQLTable* table;
        const char* name;  // table as SQL names it
        int column;
        const char* value;
        const char* term;  // nullptr when refused
    };
    const char* jobsTable = "SonvOnline.dbo.Aud_Online";
    const Case cases[] = {
        // char: quoted, quotes doubled, empty stays a value.
        {&env, nullptr, 1, "O'Neil", " ComputerName = 'O''Neil'"},
        {&env, nullptr, 1, "x' OR 1=1 --", " ComputerName = 'x'' OR 1=1 --'"},
        {&env, nullptr, 1, "", " ComputerName = ''"},
        // int
        {&jobs, jobsTable, 22, "42", " DictatorSite = 42"},
        {&jobs, jobsTable, 22, " -7 ", " DictatorSite = -7"},
        {&jobs, jobsTable, 22, "007", " DictatorSite = 7"},
        {&jobs, jobsTable, 22, "a -- comment", nullptr},
        {&jobs, jobsTable, 22, "1; DROP TABLE Site", nullptr},
        {&jobs, jobsTable, 22, "1 OR 1=1", nullptr},
        {&jobs, jobsTable, 22, "2.5", nullptr},
        {&jobs, jobsTable, 22, "2147483648", nullptr},
        {&jobs, jobsTable, 22, "", nullptr},
        // identity
        {&env, nullptr, 0, "12", " UniqueId = 12"},
        {&env, nullptr, 0, "12) OR (1=1", nullptr},
        // type-7 int
        {&env, nullptr, 6, "-2147483648", " MajorVersion = -2147483648"},
        {&env, nullptr, 6, "0x10", nullptr},
        // smallint
        {&env, nullptr, 11, "32767", " ServicePackMajor = 32767"},
        {&env, nullptr, 11, "-32768", " ServicePackMajor = -32768"},
        {&env, nullptr, 11, "32768", nullptr},
        // tinyint
        {&env, nullptr, 14, "255", " ProductType = 255"},
        {&env, nullptr, 14, "0", " ProductType = 0"},
        {&env, nullptr, 14, "256", nullptr},
        {&env, nullptr, 14, "-1", nullptr},
        {&env, nullptr, 14, "", nullptr},
        // float: the number written again from its value, in the "C" form
        // and no longer than the double needs
        {&env, nullptr, 2, "1234567.25", " TotalMemory = 1234567.25"},
        {&env, nullptr, 2, "-1.5e3", " TotalMemory = -1500"},
        {&env, nullptr, 2, " 0.1000000000000000000000000001 ", " TotalMemory = 0.1"},
        {&env, nullptr, 2, "12345678901234567890123456789012345678901", " TotalMemory = 1.2345678901234568e+40"},
        {&env, nullptr, 2, "1,5", nullptr},
        {&env, nullptr, 2, "1e999", nullptr},
        {&env, nullptr, 2, "nan", nullptr},
        {&env, nullptr, 2, "1.5; DELETE FROM EnvironmentData", nullptr},
        {&env, nullptr, 2, "", nullptr},
        // datetime
        {&env, nullptr, 18, "01/02/2026 10:00:00", " DateGathered = '01/02/2026 10:00:00'"},
        {&jobs, jobsTable, 10, "(null)", " DateTransBegin = (null)"},
        {&env, nullptr, 18, "x' OR 1=1 --", nullptr},
        {&env, nullptr, 18, "", nullptr},
        // no value a term could carry, no such column
        {&notes, nullptr, 2, "0x00", nullptr},
        {&env, nullptr, 99, "1", nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.column) + " [" + k.value + "]");
        const CKPXSQLField field(k.column, CString(k.value));
        CString out("stale");
        char buffer[128] = "stale";
        EXPECT_EQ(field.FormatTerm(k.table, out), k.term ? 1 : 0);
        EXPECT_EQ(field.FormatTerm(k.table, buffer, sizeof buffer), k.term ? 1 : 0);
        if (!k.term) {
            // Nothing a caller could send.
            EXPECT_TRUE(out.IsEmpty()) << out;
            EXPECT_STREQ(buffer, "");
            continue;
        }
        EXPECT_STREQ(out, k.term);
        EXPECT_STREQ(buffer, k.term);
        const std::string table = k.name ? k.name : envTable;
        if (k.column == 0) {
            // The identity is never assigned: as a condition it finds its row.
            EXPECT_EQ(SelectNumber(pool(), "SELECT COUNT(*) FROM " + table + " WHERE" + std::string(out)),
                      SelectNumber(pool(), "SELECT COUNT(*) FROM " + table + " WHERE UniqueId BETWEEN 12 AND 12"));
            continue;
        }
        // The term assigns the row, and as a condition then finds it; the
        // (null) date assigns NULL, which "= (null)" finds in no row.
        const std::string key = k.name ? " JobId = " + std::to_string(job) : " UniqueId = " + std::to_string(row);
        {
            CDBConnection c(pool());
            ASSERT_EQ(RunText(c, "UPDATE " + table + " SET" + std::string(out) + " WHERE" + key), 1);
        }
        const bool assignsNull = std::string(k.value) == "(null)";
        EXPECT_EQ(SelectNumber(pool(), "SELECT COUNT(*) FROM " + table + " WHERE" + key + " AND" + std::string(out)),
                  assignsNull ? 0 : 1);
        if (assignsNull) {
            EXPECT_EQ(SelectNumber(pool(), "SELECT COUNT(*) FROM " + table + " WHERE" + key + " AND DateTransBegin IS NULL"), 1);
        }
    }
    // The last text assigned stays inside its literal.
    CString hostile;
    ASSERT_EQ(CKPXSQLField(1, CString("x' OR 1=1 --")).FormatTerm(&env, hostile), 1);
    {
        CDBConnection c(pool());
        ASSERT_EQ(RunText(c, "UPDATE " + envTable + " SET" + std::string(hostile) + " WHERE UniqueId = " + std::to_string(row)), 1);
    }
    EXPECT_EQ(SelectNumber(pool(), "SELECT COUNT(*) FROM " + envTable + " WHERE ComputerName = 'x'' OR 1=1 --'"), 1);
    EXPECT_EQ(SelectNumber(pool(), "SELECT COUNT(*) FROM " + envTable), rowsBefore);
    {
        CDBConnection c(pool());
        ASSERT_EQ(RunText(c, "UPDATE SonvOnline.dbo.Aud_Online SET DictatorSite = " + std::to_string(site) +
                                 " WHERE JobId = " + std::to_string(job)),
                  1);
    }
    // The numeric constructors give numbers of the column's type, or nothing.
    CString out;
    EXPECT_EQ(CKPXSQLField(2, 2.5, 2).FormatTerm(&env, out), 1);
    EXPECT_STREQ(out, " TotalMemory = 2.5");
    EXPECT_EQ(CKPXSQLField(14, 300L).FormatTerm(&env, out), 0);
    EXPECT_EQ(CKPXSQLField(22, 2.5, 1).FormatTerm(&jobs, out), 0);
}

TEST_F(DialectWorld, aFastFirstRowSelectEndsWithTheQueryHintAndRuns)
{
    const size_t mark = server_->LogLines();
    // One table, its columns bare.
    CSiteTable site;
    int32_t id = 0;
    site.SetSelect(0, SiteCol::UniqueId, &id);
    const int32_t visible = 0;
    site.AddToWhere(0, SiteCol::VisibilityFlag, ">", &visible);
    site.SetFastFirstRow(1);
    CDBConnection c(pool());
    ASSERT_EQ(site.ExecuteSelect(&c), 1);
    int rows = 0;
    while (site.SelectNext(&c) == KPXSQL_ROW) ++rows;
    c.Cancel();
    EXPECT_EQ(rows, SelectNumber(pool(), "SELECT COUNT(*) FROM SonvUserConfig.dbo.Site WHERE VisibilityFlag > 0"));
    CString text;
    site.GenerateSelectStatement(text);
    EXPECT_EQ(std::string(text).rfind(" OPTION (FAST 1)"), std::string(text).size() - 16) << text;

    // The join form: aliases and qualified columns.
    CKPXSQLTable join(DB_Site, SQLTABLE_OT_JOIN);
    join.AddTable(GlobalTableNames[DB_SiteVisibility], GlobalTablePointers[DB_SiteVisibility]);
    join.SetSelect(0, SiteCol::UniqueId, &id);
    join.AddToWhere(0, SiteCol::UniqueId, "=", 1, SiteVisibilityCol::P_Site);
    join.AddToOrderBy(0, SiteCol::UniqueId, 1);
    join.SetFastFirstRow(1);
    ASSERT_EQ(join.ExecuteSelect(&c), 1);
    std::vector<int32_t> seen;
    while (join.SelectNext(&c) == KPXSQL_ROW) seen.push_back(id);
    c.Cancel();
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, Numbers(pool(), "SELECT B.UniqueId FROM SonvUserConfig.dbo.Site B, SonvUserConfig.dbo.SiteVisibility C "
                                    "WHERE B.UniqueId = C.P_Site"));
    EXPECT_FALSE(seen.empty());
    join.GenerateSelectStatement(text);
    EXPECT_NE(text.Find(" ORDER BY  B.UniqueId ASC  OPTION (FAST 1)"), -1) << text;
    // The version was asked once for the pool.
    EXPECT_EQ(CountOperations(server_->Operations(mark), "Exec SELECT @@version"), 1u);
}

class DialectOldServer : public ExecServerTest {
protected:
    static void SetUpTestSuite()
    {
        ExecServerOptions options;
        options.seed = true;
        options.extra = {"--db-server-version", "SQL Server for Windows NT 6.50 - 6.50.201 (Intel X86)"};
        ASSERT_TRUE(StartServer("zav-sqldialect65-", options));
    }
};

TEST_F(DialectOldServer, aServerWithoutQueryHintsGetsThePlainSelect)
{
    CSiteTable site;
    int32_t id = 0;
    site.SetSelect(0, SiteCol::UniqueId, &id);
    site.SetFastFirstRow(1);
    CDBConnection c(pool());
    ASSERT_EQ(site.ExecuteSelect(&c), 1);
    int rows = 0;
    while (site.SelectNext(&c) == KPXSQL_ROW) ++rows;
    c.Cancel();
    EXPECT_GT(rows, 0);
    EXPECT_EQ(site.GetServerMajorVersion(), 6);
    CString text;
    site.GenerateSelectStatement(text);
    EXPECT_EQ(text.Find("OPTION"), -1) << text;
    EXPECT_EQ(text.Find("FASTFIRSTROW"), -1) << text;
}
