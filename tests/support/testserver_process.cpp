// The testserver program for tests: start-up on free ports, the request
// probe, the per-test registry folder and the connection helpers.
#include "support/testserver_process.h"

#include <stdlib.h>

#include <chrono>
#include <filesystem>

#include "platform/registry_api.h"
#include "platform/rpc_runtime.h"
#include "rpc/http_tunnel.h"
#include "testserver/main_interface.h"

bool TestServerProcess::Start(const std::vector<std::string>& extra, bool http)
{
    std::vector<std::string> argv = {ZAV_TESTSERVER_PATH, "--port", "0"};
    if (http) argv.insert(argv.end(), {"--http-port", "0"});
    argv.insert(argv.end(), extra.begin(), extra.end());
    if (!child.Start(argv)) return false;
    // A seeded database takes a while on a loaded machine (the sanitizer
    // build, many tests at once): the server has a minute and a half to be
    // ready, however long each step takes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    std::string line;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0 || !child.ReadLine(&line, int(left))) break;
        if (line.rfind("listening 127.0.0.1:", 0) == 0) rpcPort = std::stoi(line.substr(20));
        if (line.rfind("listening http 127.0.0.1:", 0) == 0) httpPort = std::stoi(line.substr(25));
        if (line.rfind("listening https 127.0.0.1:", 0) == 0) httpsPort = std::stoi(line.substr(26));
        if (line.rfind("listening ncacn_http 127.0.0.1:", 0) == 0) ncacnHttpPort = std::stoi(line.substr(31));
        if (line == "ready") {
            if (http) SetHttpTunnelPorts(httpPort, httpsPort ? httpsPort : 443);
            return rpcPort > 0 && (!http || httpPort > 0);
        }
    }
    return false;
}

long TestServerProcess::Requests()
{
    std::string text = "ncacn_ip_tcp:127.0.0.1[" + std::to_string(rpcPort) + "]";
    RPC_BINDING_HANDLE h = nullptr;
    if (RpcBindingFromStringBindingA(reinterpret_cast<const unsigned char*>(text.c_str()), &h) != 0) return -1;
    uint32_t requests = 0, connections = 0, ret = 0;
    void* args[] = {&requests, &connections};
    uint32_t status = NdrClientCallStatus(h, ServerMainTestInterface(), kServerProbeOpnum, args, &ret);
    RpcBindingFree(&h);
    if (status) return -1;
    ++probes_;
    return long(requests) - probes_;
}

bool TestRegistryFolder::Create(const std::string& prefix)
{
    std::string pattern = "/tmp/" + prefix + "XXXXXX";
    if (!mkdtemp(pattern.data())) return false;
    dir_ = pattern;
    setenv("ORVANTA_REGISTRY_DIR", dir_.c_str(), 1);
    RegCloseHives();
    ResetIEVersionCheck();
    for (const char* v : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
        unsetenv(v);
    return true;
}

TestRegistryFolder::~TestRegistryFolder()
{
    if (dir_.empty()) return;
    RegCloseHives();
    unsetenv("ORVANTA_REGISTRY_DIR");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

void PointAtTestServer(CClientRpcConnection& c, const TestServerProcess& server, bool tunnel,
                       RPCEXCEPTIONHANDLER tcpHandler, const char* httpProtocol)
{
    if (tunnel) {
        c.SetProtocol(httpProtocol);
        c.SetHttpAddress("127.0.0.1");
    } else {
        c.SetProtocol("ncacn_ip_tcp");
        c.SetEndpoint(std::to_string(server.rpcPort).c_str());
        c.SetRpcExceptionHandler(tcpHandler);
    }
    c.SetNetworkAddress("127.0.0.1");
}

long ConnectToTestServer(CClientRpcConnection& c, const TestServerProcess& server, bool tunnel)
{
    PointAtTestServer(c, server, tunnel);
    c.SetRpcRetrySleep(1);
    c.SetRpcRetryCount(2);
    return c.CreateBinding();
}
