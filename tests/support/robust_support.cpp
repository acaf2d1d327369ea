// Test equipment of the robustness tests (see robust_support.h).
#include "support/robust_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "rpcrt/dcerpc_pdu.h"
#include "rpcrt/dcerpc_transport.h"
#include "rpcrt/rpc_runtime.h"
#include "rpc/client_rpc_connection.h"
#include "testserver/main_interface.h"
#include "testserver/test_interfaces.h"

namespace robust {

namespace {

// Works the test server from the client's side and measures what it holds. Post and RawCall put
// hand-made bytes on fresh loopback connections, and TunnelBinding reads a binding id out of a
// Post reply. Load and ExpectServed go through the RPC runtime instead, as an ordinary client
// does. StartMeasuredServer starts the server with the buffer budget a load test works against.
// Failures come back as values (status 0, ~0u, -1, false), and only ExpectServed raises test
// failures itself.
int Connect(int port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

}  // namespace

HttpReply Post(int port, const std::string& query, const std::string& body)
{
    HttpReply reply;
    int fd = Connect(port);
    if (fd < 0) return reply;
    // NonSSL is joined straight onto the query: ServerBinding2 goes out as ServerBinding2NonSSL.
    // Connection: close lets the read loop below take the end of the stream as the end of the
    // reply.
    std::string request = "POST /tmv/isapi/ZavIsapi.dll?" + query + "NonSSL HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                          "Content-Type: application/vorrin\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    // A short send counts as a failure. MSG_NOSIGNAL turns a connection the server has already
    // closed into an error here, where SIGPIPE would end the test process.
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size())) {
        ::close(fd);
        return reply;
    }
    std::string got;
    char buffer[65536];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        // The 30 seconds are for each wait, not for the whole reply. A timeout only ends the loop,
        // and what has arrived by then is still parsed.
        if (::poll(&p, 1, 30000) <= 0) break;
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        got.append(buffer, size_t(n));
    }
    ::close(fd);
    size_t end = got.find("\r\n\r\n");
    if (got.rfind("HTTP/1.1 ", 0) != 0 || end == std::string::npos) return reply;
    // The prefix is nine characters long, so "HTTP/1.1 200 OK" is read from its tenth and gives
    // 200.
    reply.status = std::atoi(got.c_str() + 9);
    reply.body = got.substr(end + 4);
    return reply;
}

int TunnelBinding(int port)
{
    HttpReply r = Post(port, "ServerBinding2", "ncacn_ip_tcp\n0\n127.0.0.1\n4022\nrobust-client\n1\n");
    if (r.status != 200 || r.body.rfind("0\r\n", 0) != 0) return 0;
    // The first line must be 0 and the id is the second: "0\r\n17\r\n" gives 17. Text that is no
    // number gives 0, the same as a failure.
    return std::atoi(r.body.c_str() + 3);
}

uint32_t RawCall(int port, const NdrInterface& iface, uint16_t opnum, const std::vector<uint8_t>& stub,
                 std::vector<uint8_t>* response)
{
    using namespace dcerpc;
    Socket s;
    if (ConnectTcp("127.0.0.1", uint16_t(port), 5000, &s) != 0) return ~0u;
    BindBody bind;
    ContextElement e;
    e.abstract = iface.syntax;
    e.transfers.push_back(kNdr20Syntax);
    bind.contexts.push_back(e);
    if (!s.SendAll(EncodeBind(kBind, 1, bind))) return ~0u;
    Header h;
    std::vector<uint8_t> pdu;
    if (ReadPdu(s, 0xFFFF, &h, &pdu) != ReadResult::kOk || h.type != kBindAck) return ~0u;
    // In fragments the server accepts.
    std::vector<uint8_t> wire;
    const size_t chunk = 4096;
    size_t sent = 0;
    // The test stands at the end so that an empty stub still sends one fragment, flagged both
    // first and last. A stub of 10000 bytes goes as 4096, 4096 and 1808, with 10000, 5904 and 1808
    // passed as the bytes remaining.
    do {
        size_t n = std::min(chunk, stub.size() - sent);
        uint8_t flags = (sent == 0 ? kFlagFirstFrag : 0) | (sent + n == stub.size() ? kFlagLastFrag : 0);
        AppendRequestFragment(&wire, 2, flags, uint32_t(stub.size() - sent), 0, opnum, stub.data() + sent, n);
        sent += n;
    } while (sent < stub.size());
    if (!s.SendAll(wire)) return ~0u;
    std::vector<uint8_t> out;
    for (;;) {
        if (ReadPdu(s, 0xFFFF, &h, &pdu) != ReadResult::kOk) return ~0u;
        ResponseFields f;
        if (!DecodeResponse(h, pdu.data() + kHeaderSize, h.fragLength - kHeaderSize - h.authLength, &f)) return ~0u;
        // A fault ends the call with its own status and leaves *response untouched, even if
        // earlier fragments were collected.
        if (h.type == kFault) return f.status;
        out.insert(out.end(), pdu.begin() + long(kHeaderSize + f.stubOffset), pdu.begin() + h.fragLength);
        if (h.flags & kFlagLastFrag) break;
    }
    if (response) *response = out;
    return 0;
}

bool Load(const TestServerProcess& server, uint32_t* connections, uint32_t* buffered)
{
    std::string text = "ncacn_ip_tcp:127.0.0.1[" + std::to_string(server.rpcPort) + "]";
    RPC_BINDING_HANDLE h = nullptr;
    if (RpcBindingFromStringBindingA(reinterpret_cast<const unsigned char*>(text.c_str()), &h) != 0) return false;
    uint32_t ret = 0;
    void* args[] = {connections, buffered};
    uint32_t status = NdrClientCallStatus(h, ServerMainTestInterface(), kServerLoadProbeOpnum, args, &ret);
    RpcBindingFree(&h);
    return status == 0;
}

long ProcStatus(int pid, const char* field)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    // The colon in the key keeps a field from matching a longer name. "VmHWM:" followed by blanks
    // and "5120 kB" gives 5120.
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
    return -1;
}

long RaiseFileLimit()
{
    rlimit r{};
    getrlimit(RLIMIT_NOFILE, &r);
    // Raising the soft limit to the hard one needs no privilege. The limit is read back so that
    // the result is the one in force.
    r.rlim_cur = r.rlim_max;
    setrlimit(RLIMIT_NOFILE, &r);
    getrlimit(RLIMIT_NOFILE, &r);
    return long(r.rlim_cur);
}

void ExpectServed(const TestServerProcess& server, bool tunnel)
{
    std::string text = "ncacn_ip_tcp:127.0.0.1[" + std::to_string(server.rpcPort) + "]";
    RPC_BINDING_HANDLE h = nullptr;
    ASSERT_EQ(RpcBindingFromStringBindingA(reinterpret_cast<const unsigned char*>(text.c_str()), &h), 0u);
    uint32_t a = 40, b = 2, sum = 0, ret = 7;
    void* args[] = {&a, &b, &sum};
    EXPECT_EQ(NdrClientCallStatus(h, kRpcTestInterface, kTestAdd, args, &ret), 0u) << "a valid call is answered";
    EXPECT_EQ(sum, 42u);
    RpcBindingFree(&h);
    if (tunnel) {
        CClientRpcConnection c;
        EXPECT_EQ(ConnectToTestServer(c, server, true), 0) << "a valid client binds through the tunnel";
    }
}

bool StartMeasuredServer(TestServerProcess& server, uint64_t budget, const std::vector<std::string>& extra,
                         bool http)
{
    const char* was = std::getenv("ASAN_OPTIONS");
    // Copied before setenv, which may invalidate the pointer getenv returned.
    const std::string saved = was ? was : "";
    ::setenv("ASAN_OPTIONS", ((saved.empty() ? "" : saved + ":") + "quarantine_size_mb=0").c_str(), 1);
    std::vector<std::string> switches = {"--plain-server", "--max-buffered", std::to_string(budget)};
    switches.insert(switches.end(), extra.begin(), extra.end());
    const bool started = server.Start(switches, http);
    if (was)
        ::setenv("ASAN_OPTIONS", saved.c_str(), 1);
    else
        ::unsetenv("ASAN_OPTIONS");
    return started;
}

int Connections::Open(int port)
{
    dcerpc::Socket s;
    if (dcerpc::ConnectTcp("127.0.0.1", uint16_t(port), 5000, &s) != 0) return -1;
    // The duplicate keeps the connection open after s goes out of scope. It belongs to fds_, so
    // callers may use it but must not close it.
    const int fd = ::dup(s.fd());
    if (fd >= 0) fds_.push_back(fd);
    return fd;
}

void Connections::CloseAll()
{
    for (int fd : fds_) ::close(fd);
    // Without this a second CloseAll, such as the destructor's, would close descriptor numbers
    // that may be in use again.
    fds_.clear();
}

}  // namespace robust
