// The hive files of the registry layer and this process's connections to
// them.  The databases run in WAL mode with a busy timeout, so several
// threads and processes may read and write one hive at once; each process
// keeps one connection per hive file, used by one thread at a time under
// the connection's own lock.  A connection inherited through fork is left
// alone and the child opens its own.
//
// A machine hive named by ORVANTA_REGISTRY_DIR is checked from "/" down on
// descriptors (no path is looked up twice) and its folder held open; SQLite
// is given a name of ours for it, and the unix layer's system calls that
// take a file name are replaced so that such names are opened relative to
// that descriptor, never through a link, and each file opened there is
// checked in turn.  So what is read and written is what was checked.
#include "platform/registry_store.h"

#include "platform/registry_api.h"
#include "platform/runtime_dir.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

// A folder checked from "/" down, held open by a descriptor of its own
// (O_PATH: it needs no read permission).  SQLite knows it by a name of its
// own (below), and the system calls SQLite makes on that name go to what
// this descriptor holds, so renaming or replacing a folder of the path
// after the check changes nothing that is read or written.
struct CheckedFolder {
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
    uid_t installer = 0;  // the owner of the program's folder at the check
    std::string name;     // "<prefix><id>", the folder as SQLite names it

    CheckedFolder() = default;
    CheckedFolder(const CheckedFolder&) = delete;
    CheckedFolder& operator=(const CheckedFolder&) = delete;
    ~CheckedFolder()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

namespace {

constexpr const char* kMachineHiveFolder = "/var/lib/orvanta/registry";

const char* HiveFileName(Hive hive) { return hive == Hive::Machine ? "HKLM.db" : "HKCU.db"; }

// The checked folders by the number in their names.  The names begin with
// "/.orvanta-checked-<random>/", which no file system path gives: what
// lies under it is looked up here and nowhere else, and a name there that
// is not in the table is not found.  The random part keeps apart the
// tables of the copies of this file that one process may hold.
struct FolderTable {
    std::mutex lock;
    std::string prefix;
    unsigned long next = 0;
    std::map<unsigned long, std::weak_ptr<CheckedFolder>> folders;

    FolderTable()
    {
        uint64_t token = 0;
        if (getrandom(&token, sizeof token, 0) != sizeof token)
            token = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(this)) ^
                    (static_cast<uint64_t>(getpid()) << 32) ^
                    static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        char text[17];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(token));
        prefix = std::string("/.orvanta-checked-") + text + "/";
    }
};

// Made at first use and kept to the end: SQLite may open files during
// another file's start-up or after this one's end.
FolderTable& Folders()
{
    static auto* table = new FolderTable;
    return *table;
}

// The folder a checked name stands for, and the entry in it ("" for the
// folder itself).
struct Mapped {
    std::shared_ptr<CheckedFolder> folder;
    std::string entry;
};

// 0 when `path` is no checked name, 1 when it names a checked folder or an
// entry in it (`out`), -1 when it lies under the checked names' prefix but
// names neither.
int MapPath(const char* path, Mapped& out)
{
    FolderTable& table = Folders();
    const std::string& prefix = table.prefix;  // set once, before any use
    if (!path)
        return 0;
    const size_t length = std::strlen(path);
    if (length + 1 == prefix.size() && prefix.compare(0, length, path) == 0)
        return -1;  // the prefix itself
    if (length < prefix.size() || prefix.compare(0, prefix.size(), path, prefix.size()) != 0)
        return 0;
    const char* rest = path + prefix.size();
    if (*rest < '0' || *rest > '9')
        return -1;
    char* end = nullptr;
    errno = 0;
    const unsigned long id = std::strtoul(rest, &end, 10);
    if (errno != 0)
        return -1;
    std::string entry;
    if (*end == '/') {
        entry = end + 1;
        if (entry.empty() || entry == "." || entry == ".." || entry.find('/') != std::string::npos)
            return -1;
    } else if (*end != '\0') {
        return -1;
    }
    std::shared_ptr<CheckedFolder> folder;
    {
        std::lock_guard<std::mutex> guard(table.lock);
        auto it = table.folders.find(id);
        if (it != table.folders.end())
            folder = it->second.lock();
    }
    if (!folder)
        return -1;
    out.folder = std::move(folder);
    out.entry = std::move(entry);
    return 1;
}

// The folder held open for this folder's identity, registered now when
// none is; takes over `fd`.
std::shared_ptr<CheckedFolder> RegisterFolder(int fd, const struct stat& st, uid_t installer)
{
    FolderTable& table = Folders();
    std::lock_guard<std::mutex> guard(table.lock);
    for (auto it = table.folders.begin(); it != table.folders.end();) {
        // A folder's destructor takes no lock: a last reference may end here.
        std::shared_ptr<CheckedFolder> known = it->second.lock();
        if (!known) {
            it = table.folders.erase(it);
            continue;
        }
        if (known->dev == st.st_dev && known->ino == st.st_ino && known->installer == installer) {
            ::close(fd);
            return known;
        }
        ++it;
    }
    auto folder = std::make_shared<CheckedFolder>();
    folder->fd = fd;
    folder->dev = st.st_dev;
    folder->ino = st.st_ino;
    folder->installer = installer;
    const unsigned long id = ++table.next;
    folder->name = table.prefix + std::to_string(id);
    table.folders[id] = folder;
    return folder;
}

bool OwnedByRootOrInstaller(const struct stat& st, uid_t installer)
{
    return st.st_uid == 0 || st.st_uid == installer;
}

bool OthersMayWrite(const struct stat& st) { return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

// What SQLite opens in a checked folder must pass the rule itself: a file
// (no link), of root or the installer, that nobody else may write.
bool MayHoldMachineSettings(const struct stat& st, uid_t installer)
{
    return S_ISREG(st.st_mode) && OwnedByRootOrInstaller(st, installer) && !OthersMayWrite(st);
}

// The system calls of SQLite's unix layer that take a file name.  Names
// under the checked prefix are opened, examined and removed relative to the
// checked folder's descriptor and never followed through a link; all other
// names go to the calls SQLite had.
using OpenCall = int (*)(const char*, int, int);
using StatCall = int (*)(const char*, struct stat*);
using AccessCall = int (*)(const char*, int);
using UnlinkCall = int (*)(const char*);
using ReadlinkCall = ssize_t (*)(const char*, char*, size_t);

struct SystemCalls {
    OpenCall open = nullptr;
    StatCall stat = nullptr;
    StatCall lstat = nullptr;
    AccessCall access = nullptr;
    UnlinkCall unlink = nullptr;
    ReadlinkCall readlink = nullptr;
};
// Set once, while the program starts (before it runs threads).
SystemCalls g_sqliteCalls;

int NotFound()
{
    errno = ENOENT;
    return -1;
}

int CheckedOpen(const char* path, int flags, int mode)
{
    Mapped m;
    const int mine = MapPath(path, m);
    if (mine == 0)
        return g_sqliteCalls.open(path, flags, mode);
    if (mine < 0)
        return NotFound();
    if (m.entry.empty())  // the folder itself, opened to sync it
        return ::openat(m.folder->fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A file made here gets the mode asked for, whatever the umask (which
    // could otherwise open it to the group and so make it refused).
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 2; ++attempt) {
        fd = ::openat(m.folder->fd, m.entry.c_str(), (flags & ~O_CREAT) | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0 || errno != ENOENT || !(flags & O_CREAT))
            break;
        fd = ::openat(m.folder->fd, m.entry.c_str(), flags | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      static_cast<mode_t>(mode));
        if (fd >= 0 && ::fchmod(fd, static_cast<mode_t>(mode) & 0755) != 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return -1;
        }
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return fd;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !MayHoldMachineSettings(st, m.folder->installer)) {
        ::close(fd);
        errno = EACCES;
        return -1;
    }
    return fd;
}

int CheckedStatOf(const Mapped& m, struct stat* st)
{
    return m.entry.empty() ? ::fstat(m.folder->fd, st)
                           : ::fstatat(m.folder->fd, m.entry.c_str(), st, AT_SYMLINK_NOFOLLOW);
}

int CheckedStat(const char* path, struct stat* st)
{
    Mapped m;
    const int mine = MapPath(path, m);
    return mine == 0 ? g_sqliteCalls.stat(path, st) : mine < 0 ? NotFound() : CheckedStatOf(m, st);
}

int CheckedLstat(const char* path, struct stat* st)
{
    Mapped m;
    const int mine = MapPath(path, m);
    return mine == 0 ? g_sqliteCalls.lstat(path, st) : mine < 0 ? NotFound() : CheckedStatOf(m, st);
}

int CheckedAccess(const char* path, int mode)
{
    Mapped m;
    const int mine = MapPath(path, m);
    if (mine == 0)
        return g_sqliteCalls.access(path, mode);
    if (mine < 0)
        return NotFound();
    return ::faccessat(m.folder->fd, m.entry.empty() ? "." : m.entry.c_str(), mode, 0);
}

int CheckedUnlink(const char* path)
{
    Mapped m;
    const int mine = MapPath(path, m);
    if (mine == 0)
        return g_sqliteCalls.unlink(path);
    if (mine < 0)
        return NotFound();
    if (m.entry.empty()) {
        errno = EISDIR;
        return -1;
    }
    return ::unlinkat(m.folder->fd, m.entry.c_str(), 0);
}

// Nothing in a checked folder is followed: an entry that is a link cannot
// be read as one, so SQLite refuses to open it.
ssize_t CheckedReadlink(const char* path, char* buffer, size_t size)
{
    Mapped m;
    const int mine = MapPath(path, m);
    if (mine == 0)
        return g_sqliteCalls.readlink(path, buffer, size);
    errno = mine < 0 ? ENOENT : EINVAL;
    return -1;
}

template <typename Call>
bool Replace(sqlite3_vfs* vfs, const char* name, Call mine, Call& original)
{
    original = reinterpret_cast<Call>(vfs->xGetSystemCall(vfs, name));
    if (!original)
        return false;
    return vfs->xSetSystemCall(vfs, name, reinterpret_cast<sqlite3_syscall_ptr>(mine)) == SQLITE_OK;
}

bool InstallCheckedSystemCalls()
{
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (!vfs || vfs->iVersion < 3 || !vfs->xSetSystemCall || !vfs->xGetSystemCall)
        return false;
    Folders();
    SystemCalls& c = g_sqliteCalls;
    bool done = Replace<OpenCall>(vfs, "open", &CheckedOpen, c.open) &&
                Replace<StatCall>(vfs, "stat", &CheckedStat, c.stat) &&
                Replace<AccessCall>(vfs, "access", &CheckedAccess, c.access) &&
                Replace<UnlinkCall>(vfs, "unlink", &CheckedUnlink, c.unlink);
    // SQLite built without symbolic links in its path names has neither.
    if (done && vfs->xGetSystemCall(vfs, "lstat"))
        done = Replace<StatCall>(vfs, "lstat", &CheckedLstat, c.lstat);
    if (done && vfs->xGetSystemCall(vfs, "readlink"))
        done = Replace<ReadlinkCall>(vfs, "readlink", &CheckedReadlink, c.readlink);
    return done;
}

// Whether SQLite calls ours now; without them no hive is checked.
std::atomic<bool> g_checkedCallsInstalled{false};

template <typename Call>
void Restore(sqlite3_vfs* vfs, const char* name, Call mine, Call original)
{
    if (original && vfs->xGetSystemCall(vfs, name) == reinterpret_cast<sqlite3_syscall_ptr>(mine))
        vfs->xSetSystemCall(vfs, name, reinterpret_cast<sqlite3_syscall_ptr>(original));
}

// Installed while the program (or the library holding this copy) starts,
// before it runs threads: SQLite's table of system calls may be changed only
// when no other thread uses it.  Given back when it ends, so that a library
// unloaded before SQLite leaves no call into its unmapped code; a checked
// name then opens nothing.
struct CheckedCallsInstallation {
    CheckedCallsInstallation() { g_checkedCallsInstalled = InstallCheckedSystemCalls(); }
    ~CheckedCallsInstallation()
    {
        g_checkedCallsInstalled = false;
        sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
        if (!vfs || vfs->iVersion < 3 || !vfs->xSetSystemCall || !vfs->xGetSystemCall)
            return;
        const SystemCalls& c = g_sqliteCalls;
        Restore<OpenCall>(vfs, "open", &CheckedOpen, c.open);
        Restore<StatCall>(vfs, "stat", &CheckedStat, c.stat);
        Restore<StatCall>(vfs, "lstat", &CheckedLstat, c.lstat);
        Restore<AccessCall>(vfs, "access", &CheckedAccess, c.access);
        Restore<UnlinkCall>(vfs, "unlink", &CheckedUnlink, c.unlink);
        Restore<ReadlinkCall>(vfs, "readlink", &CheckedReadlink, c.readlink);
    }
    CheckedCallsInstallation(const CheckedCallsInstallation&) = delete;
    CheckedCallsInstallation& operator=(const CheckedCallsInstallation&) = delete;
};
const CheckedCallsInstallation g_checkedCalls;

std::string WithoutTrailingSlashes(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// The owner of the running program's folder: who installed the program.
uid_t InstallerUid()
{
    struct stat st{};
    const std::string program = GetProgramFolder();
    if (!program.empty() && stat(program.c_str(), &st) == 0)
        return st.st_uid;
    return 0;
}

std::string OwnerFault(const std::string& path, const struct stat& st)
{
    return path + " belongs to user " + std::to_string(st.st_uid) +
           ", not to root or the owner of the program's folder";
}

std::string Joined(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

struct FolderCheck {
    std::string fault;  // "" when the folder may hold machine settings
    std::shared_ptr<CheckedFolder> folder;
    std::vector<std::string> missing;
};

// Walks `folder` from "/" one name at a time, each opened relative to the
// one above it without following a link.  Every folder must belong to root
// or the installer; one that others may write only when it is sticky (its
// entries then stay their owners'), and the last that exists (the hive's
// folder, or before it exists the one it will be made in) not even then.
// The file, when it exists, is opened the same way and examined.
FolderCheck CheckMachineFolder(const std::string& folder, const char* fileName, uid_t installer)
{
    FolderCheck r;
    if (folder.empty() || folder[0] != '/') {
        r.fault = folder + " is not an absolute path";
        return r;
    }
    std::vector<std::string> names;
    for (size_t at = 0; at < folder.size();) {
        const size_t slash = folder.find('/', at);
        const size_t cut = slash == std::string::npos ? folder.size() : slash;
        const std::string name = folder.substr(at, cut - at);
        at = cut + 1;
        if (name.empty() || name == ".")
            continue;
        if (name == "..") {
            r.fault = folder + " names a parent folder (\"..\")";
            return r;
        }
        names.push_back(name);
    }
    std::string path = "/";
    int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat st{};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0)
            ::close(fd);
        r.fault = "/ cannot be examined";
        return r;
    }
    if (!OwnedByRootOrInstaller(st, installer))
        r.fault = OwnerFault(path, st);
    for (size_t i = 0; r.fault.empty() && i < names.size(); ++i) {
        const std::string childPath = Joined(path, names[i]);
        const int child = ::openat(fd, names[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) {
            const int error = errno;
            struct stat entry{};
            if (error == ENOENT) {
                r.missing.assign(names.begin() + static_cast<std::ptrdiff_t>(i), names.end());
                break;
            }
            if (::fstatat(fd, names[i].c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(entry.st_mode))
                r.fault = childPath + " is a symbolic link";
            else if (error == ENOTDIR)
                r.fault = childPath + " is not a folder";
            else
                r.fault = childPath + " cannot be examined (" + std::strerror(error) + ")";
            break;
        }
        struct stat cs{};
        if (::fstat(child, &cs) != 0)
            r.fault = childPath + " cannot be examined";
        else if (!OwnedByRootOrInstaller(cs, installer))
            r.fault = OwnerFault(childPath, cs);
        else if (OthersMayWrite(st) && !(st.st_mode & S_ISVTX))
            r.fault = path + " may be written by users other than its owner";
        ::close(fd);
        fd = child;
        st = cs;
        path = childPath;
    }
    if (r.fault.empty() && OthersMayWrite(st))
        r.fault = path + " may be written by users other than its owner";
    if (r.fault.empty() && r.missing.empty()) {
        const std::string filePath = Joined(path, fileName);
        const int file = ::openat(fd, fileName, O_PATH | O_NOFOLLOW | O_CLOEXEC);
        struct stat fs{};
        if (file < 0) {
            if (errno != ENOENT)
                r.fault = filePath + " cannot be examined (" + std::strerror(errno) + ")";
        } else if (::fstat(file, &fs) != 0) {
            r.fault = filePath + " cannot be examined";
        } else if (S_ISLNK(fs.st_mode)) {
            r.fault = filePath + " is a symbolic link";
        } else if (!S_ISREG(fs.st_mode)) {
            r.fault = filePath + " is not a file";
        } else if (!OwnedByRootOrInstaller(fs, installer)) {
            r.fault = OwnerFault(filePath, fs);
        } else if (OthersMayWrite(fs)) {
            r.fault = filePath + " may be written by users other than its owner";
        }
        if (file >= 0)
            ::close(file);
    }
    if (!r.fault.empty()) {
        ::close(fd);
        r.missing.clear();
        return r;
    }
    r.folder = RegisterFolder(fd, st, installer);
    return r;
}

std::mutex g_noticeLock;
std::atomic<RegNoticeSink> g_noticeSink{nullptr};
std::atomic<BeforeOpenHook> g_beforeOpen{nullptr};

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
    const std::string name = std::string("/") + HiveFileName(hive);
    loc.file = loc.folder + name;
    // Machine settings hold what only an administrator may choose (clear
    // text connections, trusted upgrade keys): a folder from the
    // environment counts only when no other user could have written it or
    // put another in its place, and only what was checked is opened.
    if (hive == Hive::Machine && loc.folder != kMachineHiveFolder) {
        std::string fault = "the registry cannot open its files through the folder it checked";
        if (g_checkedCallsInstalled.load()) {
            FolderCheck check = CheckMachineFolder(loc.folder, HiveFileName(hive), InstallerUid());
            fault = std::move(check.fault);
            loc.checked = std::move(check.folder);
            loc.missing = std::move(check.missing);
        }
        if (!fault.empty()) {
            Notice("The machine settings in " + loc.file + " are not used: " + fault + "; those in " +
                   kMachineHiveFolder + name + " are.");
            loc.folder = kMachineHiveFolder;
            loc.file = loc.folder + name;
            loc.checked.reset();
            loc.missing.clear();
            loc.refused = std::move(fault);
        }
    }
    return loc;
}

LONG RefuseStandInWrite(const HiveLocation& loc)
{
    if (loc.refused.empty())
        return ERROR_SUCCESS;
    Notice("The machine settings are not written: those in ORVANTA_REGISTRY_DIR are not used (" + loc.refused +
           "), and " + loc.file + " is not written in their place.");
    return ERROR_ACCESS_DENIED;
}

void SetBeforeOpenHook(BeforeOpenHook hook) { g_beforeOpen = hook; }

// Write permission as the effective user sees it.  The superuser passes
// access() for every file, so for it a mode without any write bit is what
// marks a hive read-only.
namespace {

// A hive's file or folder as the calls that take a folder's descriptor
// name it: relative to the checked folder, else by its path.
struct At {
    int dir = AT_FDCWD;
    std::string name;
};

At HiveFileAt(const HiveLocation& loc, const char* suffix = "")
{
    if (loc.checked)
        return {loc.checked->fd, std::string(HiveFileName(loc.hive)) + suffix};
    return {AT_FDCWD, loc.file + suffix};
}

At HiveFolderAt(const HiveLocation& loc)
{
    if (loc.checked)
        return {loc.checked->fd, "."};
    return {AT_FDCWD, loc.folder};
}

// Links in a checked folder are never followed.
int StatAt(const At& at, struct stat* st)
{
    return ::fstatat(at.dir, at.name.c_str(), st, at.dir == AT_FDCWD ? 0 : AT_SYMLINK_NOFOLLOW);
}

bool PathAllowsWrite(const At& at)
{
    if (faccessat(at.dir, at.name.c_str(), W_OK, AT_EACCESS) != 0)
        return false;
    if (geteuid() != 0)
        return true;
    struct stat st{};
    if (StatAt(at, &st) != 0)
        return false;
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

bool PathAllowsWrite(const std::string& path) { return PathAllowsWrite(At{AT_FDCWD, path}); }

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
        const At at = HiveFileAt(loc, suffix);
        struct stat st{};
        if (StatAt(at, &st) != 0 || PathAllowsWrite(at))
            continue;
        if (st.st_uid != geteuid() || fchmodat(at.dir, at.name.c_str(), hive.st_mode & 0777, 0) != 0 ||
            !PathAllowsWrite(at))
            return false;
    }
    return true;
}

}  // namespace

bool HiveWritable(const HiveLocation& loc)
{
    if (!loc.refused.empty())
        return false;
    // Parts of a checked folder still to be made: the nearest that exists
    // decides.
    if (loc.checked && !loc.missing.empty())
        return PathAllowsWrite(HiveFolderAt(loc));
    struct stat st{};
    const At file = HiveFileAt(loc);
    if (StatAt(file, &st) == 0)
        return S_ISREG(st.st_mode) && PathAllowsWrite(file) && PathAllowsWrite(HiveFolderAt(loc)) &&
               CompanionsWritable(loc, st);
    if (loc.checked)
        return errno == ENOENT && PathAllowsWrite(HiveFolderAt(loc));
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
    std::string shown;                      // the hive's path (HiveLocation::file)
    std::shared_ptr<CheckedFolder> folder;  // held while the connection may open files there
    int dir = AT_FDCWD;                     // the hive file relative to this (see At)
    std::string entry;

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

// Makes the folders of a checked machine hive that do not exist yet, each
// in the one above it and opened without following a link, with the mode
// 0755 whatever the umask.
bool MakeCheckedFolders(const HiveLocation& loc)
{
    int current = loc.checked->fd;
    bool ours = false;
    bool done = true;
    for (const std::string& name : loc.missing) {
        const bool made = mkdirat(current, name.c_str(), 0700) == 0;
        if (!made && errno != EEXIST) {
            done = false;
            break;
        }
        const int next = openat(current, name.c_str(), (made ? O_RDONLY : O_PATH) | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 || (made && fchmod(next, 0755) != 0)) {
            const int error = errno;
            if (next >= 0)
                close(next);
            errno = error;
            done = false;
            break;
        }
        if (ours)
            close(current);
        current = next;
        ours = true;
    }
    if (ours) {
        const int error = errno;
        close(current);
        errno = error;
    }
    return done;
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

// The name SQLite is given for a hive: a checked folder's own name and
// the file's, else the file's path.
std::string SqliteName(const HiveLocation& loc)
{
    return loc.checked ? loc.checked->name + "/" + HiveFileName(loc.hive) : loc.file;
}

LONG OpenConnection(const HiveLocation& loc, bool readWrite, std::shared_ptr<Connection>& out)
{
    auto conn = std::make_shared<Connection>();
    conn->pid = getpid();
    conn->readWrite = readWrite;
    conn->shown = loc.file;
    conn->folder = loc.checked;
    const At file = HiveFileAt(loc);
    conn->dir = file.dir;
    conn->entry = file.name;
    const std::string name = SqliteName(loc);
    int flags = readWrite ? (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) : SQLITE_OPEN_READONLY;
    flags |= SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;
    int rc = sqlite3_open_v2(FileUri(name, "").c_str(), &conn->db, flags, nullptr);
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
            rc = sqlite3_open_v2(FileUri(name, "?immutable=1").c_str(), &conn->db,
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI, nullptr);
            if (rc != SQLITE_OK)
                return FromSqlite(rc, false);
            err = CheckSchema(*conn);
        }
        if (err != ERROR_SUCCESS)
            return err;
    }
    struct stat st{};
    if (StatAt(file, &st) == 0) {
        conn->dev = st.st_dev;
        conn->ino = st.st_ino;
    }
    out = std::move(conn);
    return ERROR_SUCCESS;
}

// The connection for a hive file; null with success when the hive does not
// exist and nothing is to be written (an empty hive).
LONG AcquireConnection(const HiveLocation& given, bool forWrite, std::shared_ptr<Connection>& out)
{
    if (forWrite && !given.refused.empty())
        return ERROR_ACCESS_DENIED;
    HiveLocation loc = given;
    if (loc.checked && !loc.missing.empty()) {
        if (forWrite && !MakeCheckedFolders(loc))
            return errno == EACCES || errno == EPERM || errno == EROFS ? ERROR_ACCESS_DENIED
                                                                        : ERROR_PATH_NOT_FOUND;
        // Made now, or by another process since: the whole path is checked
        // again before anything in it is opened.
        HiveLocation now = LocateHive(loc.hive);
        if (now.folder != loc.folder || !now.refused.empty())
            return ERROR_ACCESS_DENIED;
        if (!now.missing.empty()) {
            out.reset();
            return forWrite ? ERROR_PATH_NOT_FOUND : ERROR_SUCCESS;
        }
        loc = std::move(now);
    }
    const std::string name = SqliteName(loc);
    std::lock_guard<std::mutex> guard(g_cacheLock);
    pid_t self = getpid();
    // Forget connections of a parent process, those whose file is gone or
    // was replaced (writing into an unlinked file would lose the data) and
    // those to another folder now at this hive's path.
    for (auto it = g_connections.begin(); it != g_connections.end();) {
        Connection& c = *it->second;
        struct stat st{};
        bool stale = false;
        if (c.pid != self) {
            g_inherited.push_back(c.db);
            c.db = nullptr;
            stale = true;
        } else if (StatAt(At{c.dir, c.entry}, &st) != 0 || st.st_dev != c.dev || st.st_ino != c.ino ||
                   (c.shown == loc.file && it->first != name)) {
            stale = true;
        }
        it = stale ? g_connections.erase(it) : std::next(it);
    }
    auto it = g_connections.find(name);
    if (it != g_connections.end()) {
        if (!forWrite || it->second->readWrite) {
            out = it->second;
            return ERROR_SUCCESS;
        }
        g_connections.erase(it);
    }
    struct stat st{};
    bool exists = StatAt(HiveFileAt(loc), &st) == 0;
    if (!exists && !forWrite) {
        out.reset();
        return ERROR_SUCCESS;
    }
    if (!exists && !loc.checked && !MakeFolders(loc.folder, loc.hive == Hive::User ? 0700 : 0755))
        return errno == EACCES || errno == EPERM || errno == EROFS ? ERROR_ACCESS_DENIED
                                                                    : ERROR_PATH_NOT_FOUND;
    // HiveWritable also mends the modes of the WAL files before a writer opens.
    bool readWrite = HiveWritable(loc) || forWrite;
    if (BeforeOpenHook hook = g_beforeOpen.load())
        hook(loc);
    std::shared_ptr<Connection> conn;
    LONG err = OpenConnection(loc, readWrite, conn);
    if (err != ERROR_SUCCESS)
        return err;
    if (!conn->immutable)
        g_connections[name] = conn;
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
