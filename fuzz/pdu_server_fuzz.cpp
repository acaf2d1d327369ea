// Fuzz target: the RPC server as a client's bytes reach it.  One in-process
// server (the test server's main and service interfaces, NTLM accepted for
// one user) listens on loopback; each input is sent on a new connection as
// it stands, the sending side is closed, and the server's answer is read to
// its end.  Binds, alter_context, auth3, request fragments and their
// reassembly, and the NDR unmarshalling of whatever request gets through,
// all meet the input.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz_support.h"
#include "rpcrt/dcerpc_server.h"
#include "rpcrt/ntlm.h"
#include "testserver/main_interface.h"
#include "testserver/service_interfaces.h"

namespace {

struct Server {
    dcerpc::RpcServer rpc;
    uint16_t port = 0;
    Server()
    {
        fuzz::PrivateFolder();
        RegisterMainInterface(rpc);
        RegisterServiceInterfaces(rpc);
        auto store = std::make_shared<ntlm::CredentialStore>();
        std::string password = "Secret1";
        store->Add(ntlm::MakeCredentials("alice", "CLINIC", &password));
        rpc.SetAuthentication(store, false);
        if (rpc.ListenTcp("127.0.0.1", 0, &port) != 0) std::abort();
        rpc.Start();
    }
};

Server& TheServer()
{
    static Server* server = new Server;  // lives to the process's end
    return *server;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    Server& s = TheServer();
    int fd = fuzz::ConnectLoopback(s.port);
    if (fd < 0) return 0;
    fuzz::SendAll(fd, data, size);
    ::shutdown(fd, SHUT_WR);
    // The server ends the connection when the input ends or fails.
    fuzz::Drain(fd, 5000);
    ::close(fd);
    return 0;
}
