// Advisory file locks with per-thread nesting (see riff_lock.h).
#include "platform/riff_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Holds an advisory flock on a file for the life of a RiffFileLock. The constructor waits for the
// lock and records the file's device and inode in this per-thread set; the destructor removes the
// entry and closes the descriptor. A second lock by the same thread finds the entry and takes
// nothing, because a flock through another descriptor could wait on the first.
thread_local std::set<std::pair<unsigned long long, unsigned long long>> t_heldFiles;

} // namespace

RiffFileLock::RiffFileLock(const char* path, bool exclusive)
{
    if (!path || !*path)
        return;
    struct stat st {};
    if (::stat(path, &st) == 0 &&
        t_heldFiles.count({static_cast<unsigned long long>(st.st_dev),
                           static_cast<unsigned long long>(st.st_ino)})) {
        m_nested = true;
        return;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        int rc;
        do {
            rc = ::flock(fd, exclusive ? LOCK_EX : LOCK_SH);
        } while (rc != 0 && errno == EINTR);
        struct stat held {};
        struct stat now {};
        // The path may name a new file after the wait, so the lock counts only if descriptor and
        // path still share one inode.
        if (rc == 0 && ::fstat(fd, &held) == 0 && ::stat(path, &now) == 0 &&
            held.st_dev == now.st_dev && held.st_ino == now.st_ino) {
            m_fd = fd;
            m_dev = static_cast<unsigned long long>(held.st_dev);
            m_ino = static_cast<unsigned long long>(held.st_ino);
            t_heldFiles.insert({m_dev, m_ino});
            return;
        }
        // The file was replaced while we waited: lock the new one.
        ::close(fd);
        if (rc != 0)
            return;
    }
}

RiffFileLock::~RiffFileLock()
{
    if (m_fd >= 0) {
        t_heldFiles.erase({m_dev, m_ino});
        ::close(m_fd);
    }
}
