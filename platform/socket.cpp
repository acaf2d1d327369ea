// POSIX socket helpers for the stream and datagram users of the library.
#include "platform/socket.h"

#include "platform/last_error.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// An errno without a case of its own comes out as WSAEINVAL, so a failure never reads as 0.
// Several errno values share a code, so the caller cannot tell them apart afterwards.
DWORD SocketCodeFromErrno(int err)
{
    switch (err) {
    case 0: return 0;
    case EINTR: return WSAEINTR;
    case EBADF: return WSAEBADF;
    case EACCES: case EPERM: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE: case ENFILE: return WSAEMFILE;
    case EAGAIN: return WSAETIMEDOUT; // a receive or send timeout
    case EINPROGRESS: return WSAEINPROGRESS;
    case EALREADY: return WSAEALREADY;
    case ENOTSOCK: return WSAENOTSOCK;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ENETRESET: return WSAENETRESET;
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET: case EPIPE: return WSAECONNRESET;
    case ENOBUFS: case ENOMEM: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ESHUTDOWN: return WSAESHUTDOWN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    // Connecting to a Unix-domain path where nothing stands gives ENOENT, answered here as if
    // nobody listened.
    case ECONNREFUSED: case ENOENT: return WSAECONNREFUSED;
    case EHOSTDOWN: return WSAEHOSTDOWN;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    default: return WSAEINVAL;
    }
}

// Sets the last error and hands the code back, so a failure is one return statement. Success does
// not pass through here and leaves the last error as it was.
DWORD Fail(DWORD code)
{
    SetLastError(code);
    return code;
}

DWORD FailErrno(int err) { return Fail(SocketCodeFromErrno(err)); }

void SetTimeouts(int fd, int timeoutMs)
{
    if (timeoutMs <= 0)
        return;
    timeval tv {};
    // 1500 ms becomes 1 s and 500000 us.
    tv.tv_sec = timeoutMs / 1000;
    tv.tv_usec = (timeoutMs % 1000) * 1000;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// connect() that waits at most timeoutMs.
int ConnectWithin(int fd, const sockaddr* address, socklen_t length, int timeoutMs)
{
    // The flags are kept to put the socket back into blocking mode after the attempt, since the
    // timeouts of SetTimeouts count only for calls that block.
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int err = 0;
    if (::connect(fd, address, length) != 0) {
        err = errno;
        if (err == EINPROGRESS) {
            // poll reports the socket writable when the attempt has ended in either way, so
            // SO_ERROR must then tell success (0) from failure.
            pollfd p {fd, POLLOUT, 0};
            int ready;
            do {
                ready = ::poll(&p, 1, timeoutMs > 0 ? timeoutMs : -1);
            } while (ready < 0 && errno == EINTR);
            if (ready == 0) {
                err = ETIMEDOUT;
            } else if (ready < 0) {
                err = errno;
            } else {
                socklen_t size = sizeof err;
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &size) != 0)
                    err = errno;
            }
        }
    }
    ::fcntl(fd, F_SETFL, flags);
    return err;
}

// On success the caller must free list with freeaddrinfo. AF_UNSPEC lets both IPv4 and IPv6
// addresses into it.
DWORD Resolve(const char* host, int port, int type, addrinfo*& list)
{
    if (!host || !*host || port <= 0 || port > 65535)
        return Fail(WSAHOST_NOT_FOUND);
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = type;
    const std::string service = std::to_string(port);
    const int rc = ::getaddrinfo(host, service.c_str(), &hints, &list);
    if (rc == 0)
        return 0;
    if (rc == EAI_AGAIN)
        return Fail(WSATRY_AGAIN);
    if (rc == EAI_SYSTEM)
        return FailErrno(errno);
    return Fail(WSAHOST_NOT_FOUND);
}

// Takes the first address that connects, in the order of getaddrinfo. Each address gets its own
// timeoutMs, and when all fail the error of the last one is answered.
DWORD ConnectFirst(const char* host, int port, int type, int timeoutMs, int& fd)
{
    fd = -1;
    addrinfo* list = nullptr;
    if (const DWORD rc = Resolve(host, port, type, list))
        return rc;
    int err = ECONNREFUSED;
    for (addrinfo* a = list; a; a = a->ai_next) {
        const int s = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (s < 0) {
            err = errno;
            continue;
        }
        err = ConnectWithin(s, a->ai_addr, a->ai_addrlen, timeoutMs);
        if (err == 0) {
            fd = s;
            break;
        }
        ::close(s);
    }
    ::freeaddrinfo(list);
    if (fd < 0)
        return FailErrno(err);
    SetTimeouts(fd, timeoutMs);
    return 0;
}

} // namespace

DWORD SocketConnectTcp(const char* host, int port, int timeoutMs, int& fd)
{
    return ConnectFirst(host, port, SOCK_STREAM, timeoutMs, fd);
}

// Connecting a datagram socket only fixes its peer and sends nothing, so 0 does not show that
// anyone listens there.
DWORD SocketConnectUdp(const char* host, int port, int timeoutMs, int& fd)
{
    return ConnectFirst(host, port, SOCK_DGRAM, timeoutMs, fd);
}

DWORD SocketConnectLocalDatagram(const char* path, int timeoutMs, int& fd)
{
    fd = -1;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // strcpy also copies the closing zero, so a path that fills sun_path completely is refused
    // rather than cut.
    if (!path || !*path || std::strlen(path) >= sizeof address.sun_path)
        return Fail(WSAEINVAL);
    std::strcpy(address.sun_path, path);
    const int s = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return FailErrno(errno);
    if (::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // close may change errno, so the cause is kept first.
        const int err = errno;
        ::close(s);
        return FailErrno(err);
    }
    SetTimeouts(s, timeoutMs);
    fd = s;
    return 0;
}

// send may take only a part: of 1000 bytes with 600 taken, the next round offers the 400 from
// offset 600. On failure the caller does not learn how much went out.
DWORD SocketSendAll(int fd, const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        // Without MSG_NOSIGNAL a stream closed by the peer would raise SIGPIPE, which by default
        // ends the process.
        const ssize_t n = ::send(fd, bytes + done, size - done, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return FailErrno(errno);
        }
        done += static_cast<size_t>(n);
    }
    return 0;
}

DWORD SocketSendDatagram(int fd, const void* data, size_t size)
{
    ssize_t n;
    do {
        n = ::send(fd, data, size, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return FailErrno(errno);
    if (static_cast<size_t>(n) != size)
        return Fail(WSAEMSGSIZE);
    return 0;
}

void SocketClose(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

std::string SocketLocalHostName()
{
    // One byte less is offered than the buffer holds, so a name cut by gethostname still ends in a
    // zero.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

// Bytes from m_start up to m_end are received but not yet used. They outlast the call, so one recv
// that brings two lines serves two calls. On failure line holds the part that came before it.
DWORD SocketLineReader::ReadLine(std::string& line, size_t maxLength)
{
    line.clear();
    for (;;) {
        while (m_start < m_end) {
            const char ch = m_buffer[m_start++];
            if (ch == '\n') {
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                // With maxLength 5, "hello" and its CR are held as six characters and the CR is
                // dropped above, while "abcdefgh" is held as "abcdef" and cut here to "abcde".
                if (line.size() > maxLength)
                    line.resize(maxLength);
                return 0;
            }
            // One more than the limit is kept so that a CR before the LF of
            // a line of exactly maxLength characters is still recognised.
            if (line.size() <= maxLength)
                line += ch;
        }
        ssize_t n;
        do {
            n = ::recv(m_fd, m_buffer, sizeof m_buffer, 0);
        } while (n < 0 && errno == EINTR);
        if (n == 0)
            return Fail(WSAECONNRESET);
        if (n < 0)
            return FailErrno(errno);
        m_start = 0;
        m_end = static_cast<size_t>(n);
    }
}
