// What the test server's HTTP tunnel is told: its listeners, the switches
// that make it fail on purpose, where its calls go and its time limits.
// Apart from the tunnel itself, so that the option table can fill it.
#pragma once

#include <cstdint>
#include <string>

namespace dcerpc {
class RpcServer;
}

struct HttpTunnelOptions {
    std::string address = "127.0.0.1";
    int httpPort = -1;   // -1: no plain listener; 0: a free port
    int httpsPort = -1;  // needs certFile and keyFile
    std::string certFile;
    std::string keyFile;
    int forcedStatus = 0;        // answer every query with this HTTP status
    unsigned long forcedCount = 0;  // ... only the first N queries (0: all)
    long truncateAt = -1;        // cut every reply body to this many bytes
    long truncateCallAt = -1;    // cut every "ServerRpc2" reply body to this many bytes
    int resultLineWidth = 0;     // pad the first reply line with blanks to this width
    uint16_t rpcPort = 0;        // where the calls go
    bool authenticate = false;   // bind to it at packet privacy with the process's NTLM identity
    // A request (the TLS handshake, its head and its body) must be whole
    // within requestTimeoutMs of its connection's acceptance, and its
    // answer taken within sendTimeoutMs; a connection silent for
    // silenceTimeoutMs ends sooner.
    int requestTimeoutMs = 30000;
    int sendTimeoutMs = 30000;
    int silenceTimeoutMs = 10000;
    // Whose buffer budget the bodies and answers count against (none: no
    // bound but the body and out limits).
    dcerpc::RpcServer* budget = nullptr;
};
