// Whole reads on a file descriptor, for the files the database library
// keeps (image columns taken to and from files, the one-record cache): a
// short read goes on, an interrupted call is retried, and an error or an
// early end of file fails.  Whole writes are the platform's WriteAll
// (platform/replace_file.h).
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace dbfile {

// Calls op (read or write) until size bytes have gone through.
template <class Byte, class Op>
bool Whole(int fd, Byte* at, size_t size, Op op)
{
    while (size) {
        const ssize_t n = op(fd, at, size);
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
    return Whole(fd, static_cast<char*>(data), size, ::read);
}

}  // namespace dbfile
