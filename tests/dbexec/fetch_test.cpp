// Rows fetched into bound records: blocks of rows, the record after the
// last row, the server's dates turned into timestamps (1900-01-01 as no
// date), identities, row counts, and the bounded repeat of a statement the
// server keeps refusing with 1205.
#include "dbexec/exec_fixture.h"

#include <cstring>

namespace {

// SelectNext gives -1 for a row and -2 after the last. With 23 rows and a cache of 10 the rows
// come as 10, 10 and 3, so both full blocks and a partly filled one are crossed.
TEST_F(ExecTest, BlocksOfRowsAndTheRecordAfterTheLastRow)
{
    CDBConnection c(client_.pool());
    CSiteVisibilityTable vis;
    vis.DeleteTable(&c);
    for (int i = 1; i <= 23; ++i) {
        // The 0 is only a place for the identity, which Insert writes back into the record.
        _SiteVisibilityFixedRecord r{0, i, 100 + i};
        ASSERT_EQ(vis.Insert(&c, &r), 1);
        EXPECT_GT(r.UniqueId, 0);
    }
    const long last = vis.GetIdentity(0, &c);
    // Only a lower bound: 23 rising identities above 0 end at 23 or more, and the table may have
    // given out numbers before.
    EXPECT_GT(last, 22);
    _SiteVisibilityFixedRecord row{};
    CSiteVisibilityTable read;
    // Each SelectNext writes into this bound record, so it has to live as long as the select is
    // read.
    read.SetFullSelect(0, &row);
    // Without an order the server may return the rows in another sequence, and the comparison with
    // the counter would fail.
    read.AddToOrderBy(0, SiteVisibilityCol::P_Site, 1);
    ASSERT_EQ(read.ExecuteSelect(&c, __FILE__, __LINE__), 1);
    c.SetRowCacheSize(10);
    int rows = 0;
    for (int r = read.SelectNext(&c); r == -1; r = read.SelectNext(&c)) {
        ++rows;
        EXPECT_EQ(row.P_Site, rows);
        EXPECT_EQ(row.P_CanSeeSite, 100 + rows);
    }
    EXPECT_EQ(rows, 23);
    EXPECT_EQ(row.P_Site, 23) << "the last row stays in the record";
    EXPECT_EQ(read.SelectNext(&c), -2);
    read.SelectDone(&c);
    EXPECT_EQ(Logged("SelectNextNRows", ""), 0u) << "fetches carry no text";

    // The row count limits what the next statements see.
    ASSERT_EQ(read.SetRowCount(&c, 5), 1);
    rows = 0;
    ASSERT_EQ(read.ExecuteSelect(&c), 1);
    while (read.SelectNext(&c) == -1) ++rows;
    EXPECT_EQ(rows, 5);
    // The limit stays with the connection, so it is lifted before the connection is used for
    // anything else.
    ASSERT_EQ(read.SetRowCount(&c, 0), 1);
}

TEST_F(ExecTest, DatesArriveAsTimestamps)
{
    CDBConnection c(client_.pool());
    ASSERT_EQ(RunText(c, "INSERT INTO SonvOnline.dbo.Aud_Online (JobId, DateDictCreated, DateDictClosed, "
                         "DateTransBegin) VALUES (7001, '01/01/1900 10:00:00', '01/02/1900 00:00:01', "
                         "'12/19/2026 13:14:15')"),
              1);
    CAud_OnlineTable jobs;
    _AudioFixedRecord job;
    // The filling makes an untouched field visible: a date that should be empty must have been set
    // to zeros by the fetch.
    std::memset(&job, 0x5A, sizeof job);
    const int32_t id = 7001;
    // GetRow reports success as 0, unlike Insert and ExecuteSelect, which return 1.
    ASSERT_EQ(jobs.GetRow(&c, AudioCol::JobId, &id, &job), 0);
    const _qdTIMESTAMP_STRUCT none{};
    EXPECT_EQ(std::memcmp(&job.DateDictCreated, &none, sizeof none), 0) << "1900-01-01 at any time is no date";
    EXPECT_EQ(job.DateDictClosed.year, 1900);
    EXPECT_EQ(job.DateDictClosed.month, 1);
    EXPECT_EQ(job.DateDictClosed.day, 2);
    EXPECT_EQ(job.DateDictClosed.second, 1);
    EXPECT_EQ(job.DateTransBegin.year, 2026);
    EXPECT_EQ(job.DateTransBegin.hour, 13);
    EXPECT_EQ(job.DateTransBegin.minute, 14);
    EXPECT_EQ(job.DateTransBegin.second, 15);
    EXPECT_EQ(std::memcmp(&job.DateTransCompleted, &none, sizeof none), 0) << "NULL is no date";
    CAud_OnlineTable missing;
    const int32_t other = 7002;
    EXPECT_EQ(missing.GetRow(&c, AudioCol::JobId, &other, &job), KPXSQL_NOT_FOUND);
    EXPECT_EQ(job.DateTransBegin.year, 2026) << "a miss leaves the record";
    CAud_OnlineTable one;
    int32_t length = -1;
    // Without a record the call only tells whether the row is there.
    EXPECT_EQ(one.GetRow(&c, AudioCol::JobId, &id, nullptr), 0);
    // Indexes start at 0, so the field count is the first one out of range.
    EXPECT_EQ(one.GetRow(&c, one.GetFieldCount(), &id, nullptr), KPXSQL_BAD_INDEX);
    (void)length;
    EXPECT_EQ(jobs.GetIdentity(0, &c), -1) << "no identity column";
}

TEST_F(ExecTest, RepeatsWhileTheServerAsksButNotForever)
{
    CDBConnection c(client_.pool());
    CSiteTable site;
    site.AddToWhere("Name = 'Poison1205'");
    EXPECT_EQ(site.Delete(&c), 0);
    // The fault never clears for this text, so the log must show exactly the full number of
    // attempts and no more.
    EXPECT_EQ(Logged("Exec", "Poison1205"), size_t(CKPXSQLTable::kStatementAttempts));
    EXPECT_EQ(c.GetLastConnectionProcedure(), DBPROC_GIVE_UP);
    // A conflict that clears: the third attempt runs.
    CSiteTable twice;
    twice.AddToWhere("Name = 'Twice1205'");
    EXPECT_EQ(twice.Delete(&c), 1);
    // Two refused attempts and the one that succeeds make three log lines.
    EXPECT_EQ(Logged("Exec", "Twice1205"), 3u);
}

}  // namespace
