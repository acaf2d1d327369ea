// The backup and restore history removal of the 7.0/2000 generation in
// rounds of at most 1000 sets, with the statements each set costs, against
// msdb's history tables in the test server.
#include <gtest/gtest.h>

#include <chrono>

#include "dbadmin/admin_support.h"

namespace {

// Keeps the statements that set the row limit. Each round sends one to set it and one to lift it,
// so the result shows how many rounds ran and how large each was allowed to be.
std::vector<std::string> RowCounts(const std::vector<std::string>& executed)
{
    std::vector<std::string> out;
    for (const std::string& s : executed)
        if (s.rfind("SET ROWCOUNT", 0) == 0) out.push_back(s);
    return out;
}

// 2600 matching rows and a limit of 2500 give rounds of 1000, 1000 and 500, and leave 100 rows.
// The extra row of SonvOffline must survive.
TEST_P(AdminTest, restoreHistoryOfTwentyFiveHundredGoesInRoundsOfAThousand)
{
    StartAs(kVersion70);
    CDBConnection c(pool_.get());
    Sql(c, "SELECT COUNT(*) FROM msdb..restorehistory");  // msdb is opened outside the transaction
    // One batch in one transaction, so that the server does not commit 2600 times.
    std::string inserts = "BEGIN TRAN\n";
    for (int i = 0; i < 2600; ++i)
        inserts += "INSERT INTO msdb..restorehistory (restore_date, destination_database_name, backup_set_id) VALUES "
                   "('03/04/2026 10:00:00', 'SonvOnline', " + std::to_string(i) + ")\n";
    Sql(c, inserts + "COMMIT TRAN");
    // History 1 gets a file row and history 2 a filegroup row; the others have no dependent rows.
    Sql(c, "INSERT INTO msdb..restorefile (restore_history_id, file_number) VALUES (1, 1)\n"
           "INSERT INTO msdb..restorefilegroup (restore_history_id, filegroup_name) VALUES (2, 'PRIMARY')\n"
           "INSERT INTO msdb..restorehistory (restore_date, destination_database_name, backup_set_id) VALUES "
           "('03/04/2026', 'SonvOffline', 1)");
    CTMVDatabase db(kVersion70);
    // Turns off the pause that the removal otherwise makes, which would add up over 2500 sets.
    db.SetHistoryPauseMilliseconds(0);
    long error = 0, count = 0;
    ASSERT_EQ(db.GetRestoreHistoryRecordCount(c, "SonvOnline", "12/31/2026", &count, &error), 1);
    EXPECT_EQ(count, 2600);
    // Discards the count's own statement, so that index 0 below is the first statement of the
    // removal.
    Executed();
    EXPECT_EQ(db.RemoveRestoreHistory(c, "SonvOnline", "12/31/2026", 2500, &error), 1);
    EXPECT_EQ(error, 0);
    const std::vector<std::string> executed = Executed();
    // Each round asks for the smaller of 1000 and what is left of the limit: 2500, then 1500, then
    // 500. The limit is lifted before the deletes because ROWCOUNT would cap those as well.
    EXPECT_EQ(RowCounts(executed), (std::vector<std::string>{"SET ROWCOUNT 1000", "SET ROWCOUNT 0", "SET ROWCOUNT 1000",
                                                              "SET ROWCOUNT 0", "SET ROWCOUNT 500", "SET ROWCOUNT 0"}));
    ASSERT_GE(executed.size(), 5u);
    EXPECT_EQ(executed[1], "Select restore_history_id from msdb..restorehistory where destination_database_name = "
                           "'SonvOnline' and restore_date <= '12/31/2026'");
    // Indexes 0 to 2 are the limit, the select and the lifting of the limit, so the first set
    // starts at 3. Its dependent rows go before the history row they point to.
    EXPECT_EQ(std::vector<std::string>(executed.begin() + 3, executed.begin() + 6),
              (std::vector<std::string>{"Delete from msdb..restorefile where restore_history_id = 1",
                                        "Delete from msdb..restorefilegroup where restore_history_id = 1",
                                        "Delete from msdb..restorehistory where restore_history_id = 1"}));
    // Three rounds of 3 statements and 2500 sets of 3 deletes make 7509. The deletes for files and
    // filegroups are sent even where a set has no such rows.
    EXPECT_EQ(executed.size(), 3u * 3 + 2500u * 3);
    // A null date sets no date limit, and below a null database name counts all databases: the 100
    // rows left here and the one of SonvOffline make 101.
    ASSERT_EQ(db.GetRestoreHistoryRecordCount(c, "SonvOnline", nullptr, &count, &error), 1);
    EXPECT_EQ(count, 100);
    ASSERT_EQ(db.GetRestoreHistoryRecordCount(c, nullptr, nullptr, &count, &error), 1);
    EXPECT_EQ(count, 101) << "another database's history stays";
}

// Sets 1 and 2 lie on media set 1 and set 3 on media set 2. The June limit takes the first two, so
// media set 1 loses its last use and goes, while media set 2 stays with the December set.
TEST_P(AdminTest, backupHistoryRemovesItsSetsFilesRestoresAndLastMediaUse)
{
    StartAs(kVersion70);
    CDBConnection c(pool_.get());
    Sql(c, "INSERT INTO msdb..backupmediaset (name) VALUES ('tape one')\n"
           "INSERT INTO msdb..backupmediaset (name) VALUES ('tape two')\n"
           "INSERT INTO msdb..backupmediafamily (media_set_id, physical_device_name) VALUES (1, 'T1')\n"
           "INSERT INTO msdb..backupmediafamily (media_set_id, physical_device_name) VALUES (2, 'T2')\n"
           "INSERT INTO msdb..backupset (media_set_id, database_name, backup_finish_date) VALUES (1, 'SonvOnline', '01/01/2026')\n"
           "INSERT INTO msdb..backupset (media_set_id, database_name, backup_finish_date) VALUES (1, 'SonvOnline', '02/01/2026')\n"
           "INSERT INTO msdb..backupset (media_set_id, database_name, backup_finish_date) VALUES (2, 'SonvOnline', '12/01/2026')\n"
           "INSERT INTO msdb..backupfile (backup_set_id, logical_name) VALUES (1, 'SonvOnline_Data')\n"
           "INSERT INTO msdb..restorehistory (restore_date, destination_database_name, backup_set_id) VALUES ('01/02/2026', 'X', 1)\n"
           "INSERT INTO msdb..restorefile (restore_history_id, file_number) VALUES (1, 1)\n"
           "INSERT INTO msdb..restorefilegroup (restore_history_id, filegroup_name) VALUES (1, 'PRIMARY')");
    CTMVDatabase db(kVersion70);
    long error = 0, count = 0;
    // The pause is left at its default here, unlike in the restore test, so that the elapsed time
    // can show it.
    const auto start = std::chrono::steady_clock::now();
    // Sets finished by June: the first two; the second round finds none.
    EXPECT_EQ(db.RemoveBackupHistory(c, "SonvOnline", "06/30/2026", 2500, &error), 1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500))
        << "a pause comes before the first set";
    const std::vector<std::string> executed = Executed();
    // After two sets the limit of 2500 is not used up, so a second round is started. Its select
    // finds nothing, and that ends the removal.
    EXPECT_EQ(RowCounts(executed),
              (std::vector<std::string>{"SET ROWCOUNT 1000", "SET ROWCOUNT 0", "SET ROWCOUNT 1000", "SET ROWCOUNT 0"}));
    // Restore files and filegroups go before restorehistory, since their deletes look up the ids
    // there. The media set id is read before the backupset row holding it is deleted, and the uses
    // are counted afterwards. After set 1 one use remains and the media stay; after set 2 none
    // does, so the family rows and then the media set are deleted.
    const std::vector<std::string> expected = {
        "SET ROWCOUNT 1000",
        "Select backup_set_id from msdb..backupset where database_name = 'SonvOnline' and backup_finish_date <= '06/30/2026'",
        "SET ROWCOUNT 0",
        "Delete from msdb..restorefile where restore_history_id in (Select restore_history_id\t\t\t\tfrom "
        "msdb..restorehistory where backup_set_id = 1)",
        "Delete from msdb..restorefilegroup where restore_history_id in (Select restore_history_id\t\t\t\tfrom "
        "msdb..restorehistory where backup_set_id = 1)",
        "Delete from msdb..restorehistory where backup_set_id = 1",
        "Delete from msdb..backupfile where backup_set_id = 1",
        "Select media_set_id from msdb..backupset where backup_set_id = 1",
        "Delete from msdb..backupset where backup_set_id = 1",
        "Select count(*) from msdb..backupset where media_set_id = 1",
        "Delete from msdb..restorefile where restore_history_id in (Select restore_history_id\t\t\t\tfrom "
        "msdb..restorehistory where backup_set_id = 2)",
        "Delete from msdb..restorefilegroup where restore_history_id in (Select restore_history_id\t\t\t\tfrom "
        "msdb..restorehistory where backup_set_id = 2)",
        "Delete from msdb..restorehistory where backup_set_id = 2",
        "Delete from msdb..backupfile where backup_set_id = 2",
        "Select media_set_id from msdb..backupset where backup_set_id = 2",
        "Delete from msdb..backupset where backup_set_id = 2",
        "Select count(*) from msdb..backupset where media_set_id = 1",
        "Delete msdb..backupmediafamily where media_set_id = 1",
        "Delete msdb..backupmediaset where media_set_id = 1",
        "SET ROWCOUNT 1000",
        "Select backup_set_id from msdb..backupset where database_name = 'SonvOnline' and backup_finish_date <= '06/30/2026'",
        "SET ROWCOUNT 0",
    };
    EXPECT_EQ(executed, expected);
    ASSERT_EQ(db.GetBackupHistoryRecordCount(c, "SonvOnline", nullptr, &count, &error), 1);
    EXPECT_EQ(count, 1);
    Sql(c, "SELECT 1");
    // Of the two media sets and two families one each is left. The other tables held rows of set 1
    // alone and must be empty.
    for (const auto& [table, left] : {std::pair<const char*, int>{"backupmediaset", 1}, {"backupmediafamily", 1},
                                      {"backupfile", 0}, {"restorehistory", 0}, {"restorefile", 0},
                                      {"restorefilegroup", 0}}) {
        const std::string sql = std::string("Select count(*) from msdb..") + table;
        ASSERT_EQ(Run(c, sql), 1);
        // Lives for one pass of the loop, so it is bound again for each query. The -1 would show a
        // count that was never delivered.
        int32_t n = -1;
        c.Bind(1, 3, 4, reinterpret_cast<unsigned char*>(&n));
        // -1 is the DB-Library code for a regular row, not an error.
        ASSERT_EQ(c.GetNextRow(), -1);
        EXPECT_EQ(n, left) << table;
        // Ends the current result, of which just one row was fetched, before the next pass sends
        // its query on the same connection.
        c.Cancel();
    }
}

// For version 6.00 the calls succeed at once without reaching the server.
TEST_P(AdminTest, historyOfTheOldGenerationsNeedsNoStatement)
{
    StartAs(kVersion70);
    CDBConnection c(pool_.get());
    CTMVDatabase six00("SQL Server 6.00.121"), unknown("nothing");
    // The count starts at 9 so that the 0 expected below proves it was written.
    long error = 0, count = 9;
    EXPECT_EQ(six00.RemoveBackupHistory(c, "SonvOnline", "12/31/2026", 10, &error), 1);
    EXPECT_EQ(six00.GetRestoreHistoryRecordCount(c, "SonvOnline", nullptr, &count, &error), 1);
    EXPECT_EQ(count, 0);
    // Looks at the whole log instead of Executed(), so an operation of any kind would be noticed.
    EXPECT_TRUE(Log().empty());
    // An unknown version is asked for first.
    EXPECT_EQ(unknown.GetSQLServerVersion(), -1);
    // The text "nothing" yields no generation, and the object stays at -1 until an operation needs
    // to know. This call then sends "SELECT @@version" before its own statements and keeps the
    // result, 2 for a 7.0 server.
    EXPECT_EQ(unknown.RemoveRestoreHistory(c, "SonvOnline", "12/31/2026", 10, &error), 1);
    EXPECT_EQ(unknown.GetSQLServerVersion(), 2);
    EXPECT_EQ(Executed().front(), "SELECT @@version");
}

}  // namespace
