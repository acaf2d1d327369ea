// The hive files of the registry layer and this process's connections to
// them.  The databases run in WAL mode with a busy timeout, so several
// threads and processes may read and write one hive at once; each process
// keeps one connection per hive file, used by one thread at a time under
// the connection's own lock.  A connection inherited through fork is left
// alone and the child opens its own.
#include "platform/registry_store.h"

#include "platform/registry_api.h"
#include "platform/runtime_dir.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <thread>
#include <vector>

namespace regstore {

namespace {

constexpr int kBusyTimeoutMs = 15000;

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

}  // namespace

namespace {

constexpr const char* kMachineHiveFolder = "/var/lib/orvanta/registry";

std::string WithoutTrailingSlashes(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::string NearestExistingFolder(std::string dir)
{
    struct stat st{};
    while (stat(dir.c_str(), &st) != 0 && errno == ENOENT && dir != "/" && dir != ".") {
        const size_t slash = dir.rfind('/');
        dir = slash == std::string::npos ? "." : slash == 0 ? "/" : dir.substr(0, slash);
    }
    return dir;
}

// Why a path may not hold machine settings ("" when it may): it must
// belong to root or to the owner of the program's folder (who installed
// the program), and nobody else may write it.
std::string OwnershipFault(const std::string& path, uid_t installer)
{
    struct stat st{};
    if (stat(path.c_str(), &st) != 0)
        return path + " cannot be examined";
    if (st.st_uid != 0 && st.st_uid != installer)
        return path + " belongs to user " + std::to_string(st.st_uid) +
               ", not to root or the owner of the program's folder";
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return path + " may be written by users other than its owner";
    return {};
}

// Why the machine hive that ORVANTA_REGISTRY_DIR names is not taken ("" when
// it is).
std::string MachineHiveFault(const std::string& folder, const std::string& file)
{
    uid_t installer = 0;
    struct stat st{};
    const std::string program = GetProgramFolder();
    if (!program.empty() && stat(program.c_str(), &st) == 0)
        installer = st.st_uid;
    // Before the hive exists, the folder it will be made in decides.
    std::string fault = OwnershipFault(NearestExistingFolder(folder), installer);
    if (fault.empty() && stat(file.c_str(), &st) == 0)
        fault = OwnershipFault(file, installer);
    return fault;
}

std::mutex g_noticeLock;
std::atomic<RegNoticeSink> g_noticeSink{nullptr};

// Each notice once per process: the hive is located at every call.
void Notice(const std::string& line)
{
    {
        // Made at first use and kept to the end: the hive may be located
        // during another file's start-up or after this one's end.
        static auto* given = new std::set<std::string>;
        std::lock_guard<std::mutex> guard(g_noticeLock);
        if (!given->insert(line).second)
            return;
    }
    if (RegNoticeSink sink = g_noticeSink.load())
        sink(line.c_str());
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace

HiveLocation LocateHive(Hive hive)
{
    HiveLocation loc;
    loc.hive = hive;
    const char* dir = std::getenv("ORVANTA_REGISTRY_DIR");
    if (dir && dir[0])
        loc.folder = WithoutTrailingSlashes(dir);
    else if (hive == Hive::Machine)
        loc.folder = kMachineHiveFolder;
    else
        loc.folder = WithoutTrailingSlashes(UserConfigHome() + "/orvanta");
    const char* name = hive == Hive::Machine ? "/HKLM.db" : "/HKCU.db";
    loc.file = loc.folder + name;
    // Machine settings hold what only an administrator may choose (clear
    // text connections, trusted upgrade keys): a folder from the
    // environment counts only when no other user could have written it.
    if (hive == Hive::Machine && loc.folder != kMachineHiveFolder) {
        const std::string fault = MachineHiveFault(loc.folder, loc.file);
        if (!fault.empty()) {
            Notice("The machine settings in " + loc.file + " are not used: " + fault + "; those in " +
                   kMachineHiveFolder + name + " are.");
            loc.folder = kMachineHiveFolder;
            loc.file = loc.folder + name;
        }
    }
    return loc;
}

// Write permission as the effective user sees it.  The superuser passes
// access() for every file, so for it a mode without any write bit is what
// marks a hive read-only.
namespace {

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

}  // namespace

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

void SetNoticeSink(RegNoticeSink sink) { g_noticeSink = sink; }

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

namespace {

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

}  // namespace

Session::Session() = default;

Session::~Session()
{
    if (m_open)
        Exec(m_conn->db, "ROLLBACK");
}

LONG Session::Begin(const HiveLocation& loc, bool write)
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

LONG Session::Commit()
{
    int rc = Exec(m_conn->db, "COMMIT");
    if (rc != SQLITE_OK)
        return FromSqlite(rc, true);
    m_open = false;
    return ERROR_SUCCESS;
}

bool Session::Empty() const { return !m_conn || !m_conn->hasSchema; }

sqlite3* Session::Db() const { return m_conn->db; }

void CloseAllConnections()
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

}  // namespace regstore
