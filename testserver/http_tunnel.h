// The test server's side of the HTTP tunnel: the web extension's three
// queries over HTTP and HTTPS, forwarded as RPC calls to the server's own
// RPC port, with switches that make it fail on purpose.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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

class HttpTunnelServer {
public:
    HttpTunnelServer();
    ~HttpTunnelServer();
    // Opens the listeners; false with a message when one cannot be opened.
    bool Start(const HttpTunnelOptions& options, std::string* error);
    void Stop();
    int httpPort() const { return boundHttp_; }
    int httpsPort() const { return boundHttps_; }

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    int boundHttp_ = 0;
    int boundHttps_ = 0;
};
