// The storage under the registry layer: where each root key's database
// file ("hive") lies, whether it may be written, the process's connections
// to the files, and the session (one transaction) that each registry call
// runs in.  Used only by the registry layer.
#pragma once

#include "platform/registry_api.h"
#include "platform/wintypes.h"

#include <sqlite3.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace regstore {

enum class Hive { Machine, User };

// A folder that was checked from "/" down and is held open; the hive's
// files are opened relative to it, whatever its path names later.
struct CheckedFolder;

struct HiveLocation {
    Hive hive = Hive::Machine;
    std::string folder;
    std::string file;
    // The machine hive of ORVANTA_REGISTRY_DIR: its folder as checked (or,
    // while parts of it do not exist yet, the nearest one that does, with
    // the names still to be made in `missing`).  Null for the other hives.
    std::shared_ptr<CheckedFolder> checked;
    std::vector<std::string> missing;
    // Why the machine hive that ORVANTA_REGISTRY_DIR names is not used ("" when
    // it is, or none is named): `folder` and `file` are then the fixed
    // machine hive's, which is read in its place but never written.
    std::string refused;
};

// Where a hive lies now (ORVANTA_REGISTRY_DIR, XDG_CONFIG_HOME, HOME).  A
// machine hive in ORVANTA_REGISTRY_DIR is taken only when every folder of
// its path from "/" is no link and belongs to root or to the owner of the
// running program's folder, nobody else may write its folder, a folder
// above it that others may write is sticky and holds the next folder as
// root's or that owner's, and its file (when it exists) is no link, belongs
// to root or that owner and nobody else may write it; otherwise the fixed
// machine hive is read, and a notice says why.
HiveLocation LocateHive(Hive hive);
// Where the notices go (RegSetNoticeSink).
void SetNoticeSink(RegNoticeSink sink);
// Whether the effective user may write the hive: its file and folder, or
// before it exists the nearest folder that does; never a refused one.
bool HiveWritable(const HiveLocation& loc);
// ERROR_ACCESS_DENIED, with a notice that says why, when `loc` is the fixed
// machine hive standing in for a refused one; else ERROR_SUCCESS.
LONG RefuseStandInWrite(const HiveLocation& loc);
// For tests: called with each hive after it was located and checked, just
// before a connection opens its files (null: none).
using BeforeOpenHook = void (*)(const HiveLocation& loc);
void SetBeforeOpenHook(BeforeOpenHook hook);
// The Windows code for an SQLite result.
LONG FromSqlite(int rc, bool writing);
// Closes this process's cached connections.
void CloseAllConnections();

// One prepared statement; finalised when it goes out of scope.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { m_rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void Bind(int index, sqlite3_int64 value) { sqlite3_bind_int64(m_stmt, index, value); }
    void Bind(int index, std::string_view bytes)
    {
        // A non-null pointer keeps an empty text an empty blob, not NULL.
        sqlite3_bind_blob(m_stmt, index, bytes.empty() ? "" : bytes.data(),
                          static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    }
    int Step() { return m_rc == SQLITE_OK ? sqlite3_step(m_stmt) : m_rc; }
    sqlite3_int64 Int(int col) const { return sqlite3_column_int64(m_stmt, col); }
    std::string_view Blob(int col) const
    {
        const void* p = sqlite3_column_blob(m_stmt, col);
        int n = sqlite3_column_bytes(m_stmt, col);
        return p ? std::string_view(static_cast<const char*>(p), static_cast<size_t>(n))
                 : std::string_view();
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_rc = SQLITE_OK;
};

struct Connection;

// One call's transaction on one hive: Begin takes the hive's connection
// (and its lock) and opens a read transaction, or with `write` takes the
// write lock at once; the destructor rolls back what was not committed.
class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    LONG Begin(const HiveLocation& loc, bool write);
    LONG Commit();
    // No hive file yet, or one without tables: nothing is stored.
    bool Empty() const;
    sqlite3* Db() const;
    bool Writing() const { return m_write; }

private:
    std::shared_ptr<Connection> m_conn;
    std::unique_lock<std::mutex> m_guard;
    bool m_open = false;
    bool m_write = false;
};

}  // namespace regstore
