// Test equipment shared by the tests that talk to the testserver program:
// the program started on free ports (its "listening ..." lines read up to
// "ready"), the server's request count, a private registry folder per test,
// and the helpers that point a connection at the server over TCP or
// through the HTTP tunnel.
#pragma once

#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/registry_folder.h"
#include "rpc/client_rpc_connection.h"

// The NTLM identity of the test process and of the programs it starts, as
// a workstation has it: one user with a random password in a file of mode
// 0600 named by ORVANTA_RPC_IDENTITY_FILE (made once per process, removed
// at its end).  The test server accepts that user at packet privacy.
class TestWireIdentity {
public:
    // Makes the file (once) and sets the variable; false when it cannot.
    static bool Install();
    static const std::string& Path();
    static const std::string& User();
    static const std::string& Password();
    // Sets or removes the machine setting that allows RPC in clear text
    // (in the registry the test points at): for the tests of the plain form.
    // Refused, as a failure of the test, when the machine hive does not lie
    // in ORVANTA_REGISTRY_DIR; false when not written.
    static bool AllowPlain(bool allow);
};

namespace dcerpc {
class RpcServer;
}
// Makes a server of the test's own accept the process's identity at packet
// privacy, and, with requirePrivacy, nothing in clear text.
bool AcceptTestIdentity(dcerpc::RpcServer& server, bool requirePrivacy = true);

// The switches that make a testserver program take the process's identity
// at packet privacy and nothing in clear text (the identity installed
// first); empty when the identity cannot be made.
std::vector<std::string> TestServerPrivacySwitches();

class TestServerProcess {
public:
    // Starts the server with "--port 0" (and "--http-port 0" when http) and
    // the extra switches; true once it is ready with its RPC port, and its
    // HTTP port when http.  The tunnel's ports are then set to the server's
    // HTTP and HTTPS ports (443 without HTTPS).  The server accepts the
    // process's identity (TestWireIdentity) and answers nothing without
    // packet privacy ("--ntlm-credentials", "--require-privacy"), unless
    // the extra switches name credentials of their own, or hold
    // "--plain-server" (taken out, not passed on): then it takes no NTLM.
    bool Start(const std::vector<std::string>& extra = {}, bool http = true);
    // RPC requests that reached the server so far, the probes' own not
    // counted (the tunnel's calls reach it as RPC requests too); -1 when
    // the probe fails.
    long Requests();

    ChildProcess child;
    int rpcPort = 0;
    int httpPort = 0;
    int httpsPort = 0;
    int ncacnHttpPort = 0;  // RPC over HTTP, with "--ncacn-http-port 0"

private:
    long probes_ = 0;
};

// A temporary folder that holds the registry of one test, with the HTTP
// proxies of the environment cleared; removed when the object goes.
class TestRegistryFolder : public TempRegistryFolder {
public:
    // Makes <temporary folder>/<prefix>XXXXXX and points the registry at it; false when
    // the folder cannot be made.
    bool Create(const std::string& prefix);
};

// Points `c` at the server: through the tunnel ("ncacn_http" or
// `httpProtocol`, no exception handler) or over TCP with `tcpHandler`.
void PointAtTestServer(CClientRpcConnection& c, const TestServerProcess& server, bool tunnel,
                       RPCEXCEPTIONHANDLER tcpHandler = DefaultRpcExceptionHandler,
                       const char* httpProtocol = "ncacn_http");
// Registers a client with the server as the programs do (over a main
// connection of its own) and gives `c` the token: the server's database
// channel answers only a registered client.  0 or the status.
long RegisterAtTestServer(CClientRpcConnection& c, const TestServerProcess& server, const char* name = "station-db");
// PointAtTestServer, two attempts 1 ms apart, and the binding: 0 or the
// binding's status.
long ConnectToTestServer(CClientRpcConnection& c, const TestServerProcess& server, bool tunnel);
