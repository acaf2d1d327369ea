// The replacement of a file by a part file beside it (platform/replace_file.h).
// Everything is done relative to the target's folder, opened once: the part
// file is created, renamed and removed in that folder whatever happens to
// the path meanwhile, and the folder's own descriptor is what is synced.
#include "platform/replace_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <utility>

namespace {

// The longest piece of the target's name that goes into the part file's
// name: "." + piece + ".part-" + eight hex digits stays within NAME_MAX.
constexpr size_t kNamePiece = NAME_MAX - 1 - 6 - 8;

std::string PartName(const std::string& name)
{
    uint32_t random = 0;
    if (getrandom(&random, sizeof random, GRND_NONBLOCK) != sizeof random)
        random = uint32_t(getpid()) * 2654435761u ^ uint32_t(uintptr_t(&random));
    char suffix[16];
    snprintf(suffix, sizeof suffix, "%08x", unsigned(random));
    return ReplacementPartPrefix(name) + suffix;
}

// renameat that never replaces: RENAME_NOREPLACE, or on a file system
// without it a link (which never replaces) and the removal of the old name.
int RenameNoReplace(int folder, const std::string& from, const std::string& to)
{
    if (renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (linkat(folder, from.c_str(), folder, to.c_str(), 0) != 0) return errno;
    unlinkat(folder, from.c_str(), 0);
    return 0;
}

// Gives fd the owner and group of `old` as far as this process may: both
// as root; else the group alone when the process belongs to it; else the
// file stays the process's own.  0 or the errno of a failure other than
// being refused.
int KeepOwner(int fd, const struct stat& old)
{
    struct stat now {};
    if (fstat(fd, &now) != 0) return errno;
    if (now.st_uid == old.st_uid && now.st_gid == old.st_gid) return 0;
    if (fchown(fd, old.st_uid, old.st_gid) == 0) return 0;
    if (errno != EPERM) return errno;
    if (now.st_gid == old.st_gid || fchown(fd, uid_t(-1), old.st_gid) == 0) return 0;
    return errno == EPERM ? 0 : errno;
}

// Calls write(at, size, done) until every byte has gone: true, or false with
// errno set (EIO for a call that made no progress).
template <class Write>
bool WriteWhole(const void* data, size_t size, Write write)
{
    const char* at = static_cast<const char*>(data);
    for (size_t done = 0; done < size;) {
        const ssize_t n = write(at + done, size - done, done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

}  // namespace

std::string ReplacementPartPrefix(const std::string& name) { return "." + name.substr(0, kNamePiece) + ".part-"; }

bool WriteAll(int fd, const void* data, size_t size)
{
    return WriteWhole(data, size, [fd](const char* at, size_t left, size_t) { return write(fd, at, left); });
}

bool WriteAllAt(int fd, const void* data, size_t size, off_t offset)
{
    return WriteWhole(data, size, [fd, offset](const char* at, size_t left, size_t done) {
        return pwrite(fd, at, left, offset + off_t(done));
    });
}

ReplacementFile::ReplacementFile(std::string target, int mode, bool keepOwner)
    : m_mode(mode), m_keepOwner(keepOwner)
{
    const size_t slash = target.rfind('/');
    if (slash == std::string::npos) {
        m_folder = ".";
        m_name = std::move(target);
    } else {
        m_folder = slash == 0 ? "/" : target.substr(0, slash);
        m_name = target.substr(slash + 1);
    }
}

ReplacementFile::ReplacementFile(int folderFd, std::string name, int mode, bool keepOwner)
    : m_name(std::move(name)), m_mode(mode), m_keepOwner(keepOwner)
{
    m_folderFd = folderFd >= 0 ? fcntl(folderFd, F_DUPFD_CLOEXEC, 0) : -1;
}

ReplacementFile::~ReplacementFile()
{
    Abandon();
    if (m_folderFd >= 0) close(m_folderFd);
}

int ReplacementFile::OpenFolder()
{
    if (m_folderFd >= 0) return 0;
    if (m_folder.empty()) return EBADF;  // a folder descriptor that could not be duplicated
    m_folderFd = open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return m_folderFd >= 0 ? 0 : errno;
}

int ReplacementFile::Open()
{
    if (m_fd >= 0) return EBUSY;
    if (m_name.empty() || m_name == "." || m_name == ".." || m_name.find('/') != std::string::npos) return EINVAL;
    if (int err = OpenFolder()) return err;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string part = PartName(m_name);
        // Made with the umask's say, to learn what a new file gets, and
        // closed to its owner at once: it is private until it is whole.
        const int fd = openat(m_folderFd, part.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return errno;
        }
        m_fd = fd;
        m_part = part;
        struct stat st {};
        if (fstat(fd, &st) != 0 || fchmod(fd, 0600) != 0) {
            const int err = errno;
            Abandon();
            return err;
        }
        m_umaskMode = st.st_mode & 0777;
        return 0;
    }
    return EEXIST;
}

std::string ReplacementFile::PartPath() const
{
    if (m_fd < 0 || m_folder.empty()) return {};
    return (m_folder == "/" ? "" : m_folder) + "/" + m_part;
}

int ReplacementFile::Write(const void* data, size_t size)
{
    if (m_fd < 0) return EBADF;
    return WriteAll(m_fd, data, size) ? 0 : errno;
}

int ReplacementFile::Commit(bool replace, bool sync)
{
    if (m_fd < 0) return EBADF;
    int err = 0;
    struct stat old {};
    const bool exists = fstatat(m_folderFd, m_name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    const bool hasOld = exists && S_ISREG(old.st_mode);
    if (!replace && exists) err = EEXIST;
    // Owner first: a change of owner clears the set-id bits that the mode
    // may then give back.
    if (!err && m_keepOwner && hasOld) err = KeepOwner(m_fd, old);
    const mode_t mode = m_mode >= 0 ? mode_t(m_mode & 07777) : hasOld ? mode_t(old.st_mode & 07777) : m_umaskMode;
    if (!err && fchmod(m_fd, mode) != 0) err = errno;
    if (!err && sync && fsync(m_fd) != 0) err = errno;
    if (close(m_fd) != 0 && !err) err = errno;
    m_fd = -1;
    if (!err) {
        if (replace)
            err = renameat(m_folderFd, m_part.c_str(), m_folderFd, m_name.c_str()) == 0 ? 0 : errno;
        else
            err = RenameNoReplace(m_folderFd, m_part, m_name);
    }
    if (err) {
        Abandon();
        return err;
    }
    m_part.clear();
    // The new name is on disk once its folder is; the file is in place
    // either way, so a failure here changes nothing for the caller.
    if (sync) fsync(m_folderFd);
    return 0;
}

void ReplacementFile::Abandon()
{
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
    if (!m_part.empty() && m_folderFd >= 0) unlinkat(m_folderFd, m_part.c_str(), 0);
    m_part.clear();
}

int ReplaceFileContents(const std::string& target, std::string_view bytes, int mode, bool keepOwner)
{
    ReplacementFile file(target, mode, keepOwner);
    if (int err = file.Open()) return err;
    if (int err = file.Write(bytes)) return err;
    return file.Commit();
}
