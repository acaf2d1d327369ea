// The service proxy tests' peer: the testserver program and the binding of
// a proxy to it.
#include "proxies/service_fixture.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/registry_api.h"
#include "rpc/http_tunnel.h"

bool ServiceServer::Start(const std::vector<std::string>& extra)
{
    char pattern[] = "/tmp/proxies_service_XXXXXX";
    if (!mkdtemp(pattern)) {
        ADD_FAILURE() << "no temporary folder";
        return false;
    }
    dir_ = pattern;
    setenv("ORVANTA_REGISTRY_DIR", dir_.c_str(), 1);
    RegCloseHives();
    ResetIEVersionCheck();
    for (const char* v : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
        unsetenv(v);
    std::vector<std::string> argv = {ZAV_TESTSERVER_PATH, "--port", "0", "--http-port", "0"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    if (!child_.Start(argv)) {
        ADD_FAILURE() << "the test server does not start";
        return false;
    }
    std::string line;
    while (child_.ReadLine(&line, 20000)) {
        if (line.rfind("listening 127.0.0.1:", 0) == 0) rpc_ = std::stoi(line.substr(20));
        if (line.rfind("listening http 127.0.0.1:", 0) == 0) http_ = std::stoi(line.substr(25));
        if (line == "ready") break;
    }
    if (rpc_ <= 0 || http_ <= 0) {
        ADD_FAILURE() << "the test server tells no ports";
        return false;
    }
    SetHttpTunnelPorts(http_, 443);
    return true;
}

std::string ServiceServer::WaitForLine(const std::string& text)
{
    std::string line;
    while (child_.ReadLine(&line, 10000))
        if (line.find(text) != std::string::npos) return line;
    return "";
}

ServiceServer::~ServiceServer()
{
    child_.Stop(SIGTERM);
    RegCloseHives();
    unsetenv("ORVANTA_REGISTRY_DIR");
    if (!dir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
}

long ConnectService(CClientRpcConnection& c, const ServiceServer& server, bool tunnel)
{
    if (tunnel) {
        c.SetProtocol("ncacn_http");
        c.SetHttpAddress("127.0.0.1");
    } else {
        c.SetProtocol("ncacn_ip_tcp");
        c.SetEndpoint(std::to_string(server.rpcPort()).c_str());
        c.SetRpcExceptionHandler(DefaultRpcExceptionHandler);
    }
    c.SetNetworkAddress("127.0.0.1");
    c.SetRpcRetrySleep(1);
    c.SetRpcRetryCount(2);
    return c.CreateBinding();
}

std::string TransportName(bool tunnel) { return tunnel ? "tunnel" : "tcp"; }

std::string HexBytes(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}
