// The select texts of the statement builder (single, join and union
// objects, DISTINCT, aggregates, counts and totals, INTO, ORDER and GROUP
// BY, the row-limit hint) asserted as text and run on the test server.
#include "sqlbuilder/builder_fixture.h"

#include <cstring>

namespace {

// Each clause is collected by its own setter and only put together by GenerateSelectStatement, so
// the text can be checked before SelectRows runs the same object.
TEST_F(BuilderTest, SingleTableSelectWithWhereOrderAndGroup)
{
    CSiteTable site;
    char id[27] = {}, name[42] = {};
    // SetSelect binds a column to the caller's buffer. Fetched rows are written there, so id and
    // name must stay alive until the select has run.
    ASSERT_EQ(site.SetSelect(0, 1, id), 1);
    ASSERT_EQ(site.SetSelect(0, 2, name), 1);
    int32_t one = 1;
    // Numeric values are passed by address and text values as the string itself; the builder adds
    // the quotes around NOBODY.
    ASSERT_EQ(site.AddToWhere(0, 0, ">=", &one), 1);
    ASSERT_EQ(site.AddToWhere(0, 1, "<>", "NOBODY"), 1);
    // The last argument picks the direction: 1 writes ASC, 0 writes DESC. Terms keep the order of
    // the calls, so Name sorts before Id.
    ASSERT_EQ(site.AddToOrderBy(0, 2, 1), 1);
    ASSERT_EQ(site.AddToOrderBy(0, 1, 0), 1);
    CString text;
    site.GenerateSelectStatement(text);
    // Two terms follow each other with no connector.
    EXPECT_STREQ(site.GetWhereClause(), " WHERE  UniqueId >= 1   Id <> 'NOBODY' ");
    // Compose takes the clauses in their fixed order. An empty string holds the place of an absent
    // clause, because the spaces between the slots are part of the compared text.
    EXPECT_EQ(text, Compose("Select  Id , Name", "", " FROM SonvUserConfig.dbo.Site", "",
                            " WHERE  UniqueId >= 1   Id <> 'NOBODY' ", "", " ORDER BY  Name ASC ,  Id DESC "));
    // The server refuses two terms without AND; the caller writes it.
    site.SetWhere(nullptr);
    // Only the WHERE text was cleared. The bound columns and the ORDER BY from above still apply
    // to this run.
    site.AddToWhere(0, 0, ">=", &one);
    site.AddToWhere("AND");
    site.AddToWhere(0, 1, "<>", "NOBODY");
    EXPECT_EQ(SelectRows(site), 4);
    EXPECT_STREQ(id, "SOUTH") << "the last row (ordered by name) stays in the record";

    CSiteTable grouped;
    uint8_t flag = 0;
    unsigned long count = 0;
    grouped.SetSelect(0, 3, &flag);
    grouped.SetSelectForAggregate(AGG_COUNT, 0, 0, &count);
    grouped.AddToGroupBy(0, 3);
    // The text overload appends the name as given. Name is grouped but not selected, so the rows
    // are one per pair of flag and name, not one per flag.
    grouped.AddToGroupBy("Name");
    grouped.GenerateSelectStatement(text);
    EXPECT_EQ(text, Compose("Select  VisibilityFlag , COUNT (UniqueId) 'UniqueId'", "", " FROM SonvUserConfig.dbo.Site",
                            "", "", " GROUP BY  VisibilityFlag , Name", ""));
    EXPECT_GT(SelectRows(grouped), 0);
}

TEST_F(BuilderTest, JoinObjectWritesAliasesEverywhere)
{
    CSiteTable join(SQLTABLE_OT_JOIN);
    ASSERT_EQ(join.AddTable(GlobalTableNames[DB_SiteVisibility], GlobalTablePointers[DB_SiteVisibility]), 1);
    EXPECT_STREQ(join.GetAliasName(0), "B");
    EXPECT_STREQ(join.GetAliasName(1), "C");
    char name[42] = {};
    int32_t seen = 0;
    join.SetSelect(0, 2, name);
    join.SetSelect(1, 2, &seen);
    // This overload compares two columns: the last two arguments are table 1 and its column 1, not
    // a value. It gives B.UniqueId = C.P_Site.
    join.AddToWhere(0, 0, "=", 1, 1);
    join.AddToWhere("AND");
    join.AddToWhere(0, 1, "=", "NORTH");
    join.AddToOrderBy(1, 2, 1);
    join.AddToGroupBy(0, 2);
    join.AddToGroupBy(1, 2);
    CString text;
    join.GenerateSelectStatement(text);
    EXPECT_EQ(text, Compose("Select  B.Name , C.P_CanSeeSite", "",
                            " FROM SonvUserConfig.dbo.Site B,SonvUserConfig.dbo.SiteVisibility C", "",
                            " WHERE  B.UniqueId = C.P_Site   AND  B.Id = 'NORTH' ", " GROUP BY  B.Name ,  C.P_CanSeeSite ",
                            " ORDER BY  C.P_CanSeeSite ASC "));
    EXPECT_GE(SelectRows(join), 1);
    EXPECT_STREQ(name, "North Clinic");
}

TEST_F(BuilderTest, UnionComposesIntoOnceAndOrderAtTheEnd)
{
    CKPXSQLTable jobs(DB_Aud_Online, SQLTABLE_OT_UNION);
    ASSERT_EQ(jobs.AddTable(GlobalTableNames[DB_Aud_Purged], GlobalTablePointers[DB_Aud_Purged]), 1);
    int32_t jobId = 0;
    // Columns and conditions are given once, for table 0; the builder repeats them in the part
    // that reads Aud_Purged.
    jobs.SetSelect(0, 0, &jobId);
    int32_t from = 5300;
    jobs.AddToWhere(0, 0, ">", &from);
    jobs.AddToOrderBy("JobId");
    CString text;
    jobs.GenerateSelectStatement(text);
    const CString where = " WHERE  JobId > 5300  ";
    CString expected;
    // The first part fills six slots, the second of them empty as INTO is not set. The second part
    // has no such slot, so its sixth is the closing ORDER BY.
    expected.Format(" %s %s %s %s %s %s UNION  %s %s %s %s %s %s", "Select  JobId ", "",
                    " FROM SonvOnline.dbo.Aud_Online ", "", static_cast<const char*>(where), "", "Select  JobId ",
                    " FROM SonvOffline.dbo.Aud_Purged ", "", static_cast<const char*>(where), "", " ORDER BY JobId ");
    EXPECT_EQ(text, expected);
    const int rows = SelectRows(jobs);
    EXPECT_GT(rows, 0);

    // INTO only in the first part; the rows land in the session's table.
    CDBConnection c(client_.pool());
    jobs.SetOrderBy(nullptr);
    // A # table belongs to the connection that made it, so the select, the count and the drop
    // below must all use c.
    jobs.SetSelectIntoTable("#Picked");
    jobs.GenerateSelectStatement(text);
    EXPECT_EQ(text.Find("INTO #Picked"), text.Find("INTO"));
    EXPECT_EQ(text.Find("INTO", text.Find("INTO") + 1), -1);
    EXPECT_EQ(jobs.ExecuteSelect(&c), 1);
    // Ends the pending result so that c can carry the next statement.
    c.Cancel();
    CKPXSQLTable picked("#Picked", JobIdOnlyFixedRecordTable);
    unsigned long count = 0;
    picked.SetSelectToCount(0, 0, &count, nullptr);
    EXPECT_EQ(SelectRows(picked, c), 1);
    // UNION drops duplicate rows, so the stored rows are compared with the earlier run of the same
    // union and not with a sum of the two tables.
    EXPECT_EQ(long(count), rows);
    EXPECT_EQ(jobs.DropSelectIntoTable(&c), 1);
}

TEST_F(BuilderTest, DistinctAggregatesCountsAndTotals)
{
    CAud_OnlineTable jobs;
    // Must come before the first SetSelect, which already writes the start of the list.
    jobs.SetDistinctSelect(1);
    uint8_t state = 0;
    jobs.SetSelect(0, 20, &state);
    jobs.SetDistinctSelect(0);  // too late: the list has begun
    CString text;
    jobs.GenerateSelectStatement(text);
    EXPECT_EQ(text.Find("Select DISTINCT CurrentAudioTableIndex "), 0);
    EXPECT_EQ(SelectRows(jobs), 7);

    CAud_OnlineTable max;
    int32_t highest = 0, lowest = 0;
    max.SetSelectForAggregate(AGG_MAX, 0, 0, &highest);
    max.SetSelectForAggregate(AGG_MIN, 0, 0, &lowest);
    max.GenerateSelectStatement(text);
    // The aggregate that opens the list has a space after its parenthesis and later ones do not;
    // the text is matched exactly.
    EXPECT_EQ(text.Find("Select MAX ( JobId) 'JobId', MIN (JobId) 'JobId'"), 0);
    EXPECT_EQ(SelectRows(max), 1);
    EXPECT_EQ(lowest, 5001);
    EXPECT_EQ(highest, 5320);
    // A refused aggregate code or column returns 0.
    EXPECT_EQ(max.SetSelectForAggregate(5, 0, 0, &highest), 0);
    EXPECT_EQ(max.SetSelectForAggregate(AGG_SUM, 0, 57, &highest), 0);

    CAud_OnlineTable count;
    unsigned long n = 0, sum = 0;
    // The condition is passed as a whole clause, WHERE included.
    count.SetSelectToCount(0, 0, &n, " WHERE CurrentAudioTableIndex = 0 ");
    count.GenerateSelectStatement(text);
    EXPECT_EQ(text, Compose(" SELECT COUNT(JobId) ", "", " FROM SonvOnline.dbo.Aud_Online", "",
                            " WHERE CurrentAudioTableIndex = 0 ", "", ""));
    EXPECT_EQ(SelectRows(count), 1);
    EXPECT_GT(n, 40u);
    CAud_OnlineTable total;
    // The sum is bound first and the count second. With no condition the total covers the whole
    // table, and n is overwritten with 320.
    total.SetSelectToTotal(0, 13, &sum, &n, nullptr);
    total.GenerateSelectStatement(text);
    EXPECT_EQ(text.Find(" SELECT SUM(Length), COUNT(Length) "), 0);
    EXPECT_EQ(SelectRows(total), 1);
    EXPECT_EQ(n, 320u);
    EXPECT_GT(sum, 320u);

    CAud_OnlineTable extreme;
    unsigned long value = 0;
    CDBConnection c(client_.pool());
    EXPECT_EQ(extreme.SetSelectAndExecuteForMax(&c, 0, 99, &value, ""), KPXSQL_BAD_INDEX);
    // This call composes and sends the select but does not fetch; value is filled by the
    // SelectNext that follows.
    ASSERT_EQ(extreme.SetSelectAndExecuteForMax(&c, 0, 0, &value, ""), 1);
    EXPECT_EQ(extreme.SelectNext(&c), -1);
    EXPECT_EQ(value, 5320u);
}

TEST_F(BuilderTest, FastFirstRowSpecialSelectAndAnEmptyList)
{
    CSiteTable site;
    int32_t id = 0;
    site.SetSelect(0, 0, &id);
    // The flag only asks for the hint. Whether it is written is decided each time the text is
    // generated, from the server version known by then.
    site.SetFastFirstRow(1);
    CString text;
    site.GenerateSelectStatement(text);
    // The server's version is not known yet: no hint.
    const CString plain = Compose("Select  UniqueId ", "", " FROM SonvUserConfig.dbo.Site", "", "", "", "");
    EXPECT_EQ(text, plain);
    EXPECT_EQ(SelectRows(site), 4);
    // The select asked for it (7.00): the query hint ends the statement.
    EXPECT_EQ(site.GetServerMajorVersion(), 7);
    site.GenerateSelectStatement(text);
    EXPECT_EQ(text, plain + " OPTION (FAST 1)");
    EXPECT_EQ(SelectRows(site), 4);
    // A special select replaces the whole composed text, hint included, while the binding of id
    // still receives the first column.
    site.SetSpecialSelect("SELECT UniqueId FROM SonvUserConfig.dbo.Site WHERE UniqueId = 2");
    site.GenerateSelectStatement(text);
    EXPECT_STREQ(text, "SELECT UniqueId FROM SonvUserConfig.dbo.Site WHERE UniqueId = 2");
    EXPECT_EQ(SelectRows(site), 1);
    EXPECT_EQ(id, 2);

    // Nothing selected: nothing is sent.
    CSiteTable empty;
    // Taken before the connection is made, so the equality below also shows that opening it logs
    // nothing.
    const size_t before = server_->LogLines();
    CDBConnection c(client_.pool());
    EXPECT_EQ(empty.ExecuteSelect(&c), 0);
    EXPECT_EQ(server_->LogLines(), before);
}

TEST_F(BuilderTest, MoreThanTwentyFiveTablesAreRefused)
{
    CKPXSQLTable t(DB_Site, SQLTABLE_OT_JOIN);
    // The constructor's table already holds index 0, so the loop starts at 1 and AddTable returns
    // the index of the new table.
    for (int i = 1; i < CKPXSQLTable::kMaxTables; ++i)
        ASSERT_EQ(t.AddTable(GlobalTableNames[DB_Site], GlobalTablePointers[DB_Site]), i);
    // Aliases are single letters starting at B, so index 24 gives B + 24 = Z, the last letter
    // there is.
    EXPECT_STREQ(t.GetAliasName(24), "Z");
    // A refused table returns -1 and leaves the count as it was.
    EXPECT_EQ(t.AddTable(GlobalTableNames[DB_Site], GlobalTablePointers[DB_Site]), -1);
    EXPECT_EQ(t.GetTableCount(), CKPXSQLTable::kMaxTables);
}

}  // namespace
