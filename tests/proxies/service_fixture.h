// The service proxy tests' peer: the testserver program on free ports (RPC
// and the HTTP tunnel), a private registry folder, and a helper that points
// a proxy at it over TCP or through the tunnel and binds it.
#pragma once

#include <string>
#include <vector>

#include "rpc/child_process.h"
#include "rpc/client_rpc_connection.h"

class ServiceServer {
public:
    // Starts the server with `extra` options; false (with a test failure)
    // when it does not come up.
    bool Start(const std::vector<std::string>& extra = {});
    ~ServiceServer();
    // Ends the server, keeping the registry folder.
    void Stop() { child_.Stop(SIGTERM); }
    int rpcPort() const { return rpc_; }
    // The next line of the server's output that holds `text` (the tunnel
    // logs every request with its body in hexadecimal); empty when none
    // comes within 10 seconds.
    std::string WaitForLine(const std::string& text);
    int httpPort() const { return http_; }

private:
    ChildProcess child_;
    std::string dir_;
    int rpc_ = 0;
    int http_ = 0;
};

// Configures `c` for the server (the tunnel, or TCP with the default
// exception handler), two attempts 1 ms apart, and binds it: 0 or the
// binding's status.
long ConnectService(CClientRpcConnection& c, const ServiceServer& server, bool tunnel);

// Bytes in lower-case hexadecimal, as the server logs a tunnel request's body.
std::string HexBytes(const std::string& bytes);
bool EndsWith(const std::string& text, const std::string& tail);

// The transport's name for parameterised test names.
std::string TransportName(bool tunnel);
