// CTMVDatabase: the backup and restore history (counts, the 6.x deletes and
// the 7.0/2000 removal in rounds of at most 1000 sets), the removal of a
// table's foreign keys and the rows of a database's own sysfiles.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "dbclient/db_connection.h"
#include "dbclient/schema_records.h"
#include "dbclient/schema_tables.h"
#include "dbclient/sql_table.h"
#include "dbclient/tmv_database.h"
#include "dbclient/tmv_database_run.h"
#include "platform/placeholder_fill.h"

using namespace tmvdb;

namespace {

// Counts and removes the backup and restore history in msdb, drops the foreign keys that refer to
// a table, and reads a database's sysfiles rows. A history call first checks its date and asks for
// the server's version; the 6.x path then runs two deletes under a row limit, while the 7.0/2000
// path selects ids in rounds and removes each with several statements. Their order matters,
// because some find their rows through tables that a later one empties. The statements share the
// caller's connection, so a row limit is lifted as soon as its statement has run.
constexpr unsigned kIntBind = 3;
constexpr unsigned kNtbStringBind = 11;
constexpr long kRoundSize = 1000;
constexpr size_t kPauseEvery = 100;

bool SixFive(int version) { return version == 1; }
bool SevenOn(int version) { return version == 2 || version == 3; }

// The database and date conditions of the 7.0/2000 history statements.
CString Conditions(const char* databaseColumn, const char* database, const char* dateColumn, const char* date)
{
    CString where;
    if (database && *database) where.Format("where %s = '%s'", databaseColumn, Quoted(database).GetString());
    // The date enters without Quoted: callers build this text early but send it only after
    // StartHistory has accepted the date, and an accepted date holds no quote. With pubs and
    // 2024-01-31 the result is where database_name = 'pubs' and backup_finish_date <=
    // '2024-01-31'; with neither it is empty and the statement covers the whole table.
    if (date && *date) {
        if (where.IsEmpty()) where.Format("where %s <= '%s'", dateColumn, date);
        else where.AppendFormat(" and %s <= '%s'", dateColumn, date);
    }
    return where;
}

// A database may be absent (all databases); a date, when given, must read.
bool HistoryValues(const char* date) { return !date || !*date || DateText(date); }

// The ids that the select answers, at most kRoundSize.
int ReadIds(CDBConnection& c, const CString& sql, long* error, std::vector<int32_t>& ids)
{
    const int r = Execute(c, sql, error);
    if (r != 1) return r;
    int32_t id = 0;
    // Each row is written into id as it is fetched, by Drain too, so id has to live until Drain
    // has returned.
    c.Bind(1, kIntBind, sizeof id, reinterpret_cast<unsigned char*>(&id));
    while (c.GetNextRow() == -1)
        if (ids.size() < size_t(kRoundSize)) ids.push_back(id);
    Drain(c);
    return r;
}

void Pause(unsigned long ms, size_t index)
{
    // The index counts within one round, so a full round of 1000 ids waits ten times, at 0, 100
    // and so on to 900; ms of 0 turns the waits off.
    if (ms && index % kPauseEvery == 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// One statement of a removal: its text, whose "%d" takes the id, and where
// a query's one number goes (none for a command).
struct RemovalStep {
    const char* format;
    long* number = nullptr;
};

// Runs the steps for id in order; the first failure ends them.  1 or the
// failing result.
int RunSteps(CDBConnection& c, long* error, int id, std::initializer_list<RemovalStep> steps)
{
    int r = 1;
    for (const RemovalStep& step : steps) {
        const CString sql(FillPlaceholders(step.format, {std::to_string(id)}));
        r = step.number ? Number(c, sql, error, step.number) : Command(c, sql, error);
        if (r != 1) break;
    }
    return r;
}

// The 7.0/2000 removal: up to rows sets in rounds of at most kRoundSize,
// each round the ids that select answers under SET ROWCOUNT, then
// removeOne(id) for each, pausing before the first id and every hundredth.
// The first failure ends it; 1 or the failing result.
template <class RemoveOne>
int RemoveInRounds(CDBConnection& c, const CString& select, long rows, unsigned long pauseMs, long* error,
                   RemoveOne removeOne)
{
    int r = 1;
    for (long remaining = rows; remaining > 0; remaining -= kRoundSize) {
        // With rows at 2500 the rounds ask for 1000, 1000 and 500. Each select starts afresh and
        // brings new ids only because the round before removed its own.
        const long n = std::min(remaining, kRoundSize);
        std::vector<int32_t> ids;
        c.Cancel();
        c.SetRowCount(int(n));
        r = ReadIds(c, select, error, ids);
        c.Cancel();
        // The limit is lifted before r is looked at, so that a failed select cannot leave it on
        // for the removals or for the caller's later statements.
        c.SetRowCount(0);
        // No ids means nothing is left to match, which ends the loop early when fewer than rows
        // sets exist.
        if (r != 1 || ids.empty()) break;
        for (size_t i = 0; i < ids.size() && r == 1; ++i) {
            Pause(pauseMs, i);
            r = removeOne(ids[i]);
        }
        if (r != 1) break;
    }
    return r;
}

}  // namespace

int CTMVDatabase::DeleteHistoryRows(CDBConnection& c, const CString& sql, const char* date, long rows, long* error)
{
    // The callers' texts hold the date unescaped, so it must pass DateText before anything is
    // sent; null and empty are refused as well.
    if (!DateText(date)) return Refuse(error);
    c.Cancel();
    c.SetRowCount(int(rows));
    const int r = Command(c, sql, error);
    c.Cancel();
    // Put back to 0, SQL Server's setting for no limit, whether or not the delete worked, since
    // the setting outlasts the statement on this connection.
    c.SetRowCount(0);
    return r;
}

int CTMVDatabase::Deletesysbackupdetail(CDBConnection& c, const char* database, const char* date, long rows,
                                        long* error)
{
    // A null date becomes an empty string only so that Format has something to copy;
    // DeleteHistoryRows gets the original pointer and refuses it before the text is sent.
    CString sql;
    sql.Format("DELETE FROM msdb..sysbackupdetail where backup_id in (SELECT backup_id from "
                             "msdb..sysbackuphistory where database_name='%s' AND backup_start <= '%s')",
               Quoted(database).GetString(), date ? date : "");
    return DeleteHistoryRows(c, sql, date, rows, error);
}

int CTMVDatabase::Deletesysbackuphistory(CDBConnection& c, const char* database, const char* date, long rows,
                                         long* error)
{
    CString sql;
    sql.Format("DELETE FROM msdb..sysbackuphistory where database_name='%s' AND backup_start <= '%s'",
               Quoted(database).GetString(), date ? date : "");
    return DeleteHistoryRows(c, sql, date, rows, error);
}

int CTMVDatabase::Deletesysrestoredetail(CDBConnection& c, const char* database, const char* date, long rows,
                                         long* error)
{
    CString sql;
    sql.Format("DELETE FROM msdb..sysrestoredetail where restore_id in (SELECT restore_id FROM "
                             "msdb..sysrestorehistory where source_database_name='%s' AND backup_start <= '%s')",
               Quoted(database).GetString(), date ? date : "");
    return DeleteHistoryRows(c, sql, date, rows, error);
}

int CTMVDatabase::Deletesysrestorehistory(CDBConnection& c, const char* database, const char* date, long rows,
                                          long* error)
{
    CString sql;
    sql.Format("DELETE FROM msdb..sysrestorehistory where source_database_name='%s' AND backup_start "
                             "<= '%s'",
               Quoted(database).GetString(), date ? date : "");
    return DeleteHistoryRows(c, sql, date, rows, error);
}

// Opens a history call: true means a version was found and the caller goes on, false means the
// caller returns result as it is. A date that does not read gives the refusal's 0; version 0 gives
// 1 with error 0 and no history statement run.
bool CTMVDatabase::StartHistory(CDBConnection& c, const char* date, long* error, int& version, int& result)
{
    SetError(error, 0);
    if (!HistoryValues(date)) {
        result = Refuse(error);
        return false;
    }
    version = Version(c);
    result = 1;
    return version != 0;
}

// Both texts come ready made and the version picks the one sent. The count is 0 from the start, so
// a refusal, version 0 or an unsupported version leaves 0 there.
int CTMVDatabase::CountHistory(CDBConnection& c, const char* date, const CString& sixFive, const CString& sevenOn,
                               long* count, long* error)
{
    if (count) *count = 0;
    int version = 0, result = 0;
    if (!StartHistory(c, date, error, version, result)) return result;
    if (SixFive(version)) return Number(c, sixFive, error, count);
    if (SevenOn(version)) return Number(c, sevenOn, error, count);
    return 0;
}

int CTMVDatabase::GetBackupHistoryRecordCount(CDBConnection& c, const char* database, const char* date, long* count,
                                              long* error)
{
    CString where;
    if (database && *database) where.Format("where database_name = '%s'", Quoted(database).GetString());
    CString sixFive, sevenOn;
    // The unit differs by version: 6.x counts detail rows, 7.0/2000 counts backup sets.
    sixFive.Format("Select Count (backup_id) FROM msdb..sysbackupdetail where backup_id in (SELECT backup_id from "
                   "msdb..sysbackuphistory %s)",
                   where.GetString());
    sevenOn.Format("Select Count(backup_set_id) from msdb..backupset %s",
                   Conditions("database_name", database, "backup_finish_date", date).GetString());
    return CountHistory(c, date, sixFive, sevenOn, count, error);
}

int CTMVDatabase::GetRestoreHistoryRecordCount(CDBConnection& c, const char* database, const char* date, long* count,
                                               long* error)
{
    CString where;
    if (database && *database) where.Format("where source_database_name = '%s'", Quoted(database).GetString());
    CString sixFive, sevenOn;
    sixFive.Format("Select count (restore_id) FROM msdb..sysrestoredetail where restore_id in (SELECT restore_id "
                   "FROM msdb..sysrestorehistory %s)",
                   where.GetString());
    // A restore is matched here by its destination database, whereas the 6.x text matches the
    // source database.
    sevenOn.Format("Select Count(restore_history_id) from msdb..restorehistory %s",
                   Conditions("destination_database_name", database, "restore_date", date).GetString());
    return CountHistory(c, date, sixFive, sevenOn, count, error);
}

// Joins the version choice to the two ways of removal. Both callables run only before this
// returns, which lets the callers' lambdas capture their arguments by reference. A version other
// than 1, 2 or 3 returns 0, except that version 0 has already left through StartHistory with 1.
template <class OldDeletes, class RemoveOne>
int CTMVDatabase::RemoveHistory(CDBConnection& c, const char* date, long rows, long* error, OldDeletes oldDeletes,
                                const CString& select, RemoveOne removeOne)
{
    int version = 0, result = 0;
    if (!StartHistory(c, date, error, version, result)) return result;
    if (SixFive(version)) {
        oldDeletes();
        return 1;
    }
    if (!SevenOn(version)) return 0;
    return RemoveInRounds(c, select, rows, m_nPauseMs, error, removeOne);
}

int CTMVDatabase::RemoveBackupHistory(CDBConnection& c, const char* database, const char* date, long rows,
                                      long* error)
{
    CString select;
    select.Format("Select backup_set_id from msdb..backupset %s",
                  Conditions("database_name", database, "backup_finish_date", date).GetString());
    auto sixFive = [&] {
        // Detail first: its delete looks up the backup ids in the history rows that the next one
        // removes.
        Deletesysbackupdetail(c, database, date, rows, error);
        Deletesysbackuphistory(c, database, date, rows, error);
    };
    // One backup set: its restores, its files, the set, and its media set
    // when no other set uses it.  The two sub-selects carry four tab
    // characters between restore_history_id and "from": the statement texts
    // are fixed to the byte, so they stay.
    return RemoveHistory(c, date, rows, error, sixFive, select, [&](int id) {
        // The media set's id is read before the backupset row is deleted, since that row is where
        // it comes from. Both numbers start at 0 because a query without a row leaves them alone.
        long mediaSet = 0, others = 0;
        // Restore files and file groups are found through restorehistory by backup_set_id, so both
        // must go before the restorehistory rows do.
        int r = RunSteps(c, error, id,
                         {{"Delete from msdb..restorefile where restore_history_id in (Select "
                           "restore_history_id\t\t\t\tfrom msdb..restorehistory where backup_set_id = %d)"},
                          {"Delete from msdb..restorefilegroup where restore_history_id in (Select "
                           "restore_history_id\t\t\t\tfrom msdb..restorehistory where backup_set_id = %d)"},
                          {"Delete from msdb..restorehistory where backup_set_id = %d"},
                          {"Delete from msdb..backupfile where backup_set_id = %d"},
                          {"Select media_set_id from msdb..backupset where backup_set_id = %d", &mediaSet},
                          {"Delete from msdb..backupset where backup_set_id = %d"}});
        if (r != 1) return r;
        // This runs after the set's own row is gone, so others counts only the remaining users of
        // the media set: 0 lets the media rows go, 2 keeps them for the two sets still there.
        r = RunSteps(c, error, int(mediaSet),
                     {{"Select count(*) from msdb..backupset where media_set_id = %d", &others}});
        if (r != 1 || others != 0) return r;
        return RunSteps(c, error, int(mediaSet),
                        {{"Delete msdb..backupmediafamily where media_set_id = %d"},
                         {"Delete msdb..backupmediaset where media_set_id = %d"}});
    });
}

int CTMVDatabase::RemoveRestoreHistory(CDBConnection& c, const char* database, const char* date, long rows,
                                       long* error)
{
    CString select;
    select.Format("Select restore_history_id from msdb..restorehistory %s",
                  Conditions("destination_database_name", database, "restore_date", date).GetString());
    auto sixFive = [&] {
        Deletesysrestoredetail(c, database, date, rows, error);
        Deletesysrestorehistory(c, database, date, rows, error);
    };
    // One restore: its files, its file groups, then the restore itself.
    return RemoveHistory(c, date, rows, error, sixFive, select, [&](int id) {
        return RunSteps(c, error, id,
                        {{"Delete from msdb..restorefile where restore_history_id = %d"},
                         {"Delete from msdb..restorefilegroup where restore_history_id = %d"},
                         {"Delete from msdb..restorehistory where restore_history_id = %d"}});
    });
}

int CTMVDatabase::RemoveForeignKeys(CDBConnection& c, const char* database, const char* table, long* error)
{
    if (!PlainName(database) || !PlainName(table)) return Refuse(error);
    int r = UseDatabase(c, database, error);
    if (r != 1) return r;
    const bool six = Version(c) == 0 || Version(c) == 1;
    CString create =
        "CREATE TABLE #FKey (PKTABLE_QUALIFIER\tvarchar(32) NULL, PKTABLE_OWNER\tvarchar(32) NULL, "
        "PKTABLE_NAME\tvarchar(32) NULL, PKCOLUMN_NAME\tvarchar(32) NULL, FKTABLE_QUALIFIER\tvarchar(32) NULL, "
        "FKTABLE_OWNER\tvarchar(32) NULL, FKTABLE_NAME\tvarchar(32) NULL, FKCOLUMN_NAME\tvarchar(32) NULL, "
        "KEY_SEQ\tsmallint NULL, UPDATE_RULE\tsmallint NULL, DELETE_RULE\tsmallint NULL, "
        "FK_NAME\tvarchar(128) NULL, PK_NAME\tvarchar(128) NULL";
    // INSERT with EXECUTE needs as many columns as the procedure returns: 13 without DEFERRABILITY
    // for 6.x and for version 0, 14 with it for the others.
    create += six ? ")" : ", DEFERRABILITY\tint NULL)";
    if ((r = Command(c, create, error)) != 1) return r;
    CString sql;
    // The bare argument is sp_fkeys's first parameter, the table holding the primary key, so the
    // rows describe keys that refer to this table, and FKTABLE_NAME names the table each one is
    // dropped from.
    sql.Format("INSERT INTO #FKey EXECUTE sp_fkeys %s", table);
    // The keys are gathered in full before any is dropped, because the drops use the same
    // connection that the select's rows are read from.
    std::vector<std::tuple<CString, CString, CString>> keys;
    if ((r = Command(c, sql, error)) == 1) {
        r = Execute(c, "SELECT FKTABLE_NAME, FKTABLE_QUALIFIER, FK_NAME FROM #FKey", error);
        if (r == 1) {
            char fkTable[33] = {}, qualifier[33] = {}, name[129] = {};
            unsigned int columns[] = {1, 2, 3}, types[] = {kNtbStringBind, kNtbStringBind, kNtbStringBind};
            unsigned int lengths[] = {sizeof fkTable, sizeof qualifier, sizeof name};
            unsigned char* buffers[] = {reinterpret_cast<unsigned char*>(fkTable),
                                        reinterpret_cast<unsigned char*>(qualifier),
                                        reinterpret_cast<unsigned char*>(name)};
            c.Bind(3, columns, types, lengths, buffers);
            // A key of several columns comes once per column; it is dropped once.
            while (c.GetNextRow() == -1) {
                auto key = std::make_tuple(CString(qualifier), CString(fkTable), CString(name));
                if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(std::move(key));
            }
            Drain(c);
        }
    }
    // The temporary table goes, so that the connection can do this again.
    long ignored = 0;
    // The error goes to a local so that it cannot overwrite the caller's number from an earlier
    // failure, and r is looked at only afterwards, so the drop is sent on both paths.
    Command(c, "DROP TABLE #FKey", &ignored);
    if (r != 1) return r;
    for (const auto& [qualifier, fkTable, name] : keys)
        if ((r = DropConstraint(c, qualifier, fkTable, name, error)) != 1) break;
    return r;
}

// Appends one heap copy per row to files and does not clear what is already there. A version other
// than 7.0/2000 returns 0 with error 0, which tells it apart from a refused name, where error
// holds the refusal's number.
int CTMVDatabase::GetSysfiles(CDBConnection& c, const char* database,
                              std::vector<std::unique_ptr<_SQLsysfilesFixedRecord>>& files, long* error)
{
    SetError(error, 0);
    if (!SevenOn(Version(c))) return 0;
    if (!PlainName(database)) return Refuse(error);
    CString name;
    name.Format("%s.dbo.sysfiles", database);
    _SQLsysfilesFixedRecord row{};
    CKPXSQLTable files_table(name, sysfilesFixedRecordTable);
    files_table.SetFullSelect(0, &row);
    const int r = files_table.ExecuteSelect(c, __FILE__, __LINE__);
    if (r != 1) {
        SetError(error, c.GetLastConnectionError());
        return r;
    }
    for (;;) {
        // Cleared before each fetch so that a column the fetch leaves unwritten cannot carry over
        // the previous row's value.
        std::memset(&row, 0, sizeof row);
        if (files_table.SelectNext(c) != -1) break;
        files.push_back(std::make_unique<_SQLsysfilesFixedRecord>(row));
    }
    files_table.SelectDone(&c);
    return r;
}
