// The administration statements without an object: the same texts as
// CTMVDatabase's, run with the existence, number and command runners, and
// without a look at the server's version (see tmv_database.h).
#include "dbclient/db_connection.h"
#include "dbclient/tmv_database.h"
#include "dbclient/tmv_database_run.h"

using namespace tmvdb;

namespace {

// Builds administration statements as text and sends each over the caller's connection through the
// shared runners, which return 1 on success and set the error number otherwise. A value placed
// between quotes has its own quotes doubled first; a value placed bare in the statement must pass
// a form check, or the call is refused before anything is sent. Adding or dropping a user first
// switches the connection to the database, and the connection stays there afterwards.
constexpr long kDeviceFileGone = 5154;

}  // namespace

int DoesDeviceExist(CDBConnection& c, const char* device, long* error, int* exists)
{
    CString sql;
    sql.Format("SELECT name FROM Master..SysDevices where name = '%s'", Quoted(device).GetString());
    return Exists(c, sql, error, exists);
}

int DoesDatabaseExist(CDBConnection& c, const char* database, long* error, int* exists)
{
    CString sql;
    sql.Format("SELECT name FROM Master..SysDatabases where name = '%s'", Quoted(database).GetString());
    return Exists(c, sql, error, exists);
}

int DoesTableExist(CDBConnection& c, const char* database, const char* table, long* error, int* exists)
{
    // Cleared before the name check, because a refusal returns without reaching Exists, which does
    // its own clearing.
    if (exists) *exists = 0;
    if (!PlainName(database)) return Refuse(error);
    CString sql;
    sql.Format("SELECT name FROM %s..sysobjects where name = '%s' and type = 'U'", database, Quoted(table).GetString());
    return Exists(c, sql, error, exists);
}

int DoesIndexExist(CDBConnection& c, const char* database, const char* table, const char* index, long* error,
                   int* exists)
{
    if (exists) *exists = 0;
    if (!PlainName(database)) return Refuse(error);
    CString sql;
    // The database name stands bare in both places, hence the check above; index and table sit in
    // literals and need only doubled quotes. The inner select ties the index to one user table,
    // since index names may repeat across tables.
    sql.Format("Select Name from %s..sysindexes where name = '%s' and id = (Select Id from %s..sysobjects where "
               "type = 'U' and Name = '%s') ",
               database, Quoted(index).GetString(), database, Quoted(table).GetString());
    return Exists(c, sql, error, exists);
}

int CreateRemovable(CDBConnection& c, const char* database, const char* systemLogical, const char* systemPhysical,
                    int systemSize, const char* logLogical, const char* logPhysical, int logSize,
                    const char* dataLogical, const char* dataPhysical, int dataSize, long* error)
{
    CString sql;
    sql.Format("sp_create_removable '%s','%s','%s',%d,'%s','%s',%d,'%s','%s',%d", Quoted(database).GetString(),
               Quoted(systemLogical).GetString(), Quoted(systemPhysical).GetString(), systemSize,
               Quoted(logLogical).GetString(), Quoted(logPhysical).GetString(), logSize,
               Quoted(dataLogical).GetString(), Quoted(dataPhysical).GetString(), dataSize);
    return Command(c, sql, error);
}

int CreateRemovable(CDBConnection& c, const _RemovableMediaData& d, long* error)
{
    return CreateRemovable(c, d.database, d.systemLogical, d.systemPhysical, d.systemSize, d.logLogical,
                           d.logPhysical, d.logSize, d.dataLogical, d.dataPhysical, d.dataSize, error);
}

int CertifyRemovable(CDBConnection& c, const char* database, long* error)
{
    CString sql;
    sql.Format("exec sp_certify_removable '%s'", Quoted(database).GetString());
    return Command(c, sql, error);
}

int RemoveDatabase(CDBConnection& c, const char* database, int dropDevices, long* error)
{
    CString sql;
    // The suffix carries its own comma, so leaving it out gives a one-parameter call: pubs with
    // dropDevices set becomes sp_dbremove 'pubs',dropdev.
    sql.Format("sp_dbremove '%s'%s", Quoted(database).GetString(), dropDevices ? ",dropdev" : "");
    return Command(c, sql, error);
}

int DBInstall(CDBConnection& c, const char* database, const char* device, const char* file, unsigned long number,
              const char* text1, const char* text2, long* error)
{
    if (!PlainName(database) || !PlainName(device)) return Refuse(error);
    CString sql;
    sql.Format("sp_dbinstall %s, %s, '%s', %d, '%s', '%s'", database, device, Quoted(file).GetString(), int(number),
               Quoted(text1).GetString(), Quoted(text2).GetString());
    return Command(c, sql, error);
}

int DBInstall(CDBConnection& c, const char* database, const char* device, const char* file, unsigned long number,
              const char* text, long* error)
{
    if (!PlainName(database) || !PlainName(device)) return Refuse(error);
    CString sql;
    sql.Format("sp_dbinstall %s, %s, '%s', %d, '%s'", database, device, Quoted(file).GetString(), int(number),
               Quoted(text).GetString());
    long e = 0;
    const int r = Command(c, sql, &e);
    // A failure without an error number counts as success here, unlike in the overload with two
    // texts: r = 0 with e = 0 returns 1, while r = 0 with any other e returns 0 and hands e to the
    // caller.
    SetError(error, r == 1 ? 0 : e);
    return r != 1 && e == 0 ? 1 : r;
}

int DBOption(CDBConnection& c, const char* database, const char* option, const char* value, long* error)
{
    // The option goes out exactly as given, quotes included, so a name of several words passes
    // only when the caller quoted it: 'read only' in quotes is sent, the same words bare are
    // refused, and offline passes either way.
    if (!PlainName(database) || !DatabaseOption(option) || !OptionValue(value)) return Refuse(error);
    CString sql;
    sql.Format("sp_dboption %s, %s, %s", database, option, value);
    return Command(c, sql, error);
}

int DropDevice(CDBConnection& c, const char* device, int deleteFile, long* error)
{
    if (!PlainName(device)) return Refuse(error);
    CString sql;
    sql.Format("sp_dropdevice %s%s", device, deleteFile ? ",DELFILE" : "");
    long e = 0;
    const int r = Command(c, sql, &e);
    SetError(error, r == 1 ? 0 : e);
    // Besides a failure without a number, the one numbered kDeviceFileGone also returns 1; the
    // caller still finds 5154 in error, so here the result decides and not the error.
    return r != 1 && (e == 0 || e == kDeviceFileGone) ? 1 : r;
}

int CountUsersOfDatabases(CDBConnection& c, const char* database, long* error, long* count)
{
    if (count) *count = 0;
    CString sql;
    // An unknown database makes the inner select empty, so no process matches and the count is 0
    // with result 1.
    sql.Format("Select Count (spid) from master..sysprocesses where dbid = (Select dbid from master..sysdatabases "
               "where name = '%s')",
               Quoted(database).GetString());
    return Number(c, sql, error, count);
}

int GetDatabaseStatus(CDBConnection& c, const char* database, long* error, long* status)
{
    CString sql;
    // Unlike the count above and the login id below, status is not cleared first: when no such
    // database exists the result is 1 and the caller's value stays.
    sql.Format("Select status from master..sysdatabases where Name = '%s'", Quoted(database).GetString());
    return Number(c, sql, error, status);
}

int GetSUID(CDBConnection& c, const char* login, long* suid, long* error)
{
    if (suid) *suid = 0;
    CString sql;
    sql.Format("Select suid from master..syslogins where Name = '%s'", Quoted(login).GetString());
    return Number(c, sql, error, suid);
}

int UseDatabase(CDBConnection& c, const char* database, long* error)
{
    if (!PlainName(database)) return Refuse(error);
    CString sql;
    sql.Format("Use %s", database);
    return Command(c, sql, error);
}

int AddUserToDatabase(CDBConnection& c, const char* database, const char* user, long* error)
{
    if (!PlainName(database) || !PlainName(user)) return Refuse(error);
    const int r = UseDatabase(c, database, error);
    if (r != 1) return r;
    CString sql;
    // sp_adduser works on the connection's current database, which is why a failed switch has to
    // end the call before this.
    sql.Format("sp_adduser %s", user);
    return Command(c, sql, error);
}

int AddPermissionToUser(CDBConnection& c, const char* permission, const char* object, const char* user, long* error)
{
    // All three go bare into the GRANT; the object may be qualified, as in pubs..authors, and the
    // permission may be a comma list.
    if (!PermissionList(permission) || !ObjectName(object) || !PlainName(user)) return Refuse(error);
    CString sql;
    sql.Format("GRANT %s ON %s TO %s", permission, object, user);
    return Command(c, sql, error);
}

int DropUserFromDatabase(CDBConnection& c, const char* database, const char* user, long* error)
{
    if (!PlainName(database) || !PlainName(user)) return Refuse(error);
    const int r = UseDatabase(c, database, error);
    if (r != 1) return r;
    CString sql;
    sql.Format("sp_dropuser %s", user);
    return Command(c, sql, error);
}
