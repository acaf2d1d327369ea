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

#include "testserver/http_tunnel_options.h"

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
