// Advisory file locks with per-thread nesting (see riff_lock.h).
#include "codec/riff_lock.h"

#include "platform/file_api.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

std::atomic<long long> g_maxWaitMs{20000};

thread_local std::set<std::pair<unsigned long long, unsigned long long>> t_heldFiles;

} // namespace

RiffFileLock::RiffFileLock(const char* path, bool exclusive)
{
    if (!path || !*path)
        return;
    // The name in the system's text, as the callers have it.
    const std::string native = NativeFileName(path);
    struct stat st {};
    if (::stat(native.c_str(), &st) == 0 &&
        t_heldFiles.count({static_cast<unsigned long long>(st.st_dev),
                           static_cast<unsigned long long>(st.st_ino)})) {
        m_nested = true;
        return;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        // Waits a bounded time: two operations that each hold one file and
        // want the other's must not hang for ever; after the wait the
        // operation fails (the caller answers an error).
        int rc;
        auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(g_maxWaitMs.load());
        auto pause = std::chrono::milliseconds(1);
        for (;;) {
            rc = ::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
            if (rc == 0 || (errno != EWOULDBLOCK && errno != EINTR))
                break;
            if (std::chrono::steady_clock::now() >= deadline)
                break;
            std::this_thread::sleep_for(pause);
            if (pause < std::chrono::milliseconds(20))
                pause *= 2;
        }
        struct stat held {};
        struct stat now {};
        if (rc == 0 && ::fstat(fd, &held) == 0 && ::stat(native.c_str(), &now) == 0 &&
            held.st_dev == now.st_dev && held.st_ino == now.st_ino) {
            m_fd = fd;
            m_dev = static_cast<unsigned long long>(held.st_dev);
            m_ino = static_cast<unsigned long long>(held.st_ino);
            t_heldFiles.insert({m_dev, m_ino});
            return;
        }
        // The file was replaced while we waited: lock the new one.
        ::close(fd);
        if (rc != 0) {
            m_timedOut = true;
            return;
        }
    }
}

void RiffFileLock::SetMaxWait(std::chrono::milliseconds wait) { g_maxWaitMs = wait.count(); }

RiffFileLock::~RiffFileLock()
{
    if (m_fd >= 0) {
        t_heldFiles.erase({m_dev, m_ino});
        ::close(m_fd);
    }
}
