// Test equipment: the catalog and the session of the test server's SQL
// engine (see tsql_session.h).  A session owns one SQLite connection whose
// main database is empty: each catalog database is attached under the
// schema "db_<name>", "#" tables live in the connection's temp schema, so
// they are the session's own.  Statements are translated one at a time, so
// that a statement sees the tables and @@IDENTITY of the ones before it.
#include "testserver/tsql/tsql_session.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <map>
#include <optional>

#include "testserver/tsql/tsql_catalog.h"
#include "testserver/tsql/tsql_keys.h"
#include "testserver/tsql/tsql_dates.h"
#include "testserver/tsql/tsql_functions.h"
#include "testserver/tsql/tsql_procedures.h"
#include "testserver/tsql/tsql_tokenizer.h"
#include "testserver/tsql/tsql_translator.h"

namespace tsql {

namespace {

// Runs batches against SQLite in the manner of SQL Server. The catalog maps database names to
// files, and each session attaches them to its own connection as they are needed. Execute
// tokenizes a batch, then translates and runs one statement after another, so settings, tables and
// the current database changed by one are in force for the next. Values are converted by their
// declared types, and SQLite's failures are reworded as server errors. The translator and the
// procedures reach the database through the same session object, which also serves as their schema
// source.
std::string Lower(std::string_view s) {
    std::string out;
    for (char c : s) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The last eight bytes of each text pointer, by which RowIdOfPointer recognises one.
constexpr char kPointerMark[] = "ZAVTXTPT";

// Packs a row id into a 16-byte text pointer, lowest byte first, followed by the mark. Row id 258
// (0x102) starts with the bytes 02 01 and six zeros. The pointer carries no table, so WriteText
// depends on its object name for that.
std::string TextPointer(int64_t rowid) {
    std::string p(16, '\0');
    uint64_t u = static_cast<uint64_t>(rowid);
    for (int i = 0; i < 8; ++i) p[static_cast<size_t>(i)] = static_cast<char>((u >> (8 * i)) & 0xff);
    std::memcpy(&p[8], kPointerMark, 8);
    return p;
}

std::optional<int64_t> RowIdOfPointer(std::string_view p) {
    // The length is tested first, since the comparison reads bytes 8 to 15.
    if (p.size() != 16 || std::memcmp(p.data() + 8, kPointerMark, 8) != 0) return std::nullopt;
    uint64_t u = 0;
    // Goes from the highest byte down to undo the packing: bytes 02 01 00... give 258 again.
    for (int i = 7; i >= 0; --i) u = (u << 8) | static_cast<unsigned char>(p[static_cast<size_t>(i)]);
    return static_cast<int64_t>(u);
}

// SQLite's failure texts in the server's numbers and words.
TranslateError MapSqliteError(sqlite3* db, int code) {
    std::string msg = sqlite3_errmsg(db);
    auto after = [&](const char* prefix) { return msg.substr(std::strlen(prefix)); };
    // Splits at the first dot, so "Orders.Id" gives table Orders and column Id. Without a dot the
    // column stays empty.
    auto splitTableColumn = [](const std::string& tc, std::string& table, std::string& column) {
        size_t dot = tc.find('.');
        table = dot == std::string::npos ? tc : tc.substr(0, dot);
        column = dot == std::string::npos ? std::string() : tc.substr(dot + 1);
    };
    // Despite its name this is the primary result code; the mask removes the extended part, so
    // every variant of busy or locked matches below.
    int ext = code & 0xff;
    // Errors raised with their own number and text come first, so that the pattern matching below
    // cannot reword them.
    if (auto raised = FromRaisedText(msg)) return {raised->number, raised->message};
    if (msg.rfind("NOT NULL constraint failed: ", 0) == 0) {
        std::string table, column;
        splitTableColumn(after("NOT NULL constraint failed: "), table, column);
        return {515, "Cannot insert the value NULL into column '" + column + "', table '" + table +
                         "'; column does not allow nulls. INSERT fails."};
    }
    if (msg.rfind("UNIQUE constraint failed: ", 0) == 0) {
        std::string table, column;
        splitTableColumn(after("UNIQUE constraint failed: "), table, column);
        return {2601, "Cannot insert duplicate key row in object '" + table + "' with unique index '" + column + "'."};
    }
    if (msg.find("converting datetime") != std::string::npos) return {241, msg};
    if (msg.find("caused overflow") != std::string::npos) return {517, msg};
    if (msg.rfind("index ", 0) == 0 && msg.find("already exists") != std::string::npos)
        return {1913, "There is already an index with the name given: " + msg + "."};
    if (ext == SQLITE_BUSY || ext == SQLITE_LOCKED)
        return {1205, "Transaction was deadlocked on lock resources with another process and has been chosen as the deadlock victim. Rerun the transaction."};
    if (msg == "integer overflow") return {8115, "Arithmetic overflow error converting expression to data type int."};
    return {50000, "The test server's database failed: " + msg};
}

// SQLite may store any kind of value in a column, so the declared type is consulted first and the
// stored kind second. A value that does not fit its type is passed on as what it is and does not
// fail the query.
Value ConvertValue(sqlite3_stmt* st, int col, const SqlType& type, int64_t textSize) {
    int kind = sqlite3_column_type(st, col);
    if (kind == SQLITE_NULL) return Value::MakeNull();
    const std::string& t = type.name;
    auto text = [&]() {
        // The text must be fetched before its size is asked for, because the fetch may convert the
        // value and change the byte count.
        const unsigned char* p = sqlite3_column_text(st, col);
        std::string s(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(st, col)));
        // A text size of 0 means no limit, and only text and image values are ever cut.
        if (textSize > 0 && (t == "text" || t == "image") && static_cast<int64_t>(s.size()) > textSize)
            s.resize(static_cast<size_t>(textSize));
        return s;
    };
    if (t == "int" || t == "smallint" || t == "tinyint" || t == "bit") {
        if (kind == SQLITE_FLOAT) {
            // A value beyond the integers (or not a number) stays a real
            // rather than being converted with undefined behaviour.
            double d = sqlite3_column_double(st, col);
            // Written as a negated range test so that NaN, for which both comparisons are false,
            // also takes this branch.
            if (!(d > -9223372036854775808.0 && d < 9223372036854775808.0)) return Value::MakeReal(d);
            return Value::MakeInteger(static_cast<int64_t>(d));
        }
        if (kind == SQLITE_INTEGER) return Value::MakeInteger(sqlite3_column_int64(st, col));
        return Value::MakeText(text());
    }
    if (t == "float" || t == "real" || t == "money" || t == "smallmoney" || t == "numeric" || t == "decimal") {
        // Whole numbers in numeric and decimal columns stay integers, because a double cannot hold
        // every 64-bit integer exactly.
        if (kind == SQLITE_INTEGER && (t == "numeric" || t == "decimal")) return Value::MakeInteger(sqlite3_column_int64(st, col));
        if (kind == SQLITE_INTEGER || kind == SQLITE_FLOAT) return Value::MakeReal(sqlite3_column_double(st, col));
        return Value::MakeText(text());
    }
    if (IsDateType(type)) {
        std::string s = text();
        // A stored text that cannot be read as a date is returned unchanged.
        if (auto d = FromStoredDateText(s)) return Value::MakeDateTime(d->days, d->ticks);
        return Value::MakeText(s);
    }
    if (IsBinaryType(type)) {
        const void* p = sqlite3_column_blob(st, col);
        std::string s(static_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(st, col)));
        if (textSize > 0 && t == "image" && static_cast<int64_t>(s.size()) > textSize) s.resize(static_cast<size_t>(textSize));
        return Value::MakeBlob(s);
    }
    if (IsCharType(type)) return Value::MakeText(text());
    switch (kind) {
    case SQLITE_INTEGER: return Value::MakeInteger(sqlite3_column_int64(st, col));
    case SQLITE_FLOAT: return Value::MakeReal(sqlite3_column_double(st, col));
    case SQLITE_BLOB: {
        const void* p = sqlite3_column_blob(st, col);
        return Value::MakeBlob(std::string(static_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(st, col))));
    }
    default: return Value::MakeText(text());
    }
}

}  // namespace

// ---------------------------------------------------------------- catalog

Catalog::Catalog(std::string folder) : folder_(std::move(folder)) {
    // Each file named <plain identifier>.db in the folder becomes a known database; "Sales.db" is
    // known as Sales. A folder that cannot be opened leaves the list empty.
    if (DIR* dir = opendir(folder_.c_str())) {
        while (dirent* e = readdir(dir)) {
            std::string name = e->d_name;
            if (name.size() > 3 && name.compare(name.size() - 3, 3, ".db") == 0 && IsPlainIdentifier(name.substr(0, name.size() - 3)))
                known_.push_back(name.substr(0, name.size() - 3));
        }
        closedir(dir);
    }
}

void Catalog::SetDefaultDatabase(std::string name) {
    std::lock_guard<std::mutex> lock(mutex_);
    defaultDatabase_ = std::move(name);
}

std::string Catalog::DefaultDatabase() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return defaultDatabase_;
}

// Returns the path of a database's file, or an empty string when the name is not a plain
// identifier. A name not seen before is added to the known ones, so its first spelling fixes the
// file name: after Sales, a request for SALES still gives Sales.db.
std::string Catalog::DatabaseFile(std::string_view name) {
    if (!IsPlainIdentifier(name)) return {};
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string& k : known_)
        if (Lower(k) == Lower(name)) return folder_ + "/" + k + ".db";
    known_.emplace_back(name);
    return folder_ + "/" + std::string(name) + ".db";
}

std::vector<std::string> Catalog::Databases() {
    // These two are listed whether or not they have a file, and are skipped in the loop so that
    // they do not appear twice.
    std::vector<std::string> out = {"master", "msdb"};
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string& k : known_) {
        if (Lower(k) == "master" || Lower(k) == "msdb") continue;
        // A name becomes known as soon as its path is asked for, so the file itself is what shows
        // that the database exists.
        struct stat st {};
        if (::stat((folder_ + "/" + k + ".db").c_str(), &st) == 0) out.push_back(k);
    }
    // Sorting starts after the first two entries, which keeps master and msdb at the head.
    std::sort(out.begin() + 2, out.end(), [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });
    return out;
}

// ---------------------------------------------------------------- session

struct Session::Impl : SchemaSource {
    Catalog& catalog;
    sqlite3* db = nullptr;
    // Holds the databases this connection has attached; "temp" is not among them.
    std::map<std::string, std::string> attached;  // lower-case database -> schema
    std::string current;
    // The SET ROWCOUNT limit, with 0 for none. The number of rows the last statement touched is
    // kept separately in lastRowCount.
    int64_t rowCount = 0;
    int64_t textSize = 0;
    bool ansiNulls = true;
    bool quotedIdentifier = true;
    // Counts nested BEGINs. SQLite has a single transaction, which is open while this is above 0.
    int64_t tranCount = 0;
    int64_t lastRowCount = 0;
    // Empty until an insert produces an identity value, and emptied again by an insert that
    // produces none.
    std::optional<int64_t> lastIdentity;
    SessionVariables vars;
    int32_t spid = 0;

    // The members are initialised in the order of their declaration, so current already has its
    // value when OpenProcess receives it.
    explicit Impl(Catalog& c) : catalog(c), current(c.DefaultDatabase()), spid(c.Server().OpenProcess(current)) {
        if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            // SQLite usually hands out a handle even when opening fails, and that handle has to be
            // closed. The null db then makes Execute and WriteText report the failure.
            sqlite3_close_v2(db);
            db = nullptr;
            return;
        }
        sqlite3_busy_timeout(db, 10000);
        // These functions and the registered SQL functions refer to this object by address, so it
        // must not move while the connection is open. Session holds it through a pointer.
        vars.identity = [this] { return lastIdentity; };
        vars.rowCount = [this] { return lastRowCount; };
        vars.tranCount = [this] { return tranCount; };
        RegisterFunctions(db, &vars);
    }
    ~Impl() override {
        catalog.Server().CloseProcess(spid);
        if (db) sqlite3_close_v2(db);
    }

    // SQLite's failure in the server's words; a duplicate key names the
    // constraint or index it breaks.
    TranslateError Failed(int rc) {
        TranslateError e = MapSqliteError(db, rc);
        // The message is copied before the queries below replace it on the connection. A query
        // that fails comes back into this function, but a missing constraint table gives a message
        // without the UNIQUE prefix, so that call returns at once.
        const std::string msg = sqlite3_errmsg(db);
        const std::string prefix = "UNIQUE constraint failed: ";
        if (msg.rfind(prefix, 0) != 0) return e;
        std::string failed = msg.substr(prefix.size());
        // "index 'T$name'" for the key indexes, "T.column" for the row id.
        bool byIndex = failed.rfind("index '", 0) == 0 && failed.size() > 8;
        std::string table, column;
        if (byIndex) {
            // Removes the seven characters of "index '" and the closing quote: "index 'T$pk'"
            // becomes T$pk.
            failed = failed.substr(7, failed.size() - 8);
        } else {
            size_t dot = failed.find('.');
            table = failed.substr(0, dot);
            column = dot == std::string::npos ? std::string() : failed.substr(dot + 1);
        }
        // The failure text does not say which schema it concerns, so temp is searched first and
        // then each attached database; the first match wins.
        std::vector<std::string> schemas = {"temp"};
        for (const auto& entry : attached) schemas.push_back(entry.second);
        for (const std::string& schema : schemas) {
            std::vector<std::vector<std::string>> rows;
            TranslateError ignored;
            // An index name identifies its row directly. Without one, the failed column is matched
            // against a key that has no index of its own, kinds 1 and 2 being primary and unique
            // keys.
            const std::string where = byIndex ? "idx = " + QuoteString(failed)
                                              : "kind IN (1, 2) AND idx IS NULL AND tbl = " + QuoteString(table) +
                                                    " AND columns = " + QuoteString(column) + " COLLATE NOCASE";
            if (!Query("SELECT kind, name, tbl FROM " + QuoteIdentifier(schema) + "." + QuoteIdentifier(kConstraintTable) +
                           " WHERE " + where, rows, ignored) ||
                rows.empty())
                continue;
            const std::vector<std::string>& k = rows[0];
            // Kind 4 is a plain unique index, whose recorded name begins with the table's name and
            // a separator: T$ix on table T is reported as ix. The min keeps substr within the text
            // when the name is shorter.
            if (k[0] == "4")
                return {2601, "Cannot insert duplicate key row in object '" + k[2] + "' with unique index '" +
                                  k[1].substr(std::min(k[1].size(), k[2].size() + 1)) + "'."};
            return {2627, std::string("Violation of ") + (k[0] == "1" ? "PRIMARY KEY" : "UNIQUE KEY") + " constraint '" + k[1] +
                              "'. Cannot insert duplicate key in object '" + k[2] + "'."};
        }
        return e;
    }

    bool Exec(const std::string& sql, TranslateError& err) {
        char* msg = nullptr;
        int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg);
        // The message is freed unread, since Failed takes the text from the connection; freeing
        // null is harmless.
        sqlite3_free(msg);
        if (rc != SQLITE_OK) {
            err = Failed(rc);
            return false;
        }
        return true;
    }

    // Turns a database name into the schema name used in SQL, attaching the file on first use. An
    // empty name means the current database, and a temporary table goes to temp without touching
    // the catalog.
    bool Schema(const std::string& database, bool temporary, std::string& schema, TranslateError& err) override {
        if (temporary) {
            schema = "temp";
            return true;
        }
        std::string name = database.empty() ? current : database;
        auto it = attached.find(Lower(name));
        if (it != attached.end()) {
            schema = it->second;
            return true;
        }
        std::string file = catalog.DatabaseFile(name);
        if (file.empty()) {
            err = {911, "Could not locate entry in sysdatabases for database '" + name +
                            "'. No entry found with that name. Make sure that the name is entered correctly."};
            return false;
        }
        // SQLite cannot attach inside a transaction. A database already attached has returned
        // above, so this concerns only one first named after BEGIN.
        if (!sqlite3_get_autocommit(db)) {
            err = {226, "The database '" + name + "' cannot be opened for the first time inside a user transaction."};
            return false;
        }
        std::string as = "db_" + Lower(name);
        sqlite3_stmt* st = nullptr;
        // The path is bound as a parameter, so its characters need no quoting; the schema name
        // cannot be bound and is quoted.
        sqlite3_prepare_v2(db, ("ATTACH DATABASE ?1 AS " + QuoteIdentifier(as)).c_str(), -1, &st, nullptr);
        sqlite3_bind_text(st, 1, file.c_str(), -1, SQLITE_TRANSIENT);
        int rc = sqlite3_step(st);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) {
            err = Failed(rc);
            return false;
        }
        // Failures of the two settings are ignored, as they affect durability and concurrency but
        // not whether the database can be used.
        TranslateError ignored;
        Exec("PRAGMA " + QuoteIdentifier(as) + ".journal_mode=WAL", ignored);
        // In WAL mode a commit that is not synced survives the process's
        // end; only the machine's crash could lose the last ones.
        Exec("PRAGMA " + QuoteIdentifier(as) + ".synchronous=NORMAL", ignored);
        if (Lower(name) == "msdb")
            for (const std::string& sql : MsdbTableStatements(as))
                if (!Exec(sql, err)) return false;
        // Later lookups in any letter case now find the schema and return early.
        attached[Lower(name)] = as;
        schema = as;
        return true;
    }

    // Describes a table by its stored name, columns and identity column. When no real table has
    // that name, the search goes on to the system tables of the catalogue.
    bool FindTable(const std::string& schema, const std::string& table, TableInfo& out) override {
        sqlite3_stmt* st = nullptr;
        // Only real tables match. The views CatalogTable makes are passed over, so each lookup of
        // a system table builds it afresh.
        std::string sql = "SELECT name, sql FROM " + QuoteIdentifier(schema) +
                          ".sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return false;
        sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        bool found = false;
        bool autoIncrement = false;
        if (sqlite3_step(st) == SQLITE_ROW) {
            found = true;
            out.schema = schema;
            out.name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            const unsigned char* create = sqlite3_column_text(st, 1);
            // SQLite exposes the identity property only in the text of CREATE TABLE, so that text
            // is searched for the keyword.
            autoIncrement = create && std::strstr(reinterpret_cast<const char*>(create), "AUTOINCREMENT") != nullptr;
        }
        sqlite3_finalize(st);
        if (!found) return CatalogTable(schema, table, out);
        out.columns.clear();
        out.identityColumn = -1;
        if (sqlite3_prepare_v2(db, "SELECT name, type, \"notnull\", pk FROM pragma_table_info(?1, ?2)", -1, &st, nullptr) != SQLITE_OK)
            return false;
        sqlite3_bind_text(st, 1, out.name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, schema.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW) {
            ColumnInfo c;
            c.name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            const unsigned char* type = sqlite3_column_text(st, 1);
            c.type = TypeFromDeclared(type ? reinterpret_cast<const char*>(type) : "");
            c.notNull = sqlite3_column_int(st, 2) != 0;
            // The size before push_back is the index of the column being read. The identity is the
            // first primary key column of an AUTOINCREMENT table; otherwise identityColumn stays
            // -1.
            if (autoIncrement && sqlite3_column_int(st, 3) == 1) out.identityColumn = static_cast<int>(out.columns.size());
            out.columns.push_back(std::move(c));
        }
        sqlite3_finalize(st);
        return true;
    }

    // A system table of the catalogue, made as a view of what is there now.
    bool CatalogTable(const std::string& schema, const std::string& table, TableInfo& out) {
        // The schema is matched back to its database. For temp there is no entry, so the loop ends
        // and the table counts as not found.
        for (const auto& [name, as] : attached) {
            if (as != schema) continue;
            std::string file = catalog.DatabaseFile(name);
            // The map holds only lower-case names, so the original spelling is recovered from the
            // file: "data/Sales.db" becomes "Sales.db" and, without its last three characters,
            // "Sales".
            std::string spelled = file.substr(file.rfind('/') + 1);
            spelled.resize(spelled.size() - 3);
            CatalogViewText view;
            if (!CatalogView(catalog, spelled, schema, file, table, view)) return false;
            TranslateError err;
            for (const std::string& sql : view.statements)
                if (!Exec(sql, err)) return false;
            out = view.table;
            return true;
        }
        return false;
    }

    std::string DatabaseName(const std::string& schema) override {
        if (schema == "temp") return "tempdb";
        for (const auto& [name, as] : attached) {
            if (as != schema) continue;
            std::string file = catalog.DatabaseFile(name);
            std::string spelled = file.substr(file.rfind('/') + 1);
            return spelled.substr(0, spelled.size() - 3);
        }
        // A schema that is not attached is returned under its own name.
        return schema;
    }

    bool HasDatabase(const std::string& name) override {
        for (const std::string& d : catalog.Databases())
            if (Lower(d) == Lower(name)) return true;
        return false;
    }

    bool ServerValue(const std::string& name, std::string& out) override {
        if (name == "@@VERSION") out = catalog.Server().Version();
        else if (name == "@@SERVERNAME") out = catalog.Server().Name();
        else return false;
        return true;
    }

    // Runs one statement and appends its rows to those already in the vector. Values arrive as
    // text, and a NULL becomes an empty string, so callers cannot tell the two apart.
    bool Query(const std::string& sql, std::vector<std::vector<std::string>>& rows, TranslateError& err) override {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
        if (rc != SQLITE_OK) {
            err = Failed(rc);
            sqlite3_finalize(st);
            return false;
        }
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const unsigned char* t = sqlite3_column_text(st, c);
                row.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
            }
            rows.push_back(std::move(row));
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) {
            err = Failed(rc);
            return false;
        }
        return true;
    }

    // The rows a procedure answered, into the table of INSERT ... EXECUTE.
    bool InsertRows(const TableInfo& table, const ResultSet& rows, TranslateError& err) {
        // The INSERT below names no columns, so the answer must supply exactly one value for each
        // column of the table, in order.
        if (rows.columns.size() != table.columns.size()) {
            err = {213, "Insert Error: Column name or number of supplied values does not match table definition."};
            return false;
        }
        std::string sql = "INSERT INTO " + QuoteIdentifier(table.schema) + "." + QuoteIdentifier(table.name) + " VALUES (";
        for (size_t i = 0; i < table.columns.size(); ++i) sql += i ? ", ?" : "?";
        sql += ")";
        for (const std::vector<Value>& row : rows.rows) {
            sqlite3_stmt* st = nullptr;
            int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
            // Parameters are numbered from 1. When preparing fails, both the binding and the step
            // are skipped and the code reaches the error check.
            for (size_t i = 0; rc == SQLITE_OK && i < row.size(); ++i) {
                const int at = static_cast<int>(i) + 1;
                const Value& v = row[i];
                if (v.kind == Value::Integer) sqlite3_bind_int64(st, at, v.i);
                else if (v.kind == Value::Real) sqlite3_bind_double(st, at, v.r);
                else if (v.kind == Value::Text) sqlite3_bind_text64(st, at, v.bytes.data(), v.bytes.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
                else if (v.kind == Value::Blob) sqlite3_bind_blob64(st, at, v.bytes.data(), v.bytes.size(), SQLITE_TRANSIENT);
                else sqlite3_bind_null(st, at);
            }
            if (rc == SQLITE_OK) rc = sqlite3_step(st);
            sqlite3_finalize(st);
            if (rc != SQLITE_DONE) {
                err = Failed(rc);
                return false;
            }
        }
        return true;
    }

    // Runs a plan's statements; the rows of the last one when it has any.
    bool Run(const Plan& plan, Outcome& outcome, TranslateError& err) {
        bool several = plan.statements.size() > 1;
        // A statement translated into several SQLite statements must succeed or fail as a whole. A
        // savepoint works both inside and outside a transaction, which BEGIN does not.
        if (several && !Exec("SAVEPOINT tsql_statement", err)) return false;
        int64_t changes = 0;
        for (size_t i = 0; i < plan.statements.size(); ++i) {
            bool last = i + 1 == plan.statements.size();
            sqlite3_stmt* st = nullptr;
            int rc = sqlite3_prepare_v2(db, plan.statements[i].c_str(), -1, &st, nullptr);
            if (rc != SQLITE_OK) {
                err = Failed(rc);
                sqlite3_finalize(st);
                if (several) RollbackSavepoint();
                return false;
            }
            ResultSet rs;
            // Only the last statement of a Rows plan delivers rows; those before it are stepped
            // through and anything they return is dropped.
            bool rows = plan.kind == Plan::Rows && last;
            if (rows) {
                for (const ResultColumnPlan& c : plan.columns) rs.columns.push_back({c.name, c.type.name, c.type.length});
            }
            int visible = static_cast<int>(plan.columns.size());
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                if (!rows) continue;
                std::vector<Value> row;
                for (int c = 0; c < visible; ++c) row.push_back(ConvertValue(st, c, plan.columns[static_cast<size_t>(c)].type, textSize));
                // A plan with a row pointer selects the row id as one extra column after the
                // visible ones, at index visible. It goes into textPointers and not into the row.
                if (plan.rowPointer) rs.textPointers.push_back(TextPointer(sqlite3_column_int64(st, visible)));
                rs.rows.push_back(std::move(row));
                // SET ROWCOUNT ends a select's rows.
                if (rowCount > 0 && static_cast<int64_t>(rs.rows.size()) >= rowCount) {
                    // Stopping early leaves rc at SQLITE_ROW, so it is set to done to keep the
                    // check below from reporting a failure.
                    rc = SQLITE_DONE;
                    break;
                }
            }
            if (rc != SQLITE_DONE) {
                err = Failed(rc);
                sqlite3_finalize(st);
                if (several) RollbackSavepoint();
                return false;
            }
            sqlite3_finalize(st);
            // Overwritten in each round, so the count of the plan's last statement is what
            // remains. For a select, the number of rows delivered replaces it.
            changes = sqlite3_changes64(db);
            if (rows) {
                FinishColumns(rs);
                changes = static_cast<int64_t>(rs.rows.size());
                outcome.results.push_back(std::move(rs));
            }
        }
        if (several && !Exec("RELEASE tsql_statement", err)) return false;
        // An insert that created an identity value records it. Any other plan ending in an INSERT
        // clears it, so @@IDENTITY reads NULL, while updates, deletes and selects leave it alone.
        if (plan.insertsIdentity && changes > 0) lastIdentity = sqlite3_last_insert_rowid(db);
        else if (plan.statements.size() && plan.statements.back().rfind("INSERT", 0) == 0) lastIdentity.reset();
        if (plan.countsRows) {
            outcome.rowsAffected = changes;
            lastRowCount = changes;
        }
        return true;
    }

    void RollbackSavepoint() {
        TranslateError ignored;
        // ROLLBACK TO undoes the work but keeps the savepoint open; the RELEASE removes it, and
        // outside a transaction also ends the one the savepoint started.
        Exec("ROLLBACK TO tsql_statement", ignored);
        Exec("RELEASE tsql_statement", ignored);
    }

    // Columns whose type only the values tell.
    static void FinishColumns(ResultSet& rs) {
        for (size_t c = 0; c < rs.columns.size(); ++c) {
            Column& col = rs.columns[c];
            // Only columns for which the translator gave no type are worked out here.
            if (!col.type.empty()) continue;
            // The default when there are no rows, only NULLs, or an integer comes first.
            col.type = "int";
            col.length = 4;
            // The first value that is not NULL settles the type and ends the search.
            for (const auto& row : rs.rows) {
                const Value& v = row[c];
                if (v.kind == Value::Null) continue;
                if (v.kind == Value::Real) col.type = "float", col.length = 8;
                else if (v.kind == Value::Text) col.type = "varchar", col.length = std::max<int32_t>(col.length, static_cast<int32_t>(v.bytes.size()));
                else if (v.kind == Value::Blob) col.type = "varbinary", col.length = std::max<int32_t>(col.length, static_cast<int32_t>(v.bytes.size()));
                else if (v.kind == Value::DateTime) col.type = "datetime", col.length = 8;
                break;
            }
        }
        for (Column& col : rs.columns)
            if (col.type == "numeric" && !rs.rows.empty()) col.length = 17;
    }

    // Maps nested transactions onto SQLite's single one. After BEGIN, BEGIN, COMMIT the count is 1
    // and SQLite's transaction is still open; the second COMMIT ends it.
    bool Transaction(const Plan& plan, TranslateError& err) {
        switch (plan.kind) {
        case Plan::Begin:
            // SQLite attaches no database inside a transaction, but on the
            // real server a transaction reaches every database: they are
            // attached before it begins.
            if (tranCount == 0) {
                std::string schema;
                for (const std::string& name : catalog.Databases())
                    if (!Schema(name, false, schema, err)) return false;
            }
            if (tranCount == 0 && !Exec("BEGIN", err)) return false;
            ++tranCount;
            return true;
        case Plan::Commit:
            if (tranCount == 0) {
                err = {3902, "The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION."};
                return false;
            }
            if (tranCount == 1 && !Exec("COMMIT", err)) return false;
            // Reached only when SQLite's COMMIT succeeded or was not due, so after a failed COMMIT
            // the count still shows an open transaction.
            --tranCount;
            return true;
        default:
            if (tranCount == 0) {
                err = {3903, "The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION."};
                return false;
            }
            // A rollback ends all levels at once, however deep the nesting.
            tranCount = 0;
            return Exec("ROLLBACK", err);
        }
    }

    // Runs a batch up to its first error. The results of statements before the error stay in the
    // outcome, and their effects on the database are not undone here.
    Outcome Execute(std::string_view batch) {
        Outcome outcome;
        auto fail = [&](const TranslateError& e) {
            outcome.ok = false;
            outcome.errorNumber = e.number;
            outcome.message = e.message;
            return outcome;
        };
        if (!db) return fail({50000, "The test server's database could not be opened."});
        // Tested before tokenizing, so an oversized batch costs no further work.
        if (batch.size() > kMaxBatchLength) return fail(BatchTooComplex());
        TokenizeResult tokens = Tokenize(batch);
        if (!tokens.ok) return fail({tokens.errorNumber, tokens.message});
        TranslateContext context;
        context.schema = this;
        context.rowCount = rowCount;
        context.ansiNulls = ansiNulls;
        context.quotedIdentifier = quotedIdentifier;
        Translator translator(tokens.tokens, context);
        while (!translator.AtEnd()) {
            Plan plan;
            TranslateError err;
            // An earlier statement of the same batch may have changed these settings, so they are
            // handed over again before each translation.
            translator.SetRowCount(rowCount);
            translator.SetAnsiNulls(ansiNulls);
            if (!translator.Next(plan, err)) return fail(err);
            switch (plan.kind) {
            case Plan::SetRowCount: rowCount = plan.number; break;
            case Plan::SetTextSize: textSize = plan.number; break;
            case Plan::SetNoCount: break;
            case Plan::SetAnsiNulls: ansiNulls = plan.number != 0; break;
            // The translator receives this setting through the context built at the start of the
            // batch, so the stored value is what the next batch begins with.
            case Plan::SetQuotedIdentifier: quotedIdentifier = plan.number != 0; break;
            case Plan::Begin:
            case Plan::Commit:
            case Plan::Rollback:
                if (!Transaction(plan, err)) return fail(err);
                break;
            case Plan::Use: {
                std::string schema;
                // The database is attached before current changes, so a failed USE leaves the
                // session where it was.
                if (!Schema(plan.database, false, schema, err)) return fail(err);
                current = plan.database;
                catalog.Server().SetProcessDatabase(spid, current);
                break;
            }
            case Plan::Rows:
            case Plan::Exec:
                if (!Run(plan, outcome, err)) return fail(err);
                break;
            case Plan::Procedure: {
                ResultSet rows;
                // The session passes itself as the schema source, so the procedure works on this
                // connection and inside its open transaction.
                if (!RunProcedure(plan, *this, catalog, current, rows, err)) return fail(err);
                if (plan.insertsRows) {
                    if (!InsertRows(plan.insertInto, rows, err)) return fail(err);
                    outcome.rowsAffected = lastRowCount = static_cast<int64_t>(rows.rows.size());
                } else if (!rows.columns.empty()) {
                    // A procedure without columns to show adds no result set. One with columns but
                    // no rows still adds an empty one.
                    outcome.results.push_back(std::move(rows));
                }
                break;
            }
            }
        }
        return outcome;
    }

    // Replaces the text or image value of the row the pointer stands for, or extends it when
    // append is set. The object name is checked part by part, then the column, then the pointer,
    // each with its own error number.
    Outcome WriteText(std::string_view objectName, std::string_view pointer, std::string_view data, bool append) {
        Outcome outcome;
        auto fail = [&](int32_t number, std::string message) {
            outcome.ok = false;
            outcome.errorNumber = number;
            outcome.message = std::move(message);
            return outcome;
        };
        if (!db) return fail(50000, "The test server's database could not be opened.");
        // "table.column": the column is the last part, the table all before it.
        size_t dot = objectName.rfind('.');
        // Refuses a name without a dot, or with nothing before or after the last one.
        if (dot == std::string_view::npos || dot == 0 || dot + 1 == objectName.size())
            return fail(7104, "Invalid object name '" + std::string(objectName) + "' for a text or image value.");
        std::string tableText(objectName.substr(0, dot));
        std::string column(objectName.substr(dot + 1));
        // "T", "#T", "Db..T" or "Db.owner.T"; [brackets] around a part.
        std::vector<std::string> parts(1);
        for (char c : tableText) {
            if (c == '.') parts.emplace_back();
            else parts.back() += c;
        }
        bool wellFormed = true;
        for (std::string& part : parts) {
            if (part.size() >= 2 && part.front() == '[' && part.back() == ']') part = part.substr(1, part.size() - 2);
            // A leading # is accepted only when the table name stands alone, since temporary
            // tables belong to no named database. It is taken off before the identifier test.
            bool temp = &part == &parts.back() && parts.size() == 1 && !part.empty() && part[0] == '#';
            if (!part.empty() && !IsPlainIdentifier(temp ? part.substr(1) : part)) wellFormed = false;
        }
        TableName name;
        // "Db..T" splits into Db, an empty part and T. Two parts, such as "owner.T", are refused,
        // as is a name with an empty database.
        if (parts.size() == 1) name.table = parts[0];
        else if (parts.size() == 3 && !parts[0].empty()) name.database = parts[0], name.table = parts[2];
        else wellFormed = false;
        if (!wellFormed || name.table.empty()) return fail(208, "Invalid object name '" + tableText + "'.");
        name.written = tableText;
        std::string schema;
        TranslateError err;
        if (!Schema(name.database, name.temporary(), schema, err)) return fail(err.number, err.message);
        TableInfo table;
        if (!FindTable(schema, name.table, table)) return fail(208, "Invalid object name '" + tableText + "'.");
        // Points into table.columns, so table must stay unchanged for as long as col is used.
        const ColumnInfo* col = nullptr;
        for (const ColumnInfo& c : table.columns)
            if (Lower(c.name) == Lower(column)) col = &c;
        if (!col) return fail(207, "Invalid column name '" + column + "'.");
        if (col->type.name != "text" && col->type.name != "image")
            return fail(7133, "The column '" + column + "' is not of type text or image; WRITETEXT writes text and image columns only.");
        auto rowid = RowIdOfPointer(pointer);
        std::string hex;
        // Spelled out before the pointer is judged, because both errors for a bad pointer quote
        // it. At most the first 16 bytes are shown.
        for (unsigned char ch : pointer.substr(0, 16)) {
            static const char* digits = "0123456789abcdef";
            hex += digits[ch >> 4];
            hex += digits[ch & 15];
        }
        if (!rowid) return fail(7123, "Invalid text, ntext, or image pointer value 0x" + hex + ".");
        std::string ref = QuoteIdentifier(table.schema) + "." + QuoteIdentifier(table.name);
        std::string value;
        sqlite3_stmt* st = nullptr;
        // The row is read even when nothing is to be appended: an UPDATE that matches no row also
        // finishes without error, so only this step reveals a stale row id.
        sqlite3_prepare_v2(db, ("SELECT " + QuoteIdentifier(col->name) + " FROM " + ref + " WHERE rowid = ?1").c_str(), -1, &st, nullptr);
        sqlite3_bind_int64(st, 1, *rowid);
        int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW && append) {
            const void* p = sqlite3_column_blob(st, 0);
            value.assign(static_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(st, 0)));
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_ROW) return fail(7123, "Invalid text, ntext, or image pointer value 0x" + hex + ".");
        // When appending, value already holds the old content, so "abc" extended by "de" is stored
        // as "abcde". Otherwise it is empty and the data replaces the old content.
        value.append(data);
        sqlite3_prepare_v2(db, ("UPDATE " + ref + " SET " + QuoteIdentifier(col->name) + " = ?1 WHERE rowid = ?2").c_str(), -1, &st, nullptr);
        // Image data is bound as a blob and text as text, so that the stored kind agrees with the
        // column's type.
        if (col->type.name == "image")
            sqlite3_bind_blob64(st, 1, value.data(), value.size(), SQLITE_TRANSIENT);
        else
            sqlite3_bind_text64(st, 1, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        sqlite3_bind_int64(st, 2, *rowid);
        rc = sqlite3_step(st);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) {
            TranslateError e = Failed(rc);
            return fail(e.number, e.message);
        }
        // The pointer names a single row, which the SELECT above found.
        outcome.rowsAffected = 1;
        return outcome;
    }
};

Session::Session(Catalog& catalog) : impl_(std::make_unique<Impl>(catalog)) {}
Session::~Session() = default;

Outcome Session::Execute(std::string_view batch) { return impl_->Execute(batch); }

Outcome Session::WriteText(std::string_view objectName, std::string_view textPointer, std::string_view data, bool append) {
    return impl_->WriteText(objectName, textPointer, data, append);
}

int64_t Session::RowCount() const { return impl_->rowCount; }

}  // namespace tsql
