// Fuzz target: the client's side of the HTTP tunnel as a server's replies
// reach it.  A peer on loopback reads each POST and answers 200 with the
// input's bytes as the body; the first byte picks the exchange: the binding
// (the interface table of the reply), a call of a procedure picked from the
// test server's tables (the result line and the out bytes read into the
// caller's buffers), or the release.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "ndr_args.h"
#include "rpc/client_rpc_connection.h"
#include "rpc/http_tunnel.h"
#include "rpc/http_tunnel_exchange.h"

namespace {

void Answer(int fd, const std::string& reply)
{
    // The request whole (head and the body its length announces), then the reply.
    std::string request;
    size_t end = std::string::npos, length = 0;
    for (;;) {
        if (end == std::string::npos && (end = request.find("\r\n\r\n")) != std::string::npos) {
            size_t at = request.find("Content-Length: ");
            length = at == std::string::npos ? 0 : size_t(std::strtoul(request.c_str() + at + 16, nullptr, 10));
        }
        if (end != std::string::npos && request.size() - end - 4 >= length) break;
        std::string more = fuzz::RecvSome(fd, 5000);
        if (more.empty()) return;
        request += more;
    }
    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/vorrin\r\nContent-Length: " +
                       std::to_string(reply.size()) + "\r\nConnection: close\r\n\r\n";
    fuzz::SendAll(fd, head.data(), head.size());
    fuzz::SendAll(fd, reply.data(), reply.size());
}

fuzz::LoopbackPeer& Peer()
{
    static auto* peer = [] {
        fuzz::PrivateFolder();
        for (const char* v : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            unsetenv(v);
        auto* p = new fuzz::LoopbackPeer(Answer);
        SetHttpTunnelPorts(p->port(), 443);
        return p;
    }();
    return *peer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4 || size > (1u << 20)) return 0;
    fuzz::Input in(data, size);
    const uint8_t mode = in.U8();
    const fuzz::ProcedureChoice choice = fuzz::ChooseProcedure(in.U8(), in.U16());
    Peer().SetReply(in.RestText());
    CClientRpcConnection c;
    c.SetProtocol("ncacn_http");
    c.SetHttpAddress("127.0.0.1");
    c.SetNetworkAddress("127.0.0.1");
    c.SetRpcRetryCount(1);
    c.SetRpcRetrySleep(0);
    switch (mode % 3) {
    case 0:
        (void)c.CreateBinding();
        c.SetBindingHandle(nullptr);  // nothing to release on the peer
        break;
    case 1: {
        c.SetBindingHandle(reinterpret_cast<void*>(intptr_t(1)));
        fuzz::NdrClientArgs args(*choice.proc, mode >> 2);
        (void)CHttpTunnelExchange::CallByTable(c, choice.proc->name, 0, *choice.proc, args.args());
        c.SetBindingHandle(nullptr);
        break;
    }
    default:
        c.SetBindingHandle(reinterpret_cast<void*>(intptr_t(1)));
        (void)c.FreeBinding();
        c.SetBindingHandle(nullptr);
        break;
    }
    return 0;
}
