// CTMVDatabase: the administration statements that setup and maintenance
// programs send to the SQL Server holding the system's databases (version,
// existence tests, removable media, install, attach and detach, users and
// permissions, file sizes, columns and constraints, the transaction log, the
// backup and restore history, a database's files), each run on a connection
// the caller passes.  The free functions of the same names send a subset of
// these statements without an object and without looking at the version.
//
// Every value goes into its statement checked: a value written without
// quotes must be a plain name (dotted where an object is named), a value in
// quotes has its quotes doubled, permissions and database options come from
// fixed lists and date texts must read as dates.  A value that fails its
// check sends nothing: the call returns 0 with error TMV_ERROR_REFUSED_VALUE.
#pragma once

#include <memory>
#include <vector>

#include "dbclient/export.h"
#include "platform/cobject.h"
#include "platform/cstring.h"

class CDBConnection;
struct _SQLsysfilesFixedRecord;

// The error of a call whose values were refused before anything was sent.
constexpr long TMV_ERROR_REFUSED_VALUE = -87;

struct ZAVDB_API _DatabaseConstraint {
    enum Kind { PrimaryKey = 1, Unique = 2, ForeignKey = 3 };
    CString name;
    int kind = 0;
    int clustered = 0;
    CString columns;
    CString referencedTable;
    CString referencedColumns;
};

struct _RemovableMediaData {
    CString database;
    CString systemLogical, systemPhysical;
    int systemSize = 0;
    CString logLogical, logPhysical;
    int logSize = 0;
    CString dataLogical, dataPhysical;
    int dataSize = 0;
};

struct _AlterDatabaseFileSpec {
    enum { ChangeGrowth = 0x1, ChangeSize = 0x2 };
    unsigned long flags = 0;
    CString fileName;
    int growth = 0;
    int sizeMB = 0;
};

class ZAVDB_API CTMVDatabase : public CObject {
    DECLARE_DYNAMIC(CTMVDatabase)
public:
    CTMVDatabase();
    explicit CTMVDatabase(const char* version);
    // Cancels anything pending on c and finds the server's version.
    explicit CTMVDatabase(CDBConnection& c);
    ~CTMVDatabase() override;

    // -1 unknown; 0 "6.00", 1 "6.50" (the 6.x statements); 2 "7.00",
    // 3 "8.00" (the 7.0/2000 statements).
    int GetSQLServerVersion() const { return m_nVersion; }
    const CString& GetSQLServerVersionString() const { return m_strVersion; }
    static int GetSQLServerVersion(const char* version);
    // The major version number in an answer of "SELECT @@version" (6 for
    // "... 6.50 - 6.50.201", 8 for "... 2000 - 8.00.194"); 0 when none.
    static int GetSQLServerMajorVersion(const char* version);
    int SetSQLServerVersion(const char* version);
    // "SELECT @@version": the index of its answer, -1 when none came.
    int FindSQLServerVersion(CDBConnection& c);

    int DoesDatabaseExist(CDBConnection& c, const char* database, long* error, int* exists);
    int DoesDeviceExist(CDBConnection& c, const char* device, const char* database, long* error, int* exists);
    int DoesTableExist(CDBConnection& c, const char* database, const char* table, long* error, int* exists);
    int DoesIndexExist(CDBConnection& c, const char* database, const char* table, const char* index, long* error,
                       int* exists);
    int DoesColumnExist(CDBConnection& c, const char* database, const char* table, const char* column, long* error,
                        int* exists);

    int CreateRemovable(CDBConnection& c, const char* database, const char* systemLogical,
                        const char* systemPhysical, int systemSize, const char* logLogical, const char* logPhysical,
                        int logSize, const char* dataLogical, const char* dataPhysical, int dataSize, long* error);
    int CreateRemovable(CDBConnection& c, const _RemovableMediaData& data, long* error);
    int CertifyRemovable(CDBConnection& c, const char* database, long* error);
    int sp_dbremove(CDBConnection& c, const char* database, int dropDevices, long* error);
    int DBInstall(CDBConnection& c, const char* database, const char* device, const char* file,
                  unsigned long number, const char* text1, const char* text2, long* error);
    int DBInstall(CDBConnection& c, const char* database, const char* device, const char* file,
                  unsigned long number, const char* text, long* error);
    int DBOption(CDBConnection& c, const char* database, const char* option, const char* value, long* error);
    int DropDevice(CDBConnection& c, const char* device, int deleteFile, long* error);
    int CountUsersOfDatabases(CDBConnection& c, const char* database, long* error, long* count);
    int GetDatabaseStatus(CDBConnection& c, const char* database, long* error, long* status);
    int GetSUID(CDBConnection& c, const char* login, long* suid, long* error);
    int UseDatabase(CDBConnection& c, const char* database, long* error);
    int AddUserToDatabase(CDBConnection& c, const char* database, const char* user, long* error);
    int AddPermissionToUser(CDBConnection& c, const char* permission, const char* object, const char* user,
                            long* error);
    int DropUserFromDatabase(CDBConnection& c, const char* database, const char* user, long* error);
    int sp_attach_db(CDBConnection& c, const char* database, const char* file1, const char* file2,
                     const char* file3, long* error);
    int sp_detach_db(CDBConnection& c, const char* database, int skipChecks, long* error);
    int RemoveDatabase(CDBConnection& c, const char* database, int dropDevices, int skipChecks, long* error);
    int AlterDatabase(CDBConnection& c, const char* database, int mode, const _AlterDatabaseFileSpec& fileSpec,
                      long* error);
    int IsDatabaseFull(const char* object, const char* message) const;
    int sp_dropserver(CDBConnection& c, const char* server, long* error);
    int sp_addserver(CDBConnection& c, const char* server, int local, long* error);
    int RemoveLocalServer(CDBConnection& c, long* error);
    int AddLocalServer(CDBConnection& c, const char* server, long* error);
    // source 0 "@@SERVERNAME", 1 the local entry of sysservers.
    int GetTheLocalServerName(CDBConnection& c, CString& out, int source, long* error);

    int AddColumn(CDBConnection& c, const char* database, const char* table, const char* column, const char* type,
                  int nullable, long* error);
    int AddConstraint(CDBConnection& c, const char* database, const char* table, const _DatabaseConstraint& k,
                      long* error);
    int AddPrimaryKeyConstraint(CDBConnection& c, const char* database, const char* table, const char* name,
                                const char* columns, int clustered, long* error);
    int AddUniqueConstraint(CDBConnection& c, const char* database, const char* table, const char* name,
                            const char* columns, int clustered, long* error);
    int AddForeignKeyConstraint(CDBConnection& c, const char* database, const char* table, const char* name,
                                const char* columns, const char* referencedTable, const char* referencedColumns,
                                long* error);
    int DropConstraint(CDBConnection& c, const char* database, const char* table, const char* name, long* error);
    int sp_rename(CDBConnection& c, const char* database, const char* table, const char* oldName,
                  const char* newName, long* error);
    int RenameTable(CDBConnection& c, const char* database, const char* table, const char* newName, long* error);
    int RemoveForeignKeys(CDBConnection& c, const char* database, const char* table, long* error);
    int RemoveAllConstraints(CDBConnection& c, const char* database, const char* table, long* error);
    int BackupLog(CDBConnection& c, const char* database, const char* device, long toDevice, long* error);
    int DropTable(CDBConnection& c, const char* database, const char* table, long* error);

    int Deletesysbackupdetail(CDBConnection& c, const char* database, const char* date, long rows, long* error);
    int Deletesysbackuphistory(CDBConnection& c, const char* database, const char* date, long rows, long* error);
    int Deletesysrestoredetail(CDBConnection& c, const char* database, const char* date, long rows, long* error);
    int Deletesysrestorehistory(CDBConnection& c, const char* database, const char* date, long rows, long* error);
    int GetBackupHistoryRecordCount(CDBConnection& c, const char* database, const char* date, long* count,
                                    long* error);
    int GetRestoreHistoryRecordCount(CDBConnection& c, const char* database, const char* date, long* count,
                                     long* error);
    int RemoveBackupHistory(CDBConnection& c, const char* database, const char* date, long rows, long* error);
    int RemoveRestoreHistory(CDBConnection& c, const char* database, const char* date, long rows, long* error);

    // The rows of the database's own sysfiles, each a new record appended.
    int GetSysfiles(CDBConnection& c, const char* database,
                    std::vector<std::unique_ptr<_SQLsysfilesFixedRecord>>& files, long* error);
    int DBCCShinkFile(CDBConnection& c, const char* database, const char* file, unsigned long size, long* error);

    // The pause before the first id of a history round and every hundredth.
    void SetHistoryPauseMilliseconds(unsigned long ms) { m_nPauseMs = ms; }

private:
    // The version index, found first when still unknown.
    int Version(CDBConnection& c);
    // The statement under SET ROWCOUNT rows; refused when date does not read.
    int DeleteHistoryRows(CDBConnection& c, const CString& sql, const char* date, long rows, long* error);
    // The start of every history call: the date, when given, must read, and
    // the server's version chooses the statements.  false when the call ends
    // here with result: refused, or nothing to do (1) on a server of unknown
    // version.
    bool StartHistory(CDBConnection& c, const char* date, long* error, int& version, int& result);
    // The history count that the statement of the server's version answers;
    // refused when date does not read.
    int CountHistory(CDBConnection& c, const char* date, const CString& sixFive, const CString& sevenOn, long* count,
                     long* error);
    // The history removal of the server's version: oldDeletes() runs the 6.x
    // deletes; on 7.0/2000 the ids that select answers go, in rounds, each
    // through removeOne(id).  Refused when date does not read.
    template <class OldDeletes, class RemoveOne>
    int RemoveHistory(CDBConnection& c, const char* date, long rows, long* error, OldDeletes oldDeletes,
                      const CString& select, RemoveOne removeOne);

    CString m_strVersion;
    int m_nVersion = -1;
    unsigned long m_nPauseMs = 500;
};

// The free forms: the same statements without an object; they do not look
// at the server's version.
ZAVDB_API int DoesDeviceExist(CDBConnection& c, const char* device, long* error, int* exists);
ZAVDB_API int DoesDatabaseExist(CDBConnection& c, const char* database, long* error, int* exists);
ZAVDB_API int DoesTableExist(CDBConnection& c, const char* database, const char* table, long* error, int* exists);
ZAVDB_API int DoesIndexExist(CDBConnection& c, const char* database, const char* table, const char* index,
                             long* error, int* exists);
ZAVDB_API int CreateRemovable(CDBConnection& c, const char* database, const char* systemLogical,
                              const char* systemPhysical, int systemSize, const char* logLogical,
                              const char* logPhysical, int logSize, const char* dataLogical,
                              const char* dataPhysical, int dataSize, long* error);
ZAVDB_API int CreateRemovable(CDBConnection& c, const _RemovableMediaData& data, long* error);
ZAVDB_API int CertifyRemovable(CDBConnection& c, const char* database, long* error);
ZAVDB_API int RemoveDatabase(CDBConnection& c, const char* database, int dropDevices, long* error);
ZAVDB_API int DBInstall(CDBConnection& c, const char* database, const char* device, const char* file,
                        unsigned long number, const char* text1, const char* text2, long* error);
ZAVDB_API int DBInstall(CDBConnection& c, const char* database, const char* device, const char* file,
                        unsigned long number, const char* text, long* error);
ZAVDB_API int DBOption(CDBConnection& c, const char* database, const char* option, const char* value, long* error);
ZAVDB_API int DropDevice(CDBConnection& c, const char* device, int deleteFile, long* error);
ZAVDB_API int CountUsersOfDatabases(CDBConnection& c, const char* database, long* error, long* count);
ZAVDB_API int GetDatabaseStatus(CDBConnection& c, const char* database, long* error, long* status);
ZAVDB_API int GetSUID(CDBConnection& c, const char* login, long* suid, long* error);
ZAVDB_API int UseDatabase(CDBConnection& c, const char* database, long* error);
ZAVDB_API int AddUserToDatabase(CDBConnection& c, const char* database, const char* user, long* error);
ZAVDB_API int AddPermissionToUser(CDBConnection& c, const char* permission, const char* object, const char* user,
                                  long* error);
ZAVDB_API int DropUserFromDatabase(CDBConnection& c, const char* database, const char* user, long* error);
