// The service proxy tests' peer: the testserver program on free ports (RPC
// and the HTTP tunnel), a private registry folder, and a helper that points
// a proxy at it over TCP or through the tunnel and binds it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rpc/client_rpc_connection.h"
#include "support/testserver_process.h"

class ServiceServer {
public:
    // Starts the server with `extra` options; false (with a test failure)
    // when it does not come up.
    bool Start(const std::vector<std::string>& extra = {});
    // Ends the server, keeping the registry folder.
    void Stop() { server_.child.Stop(SIGTERM); }
    int rpcPort() const { return server_.rpcPort; }
    // The next line of the server's output that holds `text` (the tunnel
    // logs every request with its body in hexadecimal); empty when none
    // comes within 10 seconds.
    std::string WaitForLine(const std::string& text);
    int httpPort() const { return server_.httpPort; }
    const TestServerProcess& process() const { return server_; }

private:
    TestRegistryFolder folder_;
    TestServerProcess server_;
};

// Configures `c` for the server (the tunnel, or TCP with the default
// exception handler), two attempts 1 ms apart, and binds it: 0 or the
// binding's status.
long ConnectService(CClientRpcConnection& c, const ServiceServer& server, bool tunnel);

// A fixture of one proxy of type Proxy bound to its own server, through
// the tunnel (parameter true) or over TCP (false).
template <class Proxy>
class ServiceProxyTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server_.Start());
        ASSERT_EQ(ConnectService(c_, server_, GetParam()), 0);
    }
    void TearDown() override { c_.FreeBinding(); }

    ServiceServer server_;
    Proxy c_;
};

// Bytes in lower-case hexadecimal, as the server logs a tunnel request's body.
std::string HexBytes(const std::string& bytes);
bool EndsWith(const std::string& text, const std::string& tail);

// The transport's name for parameterised test names.
std::string TransportName(bool tunnel);
