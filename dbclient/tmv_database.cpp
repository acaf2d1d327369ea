// CTMVDatabase: the version, the existence tests and the administration
// statements of one object (see tmv_database.h).  The history removal,
// the foreign keys and the database's files are in tmv_database_history.cpp.
#include "dbclient/tmv_database.h"

#include <cstring>

#include "dbclient/db_connection.h"
#include "dbclient/tmv_database_run.h"

using namespace tmvdb;

// Builds SQL Server administration statements as text, checks the values that go into them and
// sends them on the connection the caller passes. The object keeps the index of the server's
// version, looked up when first needed, and a few methods choose by it between the 6.x and the
// 7.0/2000 statements; many others only pass on to a free function. A result of 1 means success.
// Order matters in places: a database is looked for before its catalogue is read, and
// UseDatabase() goes before statements that work on the current database.
IMPLEMENT_DYNAMIC(CTMVDatabase, CObject)

namespace {

// Server error numbers that some statements take as success.
constexpr long kDeviceFileGone = 5154;
constexpr long kNoSuchDevice = 15012;
// sysdatabases status: the database is offline; its own catalogue cannot
// be read, so its devices and tables are taken as there.
constexpr long kStatusOffline = 0x200;

// The indexes are those of the table in GetSQLServerVersion(). An unknown version (-1) is in
// neither group, so a caller that tests only one of the two treats an unknown server like the
// other group.
bool SixX(int version) { return version == 0 || version == 1; }
bool SevenOn(int version) { return version == 2 || version == 3; }

}  // namespace

CTMVDatabase::CTMVDatabase() = default;

CTMVDatabase::CTMVDatabase(const char* version) { SetSQLServerVersion(version); }

CTMVDatabase::CTMVDatabase(CDBConnection& c)
{
    // The cancel goes first, so that the version query does not run into a result still pending on
    // the connection.
    c.Cancel();
    // The result may be dropped: after a failure the index stays at -1 and Version() asks again
    // when a method needs it.
    FindSQLServerVersion(c);
}

CTMVDatabase::~CTMVDatabase() = default;

int CTMVDatabase::GetSQLServerVersion(const char* version)
{
    static const char* const numbers[] = {"6.00", "6.50", "7.00", "8.00"};
    if (!version) return -1;
    // The whole text is searched for each number in turn and the first hit gives the index: "...
    // 2000 - 8.00.194" holds none of the first three, so the answer is 3. A text with none of the
    // four gives -1, also when it comes from a real server.
    for (int i = 0; i < 4; ++i)
        if (std::strstr(version, numbers[i])) return i;
    return -1;
}

int CTMVDatabase::GetSQLServerMajorVersion(const char* version)
{
    if (!version) return 0;
    // The build number after " - ", else the first "N.NN" of the text.
    auto numberAt = [](const char* p) {
        // At most four digits are taken, which also keeps major from overflowing, and a dot and
        // another digit must follow. "8.00.194" gives 8; "2000 - " gives 0 because no dot follows
        // the digits.
        int major = 0, digits = 0;
        while (*p >= '0' && *p <= '9' && digits < 4) major = major * 10 + (*p++ - '0'), ++digits;
        return digits && *p == '.' && p[1] >= '0' && p[1] <= '9' ? major : 0;
    };
    // Each " - " is tried in turn, since one that is followed by something other than a number
    // says nothing about the version.
    for (const char* p = std::strstr(version, " - "); p; p = std::strstr(p + 1, " - "))
        if (int major = numberAt(p + 3)) return major;
    // The search starts only at the first digit of a run. In "12345.6" the try at '1' fails after
    // four digits, and without this test the next try, at '2', would answer 2345.
    for (const char* p = version; *p; ++p)
        if ((p == version || p[-1] < '0' || p[-1] > '9'))
            if (int major = numberAt(p)) return major;
    return 0;
}

int CTMVDatabase::SetSQLServerVersion(const char* version)
{
    // Null clears the text and gives index -1. A text without a known number is kept, but its
    // index is -1 too, so the next call of Version() asks the server and may replace it.
    m_strVersion = version ? version : "";
    m_nVersion = GetSQLServerVersion(version);
    return m_nVersion;
}

int CTMVDatabase::FindSQLServerVersion(CDBConnection& c)
{
    CString text;
    long error = 0;
    // An empty answer counts as a failure like a failed query. Both return before anything is
    // stored, so a version found earlier stays, and the server's error number is not handed to the
    // caller.
    if (Text(c, "SELECT @@version", &error, text) != 1 || text.IsEmpty()) return -1;
    return SetSQLServerVersion(text);
}

int CTMVDatabase::Version(CDBConnection& c)
{
    // A known index is used again without a query, and it is not tied to c: before an object goes
    // on with a connection to a server of another version, FindSQLServerVersion() has to be
    // called. While the version is unknown, every call asks the server.
    if (m_nVersion == -1) FindSQLServerVersion(c);
    return m_nVersion;
}

int CTMVDatabase::DoesDatabaseExist(CDBConnection& c, const char* database, long* error, int* exists)
{
    // The :: is needed: the member has the same name and parameters and would otherwise call
    // itself without end.
    return ::DoesDatabaseExist(c, database, error, exists);
}

int CTMVDatabase::DoesDeviceExist(CDBConnection& c, const char* device, const char* database, long* error,
                                  int* exists)
{
    // Cleared before anything can fail, so that each early return leaves the answer "not there".
    if (exists) *exists = 0;
    const int version = Version(c);
    // A server of unknown version takes this way too. The device is looked up in the server-wide
    // list, so database is neither checked nor used here.
    if (!SevenOn(version)) {
        CString sql;
        sql.Format("SELECT name FROM Master..SysDevices where name = '%s'", Quoted(device).GetString());
        return Exists(c, sql, error, exists);
    }
    // The name stands without quotes in front of "..sysfiles", so doubling quotes would not
    // protect it and it must be a plain name.
    if (!PlainName(database)) return Refuse(error);
    int there = 0;
    int r = DoesDatabaseExist(c, database, error, &there);
    if (r != 1 || !there) return 0;
    long status = 0;
    // The status is read before sysfiles because a query into an offline database would fail
    // rather than answer.
    r = GetDatabaseStatus(c, database, error, &status);
    if (r != 1) return r;
    if (status & kStatusOffline) {
        if (exists) *exists = 1;
        return r;
    }
    CString sql;
    sql.Format("SELECT name FROM %s..sysfiles where name = '%s'", database, Quoted(device).GetString());
    return Exists(c, sql, error, exists);
}

int CTMVDatabase::DoesTableExist(CDBConnection& c, const char* database, const char* table, long* error,
                                 int* exists)
{
    if (exists) *exists = 0;
    if (!PlainName(database)) return Refuse(error);
    int there = 0;
    int r = DoesDatabaseExist(c, database, error, &there);
    // A database that is not there ends the call with 1 and exists at 0: the question has been
    // answered, and a query into the missing database would only bring an error.
    if (r != 1 || !there) return r;
    const int version = Version(c);
    if (SevenOn(version)) {
        long status = 0;
        r = GetDatabaseStatus(c, database, error, &status);
        if (r != 1) return r;
        if (status & kStatusOffline) {
            if (exists) *exists = 1;
            return r;
        }
    } else if (!SixX(version)) {
        // With an unknown version the table is not looked for: the call returns 1 and exists stays
        // 0.
        return r;
    }
    CString sql;
    // Type 'U' limits the search to user tables, so a view or procedure of the same name does not
    // count.
    sql.Format("SELECT name FROM %s..sysobjects where name = '%s' and type = 'U'", database, Quoted(table).GetString());
    return Exists(c, sql, error, exists);
}

int CTMVDatabase::DoesIndexExist(CDBConnection& c, const char* database, const char* table, const char* index,
                                 long* error, int* exists)
{
    return ::DoesIndexExist(c, database, table, index, error, exists);
}

int CTMVDatabase::DoesColumnExist(CDBConnection& c, const char* database, const char* table, const char* column,
                                  long* error, int* exists)
{
    if (exists) *exists = 0;
    if (!PlainName(database)) return Refuse(error);
    CString sql;
    // The inner query turns the table name into its id. For a missing table it yields NULL, which
    // equals no id, so the column reads as not there instead of causing an error. Neither the
    // database's existence nor its status is tested first, unlike in DoesTableExist().
    sql.Format("Select Name from %s..syscolumns where name = '%s' and id = (Select Id from %s..sysobjects where "
               "type = 'U' and Name = '%s') ",
               database, Quoted(column).GetString(), database, Quoted(table).GetString());
    return Exists(c, sql, error, exists);
}

int CTMVDatabase::CreateRemovable(CDBConnection& c, const char* database, const char* systemLogical,
                                  const char* systemPhysical, int systemSize, const char* logLogical,
                                  const char* logPhysical, int logSize, const char* dataLogical,
                                  const char* dataPhysical, int dataSize, long* error)
{
    return ::CreateRemovable(c, database, systemLogical, systemPhysical, systemSize, logLogical, logPhysical, logSize,
                             dataLogical, dataPhysical, dataSize, error);
}

int CTMVDatabase::CreateRemovable(CDBConnection& c, const _RemovableMediaData& d, long* error)
{
    return ::CreateRemovable(c, d, error);
}

int CTMVDatabase::CertifyRemovable(CDBConnection& c, const char* database, long* error)
{
    return ::CertifyRemovable(c, database, error);
}

int CTMVDatabase::sp_dbremove(CDBConnection& c, const char* database, int dropDevices, long* error)
{
    // This is the free function, not the member RemoveDatabase(), which itself calls this method
    // on a 6.x server.
    return ::RemoveDatabase(c, database, dropDevices, error);
}

int CTMVDatabase::DBInstall(CDBConnection& c, const char* database, const char* device, const char* file,
                            unsigned long number, const char* text1, const char* text2, long* error)
{
    return ::DBInstall(c, database, device, file, number, text1, text2, error);
}

int CTMVDatabase::DBInstall(CDBConnection& c, const char* database, const char* device, const char* file,
                            unsigned long number, const char* text, long* error)
{
    return ::DBInstall(c, database, device, file, number, text, error);
}

int CTMVDatabase::DBOption(CDBConnection& c, const char* database, const char* option, const char* value,
                           long* error)
{
    return ::DBOption(c, database, option, value, error);
}

int CTMVDatabase::DropDevice(CDBConnection& c, const char* device, int deleteFile, long* error)
{
    if (!PlainName(device)) return Refuse(error);
    CString sql;
    // With deleteFile set, a device audio1 gives "sp_dropdevice audio1,DELFILE", which also
    // deletes the file on disk; without it the file stays.
    sql.Format("sp_dropdevice %s%s", device, deleteFile ? ",DELFILE" : "");
    long e = 0;
    const int r = Command(c, sql, &e);
    SetError(error, r == 1 ? 0 : e);
    // A failure without an error number, or with one of the two numbers that mean the device or
    // its file is already gone, counts as done. The number has been handed to the caller before
    // this, so the result decides, not error: a missing device gives 1 together with 15012.
    if (r != 1 && (e == 0 || e == kDeviceFileGone || e == kNoSuchDevice)) return 1;
    return r;
}

int CTMVDatabase::CountUsersOfDatabases(CDBConnection& c, const char* database, long* error, long* count)
{
    return ::CountUsersOfDatabases(c, database, error, count);
}

int CTMVDatabase::GetDatabaseStatus(CDBConnection& c, const char* database, long* error, long* status)
{
    return ::GetDatabaseStatus(c, database, error, status);
}

int CTMVDatabase::GetSUID(CDBConnection& c, const char* login, long* suid, long* error)
{
    // Here suid comes before error, while GetDatabaseStatus() and CountUsersOfDatabases() take
    // error first. Both are pointers to long, so the compiler does not notice a swap.
    return ::GetSUID(c, login, suid, error);
}

int CTMVDatabase::UseDatabase(CDBConnection& c, const char* database, long* error)
{
    return ::UseDatabase(c, database, error);
}

int CTMVDatabase::AddUserToDatabase(CDBConnection& c, const char* database, const char* user, long* error)
{
    return ::AddUserToDatabase(c, database, user, error);
}

int CTMVDatabase::AddPermissionToUser(CDBConnection& c, const char* permission, const char* object,
                                      const char* user, long* error)
{
    return ::AddPermissionToUser(c, permission, object, user, error);
}

int CTMVDatabase::DropUserFromDatabase(CDBConnection& c, const char* database, const char* user, long* error)
{
    return ::DropUserFromDatabase(c, database, user, error);
}

int CTMVDatabase::sp_attach_db(CDBConnection& c, const char* database, const char* file1, const char* file2,
                               const char* file3, long* error)
{
    CString sql;
    // File paths may hold apostrophes, which Quoted() doubles: d:\year's.mdf goes out as
    // 'd:\year''s.mdf'.
    sql.Format("sp_attach_db '%s', '%s', '%s', '%s'", Quoted(database).GetString(), Quoted(file1).GetString(),
               Quoted(file2).GetString(), Quoted(file3).GetString());
    long e = 0;
    const int r = Command(c, sql, &e);
    SetError(error, r == 1 ? 0 : e);
    // A result other than 1 that brought no error number is taken as success; with a number the
    // result is returned as it came.
    return r != 1 && e == 0 ? 1 : r;
}

int CTMVDatabase::sp_detach_db(CDBConnection& c, const char* database, int skipChecks, long* error)
{
    CString sql;
    // TRUE and FALSE need no quotes: in a procedure call T-SQL takes a bare word as a text
    // argument.
    sql.Format("sp_detach_db '%s', %s", Quoted(database).GetString(), skipChecks ? "TRUE" : "FALSE");
    return Command(c, sql, error);
}

int CTMVDatabase::RemoveDatabase(CDBConnection& c, const char* database, int dropDevices, int skipChecks,
                                 long* error)
{
    // Each version uses only one of the flags: dropDevices counts on 6.x, skipChecks on 7.0/2000.
    // Detaching leaves the database's files on disk, where sp_attach_db() can take them up again.
    // With an unknown version nothing is sent and the result is 0.
    const int version = Version(c);
    if (SixX(version)) return sp_dbremove(c, database, dropDevices, error);
    if (SevenOn(version)) return sp_detach_db(c, database, skipChecks, error);
    return 0;
}

int CTMVDatabase::AlterDatabase(CDBConnection& c, const char* database, int mode, const _AlterDatabaseFileSpec& fileSpec,
                                long* error)
{
    SetError(error, 0);
    // Only mode 0 has a statement. Any other mode returns 0 with error 0, which tells it apart
    // from a refused value, whose error is TMV_ERROR_REFUSED_VALUE.
    if (mode != 0) return 0;
    if (!PlainName(database) || !PlainName(fileSpec.fileName)) return Refuse(error);
    CString sql;
    sql.Format("ALTER Database %s ", database);
    sql += " Modify File ";
    // The flags choose which numbers are written; a number whose flag is not set is ignored. With
    // both flags, file log1, growth 10 and sizeMB 200 the text ends in "(Name = log1, FILEGROWTH =
    // 10, SIZE = 200MB)".
    const bool growth = fileSpec.flags & _AlterDatabaseFileSpec::ChangeGrowth;
    const bool size = fileSpec.flags & _AlterDatabaseFileSpec::ChangeSize;
    // Both changes go in one file's description: two would not parse.
    if (growth && size)
        sql.AppendFormat("(Name = %s, FILEGROWTH = %d, SIZE = %dMB)", fileSpec.fileName.GetString(), fileSpec.growth,
                         fileSpec.sizeMB);
    else if (growth)
        sql.AppendFormat("(Name = %s, FILEGROWTH = %d)", fileSpec.fileName.GetString(), fileSpec.growth);
    else if (size)
        sql.AppendFormat("(Name = %s, SIZE = %dMB)", fileSpec.fileName.GetString(), fileSpec.sizeMB);
    return Command(c, sql, error);
}

int CTMVDatabase::IsDatabaseFull(const char* object, const char* message) const
{
    if (!message) return 0;
    CString expected;
    // Having no connection, this cannot look the version up, and an unknown one gets the 6.x
    // wording. The closing quote is part of the search, so object Jobs does not match a message
    // about 'Jobs2'. Only the English message text is recognised.
    expected.Format(SevenOn(m_nVersion) ? "Could not allocate space for object '%s'"
                                        : "Can't allocate space for object '%s'",
                    object ? object : "");
    return std::strstr(message, expected) != nullptr;
}

int CTMVDatabase::sp_dropserver(CDBConnection& c, const char* server, long* error)
{
    CString sql;
    sql.Format("sp_dropserver '%s'", Quoted(server).GetString());
    return Command(c, sql, error);
}

int CTMVDatabase::sp_addserver(CDBConnection& c, const char* server, int local, long* error)
{
    CString sql;
    sql.Format("sp_addserver '%s'%s", Quoted(server).GetString(), local ? ",LOCAL" : "");
    return Command(c, sql, error);
}

int CTMVDatabase::RemoveLocalServer(CDBConnection& c, long* error)
{
    // Only 6.x servers are handled; for the others, and for an unknown version, the call sends
    // nothing more and returns 0.
    if (!SixX(Version(c))) return 0;
    CString name;
    const int r = Text(c, "Select srvname from master..sysservers where srvid = 0", error, name);
    if (r != 1) return r;
    // Without a local entry there is nothing to drop, which counts as success.
    if (name.IsEmpty()) return 1;
    return sp_dropserver(c, name, error);
}

int CTMVDatabase::AddLocalServer(CDBConnection& c, const char* server, long* error)
{
    if (!SixX(Version(c))) return 0;
    // The server accepts only one local entry, so to change the name RemoveLocalServer() has to
    // run first.
    return sp_addserver(c, server, 1, error);
}

int CTMVDatabase::GetTheLocalServerName(CDBConnection& c, CString& out, int source, long* error)
{
    // The two sources can differ: after sp_addserver with LOCAL the sysservers row is there at
    // once, while @@SERVERNAME shows the new name only after the server restarts.
    return Text(c, source == 0 ? "Select @@SERVERNAME" : "Select srvname from master..sysservers where srvid = 0",
                error, out);
}

int CTMVDatabase::AddColumn(CDBConnection& c, const char* database, const char* table, const char* column,
                            const char* type, int nullable, long* error)
{
    // None of these values stands in quotes, so each must pass its check; the type has a check of
    // its own because it can be more than a name.
    if (!PlainName(database) || !PlainName(table) || !PlainName(column) || !TypeText(type)) return Refuse(error);
    CString sql;
    // The server refuses to add a NOT NULL column without a default to a table that already has
    // rows, so nullable should be nonzero there.
    sql.Format("ALTER TABLE %s..%s ADD %s %s %s", database, table, column, type, nullable ? "NULL" : "NOT NULL");
    return Command(c, sql, error);
}

int CTMVDatabase::AddConstraint(CDBConnection& c, const char* database, const char* table,
                                const _DatabaseConstraint& k, long* error)
{
    // Only what every kind needs is checked here; the referenced names are checked in the foreign
    // key case, since the other kinds may leave them empty.
    if (!PlainName(database) || !PlainName(table) || !PlainName(k.name) || !NameList(k.columns))
        return Refuse(error);
    CString sql;
    const char* clustered = k.clustered ? "CLUSTERED" : "NONCLUSTERED";
    switch (k.kind) {
    // For example, clustered 0, name PK_Jobs and columns Id on Calls..Jobs give "ALTER TABLE
    // Calls..Jobs ADD CONSTRAINT PK_Jobs PRIMARY KEY NONCLUSTERED (Id)".
    case _DatabaseConstraint::PrimaryKey:
        sql.Format("ALTER TABLE %s..%s ADD CONSTRAINT %s PRIMARY KEY %s (%s)", database, table, k.name.GetString(),
                   clustered, k.columns.GetString());
        break;
    case _DatabaseConstraint::Unique:
        sql.Format("ALTER TABLE %s..%s ADD CONSTRAINT %s UNIQUE %s (%s)", database, table, k.name.GetString(),
                   clustered, k.columns.GetString());
        break;
    case _DatabaseConstraint::ForeignKey:
        if (!PlainName(k.referencedTable) || !NameList(k.referencedColumns)) return Refuse(error);
        // The referenced table is written without a database because a foreign key cannot reach
        // into another one; its owner is always dbo.
        sql.Format("ALTER TABLE %s..%s ADD CONSTRAINT %s FOREIGN KEY ( %s ) REFERENCES dbo.%s ( %s )", database, table,
                   k.name.GetString(), k.columns.GetString(), k.referencedTable.GetString(),
                   k.referencedColumns.GetString());
        break;
    default:
        // A _DatabaseConstraint starts with kind 0, so one whose kind was never set ends here and
        // sends nothing.
        return Refuse(error);
    }
    return Command(c, sql, error);
}

int CTMVDatabase::AddPrimaryKeyConstraint(CDBConnection& c, const char* database, const char* table, const char* name,
                                          const char* columns, int clustered, long* error)
{
    _DatabaseConstraint k;
    // Null texts become empty ones here, as a CString member is what AddConstraint() checks; the
    // checks themselves are left to it.
    k.name = name ? name : "";
    k.kind = _DatabaseConstraint::PrimaryKey;
    k.clustered = clustered;
    k.columns = columns ? columns : "";
    return AddConstraint(c, database, table, k, error);
}

int CTMVDatabase::AddUniqueConstraint(CDBConnection& c, const char* database, const char* table, const char* name,
                                      const char* columns, int clustered, long* error)
{
    _DatabaseConstraint k;
    k.name = name ? name : "";
    k.kind = _DatabaseConstraint::Unique;
    k.clustered = clustered;
    k.columns = columns ? columns : "";
    return AddConstraint(c, database, table, k, error);
}

int CTMVDatabase::AddForeignKeyConstraint(CDBConnection& c, const char* database, const char* table, const char* name,
                                          const char* columns, const char* referencedTable,
                                          const char* referencedColumns, long* error)
{
    _DatabaseConstraint k;
    k.name = name ? name : "";
    // clustered keeps its default, since the foreign key statement does not use it.
    k.kind = _DatabaseConstraint::ForeignKey;
    k.columns = columns ? columns : "";
    k.referencedTable = referencedTable ? referencedTable : "";
    k.referencedColumns = referencedColumns ? referencedColumns : "";
    return AddConstraint(c, database, table, k, error);
}

int CTMVDatabase::DropConstraint(CDBConnection& c, const char* database, const char* table, const char* name,
                                 long* error)
{
    if (!PlainName(database) || !PlainName(table) || !PlainName(name)) return Refuse(error);
    CString sql;
    sql.Format("ALTER TABLE %s..%s DROP CONSTRAINT %s", database, table, name);
    return Command(c, sql, error);
}

int CTMVDatabase::sp_rename(CDBConnection& c, const char* database, const char* table, const char* oldName,
                            const char* newName, long* error)
{
    if (!PlainName(database) || !PlainName(table) || !PlainName(oldName) || !PlainName(newName)) return Refuse(error);
    // sp_rename works in the current database only, so the connection is switched first, and a
    // failed switch must stop the call or the rename could hit another database. The connection is
    // not switched back afterwards.
    const int r = UseDatabase(c, database, error);
    if (r != 1) return r;
    CString sql;
    // The first argument needs quotes because of its dot; the new name is a checked plain name and
    // goes as a bare word, without the table: "sp_rename 'Jobs.State', OldState".
    sql.Format("sp_rename '%s.%s', %s", table, oldName, newName);
    return Command(c, sql, error);
}

int CTMVDatabase::RenameTable(CDBConnection& c, const char* database, const char* table, const char* newName,
                              long* error)
{
    if (!PlainName(database) || !PlainName(table) || !PlainName(newName)) return Refuse(error);
    // The old name below carries the database, and sp_rename accepts that only when it is the
    // current one.
    const int r = UseDatabase(c, database, error);
    if (r != 1) return r;
    CString sql;
    sql.Format("sp_rename '%s..%s', '%s'", database, table, newName);
    return Command(c, sql, error);
}

int CTMVDatabase::RemoveAllConstraints(CDBConnection& c, const char* database, const char* table, long* error)
{
    RemoveForeignKeys(c, database, table, error);
    return 0;
}

int CTMVDatabase::BackupLog(CDBConnection& c, const char* database, const char* device, long toDevice, long* error)
{
    // The device is checked only when it will be written, so it may be null when toDevice is 0.
    if (!PlainName(database) || (toDevice && !PlainName(device))) return Refuse(error);
    const bool six = SixX(Version(c));
    CString sql;
    // An unknown version gets the BACKUP form. WITH NO_LOG empties the inactive part of the log
    // without saving it, so later log backups are of no use for a restore until a new full backup
    // is made.
    if (toDevice) sql.Format(six ? "DUMP TRANSACTION %s TO %s" : "BACKUP LOG %s TO %s", database, device);
    else sql.Format(six ? "DUMP TRANSACTION %s WITH NO_LOG" : "BACKUP LOG %s WITH NO_LOG", database);
    return Command(c, sql, error);
}

int CTMVDatabase::DropTable(CDBConnection& c, const char* database, const char* table, long* error)
{
    if (!PlainName(database) || !PlainName(table)) return Refuse(error);
    CString sql;
    // The server refuses this while a foreign key of another table refers to the table, so such
    // keys have to go first.
    sql.Format("DROP TABLE %s..%s", database, table);
    return Command(c, sql, error);
}

int CTMVDatabase::DBCCShinkFile(CDBConnection& c, const char* database, const char* file, unsigned long size,
                                long* error)
{
    if (!PlainName(database) || !PlainName(file)) return Refuse(error);
    // DBCC shrinkfile looks for the file in the current database, so the switch must succeed
    // first; it stays in force after the call.
    const int r = UseDatabase(c, database, error);
    if (r != 1) return r;
    CString sql;
    // The file is named by its logical name and size is the target in megabytes; the cast gives %d
    // the int it reads.
    sql.Format("DBCC shrinkfile (%s, %d)", file, int(size));
    long e = 0;
    const int x = Execute(c, sql, &e);
    SetError(error, x == 1 ? 0 : e);
    // As in sp_attach_db(), a result other than 1 without an error number counts as success.
    return x != 1 && e == 0 ? 1 : x;
}
