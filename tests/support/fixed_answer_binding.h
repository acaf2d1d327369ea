// Test equipment: a server connection bound to a FixedAnswerServer.  The
// fixed answers take no NTLM and serve one connection: the binding is made
// as a workstation without an identity (a file named in `folder` that does
// not exist), on a machine that allows clear text, and the identity the
// other tests have is installed again once it is made.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include "rpc/server_rpc_connection.h"
#include "support/testserver_process.h"

// The binding's result (the server's interface list is read from the
// fixed answer as well, which a test's answer need not parse as one).
inline long BindToFixedAnswers(CServerRpcConnection& c, uint16_t port, const std::string& folder)
{
    TestWireIdentity::AllowPlain(true);
    setenv("ORVANTA_RPC_IDENTITY_FILE", (folder + "/none").c_str(), 1);
    c.SetProtocol("ncacn_ip_tcp");
    c.SetNetworkAddress("127.0.0.1");
    c.SetEndpoint(std::to_string(port).c_str());
    c.SetRpcExceptionHandler(BareBonesRpcExceptionHandler);
    c.SetRpcRetrySleep(1);
    const long bound = c.CreateBinding();
    TestWireIdentity::Install();
    return bound;
}
