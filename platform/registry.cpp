// The registry layer over SQLite: one database file per root key ("hive"),
// keys as rows with a parent, values as typed byte images.
//
// Names are kept as given and compared through their Windows-1252 upper-case
// fold.  Every call is one transaction (writes take the write lock at once,
// BEGIN IMMEDIATE), the databases run in WAL mode with a busy timeout, so
// several threads and processes may read and write the same hive at once.
// Each process keeps one connection per hive file, used by one thread at a
// time under the connection's own lock; a connection inherited through fork
// is left alone and the child opens its own.
//
// Key handles are heap objects of ours (hive file, key row, access granted);
// the predefined roots are the usual constant handles.  The root key of a
// hive is row 0, which exists implicitly.
#include "platform/registry_api.h"

#include "platform/codepage.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

constexpr int kBusyTimeoutMs = 15000;
constexpr size_t kMaxKeyNameLength = 255;
constexpr size_t kMaxValueNameLength = 16383;
constexpr uint32_t kHandleMagic = 0x4B455921;  // "KEY!"
// The rights that change a key: set value, create sub-key, create link,
// delete, write DAC, write owner.
constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | 0x0020u | 0x00010000u |
                                0x00040000u | 0x00080000u;
constexpr REGSAM kAllRights = 0xFFFFFFFFu;

enum class Hive { Machine, User };

struct HiveLocation {
    Hive hive = Hive::Machine;
    std::string folder;
    std::string file;
};

std::string UserConfigHome()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/')  // relative values are ignored, as the XDG rules say
        return xdg;
    const char* home = std::getenv("HOME");
    if (home && home[0])
        return std::string(home) + "/.config";
    passwd pw{};
    passwd* found = nullptr;
    std::vector<char> buf(16384);
    if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && pw.pw_dir)
        return std::string(pw.pw_dir) + "/.config";
    return "/tmp";
}

HiveLocation LocateHive(Hive hive)
{
    HiveLocation loc;
    loc.hive = hive;
    const char* dir = std::getenv("ORVANTA_REGISTRY_DIR");
    if (dir && dir[0])
        loc.folder = dir;
    else if (hive == Hive::Machine)
        loc.folder = "/var/lib/orvanta/registry";
    else
        loc.folder = UserConfigHome() + "/orvanta";
    while (loc.folder.size() > 1 && loc.folder.back() == '/')
        loc.folder.pop_back();
    loc.file = loc.folder + (hive == Hive::Machine ? "/HKLM.db" : "/HKCU.db");
    return loc;
}

// Write permission as the effective user sees it.  The superuser passes
// access() for every file, so for it a mode without any write bit is what
// marks a hive read-only.
bool PathAllowsWrite(const std::string& path)
{
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return false;
    if (geteuid() != 0)
        return true;
    struct stat st{};
    if (stat(path.c_str(), &st) != 0)
        return false;
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

std::string ParentFolder(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// SQLite gives the WAL and shared-memory files the mode of the database
// file when it creates them, so a reader that came while the hive was
// read-only leaves them read-only after the hive is made writable again.
// Ours are brought back in line with the hive; others' decide.
bool CompanionsWritable(const HiveLocation& loc, const struct stat& hive)
{
    for (const char* suffix : {"-wal", "-shm"}) {
        std::string path = loc.file + suffix;
        struct stat st{};
        if (stat(path.c_str(), &st) != 0 || PathAllowsWrite(path))
            continue;
        if (st.st_uid != geteuid() || chmod(path.c_str(), hive.st_mode & 0777) != 0 ||
            !PathAllowsWrite(path))
            return false;
    }
    return true;
}

bool HiveWritable(const HiveLocation& loc)
{
    struct stat st{};
    if (stat(loc.file.c_str(), &st) == 0)
        return S_ISREG(st.st_mode) && PathAllowsWrite(loc.file) && PathAllowsWrite(loc.folder) &&
               CompanionsWritable(loc, st);
    // Before the hive exists: the nearest folder that exists decides.
    std::string dir = loc.folder;
    for (;;) {
        if (stat(dir.c_str(), &st) == 0)
            return S_ISDIR(st.st_mode) && PathAllowsWrite(dir);
        if (errno != ENOENT || dir == "/" || dir == ".")
            return false;
        dir = ParentFolder(dir);
    }
}

bool MakeFolders(const std::string& folder, mode_t mode)
{
    struct stat st{};
    if (stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    std::string parent = ParentFolder(folder);
    if (parent != folder && !MakeFolders(parent, mode))
        return false;
    return mkdir(folder.c_str(), mode) == 0 || errno == EEXIST;
}

std::string Fold(std::string_view name)
{
    std::string out(name);
    for (char& c : out)
        c = ToUpper1252(c);
    return out;
}

LONG FromSqlite(int rc, bool writing)
{
    switch (rc & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
        return ERROR_SUCCESS;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return ERROR_ACCESS_DENIED;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return ERROR_BUSY;
    case SQLITE_NOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_FULL:
        return ERROR_DISK_FULL;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return ERROR_REGISTRY_CORRUPT;
    case SQLITE_CANTOPEN:
        return ERROR_CANTOPEN;
    case SQLITE_TOOBIG:
        return ERROR_INVALID_PARAMETER;
    default:
        return writing ? ERROR_CANTWRITE : ERROR_CANTREAD;
    }
}

// One prepared statement; finalised when it goes out of scope.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { m_rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    int PrepareResult() const { return m_rc; }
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

int Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS keys("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " parent INTEGER NOT NULL,"
    " name BLOB NOT NULL,"
    " fold BLOB NOT NULL,"
    " UNIQUE(parent, fold));"
    "CREATE TABLE IF NOT EXISTS vals("
    " key INTEGER NOT NULL,"
    " name BLOB NOT NULL,"
    " fold BLOB NOT NULL,"
    " type INTEGER NOT NULL,"
    " data BLOB NOT NULL,"
    " UNIQUE(key, fold));";

// One process's connection to one hive file.
struct Connection {
    std::mutex lock;  // held for the whole of one call's transaction
    sqlite3* db = nullptr;
    bool readWrite = false;
    bool hasSchema = false;
    bool immutable = false;
    pid_t pid = 0;
    dev_t dev = 0;
    ino_t ino = 0;

    ~Connection()
    {
        if (db)
            sqlite3_close_v2(db);
    }
};

std::mutex g_cacheLock;
std::map<std::string, std::shared_ptr<Connection>> g_connections;
// Connections inherited from the parent of a fork: closing them here would
// disturb the parent's locks, so they are kept (reachable) and never used.
std::vector<sqlite3*> g_inherited;

// SQLite asks for the file name as a URI to pass "immutable"; a few
// characters must be escaped there.
std::string FileUri(const std::string& path, const char* query)
{
    std::string uri = "file:";
    static const char hex[] = "0123456789ABCDEF";
    for (unsigned char c : path) {
        if (c == '%' || c == '?' || c == '#' || c < 0x21 || c >= 0x7F) {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        } else {
            uri += static_cast<char>(c);
        }
    }
    return uri + query;
}

int RunWithBusyRetry(sqlite3* db, const char* sql)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    for (;;) {
        int rc = Exec(db, sql);
        if ((rc & 0xFF) != SQLITE_BUSY && (rc & 0xFF) != SQLITE_LOCKED)
            return rc;
        if (std::chrono::steady_clock::now() > until)
            return rc;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

LONG CheckSchema(Connection& conn)
{
    Statement st(conn.db, "SELECT count(*) FROM sqlite_master WHERE type='table' AND name IN ('keys','vals')");
    int rc = st.Step();
    if (rc != SQLITE_ROW)
        return FromSqlite(rc, false);
    conn.hasSchema = st.Int(0) == 2;
    return ERROR_SUCCESS;
}

LONG OpenConnection(const HiveLocation& loc, bool readWrite, std::shared_ptr<Connection>& out)
{
    auto conn = std::make_shared<Connection>();
    conn->pid = getpid();
    conn->readWrite = readWrite;
    int flags = readWrite ? (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) : SQLITE_OPEN_READONLY;
    flags |= SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;
    int rc = sqlite3_open_v2(FileUri(loc.file, "").c_str(), &conn->db, flags, nullptr);
    if (rc != SQLITE_OK)
        return FromSqlite(rc, readWrite);
    sqlite3_busy_timeout(conn->db, kBusyTimeoutMs);
    sqlite3_extended_result_codes(conn->db, 1);
    if (readWrite) {
        rc = RunWithBusyRetry(conn->db, "PRAGMA journal_mode=WAL");
        if (rc == SQLITE_OK)
            rc = RunWithBusyRetry(conn->db, "BEGIN IMMEDIATE");
        if (rc == SQLITE_OK) {
            rc = Exec(conn->db, kSchema);
            rc = rc == SQLITE_OK ? Exec(conn->db, "COMMIT") : rc;
            if (rc != SQLITE_OK)
                Exec(conn->db, "ROLLBACK");
        }
        if (rc != SQLITE_OK)
            return FromSqlite(rc, true);
        conn->hasSchema = true;
    } else {
        LONG err = CheckSchema(*conn);
        if (err == ERROR_CANTOPEN || err == ERROR_ACCESS_DENIED) {
            // A WAL database in a folder we may not write, without its
            // shared-memory file: read it as a file that nobody changes.
            // Such a view is used for one call only, so that it never
            // stays behind the writers.
            conn->immutable = true;
            sqlite3_close_v2(conn->db);
            conn->db = nullptr;
            rc = sqlite3_open_v2(FileUri(loc.file, "?immutable=1").c_str(), &conn->db,
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI, nullptr);
            if (rc != SQLITE_OK)
                return FromSqlite(rc, false);
            err = CheckSchema(*conn);
        }
        if (err != ERROR_SUCCESS)
            return err;
    }
    struct stat st{};
    if (stat(loc.file.c_str(), &st) == 0) {
        conn->dev = st.st_dev;
        conn->ino = st.st_ino;
    }
    out = std::move(conn);
    return ERROR_SUCCESS;
}

// The connection for a hive file; null with success when the hive does not
// exist and nothing is to be written (an empty hive).
LONG AcquireConnection(const HiveLocation& loc, bool forWrite, std::shared_ptr<Connection>& out)
{
    std::lock_guard<std::mutex> guard(g_cacheLock);
    pid_t self = getpid();
    // Forget connections of a parent process and those whose file is gone
    // or was replaced: writing into an unlinked file would lose the data.
    for (auto it = g_connections.begin(); it != g_connections.end();) {
        Connection& c = *it->second;
        struct stat st{};
        bool stale = false;
        if (c.pid != self) {
            g_inherited.push_back(c.db);
            c.db = nullptr;
            stale = true;
        } else if (stat(it->first.c_str(), &st) != 0 || st.st_dev != c.dev || st.st_ino != c.ino) {
            stale = true;
        }
        it = stale ? g_connections.erase(it) : std::next(it);
    }
    auto it = g_connections.find(loc.file);
    if (it != g_connections.end()) {
        if (!forWrite || it->second->readWrite) {
            out = it->second;
            return ERROR_SUCCESS;
        }
        g_connections.erase(it);
    }
    struct stat st{};
    bool exists = stat(loc.file.c_str(), &st) == 0;
    if (!exists && !forWrite) {
        out.reset();
        return ERROR_SUCCESS;
    }
    if (!exists && !MakeFolders(loc.folder, loc.hive == Hive::User ? 0700 : 0755))
        return errno == EACCES || errno == EPERM || errno == EROFS ? ERROR_ACCESS_DENIED
                                                                    : ERROR_PATH_NOT_FOUND;
    // HiveWritable also mends the modes of the WAL files before a writer opens.
    bool readWrite = HiveWritable(loc) || forWrite;
    std::shared_ptr<Connection> conn;
    LONG err = OpenConnection(loc, readWrite, conn);
    if (err != ERROR_SUCCESS)
        return err;
    if (!conn->immutable)
        g_connections[loc.file] = conn;
    out = std::move(conn);
    return ERROR_SUCCESS;
}

// One call's transaction on one hive.
class Session {
public:
    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session()
    {
        if (m_open)
            Exec(m_conn->db, "ROLLBACK");
    }

    LONG Begin(const HiveLocation& loc, bool write)
    {
        m_write = write;
        LONG err = AcquireConnection(loc, write, m_conn);
        if (err != ERROR_SUCCESS || !m_conn)
            return err;
        m_guard = std::unique_lock<std::mutex>(m_conn->lock);
        int rc = Exec(m_conn->db, write ? "BEGIN IMMEDIATE" : "BEGIN");
        if (rc != SQLITE_OK)
            return FromSqlite(rc, write);
        m_open = true;
        if (!m_conn->hasSchema) {
            // A read-only view of a hive that was never written; another
            // process may have created the tables since.
            LONG schemaErr = CheckSchema(*m_conn);
            if (schemaErr != ERROR_SUCCESS)
                return schemaErr;
        }
        return ERROR_SUCCESS;
    }

    LONG Commit()
    {
        int rc = Exec(m_conn->db, "COMMIT");
        if (rc != SQLITE_OK)
            return FromSqlite(rc, true);
        m_open = false;
        return ERROR_SUCCESS;
    }

    // No hive file yet, or one without tables: nothing is stored.
    bool Empty() const { return !m_conn || !m_conn->hasSchema; }
    sqlite3* Db() const { return m_conn->db; }
    bool Writing() const { return m_write; }

private:
    std::shared_ptr<Connection> m_conn;
    std::unique_lock<std::mutex> m_guard;
    bool m_open = false;
    bool m_write = false;
};

struct PathPart {
    std::string name;
    std::string fold;
};

// Splits a key path at backslashes; empty parts (repeated, leading or
// trailing separators) are skipped.
LONG SplitPath(const char* path, std::vector<PathPart>& parts)
{
    if (!path)
        return ERROR_SUCCESS;
    std::string_view rest(path);
    while (!rest.empty()) {
        size_t cut = rest.find('\\');
        std::string_view part = rest.substr(0, cut);
        if (!part.empty()) {
            if (part.size() > kMaxKeyNameLength)
                return ERROR_INVALID_PARAMETER;
            parts.push_back({std::string(part), Fold(part)});
        }
        if (cut == std::string_view::npos)
            break;
        rest.remove_prefix(cut + 1);
    }
    return ERROR_SUCCESS;
}

// Finds the child `fold` of `parent`; `id` is -1 when there is none.
LONG FindChild(Session& s, sqlite3_int64 parent, const std::string& fold, sqlite3_int64& id)
{
    id = -1;
    Statement st(s.Db(), "SELECT id FROM keys WHERE parent=?1 AND fold=?2");
    st.Bind(1, parent);
    st.Bind(2, fold);
    int rc = st.Step();
    if (rc == SQLITE_ROW)
        id = st.Int(0);
    else if (rc != SQLITE_DONE)
        return FromSqlite(rc, s.Writing());
    return ERROR_SUCCESS;
}

// Walks `parts` down from `start`; `id` is -1 when a part is missing.
LONG FindPath(Session& s, sqlite3_int64 start, const std::vector<PathPart>& parts, sqlite3_int64& id)
{
    id = start;
    if (s.Empty()) {
        id = parts.empty() && start == 0 ? 0 : -1;
        return ERROR_SUCCESS;
    }
    for (const PathPart& part : parts) {
        LONG err = FindChild(s, id, part.fold, id);
        if (err != ERROR_SUCCESS || id < 0)
            return err;
    }
    return ERROR_SUCCESS;
}

LONG CreatePath(Session& s, sqlite3_int64 start, const std::vector<PathPart>& parts,
                sqlite3_int64& id, bool& created)
{
    id = start;
    created = false;
    for (const PathPart& part : parts) {
        sqlite3_int64 child = -1;
        LONG err = FindChild(s, id, part.fold, child);
        if (err != ERROR_SUCCESS)
            return err;
        if (child < 0) {
            Statement st(s.Db(), "INSERT INTO keys(parent, name, fold) VALUES(?1, ?2, ?3)");
            st.Bind(1, id);
            st.Bind(2, part.name);
            st.Bind(3, part.fold);
            int rc = st.Step();
            if (rc != SQLITE_DONE)
                return FromSqlite(rc, true);
            child = sqlite3_last_insert_rowid(s.Db());
            created = true;
        }
        id = child;
    }
    return ERROR_SUCCESS;
}

LONG KeyExists(Session& s, sqlite3_int64 id, bool& exists)
{
    exists = id == 0;
    if (exists || s.Empty())
        return ERROR_SUCCESS;
    Statement st(s.Db(), "SELECT 1 FROM keys WHERE id=?1");
    st.Bind(1, id);
    int rc = st.Step();
    exists = rc == SQLITE_ROW;
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? ERROR_SUCCESS : FromSqlite(rc, s.Writing());
}

}  // namespace

// An open key of ours.
struct HKEY__ {
    uint32_t magic = kHandleMagic;
    HiveLocation loc;
    sqlite3_int64 id = 0;
    REGSAM access = 0;
};

namespace {

std::mutex g_handleLock;
std::unordered_set<const HKEY__*> g_handles;

HKEY NewHandle(const HiveLocation& loc, sqlite3_int64 id, REGSAM access)
{
    auto* key = new HKEY__;
    key->loc = loc;
    key->id = id;
    key->access = access;
    std::lock_guard<std::mutex> guard(g_handleLock);
    g_handles.insert(key);
    return key;
}

// What a handle stands for: a hive, a key in it (or a path below the root
// for the predefined handles) and the rights granted.
struct Target {
    HiveLocation loc;
    bool predefined = false;
    sqlite3_int64 id = 0;              // for opened keys
    std::vector<PathPart> base;        // for predefined handles: path below the hive's root
    REGSAM access = 0;
};

LONG ResolveHandle(HKEY key, Target& t)
{
    auto raw = reinterpret_cast<uintptr_t>(key);
    if (key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER || key == HKEY_CLASSES_ROOT) {
        t.predefined = true;
        t.access = kAllRights;
        t.loc = LocateHive(key == HKEY_CURRENT_USER ? Hive::User : Hive::Machine);
        if (key == HKEY_CLASSES_ROOT)
            SplitPath("SOFTWARE\\Classes", t.base);
        return ERROR_SUCCESS;
    }
    if (raw >= 0x80000000u && raw <= 0x800000FFu)
        return ERROR_INVALID_HANDLE;  // HKEY_USERS and the other roots: no hive here
    std::lock_guard<std::mutex> guard(g_handleLock);
    if (!key || !g_handles.count(key) || key->magic != kHandleMagic)
        return ERROR_INVALID_HANDLE;
    t.loc = key->loc;
    t.id = key->id;
    t.access = key->access;
    return ERROR_SUCCESS;
}

// The key row that `t` itself names.  For a predefined handle whose base
// path is missing, reading finds nothing (2) and writing creates it; an
// opened key that was deleted meanwhile answers ERROR_KEY_DELETED.
LONG TargetKey(Session& s, const Target& t, bool create, sqlite3_int64& id)
{
    if (t.predefined) {
        if (create) {
            bool created = false;
            return CreatePath(s, 0, t.base, id, created);
        }
        LONG err = FindPath(s, 0, t.base, id);
        if (err == ERROR_SUCCESS && id < 0)
            err = ERROR_FILE_NOT_FOUND;
        return err;
    }
    bool exists = false;
    LONG err = KeyExists(s, t.id, exists);
    if (err != ERROR_SUCCESS)
        return err;
    id = t.id;
    return exists ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

// Writes through a predefined handle are checked against the hive's
// permission each time; an opened key was checked when it was opened.
LONG CheckWrite(const Target& t, REGSAM right)
{
    if ((t.access & right) == 0)
        return ERROR_ACCESS_DENIED;
    if (t.predefined && !HiveWritable(t.loc))
        return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

// The start row and the path below it for opening `subKey` under `t`.
LONG StartOfPath(Session& s, const Target& t, const char* subKey, sqlite3_int64& start,
                 std::vector<PathPart>& parts)
{
    parts = t.predefined ? t.base : std::vector<PathPart>();
    LONG err = SplitPath(subKey, parts);
    if (err != ERROR_SUCCESS)
        return err;
    if (t.predefined) {
        start = 0;
        return ERROR_SUCCESS;
    }
    return TargetKey(s, t, false, start);
}

}  // namespace

LONG RegOpenKeyEx(HKEY root, const char* subKey, DWORD options, REGSAM access, HKEY* result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    Target t;
    LONG err = ResolveHandle(root, t);
    if (err != ERROR_SUCCESS)
        return err;
    sqlite3_int64 id = -1;
    {
        Session s;
        err = s.Begin(t.loc, false);
        std::vector<PathPart> parts;
        sqlite3_int64 start = 0;
        if (err == ERROR_SUCCESS)
            err = StartOfPath(s, t, subKey, start, parts);
        if (err == ERROR_SUCCESS)
            err = FindPath(s, start, parts, id);
        if (err != ERROR_SUCCESS)
            return err;
    }
    if (id < 0)
        return ERROR_FILE_NOT_FOUND;
    if ((access & kWriteRights) && !HiveWritable(t.loc))
        return ERROR_ACCESS_DENIED;
    *result = NewHandle(t.loc, id, access);
    return ERROR_SUCCESS;
}

LONG RegCreateKeyEx(HKEY root, const char* subKey, DWORD reserved, char* className, DWORD options,
                    REGSAM access, void* security, HKEY* result, DWORD* disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    Target t;
    LONG err = ResolveHandle(root, t);
    if (err != ERROR_SUCCESS)
        return err;
    bool wantsWrite = (access & kWriteRights) != 0;
    bool writable = HiveWritable(t.loc);
    // An existing key opens without taking the write lock.
    err = RegOpenKeyEx(root, subKey, 0, access & ~kWriteRights, result);
    if (err == ERROR_SUCCESS) {
        if (wantsWrite && !writable) {
            RegCloseKey(*result);
            *result = nullptr;
            return ERROR_ACCESS_DENIED;
        }
        (*result)->access = access;
        if (disposition)
            *disposition = REG_OPENED_EXISTING_KEY;
        return ERROR_SUCCESS;
    }
    if (err != ERROR_FILE_NOT_FOUND)
        return err;
    if (!writable || (!t.predefined && !(t.access & KEY_CREATE_SUB_KEY)))
        return ERROR_ACCESS_DENIED;
    Session s;
    err = s.Begin(t.loc, true);
    std::vector<PathPart> parts;
    sqlite3_int64 start = 0;
    sqlite3_int64 id = -1;
    bool created = false;
    if (err == ERROR_SUCCESS)
        err = StartOfPath(s, t, subKey, start, parts);
    if (err == ERROR_SUCCESS)
        err = CreatePath(s, start, parts, id, created);
    if (err == ERROR_SUCCESS)
        err = s.Commit();
    if (err != ERROR_SUCCESS)
        return err;
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = NewHandle(t.loc, id, access);
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key)
{
    if (key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER || key == HKEY_CLASSES_ROOT ||
        key == HKEY_USERS)
        return ERROR_SUCCESS;
    {
        std::lock_guard<std::mutex> guard(g_handleLock);
        if (!key || !g_handles.erase(key))
            return ERROR_INVALID_HANDLE;
    }
    key->magic = 0;
    delete key;
    return ERROR_SUCCESS;
}

LONG RegQueryValueEx(HKEY key, const char* name, DWORD* reserved, DWORD* type, BYTE* data,
                     DWORD* size)
{
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    Target t;
    LONG err = ResolveHandle(key, t);
    if (err != ERROR_SUCCESS)
        return err;
    if (!(t.access & KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    Session s;
    sqlite3_int64 id = -1;
    err = s.Begin(t.loc, false);
    if (err == ERROR_SUCCESS)
        err = TargetKey(s, t, false, id);
    if (err != ERROR_SUCCESS)
        return err;
    if (s.Empty())
        return ERROR_FILE_NOT_FOUND;
    Statement st(s.Db(), "SELECT type, data FROM vals WHERE key=?1 AND fold=?2");
    st.Bind(1, id);
    st.Bind(2, Fold(name ? name : ""));
    int rc = st.Step();
    if (rc == SQLITE_DONE)
        return ERROR_FILE_NOT_FOUND;
    if (rc != SQLITE_ROW)
        return FromSqlite(rc, false);
    std::string_view bytes = st.Blob(1);
    if (type)
        *type = static_cast<DWORD>(st.Int(0));
    auto length = static_cast<DWORD>(bytes.size());
    if (data && *size < length) {
        *size = length;
        return ERROR_MORE_DATA;
    }
    if (data && length)
        std::memcpy(data, bytes.data(), length);
    if (size)
        *size = length;
    return ERROR_SUCCESS;
}

LONG RegSetValueEx(HKEY key, const char* name, DWORD reserved, DWORD type, const BYTE* data,
                   DWORD size)
{
    if (!data && size)
        return ERROR_INVALID_PARAMETER;
    std::string_view valueName(name ? name : "");
    if (valueName.size() > kMaxValueNameLength)
        return ERROR_INVALID_PARAMETER;
    Target t;
    LONG err = ResolveHandle(key, t);
    if (err == ERROR_SUCCESS)
        err = CheckWrite(t, KEY_SET_VALUE);
    if (err != ERROR_SUCCESS)
        return err;
    Session s;
    sqlite3_int64 id = -1;
    err = s.Begin(t.loc, true);
    if (err == ERROR_SUCCESS)
        err = TargetKey(s, t, true, id);
    if (err != ERROR_SUCCESS)
        return err;
    // A value that exists keeps its name as first written and its place in
    // the enumeration order.
    Statement st(s.Db(),
                 "INSERT INTO vals(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
                 "ON CONFLICT(key, fold) DO UPDATE SET type=excluded.type, data=excluded.data");
    st.Bind(1, id);
    st.Bind(2, valueName);
    st.Bind(3, Fold(valueName));
    st.Bind(4, static_cast<sqlite3_int64>(type));
    st.Bind(5, data ? std::string_view(reinterpret_cast<const char*>(data), size) : std::string_view());
    int rc = st.Step();
    if (rc != SQLITE_DONE)
        return FromSqlite(rc, true);
    return s.Commit();
}

LONG RegDeleteValue(HKEY key, const char* name)
{
    Target t;
    LONG err = ResolveHandle(key, t);
    if (err == ERROR_SUCCESS)
        err = CheckWrite(t, KEY_SET_VALUE);
    if (err != ERROR_SUCCESS)
        return err;
    Session s;
    sqlite3_int64 id = -1;
    err = s.Begin(t.loc, true);
    if (err == ERROR_SUCCESS)
        err = TargetKey(s, t, false, id);
    if (err != ERROR_SUCCESS)
        return err;
    Statement st(s.Db(), "DELETE FROM vals WHERE key=?1 AND fold=?2");
    st.Bind(1, id);
    st.Bind(2, Fold(name ? name : ""));
    int rc = st.Step();
    if (rc != SQLITE_DONE)
        return FromSqlite(rc, true);
    if (sqlite3_changes(s.Db()) == 0)
        return ERROR_FILE_NOT_FOUND;
    return s.Commit();
}

LONG RegDeleteKey(HKEY key, const char* subKey)
{
    if (!subKey)
        return ERROR_INVALID_PARAMETER;
    Target t;
    LONG err = ResolveHandle(key, t);
    if (err != ERROR_SUCCESS)
        return err;
    if (!HiveWritable(t.loc))
        return ERROR_ACCESS_DENIED;
    Session s;
    err = s.Begin(t.loc, true);
    std::vector<PathPart> parts;
    sqlite3_int64 start = 0;
    sqlite3_int64 id = -1;
    if (err == ERROR_SUCCESS)
        err = StartOfPath(s, t, subKey, start, parts);
    if (err == ERROR_SUCCESS)
        err = FindPath(s, start, parts, id);
    if (err != ERROR_SUCCESS)
        return err;
    if (id < 0)
        return ERROR_FILE_NOT_FOUND;
    if (id == 0)
        return ERROR_ACCESS_DENIED;  // a hive's root cannot be deleted
    {
        Statement st(s.Db(), "SELECT 1 FROM keys WHERE parent=?1 LIMIT 1");
        st.Bind(1, id);
        int rc = st.Step();
        if (rc == SQLITE_ROW)
            return ERROR_ACCESS_DENIED;  // as Windows answers for a key with sub-keys
        if (rc != SQLITE_DONE)
            return FromSqlite(rc, true);
    }
    for (const char* sql : {"DELETE FROM vals WHERE key=?1", "DELETE FROM keys WHERE id=?1"}) {
        Statement st(s.Db(), sql);
        st.Bind(1, id);
        int rc = st.Step();
        if (rc != SQLITE_DONE)
            return FromSqlite(rc, true);
    }
    return s.Commit();
}

LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* reserved,
                  char* className, DWORD* classSize, void* lastWrite)
{
    if (!name || !nameSize)
        return ERROR_INVALID_PARAMETER;
    Target t;
    LONG err = ResolveHandle(key, t);
    if (err != ERROR_SUCCESS)
        return err;
    if (!(t.access & KEY_ENUMERATE_SUB_KEYS))
        return ERROR_ACCESS_DENIED;
    Session s;
    sqlite3_int64 id = -1;
    err = s.Begin(t.loc, false);
    if (err == ERROR_SUCCESS)
        err = TargetKey(s, t, false, id);
    if (err == ERROR_FILE_NOT_FOUND && t.predefined)
        return ERROR_NO_MORE_ITEMS;
    if (err != ERROR_SUCCESS)
        return err;
    if (s.Empty())
        return ERROR_NO_MORE_ITEMS;
    // Sub-keys come in the order of their folded names, as Windows lists them.
    Statement st(s.Db(), "SELECT name FROM keys WHERE parent=?1 ORDER BY fold LIMIT 1 OFFSET ?2");
    st.Bind(1, id);
    st.Bind(2, static_cast<sqlite3_int64>(index));
    int rc = st.Step();
    if (rc == SQLITE_DONE)
        return ERROR_NO_MORE_ITEMS;
    if (rc != SQLITE_ROW)
        return FromSqlite(rc, false);
    std::string_view found = st.Blob(0);
    if (*nameSize < found.size() + 1)
        return ERROR_MORE_DATA;
    std::memcpy(name, found.data(), found.size());
    name[found.size()] = '\0';
    *nameSize = static_cast<DWORD>(found.size());
    if (className && classSize && *classSize)
        className[0] = '\0';
    if (classSize)
        *classSize = 0;
    if (lastWrite)
        std::memset(lastWrite, 0, 8);  // FILETIME: not kept
    return ERROR_SUCCESS;
}

LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* reserved, DWORD* type,
                  BYTE* data, DWORD* dataSize)
{
    if (!name || !nameSize || (data && !dataSize))
        return ERROR_INVALID_PARAMETER;
    Target t;
    LONG err = ResolveHandle(key, t);
    if (err != ERROR_SUCCESS)
        return err;
    if (!(t.access & KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    Session s;
    sqlite3_int64 id = -1;
    err = s.Begin(t.loc, false);
    if (err == ERROR_SUCCESS)
        err = TargetKey(s, t, false, id);
    if (err == ERROR_FILE_NOT_FOUND && t.predefined)
        return ERROR_NO_MORE_ITEMS;
    if (err != ERROR_SUCCESS)
        return err;
    if (s.Empty())
        return ERROR_NO_MORE_ITEMS;
    // Values come in the order they were first written.
    Statement st(s.Db(), "SELECT name, type, data FROM vals WHERE key=?1 ORDER BY rowid LIMIT 1 OFFSET ?2");
    st.Bind(1, id);
    st.Bind(2, static_cast<sqlite3_int64>(index));
    int rc = st.Step();
    if (rc == SQLITE_DONE)
        return ERROR_NO_MORE_ITEMS;
    if (rc != SQLITE_ROW)
        return FromSqlite(rc, false);
    std::string_view found = st.Blob(0);
    std::string_view bytes = st.Blob(2);
    if (*nameSize < found.size() + 1)
        return ERROR_MORE_DATA;
    std::memcpy(name, found.data(), found.size());
    name[found.size()] = '\0';
    *nameSize = static_cast<DWORD>(found.size());
    if (type)
        *type = static_cast<DWORD>(st.Int(1));
    auto length = static_cast<DWORD>(bytes.size());
    if (data && *dataSize < length) {
        *dataSize = length;
        return ERROR_MORE_DATA;
    }
    if (data && length)
        std::memcpy(data, bytes.data(), length);
    if (dataSize)
        *dataSize = length;
    return ERROR_SUCCESS;
}

std::string RegHiveFile(HKEY root)
{
    Target t;
    if (ResolveHandle(root, t) != ERROR_SUCCESS)
        return std::string();
    return t.loc.file;
}

bool RegHiveWritable(HKEY root)
{
    Target t;
    return ResolveHandle(root, t) == ERROR_SUCCESS && HiveWritable(t.loc);
}

void RegCloseHives()
{
    std::lock_guard<std::mutex> guard(g_cacheLock);
    pid_t self = getpid();
    for (auto& entry : g_connections) {
        if (entry.second->pid != self) {
            g_inherited.push_back(entry.second->db);
            entry.second->db = nullptr;
        }
    }
    g_connections.clear();
}

std::string RegMultiSzImage(const std::vector<std::string>& items)
{
    std::string image;
    for (const std::string& item : items) {
        std::string_view text(item.c_str());  // an item ends at its first zero
        if (text.empty())
            continue;
        image.append(text);
        image.push_back('\0');
    }
    image.push_back('\0');
    return image;
}

std::vector<std::string> RegMultiSzItems(const BYTE* data, DWORD size)
{
    std::vector<std::string> items;
    if (!data)
        return items;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (!rest.empty()) {
        size_t end = rest.find('\0');
        std::string_view item = rest.substr(0, end);
        if (item.empty())
            break;
        items.emplace_back(item);
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return items;
}
