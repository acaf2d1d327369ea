// Shared pieces of the fuzz targets: a reader that takes the fuzzer's bytes
// apart into choices and lengths, a private folder per process for files
// and settings, and file writing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace fuzz {

class Input {
public:
    Input(const uint8_t* data, size_t size) : p_(data), n_(size) {}
    size_t left() const { return n_ - pos_; }
    uint8_t U8() { return pos_ < n_ ? p_[pos_++] : 0; }
    uint16_t U16() { return uint16_t(U8() | U8() << 8); }
    uint32_t U32() { return uint32_t(U16()) | uint32_t(U16()) << 16; }
    // Up to n bytes (fewer at the end).
    std::vector<uint8_t> Take(size_t n)
    {
        n = n < left() ? n : left();
        std::vector<uint8_t> out(p_ + pos_, p_ + pos_ + n);
        pos_ += n;
        return out;
    }
    // A piece whose length comes first (two bytes).
    std::vector<uint8_t> Piece() { return Take(U16()); }
    std::vector<uint8_t> Rest() { return Take(left()); }
    std::string RestText()
    {
        std::vector<uint8_t> r = Rest();
        return std::string(r.begin(), r.end());
    }

private:
    const uint8_t* p_;
    size_t n_;
    size_t pos_ = 0;
};

// A folder of this process's own in the temporary folder ($TMPDIR, else
// /tmp; made once, removed at exit), which also
// holds the registry (ORVANTA_REGISTRY_DIR) and the run-time folder.
const std::string& PrivateFolder();
// Writes bytes to PrivateFolder()/name and returns the path.
std::string WriteFile(const std::string& name, const uint8_t* data, size_t size);
std::vector<uint8_t> ReadFile(const std::string& path);

}  // namespace fuzz

namespace fuzz {

// A peer on 127.0.0.1 that answers every connection, one at a time, by
// `serve` on its own thread (the connection is closed after it).
class LoopbackPeer {
public:
    using Serve = void (*)(int fd, const std::string& reply);
    explicit LoopbackPeer(Serve serve);
    uint16_t port() const { return port_; }
    // The bytes the next connections are answered with.
    void SetReply(std::string reply);

private:
    void Loop();
    Serve serve_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::mutex mutex_;
    std::string reply_;
};

// A LoopbackPeer's answer: sends the reply, closes the sending side and
// reads what the client still sends until it closes (at most 5 s idle).
void SendReplyAndDrain(int fd, const std::string& reply);
// Reads until the peer closes or `ms` pass without a byte; the bytes read.
std::string Drain(int fd, int ms);
// The bytes of one read (empty at the end, on error or after `ms` without any).
std::string RecvSome(int fd, int ms);
// Writes all bytes; false when the peer is gone.
bool SendAll(int fd, const void* data, size_t size);
// A TCP connection to 127.0.0.1:port; -1 on failure.
int ConnectLoopback(uint16_t port);

}  // namespace fuzz
