// The administration class's existence tests, foreign keys, devices and
// files against the catalogue the test server derives from its real
// tables: what they find, and that a missing database is never queried
// further.
#include <gtest/gtest.h>

#include "dbadmin/admin_support.h"
#include "dbclient/schema_records.h"

namespace {

// Each existence test gives two answers: the return value says that the question could be asked,
// and the output says whether the thing is there. Names are found regardless of case, as
// "sonvonline" and "SITE" show.
TEST_P(AdminTest, existenceTestsFollowTheRealTables)
{
    StartAs(kVersion70);
    CDBConnection c(pool_.get());
    Sql(c, "CREATE TABLE SonvOnline..Site (UniqueId int NOT NULL, Name char (20) NULL)");
    Sql(c, "CREATE INDEX ByName ON SonvOnline..Site (Name)");
    CTMVDatabase db(kVersion70);
    long error = 0;
    const struct {
        const char* what;
        // The lambdas capture nothing and so convert to this plain pointer type. That lets member
        // functions and free functions with different argument lists run through one loop.
        int (*test)(CTMVDatabase&, CDBConnection&, long*, int*);
        int exists;
    } cases[] = {
        {"database", [](CTMVDatabase& d, CDBConnection& k, long* e, int* x) { return d.DoesDatabaseExist(k, "sonvonline", e, x); }, 1},
        {"no database", [](CTMVDatabase& d, CDBConnection& k, long* e, int* x) { return d.DoesDatabaseExist(k, "Nowhere", e, x); }, 0},
        {"table", [](CTMVDatabase& d, CDBConnection& k, long* e, int* x) { return d.DoesTableExist(k, "SonvOnline", "SITE", e, x); }, 1},
        {"no table", [](CTMVDatabase& d, CDBConnection& k, long* e, int* x) { return d.DoesTableExist(k, "SonvOnline", "Ghost", e, x); }, 0},
        {"index", [](CTMVDatabase& d, CDBConnection& k, long* e, int* x) { return d.DoesIndexExist(k, "SonvOnline", "Site", "ByName", e, x); }, 1},
        {"index of another table", [](CTMVDatabase& d, CDBConnection& k, long* e, int* x) { return d.DoesIndexExist(k, "SonvOnline", "Other", "ByName", e, x); }, 0},
        {"column", [](CTMVDatabase& d, CDBConnection& k, long* e, int* x) { return d.DoesColumnExist(k, "SonvOnline", "Site", "Name", e, x); }, 1},
        {"no column", [](CTMVDatabase& d, CDBConnection& k, long* e, int* x) { return d.DoesColumnExist(k, "SonvOnline", "Site", "Phone", e, x); }, 0},
        {"device (file)", [](CTMVDatabase& d, CDBConnection& k, long* e, int* x) { return d.DoesDeviceExist(k, "SonvOnline_Data", "SonvOnline", e, x); }, 1},
        {"no device", [](CTMVDatabase& d, CDBConnection& k, long* e, int* x) { return d.DoesDeviceExist(k, "Tape1", "SonvOnline", e, x); }, 0},
        {"free device (6.x table)", [](CTMVDatabase&, CDBConnection& k, long* e, int* x) { return DoesDeviceExist(k, "SonvOnline_Log", e, x); }, 1},
        {"free table", [](CTMVDatabase&, CDBConnection& k, long* e, int* x) { return DoesTableExist(k, "SonvOnline", "Site", e, x); }, 1},
    };
    for (const auto& k : cases) {
        // Starts at -1, a value no case expects, so a test that leaves its output unwritten fails.
        int exists = -1;
        // The return value is 1 for absent things too; "not there" is an answer, not an error.
        EXPECT_EQ(k.test(db, c, &error, &exists), 1) << k.what;
        EXPECT_EQ(exists, k.exists) << k.what;
        EXPECT_EQ(error, 0) << k.what;
    }
    // A column added is there at once.
    EXPECT_EQ(db.AddColumn(c, "SonvOnline", "Site", "Phone", "varchar(15)", 1, &error), 1);
    int exists = 0;
    EXPECT_EQ(db.DoesColumnExist(c, "SonvOnline", "Site", "Phone", &error, &exists), 1);
    EXPECT_EQ(exists, 1);
    // The argument before the error pointer is 1 for Phone and 0 for Badge. With 0 the column may
    // not hold nulls, and the server refuses to add such a column to an existing table with error
    // 4901.
    EXPECT_EQ(db.AddColumn(c, "SonvOnline", "Site", "Badge", "int", 0, &error), 0);
    EXPECT_EQ(error, 4901);

    // Numbers: the session counts itself among the database's users.
    Sql(c, "USE SonvOnline");
    long count = -1, status = -1, suid = -1;
    EXPECT_EQ(db.CountUsersOfDatabases(c, "SonvOnline", &error, &count), 1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(db.GetSUID(c, "sa", &suid, &error), 1);
    EXPECT_EQ(suid, 1);
    // An unknown login is not a failure: the call returns 1 and sets the number to 0. Callers have
    // to look at the number to know whether the login exists.
    EXPECT_EQ(db.GetSUID(c, "nobody", &suid, &error), 1);
    EXPECT_EQ(suid, 0);
    // An offline database's own catalogue is not read: its tables and
    // devices are taken as there.
    EXPECT_EQ(db.DBOption(c, "SonvOnline", "offline", "TRUE", &error), 1);
    EXPECT_EQ(db.GetDatabaseStatus(c, "SonvOnline", &error, &status), 1);
    // 0x200 is the offline bit of the status column in sysdatabases, and here it is the whole
    // value.
    EXPECT_EQ(status, 0x200);
    // Called for its side effect: it moves the log position forward, so the comparison below sees
    // the statements of one call.
    Executed();
    EXPECT_EQ(db.DoesTableExist(c, "SonvOnline", "Ghost", &error, &exists), 1);
    // The same table "Ghost" was reported absent in the loop above, while the database was online.
    // A 1 from this call therefore proves a table exists only if its database can be read.
    EXPECT_EQ(exists, 1);
    // Existence is asked first and the status second, both from master. No statement against the
    // database itself follows.
    EXPECT_EQ(Executed(), (std::vector<std::string>{
                              "SELECT name FROM Master..SysDatabases where name = 'SonvOnline'",
                              "Select status from master..sysdatabases where Name = 'SonvOnline'",
                          }));
}

// Runs against one server with objects of both generations, since the check of the database comes
// first in either. The expected list holds a single statement, so any further query would fail the
// comparison.
TEST_P(AdminTest, aMissingDatabaseIsNeverQueriedFurther)
{
    StartAs(kVersion70);
    CDBConnection c(pool_.get());
    for (const char* version : {kVersion65, kVersion70}) {
        CTMVDatabase db(version);
        long error = 0;
        int exists = -1;
        EXPECT_EQ(db.DoesTableExist(c, "Nowhere", "Site", &error, &exists), 1);
        EXPECT_EQ(exists, 0);
        EXPECT_EQ(Executed(), std::vector<std::string>{"SELECT name FROM Master..SysDatabases where name = 'Nowhere'"});
    }
    CTMVDatabase db(kVersion70);
    long error = 0;
    int exists = -1;
    // Unlike the table test, the device test returns 0 when the database is missing. The output is
    // still set to 0, so both values can be relied on.
    EXPECT_EQ(db.DoesDeviceExist(c, "Nowhere_Data", "Nowhere", &error, &exists), 0);
    EXPECT_EQ(exists, 0);
    EXPECT_EQ(Executed(), std::vector<std::string>{"SELECT name FROM Master..SysDatabases where name = 'Nowhere'"});
    // The file of a database that was never made is not made by asking.
    EXPECT_FALSE(std::filesystem::exists(dir + "/db/Nowhere.db"));
}

// Each pass starts a server of one generation, builds two tables whose keys reference Site, and
// compares every statement the removal sends. The tables are made anew in each pass.
TEST_P(AdminTest, removeForeignKeysDropsEveryKeyThatReferencesTheTable)
{
    for (const char* version : {kVersion65, kVersion70}) {
        SCOPED_TRACE(version);
        StartAs(version);
        CDBConnection c(pool_.get());
        Sql(c, "CREATE TABLE SonvOnline..Site (UniqueId int NOT NULL, Region int NOT NULL)\n"
               "CREATE TABLE SonvOnline..Users (UniqueId int NOT NULL, SiteId int NULL, Region int NULL)\n"
               "CREATE TABLE SonvOnline..Ward (SiteId int NULL, Region int NULL)");
        // Built from the connection, not from a version text, so its generation follows the server
        // of this pass. The expected column list below depends on that.
        CTMVDatabase db(c);
        long error = 0;
        // The primary key has to exist before the foreign keys that reference its columns can be
        // added.
        ASSERT_EQ(db.AddPrimaryKeyConstraint(c, "SonvOnline", "Site", "PK_Site", "UniqueId,Region", 1, &error), 1);
        // The keys span two columns on purpose. sp_fkeys gives one row for each column pair, so
        // the two keys make four rows, yet each constraint must be dropped just once; a second
        // ALTER TABLE for the same key would fail.
        ASSERT_EQ(db.AddForeignKeyConstraint(c, "SonvOnline", "Users", "FK_UserSite", "SiteId, Region", "Site",
                                             "UniqueId, Region", &error), 1);
        // Both column lists are turned round together, so SiteId still pairs with UniqueId and
        // Region with Region.
        ASSERT_EQ(db.AddForeignKeyConstraint(c, "SonvOnline", "Ward", "FK_WardSite", "Region, SiteId", "Site",
                                             "Region, UniqueId", &error), 1);
        // Drops the set-up statements from view, leaving those of RemoveForeignKeys for the
        // comparison.
        Executed();
        EXPECT_EQ(db.RemoveForeignKeys(c, "SonvOnline", "Site", &error), 1);
        EXPECT_EQ(error, 0);
        // The sp_fkeys of the newer generation returns one more column, DEFERRABILITY. INSERT with
        // EXECUTE needs a table with as many columns as the procedure returns, so the temporary
        // table differs between the passes.
        const std::string table = db.GetSQLServerVersion() == 1 ? ")" : ", DEFERRABILITY\tint NULL)";
        // The order matters: sp_fkeys looks in the current database, hence the leading Use. The
        // key names are read out and the temporary table is dropped before the first ALTER TABLE
        // is sent.
        EXPECT_EQ(Executed(),
                  (std::vector<std::string>{
                      "Use SonvOnline",
                      "CREATE TABLE #FKey (PKTABLE_QUALIFIER\tvarchar(32) NULL, PKTABLE_OWNER\tvarchar(32) NULL, "
                      "PKTABLE_NAME\tvarchar(32) NULL, PKCOLUMN_NAME\tvarchar(32) NULL, FKTABLE_QUALIFIER\tvarchar(32) NULL, "
                      "FKTABLE_OWNER\tvarchar(32) NULL, FKTABLE_NAME\tvarchar(32) NULL, FKCOLUMN_NAME\tvarchar(32) NULL, "
                      "KEY_SEQ\tsmallint NULL, UPDATE_RULE\tsmallint NULL, DELETE_RULE\tsmallint NULL, "
                      "FK_NAME\tvarchar(128) NULL, PK_NAME\tvarchar(128) NULL" + table,
                      "INSERT INTO #FKey EXECUTE sp_fkeys Site",
                      "SELECT FKTABLE_NAME, FKTABLE_QUALIFIER, FK_NAME FROM #FKey",
                      "DROP TABLE #FKey",
                      "ALTER TABLE SonvOnline..Users DROP CONSTRAINT FK_UserSite",
                      "ALTER TABLE SonvOnline..Ward DROP CONSTRAINT FK_WardSite",
                  }));
        // Nothing is left to remove; the key of the table itself stays.
        EXPECT_EQ(db.RemoveAllConstraints(c, "SonvOnline", "Site", &error), 0);
        EXPECT_EQ(error, 0);
        // Succeeds because the removal left the table's own primary key in place.
        EXPECT_EQ(db.DropConstraint(c, "SonvOnline", "Site", "PK_Site", &error), 1);
        // The key went with RemoveForeignKeys, so a second drop is refused with 3728, the server's
        // number for a name that is not a constraint.
        EXPECT_EQ(db.DropConstraint(c, "SonvOnline", "Users", "FK_UserSite", &error), 0);
        EXPECT_EQ(error, 3728);
        // The pool goes first, while its server still runs; then the server is stopped and its
        // files are deleted. The next pass creates tables of the same names and needs an empty
        // database folder.
        pool_.reset();
        server_.child.Stop(SIGTERM);
        std::filesystem::remove_all(dir + "/db");
    }
}

// The member function treats 15012, no such device, as success, because the wanted state is
// already reached. The free function answers 0 for the same reply. Both hand the number on to the
// caller.
TEST_P(AdminTest, devicesAlreadyGoneCountAsDropped)
{
    // The extra switch makes the server answer sp_dropdevice with error 15012.
    StartAs(kVersion70, {"--db-procedure", "sp_dropdevice=15012"});
    CDBConnection c(pool_.get());
    CTMVDatabase db(kVersion70);
    long error = 0;
    EXPECT_EQ(db.DropDevice(c, "OldDevice", 1, &error), 1);
    EXPECT_EQ(error, 15012) << "the server's number stays known";
    EXPECT_EQ(DropDevice(c, "OldDevice", 0, &error), 0) << "the free form takes only 0 and 5154";
    EXPECT_EQ(error, 15012);
    // The flag passed before the error pointer decides the ending: 1 appends ",DELFILE", 0 leaves
    // it off. Neither form asks for the device beforehand or tries again.
    EXPECT_EQ(Executed(), (std::vector<std::string>{"sp_dropdevice OldDevice,DELFILE", "sp_dropdevice OldDevice"}));
}

// The steps form a chain and can't be reordered: Site becomes Clinic, its column UniqueId becomes
// ClinicId, and the later checks and the drop use the new names.
TEST_P(AdminTest, usersAndServersChangeWhatTheCatalogueShows)
{
    StartAs(kVersion70);
    CDBConnection c(pool_.get());
    Sql(c, "CREATE TABLE SonvOnline..Site (UniqueId int NOT NULL)");
    CTMVDatabase db(kVersion70);
    long error = 0, suid = 0;
    EXPECT_EQ(db.AddUserToDatabase(c, "SonvOnline", "clerk", &error), 1);
    EXPECT_EQ(db.GetSUID(c, "clerk", &suid, &error), 1);
    // The number 1 belongs to sa and 0 stands for an unknown login, so a new login must lie above
    // both.
    EXPECT_GT(suid, 1);
    // Adding the same user again is refused, and the server's 15023 reaches the caller.
    EXPECT_EQ(db.AddUserToDatabase(c, "SonvOnline", "clerk", &error), 0);
    EXPECT_EQ(error, 15023);
    EXPECT_EQ(db.DropUserFromDatabase(c, "SonvOnline", "clerk", &error), 1);
    EXPECT_EQ(db.RenameTable(c, "SonvOnline", "Site", "Clinic", &error), 1);
    EXPECT_EQ(db.sp_rename(c, "SonvOnline", "Clinic", "UniqueId", "ClinicId", &error), 1);
    int exists = 0;
    EXPECT_EQ(db.DoesColumnExist(c, "SonvOnline", "Clinic", "ClinicId", &error, &exists), 1);
    EXPECT_EQ(exists, 1);
    EXPECT_EQ(db.DropTable(c, "SonvOnline", "Clinic", &error), 1);
    EXPECT_EQ(db.DoesTableExist(c, "SonvOnline", "Clinic", &error, &exists), 1);
    EXPECT_EQ(exists, 0);
    // 6.x only: the local server's entry is replaced.
    EXPECT_EQ(db.RemoveLocalServer(c, &error), 0);
    EXPECT_EQ(db.sp_addserver(c, "REMOTE", 0, &error), 1);
    EXPECT_EQ(db.sp_dropserver(c, "REMOTE", &error), 1);
    // The first drop removed the entry, so the second is refused with 15015.
    EXPECT_EQ(db.sp_dropserver(c, "REMOTE", &error), 0);
    EXPECT_EQ(error, 15015);
}

// Each row of sysfiles becomes one record owned by the vector, data file first and log second.
TEST_P(AdminTest, sysfilesRowsBecomeRecords)
{
    StartAs(kVersion70);
    CDBConnection c(pool_.get());
    Sql(c, "CREATE TABLE SonvOnline..Site (UniqueId int NOT NULL)");
    CTMVDatabase db(c);
    std::vector<std::unique_ptr<_SQLsysfilesFixedRecord>> files;
    long error = 0;
    ASSERT_EQ(db.GetSysfiles(c, "SonvOnline", files, &error), 1);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0]->fileid, 1);
    EXPECT_GE(files[0]->size, 1);
    // The comparison is cut to the length of the expected text, 15 characters here and 14 for the
    // log, so whatever follows the name in its field, such as padding, does not matter.
    EXPECT_EQ(std::string(files[0]->name).substr(0, 15), "SonvOnline_Data");
    EXPECT_NE(std::string(files[0]->filename).find("SonvOnline.db"), std::string::npos);
    EXPECT_EQ(std::string(files[1]->name).substr(0, 14), "SonvOnline_Log");
    // The generation of the object decides, not that of the server, which is still 7.0. The
    // refused call returns 0 and leaves the two earlier records in the vector.
    CTMVDatabase six(kVersion65);
    EXPECT_EQ(six.GetSysfiles(c, "SonvOnline", files, &error), 0);
    EXPECT_EQ(files.size(), 2u);
}

}  // namespace
