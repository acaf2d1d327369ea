// The tunnel side of the test server: a small HTTP/1.1 server over POSIX
// sockets (OpenSSL for HTTPS) that answers "ServerBinding2", "ServerRpc2"
// and "ServerFree2" by making RPC bindings and calls to the server's own RPC
// port.  In bytes are taken apart and out bytes put together by the
// procedure tables; every reply carries the full out size the client expects.
#include "testserver/http_tunnel.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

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

// One accepted stream, plain or TLS.
class Stream {
public:
    Stream(int fd, SSL* ssl) : fd_(fd), ssl_(ssl) {}
    ~Stream()
    {
        if (ssl_) {
            SSL_shutdown(ssl_);
            SSL_free(ssl_);
        }
        ::close(fd_);
    }
    long Read(char* p, size_t n)
    {
        if (ssl_) {
            int r = SSL_read(ssl_, p, int(n));
            return r > 0 ? r : -1;
        }
        ssize_t r = ::recv(fd_, p, n, 0);
        return r > 0 ? long(r) : -1;
    }
    bool Write(const std::string& data)
    {
        size_t done = 0;
        while (done < data.size()) {
            long r;
            if (ssl_) r = SSL_write(ssl_, data.data() + done, int(data.size() - done));
            else r = long(::send(fd_, data.data() + done, data.size() - done, MSG_NOSIGNAL));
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

}  // namespace

struct HttpTunnelServer::Impl {
    HttpTunnelOptions options;
    SSL_CTX* tls = nullptr;
    int listeners[2] = {-1, -1};  // plain, secure
    std::vector<std::thread> acceptors;
    std::atomic<bool> stopping{false};
    std::atomic<int> active{0};
    std::atomic<unsigned long> served{0};
    std::mutex bindingsMutex;
    std::map<int32_t, RPC_BINDING_HANDLE> bindings;
    int32_t nextBinding = 1;

    ~Impl()
    {
        std::lock_guard<std::mutex> lock(bindingsMutex);
        for (auto& b : bindings) RpcBindingFree(&b.second);
        if (tls) SSL_CTX_free(tls);
    }

    void AcceptLoop(int index)
    {
        while (!stopping) {
            pollfd p{listeners[index], POLLIN, 0};
            if (::poll(&p, 1, 200) <= 0) continue;
            int fd = ::accept4(listeners[index], nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            // Each request holds a thread and its body: beyond the cap a
            // new connection is closed at once.
            if (active >= kMaxTunnelConnections) {
                ::close(fd);
                continue;
            }
            ++active;
            std::thread([this, fd, index] {
                Serve(fd, index == 1);
                --active;
            }).detach();
        }
    }

    void Serve(int fd, bool secure)
    {
        timeval tv{10, 0};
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
                ::close(fd);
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
        if (expectContinue && body.size() < length && !stream.Write("HTTP/1.1 100 Continue\r\n\r\n")) return;
        while (body.size() < length) {
            long n = stream.Read(buffer, sizeof buffer);
            if (n <= 0) return;
            body.append(buffer, size_t(n));
        }
        body.resize(length);

        std::string reply;
        int status = Dispatch(method, path, body, secure, &reply);
        if (status == 200 && options.truncateAt >= 0 && size_t(options.truncateAt) < reply.size())
            reply.resize(size_t(options.truncateAt));
        if (status == 200 && options.truncateCallAt >= 0 && path.find("ServerRpc2") != std::string::npos &&
            size_t(options.truncateCallAt) < reply.size())
            reply.resize(size_t(options.truncateCallAt));
        Log("tunnel " + path + " " + std::to_string(status) + " " + Hex(body));
        std::string response = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) +
                               "\r\nContent-Type: application/vorrin\r\nContent-Length: " +
                               std::to_string(reply.size()) + "\r\nConnection: close\r\n\r\n" + reply;
        stream.Write(response);
    }

    std::string ResultLine(long result)
    {
        std::string text = std::to_string(result);
        if (options.resultLineWidth > int(text.size()))
            text.insert(0, size_t(options.resultLineWidth) - text.size(), ' ');
        return text + "\r\n";
    }

    int Dispatch(const std::string& method, const std::string& path, const std::string& body, bool secure,
                 std::string* reply)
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
        if (query == "ServerBinding2") return Bind(body, reply);
        if (query == "ServerRpc2") return Call(body, reply);
        if (query == "ServerFree2") return Free(body, reply);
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

    int Call(const std::string& body, std::string* reply)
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
            *reply = ResultLine(long(RPC_X_BAD_STUB_DATA));
            return 200;
        }
        long result = 0;
        std::string out;
        RPC_BINDING_HANDLE handle = nullptr;
        {
            std::lock_guard<std::mutex> lock(bindingsMutex);
            auto it = bindings.find(binding);
            if (it != bindings.end()) handle = it->second;
        }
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
        // The connection's token travels in the request's third line, not
        // among the in bytes; the procedure table has it as parameter 0.
        std::string in = body.substr(rest);
        const ZavMainProcedure* row = iface == &kServerMainInterface ? FindMainProcedure(proc->opnum) : nullptr;
        if (row && row->hasToken) {
            uint32_t token = uint32_t(std::strtoul(lines[2].c_str(), nullptr, 10));
            char bytes[4];
            for (int i = 0; i < 4; ++i) bytes[i] = char((token >> (8 * i)) & 0xFF);
            in.insert(0, bytes, 4);
        }
        HttpTunnelServerFrame frame;
        TunnelRowFrame rowFrame;
        if (!handle) {
            result = long(RPC_S_INVALID_BINDING);
        } else if (AnswerServiceTunnelCall(selector, name, lines[2], body.substr(rest), &result, &out)) {
            // A procedure of a service interface, answered by that service.
        } else if (!proc) {
            result = long(RPC_S_PROCNUM_OUT_OF_RANGE);
        } else if (row && row->tunnelName) {
            // A main-interface row: its descriptors in the order they travel.
            std::string bytes = body.substr(rest);
            uint32_t token = uint32_t(std::strtoul(lines[2].c_str(), nullptr, 10));
            result = long(rowFrame.Unmarshal(*row, *proc, token, reinterpret_cast<const uint8_t*>(bytes.data()),
                                             bytes.size()));
            if (result == 0) {
                uint32_t value = 0;
                uint32_t status = NdrClientCallStatus(handle, *iface, proc->opnum, rowFrame.args(), &value);
                result = status ? long(status) : long(int32_t(value));
                out = rowFrame.Marshal();
            }
        } else if ((result = long(frame.Unmarshal(*proc, reinterpret_cast<const uint8_t*>(in.data()),
                                                  in.size()))) == 0) {
            uint32_t value = 0;
            uint32_t status = NdrClientCallStatus(handle, *iface, proc->opnum, frame.args(), &value);
            result = status ? long(status) : long(int32_t(value));
            out = frame.Marshal(*proc);
        }
        // Always the full out size the client expects.
        out.resize(size_t(outTotal), '\0');
        *reply = ResultLine(result) + out;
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
    // Requests in progress end within their socket time-outs.
    for (int i = 0; i < 200 && impl_->active > 0; ++i) usleep(50000);
    if (impl_->active == 0) impl_.reset();
    else impl_.release();  // left to the process's end rather than freed under a running request
}
