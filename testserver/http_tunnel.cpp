// The tunnel side of the test server: a small HTTP/1.1 server over POSIX
// sockets (OpenSSL for HTTPS) that answers "ServerBinding2", "ServerRpc2"
// and "ServerFree2" by making RPC bindings and calls to the server's own RPC
// port.  In bytes are taken apart and out bytes put together by the
// procedure tables; every reply carries the full out size the client expects.
// A request must arrive whole by its deadline, and its body and answer are
// held only within the server's buffer budget.
#include "testserver/http_tunnel.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "rpcrt/dcerpc_server.h"
#include "rpcrt/rpc_runtime.h"
#include "rpcrt/uuid_util.h"
#include "rpc/server_main_procedures.h"
#include "rpc/tunnel_params.h"
#include "testserver/server_interfaces.h"
#include "testserver/service_tunnel.h"
#include "testserver/test_interfaces.h"
#include "testserver/tunnel_request.h"
#include "testserver/tunnel_row_frame.h"

namespace {

std::mutex g_logMutex;

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Log(const std::string& line)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    size_t n = bytes.size() < 4096 ? bytes.size() : 4096;
    for (size_t i = 0; i < n; ++i) {
        out.push_back(digits[uint8_t(bytes[i]) >> 4]);
        out.push_back(digits[uint8_t(bytes[i]) & 15]);
    }
    return out;
}

const char* Reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// The interfaces a selector reaches and the prefix of its procedure names.
struct SelectorRoute {
    int selector;
    const char* prefix;
};
const SelectorRoute kRoutes[] = {{0, "_CS_"}, {2, ""}, {3, ""}, {7, "_AUIF_"}, {9, "_CSDB_"}, {11, "_DJTTARGET_"}};
const NdrInterface* const kTunnelInterfaces[] = {&kServerMainInterface, &kRpcTestInterface,
                                                  &kRpcTestSecondInterface};

// One accepted stream, plain or TLS; the descriptor stays its owner's.
class Stream {
public:
    Stream(int fd, SSL* ssl) : fd_(fd), ssl_(ssl) {}
    ~Stream()
    {
        if (ssl_) {
            SSL_shutdown(ssl_);
            SSL_free(ssl_);
        }
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    long Read(char* p, size_t n)
    {
        if (ssl_) {
            int r = SSL_read(ssl_, p, int(n));
            return r > 0 ? r : -1;
        }
        ssize_t r = ::recv(fd_, p, n, 0);
        return r > 0 ? long(r) : -1;
    }
    bool Write(const char* data, size_t size)
    {
        size_t done = 0;
        while (done < size) {
            long r;
            if (ssl_) r = SSL_write(ssl_, data + done, int(size - done));
            else r = long(::send(fd_, data + done, size - done, MSG_NOSIGNAL));
            if (r <= 0) return false;
            done += size_t(r);
        }
        return true;
    }

private:
    int fd_;
    SSL* ssl_;
};

long Number(const std::string& text) { return std::strtol(text.c_str(), nullptr, 10); }

// The largest out total a call may ask for (the in data's own limit).
constexpr uint64_t kMaxTunnelOutBytes = 16u << 20;
// Requests served at once.
constexpr int kMaxTunnelConnections = 128;

// Bytes of the server's buffer budget held by one request, given back when
// it ends.
class BudgetHold {
public:
    explicit BudgetHold(dcerpc::RpcServer* budget) : budget_(budget) {}
    ~BudgetHold() { KeepAtMost(0); }
    BudgetHold(const BudgetHold&) = delete;
    BudgetHold& operator=(const BudgetHold&) = delete;
    bool Take(uint64_t bytes)
    {
        if (budget_ && !budget_->TakeBuffered(bytes)) return false;
        held_ += bytes;
        return true;
    }
    // Gives back what is held beyond `bytes`.
    void KeepAtMost(uint64_t bytes)
    {
        if (held_ <= bytes) return;
        if (budget_) budget_->GiveBackBuffered(held_ - bytes);
        held_ = bytes;
    }
    uint64_t held() const { return held_; }

private:
    dcerpc::RpcServer* budget_;
    uint64_t held_ = 0;
};

// A reply body: its bytes, then `zeros` bytes of zero (out bytes that no
// call filled), sent without being held.
struct Reply {
    std::string bytes;
    size_t zeros = 0;
    size_t size() const { return bytes.size() + zeros; }
    // Cuts the body to at most `limit` bytes.
    void CutTo(size_t limit)
    {
        if (bytes.size() >= limit) {
            bytes.resize(limit);
            zeros = 0;
        } else {
            zeros = std::min(zeros, limit - bytes.size());
        }
    }
};

bool Answer(Stream& stream, int status, const Reply& reply)
{
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) +
                       "\r\nContent-Type: application/vorrin\r\nContent-Length: " + std::to_string(reply.size()) +
                       "\r\nConnection: close\r\n\r\n";
    // A short body goes out with the head, a long one after it uncopied.
    const bool together = reply.bytes.size() <= 65536;
    if (together) head += reply.bytes;
    if (!stream.Write(head.data(), head.size())) return false;
    if (!together && !stream.Write(reply.bytes.data(), reply.bytes.size())) return false;
    static const char kZeros[65536] = {};
    for (size_t left = reply.zeros; left;) {
        const size_t n = std::min(left, sizeof kZeros);
        if (!stream.Write(kZeros, n)) return false;
        left -= n;
    }
    return true;
}

}  // namespace

struct HttpTunnelServer::Impl {
    HttpTunnelOptions options;
    SSL_CTX* tls = nullptr;
    int listeners[2] = {-1, -1};  // plain, secure
    std::vector<std::thread> acceptors;
    std::atomic<bool> stopping{false};
    std::atomic<int> active{0};
    std::mutex acceptMutex;  // both listeners' threads: the cap's check and the count together
    std::atomic<unsigned long> served{0};
    std::mutex bindingsMutex;
    std::map<int32_t, RPC_BINDING_HANDLE> bindings;
    int32_t nextBinding = 1;
    // The connections being served and when each must be done (steady
    // milliseconds; 0 while its call runs, which has time-outs of its own).
    std::mutex watchedMutex;
    std::map<int, int64_t> watched;

    ~Impl()
    {
        std::lock_guard<std::mutex> lock(bindingsMutex);
        for (auto& b : bindings) RpcBindingFree(&b.second);
        if (tls) SSL_CTX_free(tls);
    }

    void Watch(int fd, int64_t deadline)
    {
        std::lock_guard<std::mutex> lock(watchedMutex);
        watched[fd] = deadline;
    }
    void SetDeadline(int fd, int64_t deadline)
    {
        std::lock_guard<std::mutex> lock(watchedMutex);
        auto it = watched.find(fd);
        if (it != watched.end()) it->second = deadline;
    }
    // Before the descriptor is closed, so that Expire never reaches a
    // number the system has given to another connection.
    void Unwatch(int fd)
    {
        std::lock_guard<std::mutex> lock(watchedMutex);
        watched.erase(fd);
    }
    // Ends the connections past their deadline (all of them with `all`):
    // the thread blocked on the socket wakes up and ends the request.
    void Expire(bool all)
    {
        const int64_t now = NowMs();
        std::lock_guard<std::mutex> lock(watchedMutex);
        for (auto& [fd, deadline] : watched) {
            if (!all && (deadline == 0 || now <= deadline)) continue;
            ::shutdown(fd, SHUT_RDWR);
            deadline = 0;
        }
    }

    void AcceptLoop(int index)
    {
        while (!stopping) {
            Expire(false);
            // Each request holds a thread and its body: at the cap further
            // connections wait in the listener's queue until one ends.
            const bool room = active < kMaxTunnelConnections;
            pollfd p{listeners[index], short(room ? POLLIN : 0), 0};
            if (::poll(&p, 1, 200) <= 0 || !room) continue;
            std::lock_guard<std::mutex> lock(acceptMutex);
            if (active >= kMaxTunnelConnections) continue;
            int fd = ::accept4(listeners[index], nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) continue;
            // Accepted without blocking (a connection reset since the poll
            // leaves nothing to accept); served blocking.
            ::fcntl(fd, F_SETFL, 0);
            ++active;
            Watch(fd, NowMs() + options.requestTimeoutMs);
            std::thread([this, fd, index] {
                Serve(fd, index == 1);
                Unwatch(fd);
                ::close(fd);
                --active;
            }).detach();
        }
    }

    void Serve(int fd, bool secure)
    {
        // No read or write waits longer than the silence time; the watch
        // ends the request at its deadline whatever it is waiting for.
        timeval tv{options.silenceTimeoutMs / 1000, (options.silenceTimeoutMs % 1000) * 1000};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        SSL* ssl = nullptr;
        if (secure) {
            ssl = SSL_new(tls);
            SSL_set_fd(ssl, fd);
            if (SSL_accept(ssl) <= 0) {
                Log("tunnel tls-failed");
                SSL_free(ssl);
                return;
            }
        }
        Stream stream(fd, ssl);
        std::string head;
        char buffer[16384];
        size_t end;
        while ((end = head.find("\r\n\r\n")) == std::string::npos) {
            if (head.size() > 16384) return;
            long n = stream.Read(buffer, sizeof buffer);
            if (n <= 0) return;
            head.append(buffer, size_t(n));
        }
        std::string body = head.substr(end + 4);
        head.resize(end);
        TunnelRequestHead request;
        if (!ParseTunnelRequestHead(head, &request)) return;
        const std::string& method = request.method;
        const std::string& path = request.path;
        const size_t length = request.contentLength;
        const bool expectContinue = request.expectContinue;
        if (body.size() > length) body.resize(length);
        if (expectContinue && body.size() < length) {
            static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
            if (!stream.Write(kContinue, sizeof kContinue - 1)) return;
        }
        // The body grows into room taken from the budget first (the old
        // room and the new while the bytes move): a body the budget cannot
        // hold is refused, not buffered.
        BudgetHold bodyHold(options.budget);
        while (body.size() < length) {
            const size_t want = std::min(sizeof buffer, length - body.size());
            if (body.size() + want > body.capacity()) {
                const size_t room = std::min(length, std::max(body.size() + want, 2 * body.capacity()));
                if (!bodyHold.Take(room)) {
                    Log("tunnel " + path + " 503 body of " + std::to_string(length) + " bytes past the budget");
                    Answer(stream, 503, Reply{});
                    return;
                }
                body.reserve(room);
                bodyHold.KeepAtMost(room);
            }
            long n = stream.Read(buffer, want);
            if (n <= 0) return;
            body.append(buffer, size_t(n));
        }
        SetDeadline(fd, 0);

        Reply reply;
        BudgetHold answerHold(options.budget);
        int status = Dispatch(method, path, body, secure, &reply, &answerHold);
        if (status != 200) reply = Reply{};  // a refusal carries no body
        const std::string logged = Hex(body);
        std::string().swap(body);
        bodyHold.KeepAtMost(0);
        answerHold.KeepAtMost(reply.bytes.capacity());
        if (status == 200 && options.truncateAt >= 0) reply.CutTo(size_t(options.truncateAt));
        if (status == 200 && options.truncateCallAt >= 0 && path.find("ServerRpc2") != std::string::npos)
            reply.CutTo(size_t(options.truncateCallAt));
        Log("tunnel " + path + " " + std::to_string(status) + " " + logged);
        SetDeadline(fd, NowMs() + options.sendTimeoutMs);
        Answer(stream, status, reply);
    }

    std::string ResultLine(long result)
    {
        std::string text = std::to_string(result);
        if (options.resultLineWidth > int(text.size()))
            text.insert(0, size_t(options.resultLineWidth) - text.size(), ' ');
        return text + "\r\n";
    }

    int Dispatch(const std::string& method, const std::string& path, const std::string& body, bool secure,
                 Reply* reply, BudgetHold* hold)
    {
        unsigned long number = ++served;
        if (options.forcedStatus && (options.forcedCount == 0 || number <= options.forcedCount))
            return options.forcedStatus;
        if (method != "POST") return 405;
        const std::string prefix = "/tmv/isapi/ZavIsapi.dll?";
        if (path.rfind(prefix, 0) != 0) return 404;
        std::string query = path.substr(prefix.size());
        bool nonSsl = query.size() >= 6 && query.compare(query.size() - 6, 6, "NonSSL") == 0;
        if (nonSsl) query.resize(query.size() - 6);
        if (nonSsl == secure) return 404;  // plain requests carry the suffix, secure ones do not
        if (query == "ServerBinding2") return Bind(body, &reply->bytes);
        if (query == "ServerRpc2") return Call(body, reply, hold);
        if (query == "ServerFree2") return Free(body, &reply->bytes);
        return 404;
    }

    int Bind(const std::string& body, std::string* reply)
    {
        size_t rest = 0;
        std::vector<std::string> lines = SplitTunnelLines(body, 6, &rest);
        if (lines.size() != 6 || rest != body.size() || lines[0] != "ncacn_ip_tcp") return 400;
        std::string endpoint = std::to_string(options.rpcPort);
        std::string text = "ncacn_ip_tcp:127.0.0.1[" + endpoint + "]";
        RPC_BINDING_HANDLE handle = nullptr;
        long result = RpcBindingFromStringBindingA(reinterpret_cast<const unsigned char*>(text.c_str()), &handle);
        // The web extension's own binding is at packet privacy whenever the
        // server takes NTLM, with the identity the process has.
        if (result == 0 && options.authenticate) {
            result = RpcBindingSetAuthInfoA(handle, nullptr, RPC_C_AUTHN_LEVEL_PKT_PRIVACY, RPC_C_AUTHN_WINNT,
                                            nullptr, RPC_C_AUTHZ_NONE);
            if (result) RpcBindingFree(&handle);
        }
        int32_t id = 0;
        if (result == 0) {
            std::lock_guard<std::mutex> lock(bindingsMutex);
            id = nextBinding++;
            bindings[id] = handle;
        }
        *reply = ResultLine(result) + std::to_string(id) + "\r\n" + endpoint + "\r\n";
        *reply += std::to_string(std::size(kTunnelInterfaces)) + "\r\n";
        for (const NdrInterface* iface : kTunnelInterfaces) {
            *reply += std::to_string(iface->syntax.major) + "\r\n" + std::to_string(iface->syntax.minor) +
                      "\r\n" + FormatUuid(iface->syntax.uuid) + "\r\n" + iface->name + "\r\n";
        }
        return 200;
    }

    int Free(const std::string& body, std::string* reply)
    {
        size_t rest = 0;
        std::vector<std::string> lines = SplitTunnelLines(body, 3, &rest);
        if (lines.size() != 3 || rest != body.size()) return 400;
        RPC_BINDING_HANDLE handle = nullptr;
        {
            std::lock_guard<std::mutex> lock(bindingsMutex);
            auto it = bindings.find(int32_t(Number(lines[0])));
            if (it != bindings.end()) {
                handle = it->second;
                bindings.erase(it);
            }
        }
        long result = handle ? long(RpcBindingFree(&handle)) : long(RPC_S_INVALID_BINDING);
        *reply = ResultLine(result);
        return 200;
    }

    int Call(const std::string& body, Reply* reply, BudgetHold* hold)
    {
        size_t rest = 0;
        std::vector<std::string> lines = SplitTunnelLines(body, 8, &rest);
        if (lines.size() != 8) return 400;
        int selector = int(Number(lines[0]));
        int32_t binding = int32_t(Number(lines[1]));
        const std::string& name = lines[3];
        long inTotal = Number(lines[4]);
        long outTotal = Number(lines[5]);
        if (inTotal < 0 || outTotal < 0 || size_t(inTotal) != body.size() - rest) return 400;
        // The out total is the client's word: no reply grows past the
        // limit that in data has.
        if (uint64_t(outTotal) > kMaxTunnelOutBytes) {
            reply->bytes = ResultLine(long(RPC_X_BAD_STUB_DATA));
            return 200;
        }
        // The client reads the full out size it asked for after the result
        // line, whatever the result: what the call does not fill travels
        // as zeros that are not held.
        reply->zeros = size_t(outTotal);
        RPC_BINDING_HANDLE handle = nullptr;
        {
            std::lock_guard<std::mutex> lock(bindingsMutex);
            auto it = bindings.find(binding);
            if (it != bindings.end()) handle = it->second;
        }
        if (!handle) {
            reply->bytes = ResultLine(long(RPC_S_INVALID_BINDING));
            return 200;
        }
        // While the call runs its in bytes are held up to three times (a
        // copy of the request's, the frame's buffers, the RPC request) and
        // its out bytes twice (the frame's buffers, the RPC answer): a call
        // the budget cannot hold is refused before anything is allocated.
        const uint64_t inBytes = body.size() - rest;
        if (!hold->Take(3 * inBytes + 2 * uint64_t(outTotal))) return 503;
        const NdrInterface* iface = nullptr;
        const NdrProcedure* proc = nullptr;
        for (const SelectorRoute& route : kRoutes) {
            if (route.selector != selector || name.rfind(route.prefix, 0) != 0) continue;
            std::string bare = name.substr(std::strlen(route.prefix));
            for (const NdrInterface* candidate : kTunnelInterfaces)
                for (uint16_t i = 0; i < candidate->procedureCount; ++i)
                    if (candidate->procedures[i].name && bare == candidate->procedures[i].name) {
                        iface = candidate;
                        proc = &candidate->procedures[i];
                    }
        }
        const ZavMainProcedure* row = iface == &kServerMainInterface ? FindMainProcedure(proc->opnum) : nullptr;
        // The connection's token travels in the request's third line, not
        // among the in bytes.
        const uint32_t token = uint32_t(std::strtoul(lines[2].c_str(), nullptr, 10));
        const auto* in = reinterpret_cast<const uint8_t*>(body.data() + rest);
        long result = 0;
        std::string out;
        HttpTunnelServerFrame frame;
        TunnelRowFrame rowFrame;
        if (AnswerServiceTunnelCall(selector, name, lines[2], body.substr(rest), &result, &out)) {
            // A procedure of a service interface, answered by that service.
        } else if (!proc) {
            result = long(RPC_S_PROCNUM_OUT_OF_RANGE);
        } else if (row && row->tunnelName) {
            // A main-interface row: its descriptors in the order they travel.
            result = long(rowFrame.Unmarshal(*row, *proc, token, in, size_t(inBytes)));
            if (result == 0) {
                uint32_t value = 0;
                uint32_t status = NdrClientCallStatus(handle, *iface, proc->opnum, rowFrame.args(), &value);
                result = status ? long(status) : long(int32_t(value));
                out = rowFrame.Marshal();
            }
        } else {
            // The procedure table has the token as parameter 0.
            std::string framed;
            if (row && row->hasToken) {
                char bytes[4];
                for (int i = 0; i < 4; ++i) bytes[i] = char((token >> (8 * i)) & 0xFF);
                framed.assign(bytes, 4);
            }
            framed.append(body, rest, std::string::npos);
            result = long(frame.Unmarshal(*proc, reinterpret_cast<const uint8_t*>(framed.data()), framed.size()));
            if (result == 0) {
                uint32_t value = 0;
                uint32_t status = NdrClientCallStatus(handle, *iface, proc->opnum, frame.args(), &value);
                result = status ? long(status) : long(int32_t(value));
                out = frame.Marshal(*proc);
            }
        }
        // Always the full out size the client expects.
        const size_t filled = std::min(out.size(), size_t(outTotal));
        reply->bytes = ResultLine(result);
        reply->bytes.append(out, 0, filled);
        reply->zeros = size_t(outTotal) - filled;
        return 200;
    }
};

HttpTunnelServer::HttpTunnelServer() = default;

HttpTunnelServer::~HttpTunnelServer() { Stop(); }

bool HttpTunnelServer::Start(const HttpTunnelOptions& options, std::string* error)
{
    impl_ = std::make_unique<Impl>();
    impl_->options = options;
    if (options.httpsPort >= 0) {
        impl_->tls = SSL_CTX_new(TLS_server_method());
        if (!impl_->tls || SSL_CTX_use_certificate_chain_file(impl_->tls, options.certFile.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(impl_->tls, options.keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
            *error = "cannot load the certificate " + options.certFile + " or key " + options.keyFile;
            return false;
        }
    }
    const int ports[2] = {options.httpPort, options.httpsPort};
    int* bound[2] = {&boundHttp_, &boundHttps_};
    for (int i = 0; i < 2; ++i) {
        if (ports[i] < 0) continue;
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(ports[i]));
        if (fd < 0 || inet_pton(AF_INET, options.address.c_str(), &a.sin_addr) != 1 ||
            ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 64) != 0) {
            *error = "cannot listen on " + options.address + ":" + std::to_string(ports[i]);
            if (fd >= 0) ::close(fd);
            return false;
        }
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        *bound[i] = ntohs(a.sin_port);
        impl_->listeners[i] = fd;
    }
    for (int i = 0; i < 2; ++i)
        if (impl_->listeners[i] >= 0) impl_->acceptors.emplace_back([this, i] { impl_->AcceptLoop(i); });
    return true;
}

void HttpTunnelServer::Stop()
{
    if (!impl_) return;
    impl_->stopping = true;
    for (std::thread& t : impl_->acceptors) t.join();
    for (int fd : impl_->listeners)
        if (fd >= 0) ::close(fd);
    // Requests reading or sending end now; one whose call runs, with it.
    impl_->Expire(true);
    for (int i = 0; i < 200 && impl_->active > 0; ++i) usleep(50000);
    if (impl_->active == 0) impl_.reset();
    else impl_.release();  // left to the process's end rather than freed under a running request
}
