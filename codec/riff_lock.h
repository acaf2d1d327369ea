// Advisory locks on wave files for read-modify-write: flock on the file
// itself.  A file that is replaced by rename is a new inode, so a lock is
// taken again when the path no longer names the locked file.  Locks nest on
// one thread: an inner lock of a file that the thread already holds is a
// no-op, so a caller may hold a file across several operations that each
// lock it themselves.
#pragma once

#include "platform/export.h"

#include <chrono>

class ZAV_API RiffFileLock {
public:
    // Waits for the lock, at most 20 seconds: a lock that cannot be had in
    // that time is TimedOut(), and the operation answers an error instead of
    // going on without it.  The path is in the system's text.  A file that cannot be opened is not locked (the
    // operation that follows reports the failure to open it).
    RiffFileLock(const char* path, bool exclusive);
    ~RiffFileLock();
    RiffFileLock(const RiffFileLock&) = delete;
    RiffFileLock& operator=(const RiffFileLock&) = delete;

    bool Held() const { return m_fd >= 0 || m_nested; }
    bool TimedOut() const { return m_timedOut; }

    // The longest wait (20 seconds unless changed; tests shorten it).
    static void SetMaxWait(std::chrono::milliseconds wait);

private:
    int m_fd = -1;
    bool m_nested = false;
    bool m_timedOut = false;
    unsigned long long m_dev = 0;
    unsigned long long m_ino = 0;
};
