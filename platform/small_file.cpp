// Small files read and replaced whole (platform/small_file.h).
#include "platform/small_file.h"

#include "platform/replace_file.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

// Reads small files whole under a size limit, replaces them through ReplacementFile, and flushes
// or locks the folders around them. ReadSmallFile hands out bytes only after reaching the end of
// the file. WriteSmallFile runs Open, Write and Commit in that order and stops at the first error.
// FolderLock holds an exclusive flock on the folder itself for the object's lifetime.
std::string FolderPart(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

SmallFileRead ReadSmallFile(const std::string& path, size_t limit, std::string* bytes, int* error)
{
    int ignored = 0;
    int& err = error ? *error : ignored;
    err = 0;
    bytes->clear();
    // O_NONBLOCK: a pipe at the name is opened without waiting for a
    // writer (and then refused below); O_NOFOLLOW: a link is never followed.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        err = errno;
        if (err == ENOENT) return SmallFileRead::Missing;
        // With O_NOFOLLOW, a symbolic link as the last part of the path makes open fail with
        // ELOOP.
        return err == ELOOP ? SmallFileRead::NotRegular : SmallFileRead::Failed;
    }
    struct stat st {};
    // The open descriptor is examined rather than the path, so the type checked belongs to the
    // very file that is read.
    if (::fstat(fd, &st) != 0) {
        err = errno;
        ::close(fd);
        return SmallFileRead::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return SmallFileRead::NotRegular;
    }
    std::string text;
    std::vector<char> buffer(8192);
    SmallFileRead result = SmallFileRead::Read;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            err = errno;
            result = SmallFileRead::Failed;
            break;
        }
        if (n == 0) break;
        // Tested before the append, so text never grows past the limit. A file of exactly limit
        // bytes is accepted.
        if (text.size() + size_t(n) > limit) {
            result = SmallFileRead::TooLarge;
            break;
        }
        text.append(buffer.data(), size_t(n));
    }
    ::close(fd);
    if (result == SmallFileRead::Read) *bytes = std::move(text);
    return result;
}

int WriteSmallFile(const std::string& path, std::string_view bytes, int mode)
{
    struct stat st {};
    // lstat does not follow links, so only a real folder gives EISDIR here.
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return EISDIR;
    ReplacementFile file(path, mode);
    if (int err = file.Open()) return err;
    if (int err = file.Write(bytes)) return err;
    return file.Commit();
}

int RemoveReplacementParts(const std::string& folder, const std::string& name)
{
    const std::string prefix = ReplacementPartPrefix(name);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    // On success the DIR owns fd and closedir closes it; only after a failure must fd be closed by
    // hand.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return 0;
    }
    // Names are collected first, because deleting entries during the walk could change what
    // readdir returns.
    std::vector<std::string> parts;
    while (dirent* e = ::readdir(dir)) {
        const std::string entry = e->d_name;
        // The prefix and eight hex digits, as ReplacementFile names them.
        if (entry.size() == prefix.size() + 8 && entry.compare(0, prefix.size(), prefix) == 0) parts.push_back(entry);
    }
    int removed = 0;
    for (const std::string& part : parts)
        if (::unlinkat(::dirfd(dir), part.c_str(), 0) == 0) ++removed;
    // Flushes the folder so that the removals last through a crash; with nothing removed there is
    // nothing to flush.
    if (removed) ::fsync(::dirfd(dir));
    ::closedir(dir);
    return removed;
}

bool SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool SyncFolderOf(const std::string& path) { return SyncFolder(FolderPart(path)); }

FolderLock::FolderLock(const std::string& folder)
{
    m_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0) {
        m_error = errno;
        return;
    }
    int rc;
    do {
        rc = ::flock(m_fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        m_error = errno;
        ::close(m_fd);
        // Tells the destructor that no descriptor is left to close.
        m_fd = -1;
    }
}

FolderLock::~FolderLock()
{
    // Closing the descriptor releases the lock.
    if (m_fd >= 0) ::close(m_fd);
}
