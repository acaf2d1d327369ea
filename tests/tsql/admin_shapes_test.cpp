// The engine's administration shapes: the catalogue views over the real
// tables, the server's variables, msdb's history tables, the stored
// procedures with their argument shapes, ALTER TABLE ADD and DROP
// CONSTRAINT, and the checked statements (GRANT, BACKUP, DUMP, ALTER
// DATABASE, DBCC), with the shapes that stay refused.
#include <gtest/gtest.h>

#include "tests/tsql/tsql_fixture.h"

namespace tsql_test {
namespace {

// Runs administration statements through a session and compares each outcome with a table of
// expected rows or errors. RunCases sends the statements of a table one after another on the
// fixture's single session, so a case sees what the cases before it created, renamed or dropped,
// and reordering a table can change its results. A case with error 0 is judged by its rows, with
// columns joined by a bar; the others are judged by error number and the start of the message. A
// few tests set up the catalogue's server object first, or query again after the table.
struct Case {
    const char* sql;
    std::vector<std::string> rows;  // rows of the last result when error is 0 (none: no result expected)
    int error;
    const char* message;  // start of the message when error is not 0
};

class AdminShapes : public CatalogFixture {
protected:
    // GoogleTest calls this before each test, so the tables are created again every time and no
    // test relies on rows left by another. The base set-up comes first because the statements need
    // a session to run on.
    void SetUp() override {
        CatalogFixture::SetUp();
        Run("CREATE TABLE Site (UniqueId int IDENTITY (1,1) NOT NULL, Id char (25) NOT NULL, SiteName char (50) NULL)");
        // Users starts with no key, index or row, so the ALTER TABLE cases can add constraints
        // from nothing. The declared widths are also read back from syscolumns: 4 for each int and
        // 20 for char (20).
        Run("CREATE TABLE Users (UniqueId int NOT NULL, SiteId int NULL, Name char (20) NULL)");
        Run("CREATE INDEX SiteByName ON Site (SiteName)");
        // This only row takes identity value 1, which makes SiteId 1 a valid reference in the
        // foreign key cases and gives the count of 1 that the checked statements must leave alone.
        Run("INSERT INTO Site (Id, SiteName) VALUES ('N', 'North')");
    }
    // The fatal check below leaves only this helper, not the test that called it. When a statement
    // that should work fails, the remaining cases are skipped, which avoids a trail of failures
    // from missing earlier steps, but code after the RunCases call still runs.
    void RunCases(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            // Puts the statement's text into any failure reported in this pass, as all cases share
            // the same check lines.
            SCOPED_TRACE(c.sql);
            tsql::Outcome o = session_->Execute(c.sql);
            if (c.error == 0) {
                ASSERT_TRUE(o.ok) << o.errorNumber << " " << o.message;
                // An empty list fits both a select that finds nothing and a statement that returns
                // no result, such as CREATE TABLE.
                EXPECT_EQ(RowsOf(o), c.rows);
            } else {
                EXPECT_FALSE(o.ok);
                EXPECT_EQ(o.errorNumber, c.error) << o.message;
                // Searching backwards from position 0 can only match at the very start, so this is
                // a prefix test. An empty expected message matches any text, and then the error
                // number alone decides.
                EXPECT_EQ(o.message.rfind(c.message, 0), 0u) << o.message;
            }
        }
    }
};

// The name set on the server object must come back both from @@SERVERNAME and from the sysservers
// row with srvid 0. Object names match without regard to case, so 'sonvonline' finds SonvOnline
// and the answer has the spelling of the catalogue. The views can only be read: the insert into
// sysobjects ends in error 50000.
TEST_F(AdminShapes, catalogueViewsFollowTheRealTables) {
    catalog_->Server().SetVersion("Microsoft SQL Server  6.50 - 6.50.416 (Intel X86)");
    catalog_->Server().SetName("WARDSRV");
    RunCases({
        {"SELECT @@version", {"Microsoft SQL Server  6.50 - 6.50.416 (Intel X86)"}, 0, ""},
        {"Select @@SERVERNAME", {"WARDSRV"}, 0, ""},
        {"Select srvname from master..sysservers where srvid = 0", {"WARDSRV"}, 0, ""},
        {"SELECT name FROM Master..SysDatabases where name = 'sonvonline'", {"SonvOnline"}, 0, ""},
        {"SELECT name FROM Master..SysDatabases where name = 'Nowhere'", {}, 0, ""},
        {"Select status from master..sysdatabases where Name = 'SonvOnline'", {"0"}, 0, ""},
        {"SELECT name FROM SonvOnline..sysobjects where name = 'site' and type = 'U'", {"Site"}, 0, ""},
        {"SELECT name FROM SonvOnline..sysobjects where name = 'Ghost' and type = 'U'", {}, 0, ""},
        {"Select Name from SonvOnline..syscolumns where name = 'SiteName' and id = (Select Id from SonvOnline..sysobjects "
         "where type = 'U' and Name = 'Site') ", {"SiteName"}, 0, ""},
        {"Select Name from SonvOnline..syscolumns where name = 'SiteName' and id = (Select Id from SonvOnline..sysobjects "
         "where type = 'U' and Name = 'Users') ", {}, 0, ""},
        {"Select Name, length from SonvOnline..syscolumns where id = (Select Id from SonvOnline..sysobjects where Name = 'Users') "
         "ORDER BY colid", {"UniqueId|4", "SiteId|4", "Name|20"}, 0, ""},
        {"Select Name from SonvOnline..sysindexes where name = 'SiteByName' and id = (Select Id from SonvOnline..sysobjects "
         "where type = 'U' and Name = 'Site') ", {"SiteByName"}, 0, ""},
        {"SELECT name FROM SonvOnline..sysfiles ORDER BY fileid", {"SonvOnline_Data", "SonvOnline_Log"}, 0, ""},
        {"SELECT name FROM Master..SysDevices where name = 'SonvOnline_Data'", {"SonvOnline_Data"}, 0, ""},
        {"Select suid from master..syslogins where Name = 'sa'", {"1"}, 0, ""},
        {"Select Count (spid) from master..sysprocesses where dbid = (Select dbid from master..sysdatabases where name = 'SonvOnline')",
         {"1"}, 0, ""},
        // master's own tables are master's only.
        {"SELECT name FROM SonvOnline..sysdatabases", {}, 208, "Invalid object name 'SonvOnline..sysdatabases'."},
        {"INSERT INTO SonvOnline..sysobjects (name) VALUES ('x')", {}, 50000, ""},
    });
    // A table made now is in the catalogue at once; a second session counts.
    Run("CREATE TABLE Later (a int NULL)");
    // This session has to stay alive until the last check. The process count was 1 in the table
    // above with only the fixture's session, and is 2 while both exist.
    tsql::Session other(*catalog_);
    // Without a database prefix, sysobjects is the one of the session's current database, where
    // Later was just made.
    EXPECT_EQ(Rows("SELECT name FROM sysobjects where name = 'Later'"), std::vector<std::string>{"Later"});
    EXPECT_EQ(Rows("Select Count (spid) from master..sysprocesses"), std::vector<std::string>{"2"});
}

// The first two inserts supply the rows that the later cases count and delete. COUNT of a column
// skips nulls, so the answer 1 also shows that backup_set_id was filled in although the insert did
// not name it. The last case counts an empty table, and an aggregate still gives one row, holding
// 0.
TEST_F(AdminShapes, historyTablesLiveInMsdb) {
    RunCases({
        {"INSERT INTO msdb..backupmediaset (name) VALUES ('tape')", {}, 0, ""},
        {"INSERT INTO msdb..backupset (media_set_id, database_name, backup_finish_date) VALUES (1, 'SonvOnline', '01/02/2026')", {}, 0, ""},
        {"Select Count(backup_set_id) from msdb..backupset where database_name = 'SonvOnline' and backup_finish_date <= '12/31/2026'",
         {"1"}, 0, ""},
        {"Delete msdb..backupmediaset where media_set_id = 1", {}, 0, ""},
        {"Select count (restore_id) FROM msdb..sysrestoredetail where restore_id in (SELECT restore_id FROM msdb..sysrestorehistory )",
         {"0"}, 0, ""},
    });
}

// Arguments may be quoted or bare, but their types are checked: sp_create_removable takes 2 and
// refuses '2' with 8114. The calls to sp_detach_db and sp_dbremove succeed without taking the
// database away, since the cases after them still rename and read its tables. A procedure name
// without EXEC works only at the start of a batch, which is why the last case, with a SELECT in
// front, is a syntax error.
TEST_F(AdminShapes, proceduresHaveTheirShapes) {
    // The order carries state. Setting offline turns the status to 512 and FALSE brings it back to
    // 0; clerk can be added once and dropped once, and the second try fails each time. A LOCAL
    // server name is refused with 15090 before the sp_dropserver case and accepted after it. The
    // column Name is renamed while its table is still Users, and from then on the table is People,
    // so a new case must use the name valid at its place.
    RunCases({
        {"sp_dboption SonvOnline, 'offline', true", {}, 0, ""},
        {"Select status from master..sysdatabases where Name = 'SonvOnline'", {"512"}, 0, ""},
        {"EXEC sp_dboption SonvOnline, offline, FALSE", {}, 0, ""},
        {"Select status from master..sysdatabases where Name = 'SonvOnline'", {"0"}, 0, ""},
        {"sp_dboption Nowhere, 'offline', true", {}, 15010, "The database 'Nowhere' does not exist."},
        {"sp_dboption SonvOnline, 'make fast', true", {}, 15011, "Database option 'make fast' does not exist."},
        {"sp_dboption SonvOnline, 'offline', maybe", {}, 15241, "Usage: sp_dboption"},
        {"sp_create_removable 'Media1','Sys1','/m/s.dat',2,'Log1','/m/l.dat',2,'Data1','/m/d.dat',4", {}, 0, ""},
        {"sp_create_removable 'Media1','Sys1','/m/s.dat','2','Log1','/m/l.dat',2,'Data1','/m/d.dat',4", {}, 8114, ""},
        {"sp_create_removable 'Media1','Sys1'", {}, 201, "Procedure 'sp_create_removable' expects parameter number 3"},
        {"exec sp_certify_removable 'SonvOnline'", {}, 0, ""},
        {"exec sp_certify_removable 'Ghost'", {}, 15010, ""},
        {"sp_dropdevice SonvOnline_Log,DELFILE", {}, 0, ""},
        {"sp_dropdevice GoneDevice", {}, 15012, "The device 'GoneDevice' does not exist."},
        {"sp_dropdevice SonvOnline_Log, KEEP", {}, 15600, ""},
        {"sp_adduser clerk", {}, 0, ""},
        {"sp_adduser clerk", {}, 15023, ""},
        {"Select suid from master..syslogins where Name = 'clerk'", {"100"}, 0, ""},
        {"sp_dropuser clerk", {}, 0, ""},
        {"sp_dropuser clerk", {}, 15008, ""},
        {"sp_addserver 'REMOTE1'", {}, 0, ""},
        {"sp_addserver 'OTHER', LOCAL", {}, 15090, ""},
        {"sp_dropserver 'ZAVTEST'", {}, 0, ""},
        {"sp_addserver 'NEWNAME',LOCAL", {}, 0, ""},
        {"Select srvname from master..sysservers where srvid = 0", {"NEWNAME"}, 0, ""},
        {"sp_dbinstall SonvOnline, Dev1, '/m/f.dat', 1, 'SYSTEM', '/m/x.dat'", {}, 0, ""},
        {"sp_attach_db 'SonvOnline', '/m/a.mdf', '/m/b.ndf', '/m/c.ldf'", {}, 0, ""},
        {"sp_detach_db 'SonvOnline', TRUE", {}, 0, ""},
        {"sp_dbremove 'SonvOnline',dropdev", {}, 0, ""},
        {"sp_rename 'Users.Name', FullName", {}, 0, ""},
        {"SELECT FullName FROM Users", {}, 0, ""},
        {"sp_rename 'SonvOnline..Users', 'People'", {}, 0, ""},
        {"SELECT name FROM sysobjects where name = 'People'", {"People"}, 0, ""},
        {"sp_rename 'People.Nope', Other", {}, 15248, ""},
        {"sp_rename 'People', 'bad name'", {}, 15600, ""},
        // Everything else stays refused.
        {"sp_who", {}, 2812, "Could not find stored procedure 'sp_who'."},
        {"EXEC xp_cmdshell 'rm -rf /'", {}, 2812, "Could not find stored procedure 'xp_cmdshell'."},
        {"SELECT 1 FROM Site; sp_dboption SonvOnline, 'offline', true", {}, 102, ""},
    });
}

TEST_F(AdminShapes, configuredAnswerFailsTheProcedure) {
    // The answer has a number but no message, so the text is made from the procedure's name. It
    // applies to that procedure alone: sp_adduser in the next case still does its normal work.
    catalog_->Server().SetProcedureAnswer("sp_dropdevice", {15012, ""});
    RunCases({
        {"sp_dropdevice SonvOnline_Data", {}, 15012, "The procedure sp_dropdevice failed."},
        {"sp_adduser clerk", {}, 0, ""},
    });
}

// UQ_User covers UniqueId and Name, and the second case has already stored (1, 'a'). The same pair
// is therefore refused with 2627 while the constraint exists and accepted once it is dropped. An
// unknown column gives 1770 on the referenced side and 1911 on the table's own side.
TEST_F(AdminShapes, alterTableAddsColumnsAndConstraints) {
    // PK_Site and FK_UserSite must be in place before sp_fkeys runs, because the row it puts into
    // #FKey names both. In sysobjects primary and unique keys share type K, and the foreign key
    // has type F. The search for 'X221 ' shows that an added char column ignores case and trailing
    // blanks like the declared ones.
    RunCases({
        {"ALTER TABLE SonvOnline..Users ADD Extension char (10) NULL", {}, 0, ""},
        {"INSERT INTO Users (UniqueId, SiteId, Name, Extension) VALUES (1, 1, 'a', 'x221')", {}, 0, ""},
        {"SELECT Extension FROM Users WHERE Extension = 'X221 '", {"x221"}, 0, ""},
        {"ALTER TABLE SonvOnline..Users ADD Badge int NOT NULL", {}, 4901, "ALTER TABLE only allows columns"},
        {"ALTER TABLE SonvOnline..Users ADD Extension int NULL", {}, 2705, ""},
        {"ALTER TABLE SonvOnline..Users ADD Odd widget NULL", {}, 2715, ""},
        {"ALTER TABLE SonvOnline..Nothing ADD a int NULL", {}, 208, ""},
        {"ALTER TABLE SonvOnline..Site ADD CONSTRAINT PK_Site PRIMARY KEY CLUSTERED (UniqueId)", {}, 0, ""},
        {"ALTER TABLE SonvOnline..Users ADD CONSTRAINT UQ_User UNIQUE NONCLUSTERED (UniqueId, Name)", {}, 0, ""},
        {"INSERT INTO Users (UniqueId, SiteId, Name) VALUES (1, 1, 'a')", {}, 2627,
         "Violation of UNIQUE KEY constraint 'UQ_User'. Cannot insert duplicate key in object 'Users'."},
        {"ALTER TABLE SonvOnline..Users ADD CONSTRAINT FK_UserSite FOREIGN KEY ( SiteId ) REFERENCES dbo.Site ( UniqueId )", {}, 0, ""},
        {"ALTER TABLE SonvOnline..Users ADD CONSTRAINT FK_UserSite FOREIGN KEY ( SiteId ) REFERENCES dbo.Site ( UniqueId )", {}, 2714, ""},
        {"ALTER TABLE SonvOnline..Users ADD CONSTRAINT FK_Bad FOREIGN KEY ( SiteId ) REFERENCES dbo.Site ( Nope )", {}, 1770, ""},
        {"ALTER TABLE SonvOnline..Users ADD CONSTRAINT FK_Bad FOREIGN KEY ( Nope ) REFERENCES dbo.Site ( UniqueId )", {}, 1911, ""},
        {"CREATE TABLE #FKey (PKTABLE_QUALIFIER\tvarchar(32) NULL, PKTABLE_OWNER varchar(32) NULL, PKTABLE_NAME varchar(32) NULL, "
         "PKCOLUMN_NAME varchar(32) NULL, FKTABLE_QUALIFIER varchar(32) NULL, FKTABLE_OWNER varchar(32) NULL, FKTABLE_NAME varchar(32) NULL, "
         "FKCOLUMN_NAME varchar(32) NULL, KEY_SEQ smallint NULL, UPDATE_RULE smallint NULL, DELETE_RULE smallint NULL, "
         "FK_NAME varchar(128) NULL, PK_NAME varchar(128) NULL, DEFERRABILITY int NULL)", {}, 0, ""},
        {"INSERT INTO #FKey EXECUTE sp_fkeys Site", {}, 0, ""},
        {"SELECT FKTABLE_NAME, FKTABLE_QUALIFIER, FK_NAME, PK_NAME FROM #FKey", {"Users|SonvOnline|FK_UserSite|PK_Site"}, 0, ""},
        {"SELECT name, type FROM sysobjects WHERE type <> 'U' ORDER BY name", {"FK_UserSite|F", "PK_Site|K", "UQ_User|K"}, 0, ""},
        {"ALTER TABLE SonvOnline..Users DROP CONSTRAINT FK_UserSite", {}, 0, ""},
        {"ALTER TABLE SonvOnline..Users DROP CONSTRAINT FK_UserSite", {}, 3728, "'FK_UserSite' is not a constraint."},
        {"ALTER TABLE SonvOnline..Users DROP CONSTRAINT UQ_User", {}, 0, ""},
        {"INSERT INTO Users (UniqueId, SiteId, Name) VALUES (1, 1, 'a')", {}, 0, ""},
        {"ALTER TABLE SonvOnline..Users DROP COLUMN Extension", {}, 156, "Incorrect syntax near the keyword 'COLUMN'."},
        {"ALTER TABLE SonvOnline..Users ALTER COLUMN Name char (30) NULL", {}, 156, ""},
    });
}

// The statements are accepted only if the names in them exist: an unknown table gives 208, an
// unknown database 911, and an unknown file 5041 in ALTER DATABASE or 8985 in DBCC. Forms outside
// the supported shapes, such as BACKUP DATABASE or SET OFFLINE, stop at the keyword with 156.
TEST_F(AdminShapes, checkedStatementsChangeNothing) {
    RunCases({
        {"GRANT SELECT, INSERT ON Site TO clerk", {}, 0, ""},
        {"GRANT ALL ON SonvOnline..Users TO clerk", {}, 0, ""},
        {"GRANT SELECT ON Ghost TO clerk", {}, 208, ""},
        {"GRANT OWNERSHIP ON Site TO clerk", {}, 102, ""},
        {"BACKUP LOG SonvOnline TO LogDump", {}, 0, ""},
        {"BACKUP LOG SonvOnline WITH NO_LOG", {}, 0, ""},
        {"DUMP TRANSACTION SonvOnline WITH NO_LOG", {}, 0, ""},
        {"DUMP TRANSACTION Ghost TO LogDump", {}, 911, ""},
        {"BACKUP DATABASE SonvOnline TO LogDump", {}, 156, "Incorrect syntax near the keyword 'DATABASE'."},
        {"ALTER Database SonvOnline  Modify File (Name = SonvOnline_Data, FILEGROWTH = 10)", {}, 0, ""},
        {"ALTER Database SonvOnline  Modify File (Name = SonvOnline_Log, SIZE = 20MB)", {}, 0, ""},
        {"ALTER Database SonvOnline  Modify File (Name = Elsewhere, SIZE = 20MB)", {}, 5041, ""},
        {"ALTER Database Ghost  Modify File (Name = Ghost_Data, SIZE = 20MB)", {}, 911, ""},
        {"ALTER DATABASE SonvOnline SET OFFLINE", {}, 156, ""},
        {"DBCC shrinkfile (SonvOnline_Data, 10)", {}, 0, ""},
        {"DBCC shrinkfile (Other_Data, 10)", {}, 8985, ""},
        {"DBCC CHECKDB", {}, 2526, ""},
        {"Use master", {}, 0, ""},
        {"DBCC shrinkfile (master_Data, 1)", {}, 0, ""},
    });
    // The table above ends with the session in master, so Site needs its database name here. The
    // one row from SetUp must still be there.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM SonvOnline..Site"), std::vector<std::string>{"1"});
}

}  // namespace
}  // namespace tsql_test
