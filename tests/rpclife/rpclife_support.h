// Test equipment of the rpclife tests: the testserver program with its
// output read away on a thread of its own (its request log would otherwise
// fill the pipe under many calls), and the set-up of a connection that can
// go over TCP or through the tunnel.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "rpc/client_rpc_connection.h"
#include "support/testserver_process.h"

class DrainedTestServer : public TestServerProcess {
public:
    bool Start(const std::vector<std::string>& extra = {})
    {
        if (!TestServerProcess::Start(extra)) return false;
        drain_ = std::thread([this] {
            std::string line;
            while (!stop_) child.ReadLine(&line, 100);
        });
        return true;
    }
    ~DrainedTestServer()
    {
        stop_ = true;
        if (drain_.joinable()) drain_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread drain_;
};

// Points `c` at the server over "ncacn_ip_tcp" or through the tunnel
// ("ncacn_http"), with the default handler and short pauses either way.
inline void PointAt(CClientRpcConnection& c, const TestServerProcess& server, bool tunnel)
{
    // The tunnel without TLS is the plain form: the machine allows it.
    if (tunnel) TestWireIdentity::AllowPlain(true);
    c.SetProtocol(tunnel ? "ncacn_http" : "ncacn_ip_tcp");
    c.SetHttpAddress("127.0.0.1");
    c.SetNetworkAddress("127.0.0.1");
    c.SetEndpoint(std::to_string(server.rpcPort).c_str());
    c.SetRpcExceptionHandler(DefaultRpcExceptionHandler);
    c.SetRpcRetrySleep(1);
    c.SetRpcRetryCount(3);
}
