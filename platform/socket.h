// Small blocking socket helpers over POSIX sockets: TCP streams with a line
// reader, and datagram senders (Unix-domain and UDP).  Failures are answered
// as Windows Sockets codes (WSAE...), 0 is success; the code is also left as
// the thread's last error.
#pragma once

#include "platform/export.h"
#include "platform/wintypes.h"

#include <cstddef>
#include <string>

// Connects a TCP stream to host:port, trying every address of the host; the
// connection attempt and every later send and receive wait at most
// timeoutMs.  fd receives the socket (close-on-exec) on success.
ZAV_API DWORD SocketConnectTcp(const char* host, int port, int timeoutMs, int& fd);

// A datagram socket connected to the Unix-domain socket at path, or to
// host:port over UDP.  Sends wait at most timeoutMs.
ZAV_API DWORD SocketConnectLocalDatagram(const char* path, int timeoutMs, int& fd);
ZAV_API DWORD SocketConnectUdp(const char* host, int port, int timeoutMs, int& fd);

// Sends every byte (stream) or the bytes as one datagram.
ZAV_API DWORD SocketSendAll(int fd, const void* data, size_t size);
ZAV_API DWORD SocketSendDatagram(int fd, const void* data, size_t size);

ZAV_API void SocketClose(int& fd);

// This computer's host name; "" when unknown.
ZAV_API std::string SocketLocalHostName();

// Reads a stream line by line.  A line ends at LF; the LF and a CR before it
// are dropped.  A line longer than maxLength is read to its end and cut.
class ZAV_API SocketLineReader {
public:
    explicit SocketLineReader(int fd) : m_fd(fd) {}
    // 0 with the line; WSAECONNRESET when the peer closed before a whole
    // line came, else the receive's code.
    DWORD ReadLine(std::string& line, size_t maxLength = 1024);

private:
    int m_fd;
    char m_buffer[1024];
    size_t m_start = 0;
    size_t m_end = 0;
};
