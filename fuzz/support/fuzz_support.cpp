// Shared pieces of the fuzz targets (see fuzz_support.h).
#include "fuzz_support.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fuzz {

// The folder is made on the first call and the same string is returned after that. The two
// environment variables are set in that first call, so a target calls this before code that looks
// them up.
const std::string& PrivateFolder()
{
    static const std::string folder = [] {
        std::error_code tempError;
        const std::filesystem::path base = std::filesystem::temp_directory_path(tempError);
        std::string pattern = (tempError ? std::filesystem::path("/tmp") : base).string() + "/zav-fuzz-XXXXXX";
        // mkdtemp replaces the six X characters in place, so from here on pattern holds the real
        // folder name.
        if (!mkdtemp(pattern.data())) std::abort();
        setenv("ORVANTA_REGISTRY_DIR", (pattern + "/registry").c_str(), 1);
        std::filesystem::create_directories(pattern + "/registry");
        std::filesystem::create_directories(pattern + "/run");
        ::chmod((pattern + "/run").c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", (pattern + "/run").c_str(), 1);
        // The exit handler cannot capture, so it needs a static copy of the path. Constructing the
        // copy before registering the handler means it is destroyed only after the handler has
        // run.
        static std::string removeAtExit = pattern;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(removeAtExit, ec);
        });
        return pattern;
    }();
    return folder;
}

std::string WriteFile(const std::string& name, const uint8_t* data, size_t size)
{
    std::string path = PrivateFolder() + "/" + name;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) std::abort();
    size_t done = 0;
    // write may accept fewer bytes than asked, so the loop resumes at done; a size of 0 leaves an
    // empty file.
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) std::abort();
        done += size_t(n);
    }
    ::close(fd);
    return path;
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace fuzz

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <thread>

namespace fuzz {

// The port in the address stays 0, so the system picks a free one and getsockname reads it back
// for port().
LoopbackPeer::LoopbackPeer(Serve serve) : serve_(serve)
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listener_, 64) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        std::abort();
    port_ = ntohs(a.sin_port);
    // The detached thread uses this object without end, so a peer must never be destroyed. It
    // starts last, once the listener is ready.
    std::thread([this] { Loop(); }).detach();
}

void LoopbackPeer::SetReply(std::string reply)
{
    std::lock_guard<std::mutex> lock(mutex_);
    reply_ = std::move(reply);
}

void LoopbackPeer::Loop()
{
    for (;;) {
        int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::string reply;
        {
            // Copying under the lock lets SetReply run while a slow connection is served; that
            // connection keeps the reply it began with.
            std::lock_guard<std::mutex> lock(mutex_);
            reply = reply_;
        }
        serve_(fd, reply);
        ::close(fd);
    }
}

void SendReplyAndDrain(int fd, const std::string& reply)
{
    SendAll(fd, reply.data(), reply.size());
    ::shutdown(fd, SHUT_WR);
    // Closing a socket with unread input can reset the connection and lose reply bytes still in
    // transit, so the input is read out first.
    Drain(fd, 5000);
}

std::string Drain(int fd, int ms)
{
    std::string got;
    char buffer[65536];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        // The wait starts afresh for each read: with ms at 5000, a peer sending one byte every 4
        // seconds is read until it closes.
        if (::poll(&p, 1, ms) <= 0) return got;
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return got;
        got.append(buffer, size_t(n));
    }
}

std::string RecvSome(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return {};
    char buffer[65536];
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

bool SendAll(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return, where SIGPIPE
        // would end the process.
        ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

int ConnectLoopback(uint16_t port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

}  // namespace fuzz
