// Byte streams under the RPC run time: TCP connections with a bounded
// connect time, Unix-domain sockets standing for local named pipes, and
// reading whole PDUs off either.  Every descriptor is close-on-exec.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <memory>
#include <utility>

#include <sys/uio.h>

#include "rpcrt/dcerpc_pdu.h"
#include "platform/export.h"

namespace dcerpc {

class ZAV_API Socket {
public:
    Socket() = default;
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() { Close(); }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    Socket(Socket&& o) noexcept { *this = std::move(o); }
    Socket& operator=(Socket&& o) noexcept;

    int fd() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void Close();
    // Shuts both directions without closing, so that a thread blocked on
    // the descriptor wakes up.
    void Shutdown();
    bool SendAll(const void* data, size_t length);
    bool SendAll(const std::vector<uint8_t>& bytes) { return SendAll(bytes.data(), bytes.size()); }
    // False on end of stream or error.  Short reads go through a read-ahead
    // buffer, so that the fragments of one message take one system call
    // rather than two each; long reads land in `data` directly.
    bool RecvExact(void* data, size_t length);
    // One read that fills `parts` in order, whatever comes after them going
    // to the read-ahead buffer, which must be empty: the bytes that went to
    // `parts`, 0 at end of stream or on error.  A message whose layout is
    // known lands where it belongs without a copy.
    size_t RecvScatter(iovec* parts, size_t count);
    static constexpr size_t kMaxScatter = 1000;  // parts of one RecvScatter (the system takes 1024)
    // The next `length` bytes (at most kReadAhead) where they lie in the
    // read-ahead buffer, read in as far as needed: a PDU is then used where
    // it arrived, without a copy, and taken with Consume.  Null on end of
    // stream, error or time-out.  Valid until the next read.
    uint8_t* Peek(size_t length);
    void Consume(size_t length) { aheadPos_ += std::min(length, aheadEnd_ - aheadPos_); }
    static constexpr size_t kReadAhead = 65536;
    // Puts bytes taken back in front of what is read ahead: the next reads
    // get them first.
    void Unread(const uint8_t* data, size_t length);
    // True when bytes read ahead wait to be taken (no system call).
    bool HasBuffered() const { return aheadPos_ < aheadEnd_; }
    // True when the peer has closed or sent something unasked (bytes read
    // ahead count too): an idle connection in that state is not reused.
    bool ReadableNow() const;
    // The longest wait for the peer within one read or write (0: no end);
    // a read or write that waits longer fails.
    void SetTimeoutMs(int ms);
    // The same for reads only; writes keep theirs.
    void SetReceiveTimeoutMs(int ms);
    // A moment past which no read or write waits, whatever their own
    // time-outs: one bound for a whole exchange of several PDUs.
    void SetDeadline(std::chrono::steady_clock::time_point when);
    void ClearDeadline() { hasDeadline_ = false; }
    // True when the last read or write failed because its time ran out
    // (its own time-out or the deadline), not because the peer went.
    bool TimedOut() const { return timedOut_; }
    // Waits for the peer's next bytes and reads what has arrived into the
    // read-ahead buffer, so that waiting and reading take one system call:
    // false on end of stream, error or the receive time-out.
    bool FillAhead();

private:
    // Waits until the descriptor is ready for `events`, at most perOpMs (0:
    // no limit) and not past the deadline; false when the time ran out.
    bool Wait(short events, int perOpMs);
    // One write `op(flags)` bounded by the time-outs: tried at once, and
    // waited for only when the socket would block.  Its result, or -1 on
    // error or time-out.
    template <typename Op>
    long BoundedSend(Op op);
    // One read `op()` bounded by the time-outs: a blocking read under the
    // socket's own receive time-out (SO_RCVTIMEO), so that a read whose
    // bytes are there, or come within the time, takes one system call.
    // Its result, or -1 on error or time-out.
    template <typename Op>
    long BoundedRecv(Op op);
    // Sets the kernel's receive time-out for a read that may wait at most
    // perOpMs (0: no limit) and not past the deadline, when the one set does
    // not fit already; *perOpBinds tells that a time-out means perOpMs has
    // run out (else only the deadline's share).  False when the deadline
    // has passed.
    bool ArmReceiveTimeout(bool* perOpBinds);

    int fd_ = -1;
    int recvTimeoutMs_ = 0;
    int sendTimeoutMs_ = 0;
    // The receive time-out set on the descriptor, in microseconds (0: none,
    // reads wait without end, as a new socket's do).
    long long kernelRecvUs_ = 0;
    bool hasDeadline_ = false;
    bool timedOut_ = false;
    std::chrono::steady_clock::time_point deadline_{};
    std::vector<uint8_t> ahead_;  // kReadAhead bytes once used, more after a large Unread
    size_t aheadPos_ = 0;
    size_t aheadEnd_ = 0;
};

// 0, or RPC_S_SERVER_UNAVAILABLE for a name that does not resolve, a
// refused or unreachable peer, or no answer within timeoutMs.
ZAV_API uint32_t ConnectTcp(const std::string& host, uint16_t port, int timeoutMs, Socket* out);
// The Unix-domain socket that stands for a local named pipe such as
// "\pipe\svcomm": <run-time folder>/pipe/<name>.  Empty when the name is not
// a plain pipe name.
ZAV_API std::string LocalPipePath(const std::string& pipeName);
// The per-user run-time folder (platform/runtime_dir.h); "" when unsafe.
ZAV_API std::string RunTimeFolder();
ZAV_API uint32_t ConnectLocalPipe(const std::string& pipeName, Socket* out);

// Listening sockets; port 0 picks a free port.  0 or a Windows code.
ZAV_API uint32_t ListenTcp(const std::string& address, uint16_t port, Socket* out, uint16_t* boundPort);
ZAV_API uint32_t ListenLocalPipe(const std::string& pipeName, Socket* out);

// RPC over HTTP, first form: what comes before the PDUs.  kMore asks for
// more bytes; kDone sets *consumed to the preamble's length.
enum class HttpPreamble { kMore, kDone, kBad };
constexpr size_t kMaxHttpPreamble = 4096;
// The client's side: an optional proxy answer ("HTTP/1.x 200 ..." and its
// headers up to a blank line), then the server's "ncacn_http/1.0".
ZAV_API HttpPreamble ParseHttpChannelAnswer(const char* data, size_t length, size_t* consumed);
// The server's side: a client's "RPC_CONNECT ..." request line and its
// headers up to a blank line.
ZAV_API HttpPreamble ParseRpcConnectRequest(const char* data, size_t length, size_t* consumed);
// Reads bytes off `s` until `parse` decides (at most kMaxHttpPreamble).
ZAV_API bool ReadHttpPreamble(Socket& s, HttpPreamble (*parse)(const char*, size_t, size_t*));

enum class ReadResult { kOk, kClosed, kMalformed };
// Reads one PDU whole (header included) of at most maxFrag bytes.
ZAV_API ReadResult ReadPdu(Socket& s, size_t maxFrag, Header* header, std::vector<uint8_t>* pdu);

// The largest reassembled stub data accepted in either direction.
constexpr size_t kMaxStubSize = 8u << 20;

}  // namespace dcerpc
