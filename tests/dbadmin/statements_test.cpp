// The administration statements as the server receives them, for both
// server generations, and the values that are refused before anything is
// sent.
#include <gtest/gtest.h>

#include "dbadmin/admin_support.h"

namespace {

// Each text goes through the static lookup and through an object built from it, which needs no
// connection, and both must give the same index. The order of the list decides, not the order in
// the text: "Build 7.00 over 6.50" names 7.00 first, yet gives 1, because the entry with index 1
// is tried before the one with index 2.
TEST(AdminVersion, versionTextsGiveTheirIndex)
{
    const struct {
        const char* text;
        int index;
    } cases[] = {
        {kVersion65, 1},
        {"SQL Server 6.00.121", 0},
        {kVersion70, 2},
        {"Microsoft SQL Server  2000 - 8.00.2039 (Intel X86)", 3},
        {"Build 7.00 over 6.50", 1},  // the first of the list that is found
        {"Microsoft SQL Server 2005 - 9.00.1399.06", -1},
        {"", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CTMVDatabase::GetSQLServerVersion(c.text), c.index) << c.text;
        CTMVDatabase db(c.text);
        EXPECT_EQ(db.GetSQLServerVersion(), c.index);
        // The text is kept whole, also when its version is unknown and the index is -1.
        EXPECT_STREQ(db.GetSQLServerVersionString(), c.text);
    }
    // An object without a text and a null pointer both count as an unknown version, so -1 does not
    // tell a missing text from an unlisted one.
    EXPECT_EQ(CTMVDatabase().GetSQLServerVersion(), -1);
    EXPECT_EQ(CTMVDatabase::GetSQLServerVersion(nullptr), -1);
}

// The wording must fit the generation of the object, and the object named in the message must be
// the one asked about.
TEST(AdminVersion, databaseFullMessagesOfEitherGeneration)
{
    CTMVDatabase six(kVersion65), seven(kVersion70);
    EXPECT_EQ(six.IsDatabaseFull("Jobs", "Can't allocate space for object 'Jobs' in database 'X'"), 1);
    // This is the wording of the newer generation, so the older one does not take it for a full
    // database.
    EXPECT_EQ(six.IsDatabaseFull("Jobs", "Could not allocate space for object 'Jobs'"), 0);
    EXPECT_EQ(seven.IsDatabaseFull("Jobs", "Could not allocate space for object 'Jobs' in database"), 1);
    // The wording fits here, but the message is about Jobs while the question is about Users.
    EXPECT_EQ(seven.IsDatabaseFull("Users", "Could not allocate space for object 'Jobs'"), 0);
}

// Built from a connection, the object asks the server for its version itself. The answer is more
// than 1900 characters long, so a short buffer on the way would show as a cut text.
TEST_P(AdminTest, findsTheVersionWithTheWholeAnswer)
{
    const std::string longVersion = std::string(kVersion70) + " " + std::string(1900, 'v');
    StartAs(longVersion.c_str());
    CDBConnection c(pool_.get());
    CTMVDatabase db(c);
    EXPECT_EQ(db.GetSQLServerVersion(), 2);
    EXPECT_EQ(std::string(db.GetSQLServerVersionString()), longVersion);
    // The list is taken after both getters ran, so its single entry also proves that they answer
    // from the object and send nothing.
    EXPECT_EQ(Executed(), std::vector<std::string>{"SELECT @@version"});
}

// The calls run one after another and the log is compared once at the end. A call added, moved or
// removed here needs the same change at the same place in the expected list.
TEST_P(AdminTest, statementTextsOfTheSevenGeneration)
{
    StartAs(kVersion70);
    CDBConnection c(pool_.get());
    Sql(c, "CREATE TABLE SonvOnline..Site (UniqueId int NOT NULL, Name char (20) NULL)");
    CTMVDatabase db(c);
    // The constructor has just sent SELECT @@version. Taking the log here empties it, so the list
    // below can start with the first statement of DoesTableExist.
    Executed();
    long error = 0;
    int exists = -1;
    // The result says whether the call worked, and exists carries the answer. Three statements
    // belong to this call: the database by name, its status, then the user table in sysobjects.
    EXPECT_EQ(db.DoesTableExist(c, "SonvOnline", "Site", &error, &exists), 1);
    EXPECT_EQ(exists, 1);
    EXPECT_EQ(db.BackupLog(c, "SonvOnline", "LogDump", 1, &error), 1);
    // Without a device the log is not written anywhere, and the text ends in WITH NO_LOG instead
    // of TO and a device name.
    EXPECT_EQ(db.BackupLog(c, "SonvOnline", nullptr, 0, &error), 1);
    // The database is looked up again, name and status, before its own sysfiles is searched. The
    // older generation searches the server-wide SysDevices instead.
    EXPECT_EQ(db.DoesDeviceExist(c, "SonvOnline_Log", "SonvOnline", &error, &exists), 1);
    EXPECT_EQ(exists, 1);
    // Removal is a detach in this generation. The calls that follow still name SonvOnline and must
    // still return 1, so the test server has to go on answering for it.
    EXPECT_EQ(db.RemoveDatabase(c, "SonvOnline", 1, 1, &error), 1);
    _AlterDatabaseFileSpec fileSpec;
    fileSpec.flags = _AlterDatabaseFileSpec::ChangeSize;
    fileSpec.fileName = "SonvOnline_Data";
    fileSpec.sizeMB = 20;
    EXPECT_EQ(db.AlterDatabase(c, "SonvOnline", 0, fileSpec, &error), 1);
    // This replaces the flag for the size. The 20 still stands in sizeMB but is not sent, since
    // the flags alone choose the clauses: only FILEGROWTH = 10 appears.
    fileSpec.flags = _AlterDatabaseFileSpec::ChangeGrowth;
    fileSpec.growth = 10;
    EXPECT_EQ(db.AlterDatabase(c, "SonvOnline", 0, fileSpec, &error), 1);
    // Starting at -1 shows that the call really stores the 0 of an empty history.
    long count = -1;
    EXPECT_EQ(db.GetBackupHistoryRecordCount(c, "SonvOnline", "12/31/2026", &count, &error), 1);
    EXPECT_EQ(count, 0);
    // A null database name leaves out the condition on the database, so the restores of all
    // databases are counted up to that time.
    EXPECT_EQ(db.GetRestoreHistoryRecordCount(c, nullptr, "2026-12-31 23:59:59", &count, &error), 1);
    EXPECT_EQ(db.AddColumn(c, "SonvOnline", "Site", "Phone", "char (15)", 1, &error), 1);
    // The flag after the columns chooses the index: 1 gives CLUSTERED here, 0 gives NONCLUSTERED
    // in the next call.
    EXPECT_EQ(db.AddPrimaryKeyConstraint(c, "SonvOnline", "Site", "PK_Site", "UniqueId", 1, &error), 1);
    EXPECT_EQ(db.AddUniqueConstraint(c, "SonvOnline", "Site", "UQ_Site", "Name, Phone", 0, &error), 1);
    EXPECT_EQ(db.DropConstraint(c, "SonvOnline", "Site", "UQ_Site", &error), 1);
    EXPECT_EQ(db.AddPermissionToUser(c, "SELECT, UPDATE", "SonvOnline..Site", "clerk", &error), 1);
    // An option name of several words comes with its own quotes and is sent as it stands.
    EXPECT_EQ(db.DBOption(c, "SonvOnline", "'select into/bulkcopy'", "true", &error), 1);
    // DBCC shrinkfile works on the current database, so a Use statement has to go first on the
    // same connection. This one call therefore fills two entries of the list.
    EXPECT_EQ(db.DBCCShinkFile(c, "SonvOnline", "SonvOnline_Log", 5, &error), 1);
    // The quote in the first path must arrive doubled, as O''Brien, or it would end the literal
    // early.
    EXPECT_EQ(db.sp_attach_db(c, "SonvOnline", "/d/O'Brien.mdf", "/d/b.ndf", "/d/c.ldf", &error), 1);
    EXPECT_EQ(db.CreateRemovable(c, "Media1", "Sys1", "/m/s.dat", 2, "Log1", "/m/l.dat", 2, "Data1", "/m/d.dat", 4, &error), 1);
    EXPECT_EQ(db.CertifyRemovable(c, "SonvOnline", &error), 1);
    // All calls share this variable, so the proof for each single call is its result of 1.
    EXPECT_EQ(error, 0);
    EXPECT_EQ(Executed(),
              (std::vector<std::string>{
                  "SELECT name FROM Master..SysDatabases where name = 'SonvOnline'",
                  "Select status from master..sysdatabases where Name = 'SonvOnline'",
                  "SELECT name FROM SonvOnline..sysobjects where name = 'Site' and type = 'U'",
                  "BACKUP LOG SonvOnline TO LogDump",
                  "BACKUP LOG SonvOnline WITH NO_LOG",
                  "SELECT name FROM Master..SysDatabases where name = 'SonvOnline'",
                  "Select status from master..sysdatabases where Name = 'SonvOnline'",
                  "SELECT name FROM SonvOnline..sysfiles where name = 'SonvOnline_Log'",
                  "sp_detach_db 'SonvOnline', TRUE",
                  "ALTER Database SonvOnline  Modify File (Name = SonvOnline_Data, SIZE = 20MB)",
                  "ALTER Database SonvOnline  Modify File (Name = SonvOnline_Data, FILEGROWTH = 10)",
                  "Select Count(backup_set_id) from msdb..backupset where database_name = 'SonvOnline' and "
                  "backup_finish_date <= '12/31/2026'",
                  "Select Count(restore_history_id) from msdb..restorehistory where restore_date <= '2026-12-31 23:59:59'",
                  "ALTER TABLE SonvOnline..Site ADD Phone char (15) NULL",
                  "ALTER TABLE SonvOnline..Site ADD CONSTRAINT PK_Site PRIMARY KEY CLUSTERED (UniqueId)",
                  "ALTER TABLE SonvOnline..Site ADD CONSTRAINT UQ_Site UNIQUE NONCLUSTERED (Name, Phone)",
                  "ALTER TABLE SonvOnline..Site DROP CONSTRAINT UQ_Site",
                  "GRANT SELECT, UPDATE ON SonvOnline..Site TO clerk",
                  "sp_dboption SonvOnline, 'select into/bulkcopy', true",
                  "Use SonvOnline",
                  "DBCC shrinkfile (SonvOnline_Log, 5)",
                  "sp_attach_db 'SonvOnline', '/d/O''Brien.mdf', '/d/b.ndf', '/d/c.ldf'",
                  "sp_create_removable 'Media1','Sys1','/m/s.dat',2,'Log1','/m/l.dat',2,'Data1','/m/d.dat',4",
                  "exec sp_certify_removable 'SonvOnline'",
              }));
}

// The same administration calls as for the newer generation, where the older one needs other
// procedures, system tables and keywords. Again the order of the calls is the order of the
// expected list.
TEST_P(AdminTest, statementTextsOfTheSixGeneration)
{
    StartAs(kVersion65);
    CDBConnection c(pool_.get());
    Sql(c, "CREATE TABLE SonvOnline..Site (UniqueId int NOT NULL)");
    // Built from the text, the object sends no version query, so the log need not be emptied
    // before the first call.
    CTMVDatabase db(kVersion65);
    long error = 0;
    int exists = -1;
    // Two statements are enough here: the status of the database is not asked for in this
    // generation.
    EXPECT_EQ(db.DoesTableExist(c, "SonvOnline", "Site", &error, &exists), 1);
    EXPECT_EQ(exists, 1);
    EXPECT_EQ(db.DoesDeviceExist(c, "SonvOnline_Data", "SonvOnline", &error, &exists), 1);
    EXPECT_EQ(exists, 1);
    EXPECT_EQ(db.BackupLog(c, "SonvOnline", "LogDump", 1, &error), 1);
    EXPECT_EQ(db.BackupLog(c, "SonvOnline", nullptr, 0, &error), 1);
    // The older generation removes with sp_dbremove, and dropdev takes the devices along.
    EXPECT_EQ(db.RemoveDatabase(c, "SonvOnline", 1, 0, &error), 1);
    long count = -1;
    // A null date leaves out the limit in time, while the inner select still keeps the count to
    // this database.
    EXPECT_EQ(db.GetBackupHistoryRecordCount(c, "SonvOnline", nullptr, &count, &error), 1);
    EXPECT_EQ(count, 0);
    // The details go before the history rows, because their delete finds its backup ids through
    // those rows; the other way round they would be left behind. The 50 limits each delete through
    // SET ROWCOUNT, which lasts for the session and is therefore set back to 0 after each.
    EXPECT_EQ(db.RemoveBackupHistory(c, "SonvOnline", "12/31/2026", 50, &error), 1);
    CString name;
    // With 1 the name comes from the row with srvid 0 in sysservers, with 0 from @@SERVERNAME.
    EXPECT_EQ(db.GetTheLocalServerName(c, name, 1, &error), 1);
    EXPECT_STREQ(name, "ZAVTEST");
    // The drop needs the present name, so the call reads it first. That is why the same select on
    // srvid 0 stands twice in a row in the list.
    EXPECT_EQ(db.RemoveLocalServer(c, &error), 1);
    // The quote is doubled only in the statement; the name read back below has a single one.
    EXPECT_EQ(db.AddLocalServer(c, "WARD'S", &error), 1);
    EXPECT_EQ(db.GetTheLocalServerName(c, name, 1, &error), 1);
    EXPECT_STREQ(name, "WARD'S");
    EXPECT_EQ(db.GetTheLocalServerName(c, name, 0, &error), 1);
    EXPECT_STREQ(name, "ZAVTEST") << "@@SERVERNAME keeps the name the server started with";
    EXPECT_EQ(Executed(),
              (std::vector<std::string>{
                  "SELECT name FROM Master..SysDatabases where name = 'SonvOnline'",
                  "SELECT name FROM SonvOnline..sysobjects where name = 'Site' and type = 'U'",
                  "SELECT name FROM Master..SysDevices where name = 'SonvOnline_Data'",
                  "DUMP TRANSACTION SonvOnline TO LogDump",
                  "DUMP TRANSACTION SonvOnline WITH NO_LOG",
                  "sp_dbremove 'SonvOnline',dropdev",
                  "Select Count (backup_id) FROM msdb..sysbackupdetail where backup_id in (SELECT backup_id from "
                  "msdb..sysbackuphistory where database_name = 'SonvOnline')",
                  "SET ROWCOUNT 50",
                  "DELETE FROM msdb..sysbackupdetail where backup_id in (SELECT backup_id from msdb..sysbackuphistory "
                  "where database_name='SonvOnline' AND backup_start <= '12/31/2026')",
                  "SET ROWCOUNT 0",
                  "SET ROWCOUNT 50",
                  "DELETE FROM msdb..sysbackuphistory where database_name='SonvOnline' AND backup_start <= '12/31/2026'",
                  "SET ROWCOUNT 0",
                  "Select srvname from master..sysservers where srvid = 0",
                  "Select srvname from master..sysservers where srvid = 0",
                  "sp_dropserver 'ZAVTEST'",
                  "sp_addserver 'WARD''S',LOCAL",
                  "Select srvname from master..sysservers where srvid = 0",
                  "Select @@SERVERNAME",
              }));
}

// The values would end up inside statement texts, many of them where no quotes can protect them,
// so they are checked before sending. Both members and free functions are covered.
TEST_P(AdminTest, refusedValuesSendNothing)
{
    StartAs(kVersion70);
    CDBConnection c(pool_.get());
    // Built from the text on purpose: a constructor that asked the server would leave its own
    // query in the log, which must stay empty.
    CTMVDatabase db(kVersion70);
    long error = 0;
    int exists = 0;
    _AlterDatabaseFileSpec fileSpec;
    fileSpec.flags = _AlterDatabaseFileSpec::ChangeSize;
    fileSpec.fileName = "Data; DROP TABLE x";
    // The calls run while this table is being filled, from top to bottom, so all are done before
    // the first result is checked. A date needs more than the right form: 02/30/2026 is refused as
    // a day that does not exist. A null date, which the counts accept as no limit, is refused for
    // a delete.
    const struct {
        const char* what;
        int result;
    } cases[] = {
        {"table name", db.DoesTableExist(c, "SonvOnline; SHUTDOWN", "Site", &error, &exists)},
        {"column", db.AddColumn(c, "SonvOnline", "Site", "Phone char(9) NULL; DROP TABLE Site --", "int", 1, &error)},
        {"column type", db.AddColumn(c, "SonvOnline", "Site", "Phone", "int; SHUTDOWN", 1, &error)},
        {"constraint columns", db.AddUniqueConstraint(c, "SonvOnline", "Site", "UQ", "a) ; SHUTDOWN (", 0, &error)},
        {"foreign table", db.AddForeignKeyConstraint(c, "SonvOnline", "Site", "FK", "a", "x(y); --", "b", &error)},
        {"permission", db.AddPermissionToUser(c, "SELECT TO public; GRANT ALL", "Site", "clerk", &error)},
        {"grant object", db.AddPermissionToUser(c, "SELECT", "Site TO x;", "clerk", &error)},
        {"grant user", db.AddPermissionToUser(c, "SELECT", "Site", "clerk, public", &error)},
        {"option", db.DBOption(c, "SonvOnline", "offline; SHUTDOWN", "true", &error)},
        {"option value", db.DBOption(c, "SonvOnline", "offline", "1; SHUTDOWN", &error)},
        {"device", db.DropDevice(c, "Dev, DELFILE", 0, &error)},
        {"user", db.AddUserToDatabase(c, "SonvOnline", "x; SHUTDOWN", &error)},
        {"use", db.UseDatabase(c, "SonvOnline SHUTDOWN", &error)},
        {"rename", db.sp_rename(c, "SonvOnline", "Site", "Name", "N', 'x", &error)},
        {"history date", db.RemoveBackupHistory(c, "SonvOnline", "2026-12-31' OR 1=1 --", 10, &error)},
        {"impossible date", db.GetRestoreHistoryRecordCount(c, "SonvOnline", "02/30/2026", nullptr, &error)},
        {"deletes' date", db.Deletesysrestorehistory(c, "SonvOnline", nullptr, 10, &error)},
        {"file", db.AlterDatabase(c, "SonvOnline", 0, fileSpec, &error)},
        {"dbcc file", db.DBCCShinkFile(c, "SonvOnline", "f, 0) DBCC CHECKDB (x", 1, &error)},
        {"backup device", db.BackupLog(c, "SonvOnline", "D WITH INIT", 1, &error)},
        {"install", DBInstall(c, "Db", "Dev; x", "f", 1, "t", &error)},
        {"free table", DoesTableExist(c, "SonvOnline..x where 1=1 --", "Site", &error, &exists)},
        {"drop table", db.DropTable(c, "SonvOnline", "Site, Users", &error)},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(k.result, 0) << k.what;
    }
    // The variable is shared by all the cases, so this shows the code that is left after the last
    // of them.
    EXPECT_EQ(error, TMV_ERROR_REFUSED_VALUE);
    EXPECT_EQ(exists, 0);
    EXPECT_TRUE(Log().empty()) << "nothing reached the server";
    // Quoted values are sent with their quotes doubled.
    EXPECT_EQ(db.DoesDatabaseExist(c, "x' OR name <> '", &error, &exists), 1);
    // The call worked but found nothing: the whole value is one literal, and no database has that
    // name.
    EXPECT_EQ(exists, 0);
    // Each of the two inner quotes becomes two. The last one, doubled and followed by the closing
    // quote, gives the three at the end.
    EXPECT_EQ(Executed(), std::vector<std::string>{"SELECT name FROM Master..SysDatabases where name = 'x'' OR name <> '''"});
}

TEST_P(AdminTest, alterDatabaseOnlyInModeZero)
{
    StartAs(kVersion70);
    CDBConnection c(pool_.get());
    CTMVDatabase db(kVersion70);
    _AlterDatabaseFileSpec fileSpec;
    fileSpec.flags = _AlterDatabaseFileSpec::ChangeSize;
    fileSpec.fileName = "SonvOnline_Data";
    // A value other than 0 shows that the call resets the error even when it sends nothing.
    long error = 7;
    // Another mode gives the result 0 with the error 0, so a caller has to look at the result to
    // notice that nothing was changed.
    EXPECT_EQ(db.AlterDatabase(c, "SonvOnline", 1, fileSpec, &error), 0);
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(Log().empty());
    // Growth and size together describe the one file.
    Sql(c, "CREATE TABLE SonvOnline..Site (UniqueId int NULL)");
    // Both flags lead to one statement with one Modify File clause, the growth before the size.
    fileSpec.flags = _AlterDatabaseFileSpec::ChangeGrowth | _AlterDatabaseFileSpec::ChangeSize;
    fileSpec.growth = 5;
    fileSpec.sizeMB = 30;
    EXPECT_EQ(db.AlterDatabase(c, "SonvOnline", 0, fileSpec, &error), 1);
    EXPECT_EQ(Executed(), std::vector<std::string>{
                              "ALTER Database SonvOnline  Modify File (Name = SonvOnline_Data, FILEGROWTH = 5, SIZE = 30MB)"});
}

// Without this line the TEST_P cases above would not run. The AdminVersion tests are plain ones
// that need no server and no channel path.
INSTANTIATE_TEST_SUITE_P(Main, AdminTest, ::testing::Values(ChannelPath::Main), PathName);

}  // namespace
