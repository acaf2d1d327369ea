// Test equipment: the SQL Server catalogue derived from the real tables and
// files (see tsql_catalog.h).
#include "testserver/tsql/tsql_catalog.h"

#include <cctype>

namespace tsql {

namespace {

// The unsigned char cast matters because tolower is undefined for negative values other than EOF.
// Names are passed through here on both sides of a comparison, so case does not count.
std::string Lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct ViewColumn {
    const char* name;
    const char* type;
    int32_t length;
};

// The list must follow the order of the columns in the matching select, since nothing here checks
// one against the other.
void SetColumns(TableInfo& t, std::initializer_list<ViewColumn> columns)
{
    for (const ViewColumn& c : columns) t.columns.push_back({c.name, SqlType{c.type, c.length}, false});
}

// The declared length of a SQLite column type as SQL Server counts it.
std::string LengthOf(const std::string& type)
{
    // type is an SQL expression such as p.type, not a type name. For varchar(30) the text after
    // the bracket is "30)", and SQLite's CAST reads its leading digits as 30. Types without a
    // bracket go by name, and those not listed, such as datetime, count as 8.
    return "CASE WHEN instr(" + type + ", '(') > 0 THEN CAST(substr(" + type + ", instr(" + type +
           ", '(') + 1) AS INTEGER) WHEN lower(" + type + ") IN ('int', 'integer', 'real', 'smalldatetime') THEN 4 "
           "WHEN lower(" + type + ") = 'smallint' THEN 2 WHEN lower(" + type + ") IN ('tinyint', 'bit') THEN 1 "
           "WHEN lower(" + type + ") IN ('text', 'image') THEN 16 ELSE 8 END";
}

// Rows of literal values as a select; no rows gives an empty select of as
// many columns.
std::string Rows(const std::vector<std::vector<std::string>>& rows, size_t columns)
{
    if (rows.empty()) {
        std::string s = "SELECT ";
        for (size_t i = 0; i < columns; ++i) s += (i ? ", " : "") + std::string("NULL");
        return s + " WHERE 0";
    }
    // SQLite names the columns of VALUES column1, column2 and so on, which the selects in
    // CatalogView rename. Each cell is pasted in as SQL, so callers must quote text beforehand.
    std::string s = "VALUES ";
    for (size_t r = 0; r < rows.size(); ++r) {
        s += r ? ", (" : "(";
        for (size_t i = 0; i < rows[r].size(); ++i) s += (i ? ", " : "") + rows[r][i];
        s += ")";
    }
    return s;
}

// Plain tables of the schema: not SQLite's own, not the engine's own.
std::string UserTables(const std::string& alias) {
    // substr compares the prefix literally, whereas LIKE would take the underscore of sqlite_ as a
    // wildcard. The tsql$ test keeps the constraint table out of the views.
    return alias + ".type = 'table' AND substr(" + alias + ".name, 1, 7) <> 'sqlite_' AND substr(" + alias +
           ".name, 1, 5) <> 'tsql$'";
}

}  // namespace

// Running this again leaves an existing table and its rows alone. The TSQLCHAR collation must be
// registered on the connection, and it decides which constraint names count as equal for UNIQUE.
std::string ConstraintTableStatement(const std::string& schema)
{
    return "CREATE TABLE IF NOT EXISTS " + QuoteIdentifier(schema) + "." + QuoteIdentifier(kConstraintTable) +
           " (name TEXT NOT NULL COLLATE TSQLCHAR UNIQUE, tbl TEXT NOT NULL COLLATE TSQLCHAR, kind INTEGER NOT NULL, "
           "columns TEXT NOT NULL, ref_table TEXT COLLATE TSQLCHAR, ref_columns TEXT, idx TEXT)";
}

// Each branch builds one select and describes its columns; the shared tail turns them into
// statements that must run in order. The table name is matched without case, and the server-wide
// tables answer only when the database is master. On false, out is untouched; on true, columns and
// statements are appended, so out should come in empty.
bool CatalogView(Catalog& catalog, const std::string& database, const std::string& schema, const std::string& file,
                 const std::string& table, CatalogViewText& out)
{
    const std::string name = Lower(table);
    const std::string s = QuoteIdentifier(schema);
    const bool master = Lower(database) == "master";
    std::string select;
    TableInfo& t = out.table;
    if (name == "sysobjects") {
        // Tables take their rowid in sqlite_master as id, and constraints take 1000000 plus their
        // own rowid, which sets the two ranges apart. Constraint row 5 on the table with rowid 12
        // shows as id 1000005 with parent_obj 12. Kind 3 becomes type F, kind 4 is left out and
        // other kinds become K.
        select = "SELECT o.name COLLATE TSQLCHAR AS name, o.rowid AS id, 1 AS uid, 'U' AS type, 0 AS parent_obj FROM " +
                 s + ".sqlite_master o WHERE " + UserTables("o") +
                 " UNION ALL SELECT k.name, 1000000 + k.rowid, 1, CASE k.kind WHEN 3 THEN 'F' ELSE 'K' END, o.rowid FROM " +
                 s + "." + QuoteIdentifier(kConstraintTable) + " k, " + s + ".sqlite_master o WHERE o.type = 'table' AND o.name = k.tbl AND k.kind <> 4";
        SetColumns(t, {{"name", "varchar", 128}, {"id", "int", 4}, {"uid", "smallint", 2}, {"type", "char", 2},
                       {"parent_obj", "int", 4}});
    } else if (name == "syscolumns") {
        select = "SELECT p.name COLLATE TSQLCHAR AS name, o.rowid AS id, p.cid + 1 AS colid, " + LengthOf("p.type") +
                 " AS length, 1 - p.\"notnull\" AS isnullable FROM " + s + ".sqlite_master o, pragma_table_info(o.name, " +
                 QuoteString(schema) + ") p WHERE " + UserTables("o");
        SetColumns(t, {{"name", "varchar", 128}, {"id", "int", 4}, {"colid", "smallint", 2}, {"length", "int", 4},
                       {"isnullable", "int", 4}});
    } else if (name == "sysindexes") {
        // Only indexes named table$index are listed, and the prefix is cut off: for orders$ix1 the
        // name starts at character 6 + 2 = 8, giving ix1. SQLite's automatic indexes lack the
        // prefix and drop out. indid is a rowid of sqlite_master, so it does not count from 1
        // within a table.
        select = "SELECT substr(i.name, length(o.name) + 2) COLLATE TSQLCHAR AS name, o.rowid AS id, i.rowid AS indid FROM " +
                 s + ".sqlite_master i, " + s + ".sqlite_master o WHERE i.type = 'index' AND " + UserTables("o") +
                 " AND i.tbl_name = o.name AND substr(i.name, 1, length(o.name) + 1) = o.name || '$'";
        SetColumns(t, {{"name", "varchar", 128}, {"id", "int", 4}, {"indid", "smallint", 2}});
    } else if (name == "sysfiles") {
        // Sizes are counted in units of 8192 bytes whatever SQLite's own page size: 100 pages of
        // 4096 bytes give 50. max keeps a tiny file from showing as 0.
        const std::string pages = "max(1, (SELECT page_count FROM pragma_page_count(" + QuoteString(schema) +
                                  ")) * (SELECT page_size FROM pragma_page_size(" + QuoteString(schema) + ")) / 8192)";
        // The first row is the database file. The second is the log, named after SQLite's -wal
        // file, with a fixed size of 1 and not a measured one.
        select = "SELECT 1 AS fileid, 1 AS groupid, " + pages + " AS size, -1 AS maxsize, 10 AS growth, 2 AS status, "
                 "0 AS perf, " + QuoteString(database + "_Data") + " COLLATE TSQLCHAR AS name, " + QuoteString(file) +
                 " AS filename UNION ALL SELECT 2, 0, 1, -1, 10, 66, 0, " + QuoteString(database + "_Log") + ", " +
                 QuoteString(file + "-wal");
        SetColumns(t, {{"fileid", "smallint", 2}, {"groupid", "smallint", 2}, {"size", "int", 4}, {"maxsize", "int", 4},
                       {"growth", "int", 4}, {"status", "int", 4}, {"perf", "int", 4}, {"name", "char", 128},
                       {"filename", "char", 260}});
    } else if (master && (name == "sysdatabases" || name == "sysdevices" || name == "sysprocesses")) {
        const std::vector<std::string> databases = catalog.Databases();
        // An id is the place in this list plus one, so it holds only as long as the list keeps its
        // order. sysdatabases and sysprocesses both take it from here and so can be joined on
        // dbid; an unknown name gives 0.
        auto dbid = [&](const std::string& db) {
            for (size_t i = 0; i < databases.size(); ++i)
                if (Lower(databases[i]) == Lower(db)) return std::to_string(i + 1);
            return std::string("0");
        };
        // The rows are written into the view as literals, a snapshot of the server at this moment;
        // a later change shows only once the view is made again.
        std::vector<std::vector<std::string>> rows;
        if (name == "sysdatabases") {
            for (const std::string& db : databases)
                rows.push_back({QuoteString(db), dbid(db), std::to_string(catalog.Server().DatabaseStatus(db)),
                                QuoteString(catalog.folder() + "/" + db + ".db")});
            select = "SELECT column1 COLLATE TSQLCHAR AS name, column2 AS dbid, column3 AS status, column4 AS filename FROM (" +
                     Rows(rows, 4) + ")";
            SetColumns(t, {{"name", "varchar", 128}, {"dbid", "smallint", 2}, {"status", "int", 4},
                           {"filename", "varchar", 260}});
        } else if (name == "sysdevices") {
            for (const std::string& db : databases) {
                const std::string path = catalog.folder() + "/" + db + ".db";
                rows.push_back({QuoteString(db + "_Data"), "2", QuoteString(path)});
                rows.push_back({QuoteString(db + "_Log"), "2", QuoteString(path + "-wal")});
            }
            select = "SELECT column1 COLLATE TSQLCHAR AS name, column2 AS status, column3 AS phyname FROM (" + Rows(rows, 3) + ")";
            SetColumns(t, {{"name", "varchar", 128}, {"status", "smallint", 2}, {"phyname", "varchar", 260}});
        } else {
            for (const auto& [spid, db] : catalog.Server().Processes())
                rows.push_back({std::to_string(spid), dbid(db), "'sa'"});
            select = "SELECT column1 AS spid, column2 AS dbid, column3 COLLATE TSQLCHAR AS loginame FROM (" + Rows(rows, 3) + ")";
            SetColumns(t, {{"spid", "smallint", 2}, {"dbid", "smallint", 2}, {"loginame", "varchar", 128}});
        }
    } else if (master && name == "syslogins") {
        std::vector<std::vector<std::string>> rows;
        for (const ServerState::Login& l : catalog.Server().Logins())
            rows.push_back({std::to_string(l.suid), QuoteString(l.name)});
        select = "SELECT column1 AS suid, column2 COLLATE TSQLCHAR AS name FROM (" + Rows(rows, 2) + ")";
        SetColumns(t, {{"suid", "smallint", 2}, {"name", "varchar", 128}});
    } else if (master && name == "sysservers") {
        std::vector<std::vector<std::string>> rows;
        for (const ServerState::Server& v : catalog.Server().Servers())
            rows.push_back({std::to_string(v.id), QuoteString(v.name)});
        select = "SELECT column1 AS srvid, column2 COLLATE TSQLCHAR AS srvname FROM (" + Rows(rows, 2) + ")";
        SetColumns(t, {{"srvid", "smallint", 2}, {"srvname", "varchar", 128}});
    } else {
        return false;
    }
    // The schema is part of the name so that the same system table of two databases gives two
    // views, for example tsql$main$sysfiles and tsql$msdb$sysfiles.
    t.schema = "temp";
    t.name = "tsql$" + schema + "$" + name;
    const std::string view = "temp." + QuoteIdentifier(t.name);
    // The sysobjects select reads this table, so it has to exist by the time the view is queried.
    if (name == "sysobjects") out.statements.push_back(ConstraintTableStatement(schema));
    // CREATE TEMP VIEW fails on a name already in use, and an old view could hold outdated
    // literals.
    out.statements.push_back("DROP VIEW IF EXISTS " + view);
    out.statements.push_back("CREATE TEMP VIEW " + view + " AS " + select);
    return true;
}

std::vector<std::string> MsdbTableStatements(const std::string& schema)
{
    // columns is raw SQL pasted between brackets. Declared lengths matter, since syscolumns reads
    // them back through LengthOf, and the exact words INTEGER PRIMARY KEY are what let SQLite fill
    // in the ids.
    struct Table {
        const char* name;
        const char* columns;
    };
    // The history columns the administration statements read and write.
    static const Table tables[] = {
        {"backupset", "backup_set_id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, media_set_id int NOT NULL, "
                      "database_name varchar(128) COLLATE TSQLCHAR, backup_start_date datetime, "
                      "backup_finish_date datetime, type char(1) COLLATE TSQLCHAR"},
        {"backupfile", "backup_set_id int NOT NULL, logical_name varchar(128) COLLATE TSQLCHAR, "
                       "physical_name varchar(260) COLLATE TSQLCHAR"},
        {"backupmediaset", "media_set_id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, name varchar(128) COLLATE TSQLCHAR"},
        {"backupmediafamily", "media_set_id int NOT NULL, physical_device_name varchar(260) COLLATE TSQLCHAR"},
        {"restorehistory", "restore_history_id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, restore_date datetime, "
                           "destination_database_name varchar(128) COLLATE TSQLCHAR, backup_set_id int NOT NULL"},
        {"restorefile", "restore_history_id int NOT NULL, file_number int, destination_phys_name varchar(260) COLLATE TSQLCHAR"},
        {"restorefilegroup", "restore_history_id int NOT NULL, filegroup_name varchar(128) COLLATE TSQLCHAR"},
        {"sysbackuphistory", "backup_id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, database_name varchar(30) COLLATE TSQLCHAR, "
                             "backup_start datetime, backup_finish datetime"},
        {"sysbackupdetail", "backup_id int NOT NULL, device_name varchar(30) COLLATE TSQLCHAR, physical_name varchar(128) COLLATE TSQLCHAR"},
        {"sysrestorehistory", "restore_id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, source_database_name varchar(30) COLLATE TSQLCHAR, "
                              "backup_start datetime, restore_date datetime"},
        {"sysrestoredetail", "restore_id int NOT NULL, device_name varchar(30) COLLATE TSQLCHAR, physical_name varchar(128) COLLATE TSQLCHAR"},
    };
    std::vector<std::string> out;
    for (const Table& t : tables)
        out.push_back("CREATE TABLE IF NOT EXISTS " + QuoteIdentifier(schema) + "." + QuoteIdentifier(t.name) + " (" +
                      t.columns + ")");
    return out;
}

}  // namespace tsql
