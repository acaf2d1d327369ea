// TCP and local-pipe streams for the RPC run time.
#include "rpcrt/dcerpc_transport.h"

#include "platform/runtime_dir.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace dcerpc {

// Byte streams over TCP and local sockets, with time limits and a read-ahead buffer, plus the
// framing read from them: the HTTP preamble and whole PDUs. The connect and listen functions hand
// a new descriptor to a Socket, which then owns it. Reads use up the buffered bytes before they go
// to the descriptor, so bytes stay in stream order whichever read method is called next. Sends and
// receives are bounded by a per-operation limit, an absolute deadline, or both, and timedOut_
// tells an expired limit from other failures.
Socket& Socket::operator=(Socket&& o) noexcept
{
    if (this != &o) {
        Close();
        fd_ = o.fd_;
        o.fd_ = -1;
        recvTimeoutMs_ = std::exchange(o.recvTimeoutMs_, 0);
        sendTimeoutMs_ = std::exchange(o.sendTimeoutMs_, 0);
        // The time-out cached here is the one set on the descriptor, so the two must move
        // together; otherwise ArmReceiveTimeout would skip a setsockopt that is needed.
        kernelRecvUs_ = std::exchange(o.kernelRecvUs_, 0);
        hasDeadline_ = std::exchange(o.hasDeadline_, false);
        deadline_ = o.deadline_;
        timedOut_ = std::exchange(o.timedOut_, false);
        ahead_ = std::move(o.ahead_);
        aheadPos_ = std::exchange(o.aheadPos_, 0);
        aheadEnd_ = std::exchange(o.aheadEnd_, 0);
    }
    return *this;
}

// May be called again, since fd_ is then -1. The limits and buffer positions are cleared too, so
// no time-out or unread byte of the old stream reaches a later one.
void Socket::Close()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    recvTimeoutMs_ = sendTimeoutMs_ = 0;
    kernelRecvUs_ = 0;
    hasDeadline_ = timedOut_ = false;
    aheadPos_ = aheadEnd_ = 0;
}

// Ends traffic both ways but keeps the descriptor open, so a thread blocked on it wakes and the
// number cannot be reused under it.
void Socket::Shutdown()
{
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

// Waits for the nearer of the two limits; perOpMs of zero or less means no limit of its own. With
// perOpMs 500 and 200 ms left to the deadline, poll gets 201; when that runs out, 201 < 500 sends
// the loop back to the top, where the passed deadline sets timedOut_.
bool Socket::Wait(short events, int perOpMs)
{
    for (;;) {
        long wait = perOpMs > 0 ? perOpMs : -1;
        if (hasDeadline_) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ -
                                                                             std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                timedOut_ = true;
                return false;
            }
            // Rounded up, so that the wait does not end just short of it.
            if (wait < 0 || left.count() + 1 < wait) wait = long(left.count()) + 1;
        }
        pollfd p{fd_, events, 0};
        int n = ::poll(&p, 1, int(wait));
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) {
            // The deadline is checked again at the top: a wait cut short by
            // its rounding goes on for the last millisecond.
            if (hasDeadline_ && (perOpMs <= 0 || wait < perOpMs)) continue;
            timedOut_ = true;
            return false;
        }
        // Ready, or an error or hang-up that the next call reports.
        return n > 0;
    }
}

template <typename Op>
long Socket::BoundedSend(Op op)
{
    // Without any bound the call blocks as the descriptor does; with one,
    // it does not block and waits in poll only when the socket is full.
    const bool bounded = sendTimeoutMs_ > 0 || hasDeadline_;
    // The send is tried first and poll is entered only on a full socket, so the usual case costs
    // one system call. sendTimeoutMs_ starts anew at each wait, while the deadline covers them
    // all.
    for (;;) {
        long n = long(op(bounded ? MSG_DONTWAIT : 0));
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        if (!bounded || (errno != EAGAIN && errno != EWOULDBLOCK)) return -1;
        if (!Wait(POLLOUT, sendTimeoutMs_)) return -1;
    }
}

// Prepares SO_RCVTIMEO for one read. perOpBinds tells BoundedRecv what an expiry means: true is
// the read's own limit and final, false is only the deadline's share and calls for another look at
// the clock.
bool Socket::ArmReceiveTimeout(bool* perOpBinds)
{
    // The time-out on the descriptor never reaches past the deadline, so
    // that a read cannot outlast it; within that it is set again only when
    // the time left has shrunk below it or far beyond it, so that calls one
    // after another with the same time-out make no system call for it.
    long long wantUs = 0;
    *perOpBinds = false;
    long long leftUs = -1;
    if (hasDeadline_) {
        leftUs = std::chrono::duration_cast<std::chrono::microseconds>(deadline_ - std::chrono::steady_clock::now())
                     .count();
        if (leftUs <= 0) {
            timedOut_ = true;
            return false;
        }
    }
    // Widened before the multiplication, because a large int of milliseconds times 1000 would
    // overflow int.
    const long long perOpUs = recvTimeoutMs_ > 0 ? (long long)recvTimeoutMs_ * 1000 : 0;
    if (perOpUs && (leftUs < 0 || perOpUs <= leftUs)) {
        // The read's own limit comes first: exactly that.
        *perOpBinds = true;
        wantUs = perOpUs;
    } else if (leftUs > 0) {
        // Up to the deadline: any time-out between half and all of what is
        // left will do; a new one leaves a sixteenth of a long wait for the
        // next turn rather than ending just past the deadline.
        wantUs = leftUs > 16000 ? leftUs - leftUs / 16 : leftUs;
        if (kernelRecvUs_ > 0 && kernelRecvUs_ <= leftUs && kernelRecvUs_ >= leftUs / 2) return true;
    }
    // A wantUs of 0 means no limit; passing zero to setsockopt also removes a time-out that an
    // earlier read left on the descriptor.
    if (kernelRecvUs_ == wantUs) return true;
    timeval tv{};
    tv.tv_sec = time_t(wantUs / 1000000);
    tv.tv_usec = suseconds_t(wantUs % 1000000);
    if (::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) return false;
    kernelRecvUs_ = wantUs;
    return true;
}

template <typename Op>
long Socket::BoundedRecv(Op op)
{
    // The time-out is armed again on each turn, so a read interrupted by a signal does not get
    // past the deadline.
    for (;;) {
        bool perOpBinds = false;
        if (!ArmReceiveTimeout(&perOpBinds)) return -1;
        long n = long(op());
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
        // The kernel's time-out: the read's own limit has run out, or the
        // deadline's share, which the top checks again.
        if (perOpBinds) {
            timedOut_ = true;
            return -1;
        }
    }
}

void Socket::SetDeadline(std::chrono::steady_clock::time_point when)
{
    deadline_ = when;
    hasDeadline_ = true;
}

// On false, part of the data may already have been sent, so the stream cannot be resumed at a
// message boundary.
bool Socket::SendAll(const void* data, size_t length)
{
    timedOut_ = false;
    const char* p = static_cast<const char*>(data);
    while (length) {
        // MSG_NOSIGNAL makes a connection closed by the peer an EPIPE error here instead of a
        // SIGPIPE that would end the process.
        long n = BoundedSend([&](int flags) { return ::send(fd_, p, length, MSG_NOSIGNAL | flags); });
        if (n <= 0) return false;
        p += n;
        length -= size_t(n);
    }
    return true;
}

// Returns true only with all the bytes. False with timedOut_ unset means the peer closed or the
// read failed; bytes taken before that are not put back.
bool Socket::RecvExact(void* data, size_t length)
{
    timedOut_ = false;
    char* p = static_cast<char*>(data);
    while (length) {
        if (aheadPos_ < aheadEnd_) {
            size_t take = std::min(length, aheadEnd_ - aheadPos_);
            std::memcpy(p, ahead_.data() + aheadPos_, take);
            aheadPos_ += take;
            p += take;
            length -= take;
            continue;
        }
        // Big reads go straight to the caller and save a copy; small ones fill the buffer, so that
        // several are served by one system call. Either way the buffer is empty here, so no older
        // byte is overtaken.
        const bool direct = length >= kReadAhead / 2;
        if (!direct && ahead_.empty()) ahead_.resize(kReadAhead);
        long n = BoundedRecv([&] {
            return direct ? ::recv(fd_, p, length, 0) : ::recv(fd_, ahead_.data(), ahead_.size(), 0);
        });
        if (n <= 0) return false;
        if (direct) {
            p += n;
            length -= size_t(n);
        } else {
            aheadPos_ = 0;
            aheadEnd_ = size_t(n);
        }
    }
    return true;
}

// Makes one receive into the caller's parts and returns the bytes placed there, possibly fewer
// than asked. 0 means end, failure or expiry, but also that buffered bytes exist: those come
// earlier in the stream and must be read by another method first.
size_t Socket::RecvScatter(iovec* parts, size_t count)
{
    timedOut_ = false;
    if (aheadPos_ < aheadEnd_) return 0;
    if (ahead_.empty()) ahead_.resize(kReadAhead);
    iovec v[kMaxScatter + 1];
    count = std::min(count, kMaxScatter);
    size_t wanted = 0;
    for (size_t i = 0; i < count; ++i) {
        v[i] = parts[i];
        wanted += parts[i].iov_len;
    }
    // The read-ahead buffer is the last part and catches what goes beyond the caller's. With parts
    // of 100 and 200 bytes and 350 received, 300 is returned and 50 stay buffered.
    v[count] = {ahead_.data(), ahead_.size()};
    msghdr m{};
    m.msg_iov = v;
    m.msg_iovlen = count + 1;
    long n = BoundedRecv([&] { return ::recvmsg(fd_, &m, 0); });
    if (n <= 0) return 0;
    if (size_t(n) > wanted) {
        aheadPos_ = 0;
        aheadEnd_ = size_t(n) - wanted;
        return wanted;
    }
    return size_t(n);
}

// Shows the next bytes without consuming them. The pointer goes into the read-ahead buffer and
// holds only until the next call that reads or changes it. On nullptr, bytes that did arrive stay
// buffered for later reads.
uint8_t* Socket::Peek(size_t length)
{
    timedOut_ = false;
    if (length > kReadAhead) return nullptr;
    if (ahead_.size() < kReadAhead) ahead_.resize(kReadAhead);
    if (aheadPos_ == aheadEnd_) aheadPos_ = aheadEnd_ = 0;
    if (aheadEnd_ - aheadPos_ >= length) return ahead_.data() + aheadPos_;
    if (aheadPos_ + length > ahead_.size()) {  // the rest to the front, to make room
        std::memmove(ahead_.data(), ahead_.data() + aheadPos_, aheadEnd_ - aheadPos_);
        aheadEnd_ -= aheadPos_;
        aheadPos_ = 0;
    }
    while (aheadEnd_ - aheadPos_ < length) {
        long n = BoundedRecv([&] { return ::recv(fd_, ahead_.data() + aheadEnd_, ahead_.size() - aheadEnd_, 0); });
        if (n <= 0) return nullptr;
        aheadEnd_ += size_t(n);
    }
    return ahead_.data() + aheadPos_;
}

// Puts bytes back in front of those still buffered: 4 given back before 10 unread leave 14. Since
// the new buffer is built apart from the old, data may point into the old one, as a pointer from
// Peek does.
void Socket::Unread(const uint8_t* data, size_t length)
{
    if (!length) return;
    std::vector<uint8_t> joined(std::max(kReadAhead, length + (aheadEnd_ - aheadPos_)));
    std::memcpy(joined.data(), data, length);
    if (aheadPos_ < aheadEnd_) std::memcpy(joined.data() + length, ahead_.data() + aheadPos_, aheadEnd_ - aheadPos_);
    aheadEnd_ = length + (aheadEnd_ - aheadPos_);
    aheadPos_ = 0;
    ahead_ = std::move(joined);
}

void Socket::SetTimeoutMs(int ms)
{
    // Zero stands for no limit, and negative values become zero. The descriptor itself is not
    // touched; the next read sees the change in ArmReceiveTimeout.
    recvTimeoutMs_ = sendTimeoutMs_ = ms < 0 ? 0 : ms;
}

void Socket::SetReceiveTimeoutMs(int ms) { recvTimeoutMs_ = ms < 0 ? 0 : ms; }

// Makes sure at least one byte is buffered, with at most one successful receive, and consumes
// nothing. False means end of stream, failure or expiry.
bool Socket::FillAhead()
{
    timedOut_ = false;
    if (aheadPos_ < aheadEnd_) return true;
    if (ahead_.empty()) ahead_.resize(kReadAhead);
    long n = BoundedRecv([&] { return ::recv(fd_, ahead_.data(), ahead_.size(), 0); });
    if (n <= 0) return false;
    aheadPos_ = 0;
    aheadEnd_ = size_t(n);
    return true;
}

bool Socket::ReadableNow() const
{
    // poll knows nothing of bytes already taken from the kernel, so the buffer is asked first.
    if (aheadPos_ < aheadEnd_) return true;
    pollfd p{fd_, POLLIN, 0};
    // A hang-up or a poll error also counts as readable, so the caller goes on to a read that
    // reports it.
    return ::poll(&p, 1, 0) != 0;
}

namespace {

// Turns off the delay that gathers small writes, which would hold back short requests and answers.
void TuneStream(int fd)
{
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// Connects in non-blocking mode so that poll can bound the wait. The old flags come back only on
// success; after false the descriptor is still non-blocking, and the caller closes it.
bool ConnectWithin(int fd, const sockaddr* addr, socklen_t len, int timeoutMs)
{
    int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int rc = ::connect(fd, addr, len);
    if (rc < 0 && errno != EINPROGRESS) return false;
    if (rc < 0) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                             std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{fd, POLLOUT, 0};
            int n = ::poll(&p, 1, int(left.count()));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            // Writable means only that the attempt has ended; SO_ERROR tells whether it succeeded.
            int err = 0;
            socklen_t el = sizeof err;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &el);
            if (err) return false;
            break;
        }
    }
    ::fcntl(fd, F_SETFL, flags);
    return true;
}

}  // namespace

uint32_t ConnectTcp(const std::string& host, uint16_t port, int timeoutMs, Socket* out)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    std::string service = std::to_string(port);
    if (::getaddrinfo(host.empty() ? "127.0.0.1" : host.c_str(), service.c_str(), &hints, &list) != 0)
        return RPC_S_SERVER_UNAVAILABLE;
    uint32_t status = RPC_S_SERVER_UNAVAILABLE;
    // Addresses are tried in the resolver's order until one connects. Each gets the full
    // timeoutMs, so three silent addresses can take three times as long, and the name look-up is
    // not counted.
    for (addrinfo* a = list; a; a = a->ai_next) {
        int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        if (ConnectWithin(fd, a->ai_addr, a->ai_addrlen, timeoutMs)) {
            TuneStream(fd);
            *out = Socket(fd);
            status = 0;
            break;
        }
        ::close(fd);
    }
    ::freeaddrinfo(list);
    return status;
}

std::string RunTimeFolder() { return GetRuntimeFolder(); }

// Maps a pipe name to a socket file: both "\pipe\demo" and "/pipe/demo" give "pipe/demo" under the
// run-time folder. An empty result means the name is not usable.
std::string LocalPipePath(const std::string& pipeName)
{
    std::string name = pipeName;
    for (char& c : name)
        if (c == '/') c = '\\';
    const std::string prefix = "\\pipe\\";
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return {};
    name = name.substr(prefix.size());
    // The name must be a single path component, so that it cannot lead out of the pipe folder.
    if (name.find('\\') != std::string::npos || name == "." || name == ".." || name[0] == '-') return {};
    std::string base = RunTimeFolder();
    if (base.empty()) return {};
    std::string dir = base + "/pipe";
    ::mkdir(dir.c_str(), 0700);
    std::string path = dir + "/" + name;
    // The path needs room for its closing zero in sun_path; the callers copy size() + 1 bytes
    // relying on this check.
    if (path.size() >= sizeof(sockaddr_un::sun_path)) return {};
    return path;
}

uint32_t ConnectLocalPipe(const std::string& pipeName, Socket* out)
{
    std::string path = LocalPipePath(pipeName);
    if (path.empty()) return RPC_S_INVALID_ENDPOINT_FORMAT;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return RPC_S_OUT_OF_RESOURCES;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return RPC_S_SERVER_UNAVAILABLE;
    }
    *out = Socket(fd);
    return 0;
}

uint32_t ListenTcp(const std::string& address, uint16_t port, Socket* out, uint16_t* boundPort)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    // Only a numeric IPv4 address is accepted, not a host name; an empty one listens on the
    // loopback alone.
    if (::inet_pton(AF_INET, address.empty() ? "127.0.0.1" : address.c_str(), &addr.sin_addr) != 1)
        return RPC_S_INVALID_NET_ADDR;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return RPC_S_OUT_OF_RESOURCES;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0) {
        ::close(fd);
        return RPC_S_CANT_CREATE_ENDPOINT;
    }
    // With port 0 the system picks a free port, so the real number is read back from the socket.
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    if (boundPort) *boundPort = ntohs(addr.sin_port);
    *out = Socket(fd);
    return 0;
}

uint32_t ListenLocalPipe(const std::string& pipeName, Socket* out)
{
    std::string path = LocalPipePath(pipeName);
    if (path.empty()) return RPC_S_INVALID_ENDPOINT_FORMAT;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return RPC_S_OUT_OF_RESOURCES;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    ::unlink(path.c_str());  // a socket file left by an ended server
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0) {
        ::close(fd);
        return RPC_S_CANT_CREATE_ENDPOINT;
    }
    *out = Socket(fd);
    return 0;
}

namespace {

constexpr char kHttpBanner[] = "ncacn_http/1.0";
constexpr size_t kHttpBannerLength = sizeof kHttpBanner - 1;

// kDone when data starts with `word`, kMore when it is a beginning of it.
HttpPreamble StartsWith(const char* data, size_t length, const char* word, size_t wordLength)
{
    // Only the common length is compared, so empty input gives kMore rather than kBad.
    size_t n = std::min(length, wordLength);
    if (std::memcmp(data, word, n) != 0) return HttpPreamble::kBad;
    return length >= wordLength ? HttpPreamble::kDone : HttpPreamble::kMore;
}

// The end of a header block (after its blank line), or 0 when not there yet.
size_t HeaderEnd(const char* data, size_t length)
{
    for (size_t i = 3; i < length; ++i)
        if (data[i - 3] == '\r' && data[i - 2] == '\n' && data[i - 1] == '\r' && data[i] == '\n') return i + 1;
    return 0;
}

}  // namespace

// Reads what comes before the first PDU on the client's side: an optional HTTP answer from a
// proxy, then the banner. "HTTP/1.1 200 OK" with its blank line takes 19 bytes, so with the 14 of
// the banner consumed becomes 33. It is set only on kDone.
HttpPreamble ParseHttpChannelAnswer(const char* data, size_t length, size_t* consumed)
{
    size_t at = 0;
    HttpPreamble proxy = StartsWith(data, length, "HTTP/", 5);
    // A lone "H" may still grow into "HTTP/" though it cannot begin the banner, so more is asked
    // for instead of failing.
    if (proxy == HttpPreamble::kMore && StartsWith(data, length, kHttpBanner, kHttpBannerLength) == HttpPreamble::kBad)
        return HttpPreamble::kMore;
    if (proxy == HttpPreamble::kDone) {
        size_t end = HeaderEnd(data, std::min(length, kMaxHttpPreamble));
        if (!end) return length >= kMaxHttpPreamble ? HttpPreamble::kBad : HttpPreamble::kMore;
        // "HTTP/1.x 200 ...": the status after the first blank.
        const char* space = static_cast<const char*>(std::memchr(data, ' ', end));
        // The length test keeps the three digits inside the header block before they are compared.
        if (!space || size_t(space - data) + 4 > end || std::memcmp(space + 1, "200", 3) != 0)
            return HttpPreamble::kBad;
        at = end;
    }
    HttpPreamble banner = StartsWith(data + at, length - at, kHttpBanner, kHttpBannerLength);
    if (banner == HttpPreamble::kDone) *consumed = at + kHttpBannerLength;
    return banner;
}

HttpPreamble ParseRpcConnectRequest(const char* data, size_t length, size_t* consumed)
{
    HttpPreamble start = StartsWith(data, length, "RPC_CONNECT ", 12);
    if (start != HttpPreamble::kDone) return start;
    // A block without its end within kMaxHttpPreamble bytes is refused, which bounds what a peer
    // can make the reader gather.
    size_t end = HeaderEnd(data, std::min(length, kMaxHttpPreamble));
    if (!end) return length >= kMaxHttpPreamble ? HttpPreamble::kBad : HttpPreamble::kMore;
    *consumed = end;
    return HttpPreamble::kDone;
}

bool ReadHttpPreamble(Socket& s, HttpPreamble (*parse)(const char*, size_t, size_t*))
{
    // Byte by byte, so that nothing of the first PDU is taken with it (the
    // bytes come out of the read-ahead buffer, not one system call each).
    std::string received;
    for (;;) {
        char c;
        if (received.size() >= kMaxHttpPreamble || !s.RecvExact(&c, 1)) return false;
        received.push_back(c);
        size_t consumed = 0;
        // The parser sees everything so far after each byte, so it answers kDone exactly at the
        // last byte of the preamble and consumed needs no use here.
        HttpPreamble r = parse(received.data(), received.size(), &consumed);
        if (r != HttpPreamble::kMore) return r == HttpPreamble::kDone;
    }
}

// Reads one PDU, header included, into pdu. kClosed also covers failed and expired reads; the
// socket's timedOut_ tells the latter.
ReadResult ReadPdu(Socket& s, size_t maxFrag, Header* header, std::vector<uint8_t>* pdu)
{
    pdu->resize(kHeaderSize);
    if (!s.RecvExact(pdu->data(), kHeaderSize)) return ReadResult::kClosed;
    // The length the peer states is checked against maxFrag before the buffer is sized by it.
    if (!DecodeHeader(pdu->data(), header) || header->fragLength > maxFrag) return ReadResult::kMalformed;
    pdu->resize(header->fragLength);
    if (!s.RecvExact(pdu->data() + kHeaderSize, header->fragLength - kHeaderSize)) return ReadResult::kClosed;
    // The authentication data must fit in the fragment beside the header. The sum is made in
    // size_t so that it cannot wrap in a narrower type.
    if (size_t(header->authLength) + kHeaderSize > header->fragLength) return ReadResult::kMalformed;
    return ReadResult::kOk;
}

}  // namespace dcerpc
