// Whole reads and writes on a file descriptor, for the files the database
// library keeps (image columns taken to and from files, the one-record
// cache): a short transfer goes on, an interrupted call is retried, and an
// error or an early end of file fails.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace dbfile {

inline bool WriteAll(int fd, const void* data, size_t size)
{
    const char* at = static_cast<const char*>(data);
    while (size) {
        const ssize_t n = ::write(fd, at, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += n;
        size -= size_t(n);
    }
    return true;
}

inline bool ReadAll(int fd, void* data, size_t size)
{
    char* at = static_cast<char*>(data);
    while (size) {
        const ssize_t n = ::read(fd, at, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += n;
        size -= size_t(n);
    }
    return true;
}

}  // namespace dbfile
