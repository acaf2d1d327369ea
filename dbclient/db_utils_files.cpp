// The file and system utilities of the database library: the computer
// name, a file's size, the throttled copy that puts its target in place
// whole, folder clearing, and the audio codec's registration.
#include "common/registry.h"
#include "dbclient/db_utils.h"
#include "platform/last_error.h"
#include "platform/replace_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr size_t kCopyBlock = 32768;
constexpr long ERROR_FILE_EXISTS_CODE = 80;

long WinError(int err) { return long(WinErrorFromErrno(err)); }

// A descriptor closed when the object goes.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0) ::close(fd);
    }
    int Release()
    {
        const int f = fd;
        fd = -1;
        return f;
    }
};

// Opens folder as a directory without following a link in its last part;
// -1 for an empty path, the root or a failure.
int OpenFolder(const char* folder)
{
    if (!folder || !*folder) return -1;
    const std::filesystem::path p = std::filesystem::path(folder).lexically_normal();
    if (p == "/" || p.root_path() == p) return -1;
    return ::open(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Deletes the regular files directly in the folder; true when all went.
bool DeleteFilesIn(int dirFd)
{
    const int listFd = ::dup(dirFd);
    if (listFd < 0) return false;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return false;
    }
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            names.push_back(name);
    }
    ::closedir(dir);
    bool ok = true;
    for (const std::string& name : names)
        if (::unlinkat(dirFd, name.c_str(), 0) != 0) ok = false;
    return ok;
}

}  // namespace

int GetComputerNameA(CString& out)
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) {
        SetLastErrorFromErrno();
        out.Empty();
        return 0;
    }
    // The name fits a buffer of 16 characters.
    name[15] = 0;
    out = name;
    return 1;
}

int GetFileSize(CString path, unsigned long* size, long* error)
{
    if (size) *size = 0;
    const int fd = ::open(path, O_PATH | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (error) *error = WinError(errno);
        if (fd >= 0) ::close(fd);
        return 0;
    }
    ::close(fd);
    if (size) *size = static_cast<unsigned long>(static_cast<uint64_t>(st.st_size) & 0xFFFFFFFFu);
    return 1;
}

int CopyFileWithDelays(CString& from, CString& to, int overwrite, unsigned long delay, CString& message)
{
    message.Empty();
    Fd source;
    source.fd = ::open(from, O_RDONLY | O_CLOEXEC);
    if (source.fd < 0 || ::flock(source.fd, LOCK_EX | LOCK_NB) != 0) {
        message.Format("Unable to open FROM file <%s>, Error <%ld>", from.GetString(), WinError(errno));
        return 0;
    }
    // With overwrite 0 an existing target is refused before anything is
    // written; the copy goes to a new file beside the target either way.
    struct stat existing {};
    if (!overwrite && ::lstat(to, &existing) == 0) {
        message.Format("Unable to open TO file <%s>, Error <%ld>", to.GetString(), ERROR_FILE_EXISTS_CODE);
        return 0;
    }
    struct stat sourceStat {};
    ReplacementFile copy(to.GetString(), ::fstat(source.fd, &sourceStat) == 0 ? int(sourceStat.st_mode & 0777) : 0600,
                         false);
    if (const int error = copy.Open()) {
        message.Format("Unable to open TO file <%s>, Error <%ld>", to.GetString(), WinError(error));
        return 0;
    }
    const int targetFd = copy.fd();

    bool ok = true;
    long long total = 0;
    std::vector<char> block(kCopyBlock);
    while (ok) {
        const ssize_t got = ::read(source.fd, block.data(), block.size());
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            ok = total == 0;
            break;
        }
        // Its own loop: a short write's message counts the bytes written.
        size_t written = 0;
        while (written < size_t(got)) {
            const ssize_t n = ::write(targetFd, block.data() + written, size_t(got) - written);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                message.Format("Error <%ld> calling WriteFile", WinError(errno));
                ok = false;
                break;
            }
            if (n == 0) {
                message.Format("Only <%zu> bytes of <%zd> were written", written, got);
                ok = false;
                break;
            }
            written += size_t(n);
        }
        total += got;
        if (ok && delay) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    }
    if (ok) {
        struct stat a {}, b {};
        if (::fstat(source.fd, &a) != 0) {
            message.Format("Error <%ld> from GetFileSize of FromFile", WinError(errno));
            ok = false;
        } else if (::fstat(targetFd, &b) != 0) {
            message.Format("Error <%ld> from GetFileSize of ToFile", WinError(errno));
            ok = false;
        } else if (a.st_size != b.st_size) {
            message.Format("Filesizes do not match <%lld> and <%lld>", static_cast<long long>(a.st_size),
                           static_cast<long long>(b.st_size));
            ok = false;
        }
    }
    if (::close(source.Release()) != 0 && ok) {
        message.Format("Error <%ld> closing From File", WinError(errno));
        ok = false;
    }
    if (ok) {
        // Synced and put in place in one step; without overwrite, never
        // over a target that appeared meanwhile.
        if (const int error = copy.Commit(overwrite != 0)) {
            if (error == EEXIST)
                message.Format("Unable to open TO file <%s>, Error <%ld>", to.GetString(), WinError(error));
            else
                message.Format("Error <%ld> closing To File", WinError(error));
            ok = false;
        }
    }
    return ok ? 1 : 0;
}

int CopyFileWithDelays(CString& from, CString& to, int overwrite, unsigned long delay)
{
    CString message;
    return CopyFileWithDelays(from, to, overwrite, delay, message);
}

int KillDirectoryAndFiles(const char* folder)
{
    Fd dir;
    dir.fd = OpenFolder(folder);
    if (dir.fd < 0) return 0;
    const bool ok = DeleteFilesIn(dir.fd);
    return ok && ::rmdir(folder) == 0 ? 1 : 0;
}

int DeleteDirectory(const char* folder, CDBPool*)
{
    Fd dir;
    dir.fd = OpenFolder(folder);
    if (dir.fd < 0) return 0;
    return DeleteFilesIn(dir.fd) ? 1 : 0;
}

int InstallOKICodecOnWindowsNT()
{
    CRegistry key("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Drivers32", HKEY_LOCAL_MACHINE, 1, 0);
    if (!key.GetOpened()) return 0;
    return key.SetValue("msacm.okiadpcm", "okiadp32.acm", REG_SZ);
}
