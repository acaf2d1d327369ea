// The session tests' server start-up, registry settings and recording client.
#include "support/session_fixture.h"

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>

#include "common/client_log.h"
#include "common/registry.h"
#include "platform/registry_api.h"
#include "rpcrt/rpc_runtime.h"
#include "rpc/http_tunnel.h"
#include "support/machine_settings_guard.h"
#include "testserver/main_interface.h"

// Runs the testserver program as a child process and points the client under test at it. Start
// tries port blocks until a server prints ready, and only then writes the endpoint offset to the
// registry and sets the tunnel port. Restart reuses the switches Start kept, and Requests asks the
// running server for its count. TestClient is the session's side: it answers logon prompts from
// script and uses known to remember whether a logon is held.
bool SessionServer::Start(const std::vector<std::string>& extra)
{
    if (!folder_.Create("session_")) return false;
    setenv("APPDATA", folder_.path().c_str(), 1);
    // The sessions go over TCP (at packet privacy) and through the tunnel
    // without TLS, which the machine then allows.
    TestWireIdentity::AllowPlain(true);
    // Process id and time together make test programs that run at once try different blocks.
    std::mt19937 random(unsigned(getpid()) * 7919u + unsigned(time(nullptr)));
    // A block of the endpoint table's ports that nobody else uses: a server
    // that cannot listen on one of them ends at once, and another block is
    // tried.
    for (int attempt = 0; attempt < 20; ++attempt) {
        // Offsets run from 20000 to 49999, which puts the main port, 4022 + offset, between 24022
        // and 54021.
        int offset = 20000 + int(random() % 30000);
        std::vector<std::string> argv = {ZAV_TESTSERVER_PATH, "--port-offset", std::to_string(offset), "--http-port", "0"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        const std::vector<std::string> privacy = TestServerPrivacySwitches();
        argv.insert(argv.end(), privacy.begin(), privacy.end());
        // A program that cannot be started at all would fail on any block, so this gives up at
        // once. Only a server that never gets ready leads to another try.
        if (!child_.Start(argv)) return false;
        std::string line;
        bool ready = false;
        while (child_.ReadLine(&line, 20000)) {
            // The prefix has 25 characters, so what follows it is the port the server really got
            // for the 0 in its switches.
            if (line.rfind("listening http 127.0.0.1:", 0) == 0) httpPort_ = std::stoi(line.substr(25));
            if (line == "ready") {
                ready = true;
                break;
            }
        }
        if (!ready) {
            child_.Stop(SIGTERM);
            continue;
        }
        argv_ = argv;
        offset_ = offset;
        // Nothing is written to HKEY_LOCAL_MACHINE unless this check passes. On failure the child
        // keeps running until Stop or the destructor.
        if (const ::testing::AssertionResult own = MachineHiveIsTheTests(); !own) {
            ADD_FAILURE() << "the server's ports are not written: " << own.message();
            return false;
        }
        CRegistry machine("SOFTWARE\\Orvanta\\Sonvale\\Client", HKEY_LOCAL_MACHINE, 1, 0);
        machine.SetValue("EndpointPortOffset", (unsigned long)offset);
        SetHttpTunnelPorts(httpPort_, 443);
        return true;
    }
    return false;
}

bool SessionServer::Restart()
{
    child_.Stop(SIGTERM);
    if (argv_.empty() || !child_.Start(argv_)) return false;
    std::string line;
    while (child_.ReadLine(&line, 20000)) {
        if (line.rfind("listening http 127.0.0.1:", 0) == 0) httpPort_ = std::stoi(line.substr(25));
        if (line == "ready") {
            // The offset is part of argv_, so the registry value still holds. The HTTP port was
            // asked for as 0 and may differ now, so it is set again.
            SetHttpTunnelPorts(httpPort_, 443);
            return true;
        }
    }
    return false;
}

long SessionServer::Requests()
{
    std::string text = "ncacn_ip_tcp:127.0.0.1[" + std::to_string(mainPort()) + "]";
    RPC_BINDING_HANDLE h = nullptr;
    if (RpcBindingFromStringBindingA(reinterpret_cast<const unsigned char*>(text.c_str()), &h) != 0) return -1;
    // At packet privacy, as the server asks.
    RpcBindingSetAuthInfoA(h, nullptr, RPC_C_AUTHN_LEVEL_PKT_PRIVACY, RPC_C_AUTHN_WINNT, nullptr, RPC_C_AUTHZ_NONE);
    uint32_t requests = 0, connections = 0, ret = 0;
    void* args[] = {&requests, &connections};
    uint32_t status = NdrClientCallStatus(h, ServerMainTestInterface(), kServerProbeOpnum, args, &ret);
    RpcBindingFree(&h);
    if (status) return -1;
    ++probes_;
    // Takes the probes themselves out of the count: if the third successful probe reads 12, the
    // answer is 9.
    return long(requests) - probes_;
}

std::string SessionServer::LogText() const
{
    std::ifstream in(static_cast<const char*>(GetGlobalLogFileName()));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int TestClient::GetPassword(CString& out)
{
    // A held logon is given again without a prompt. CanRetryLogin clears known, so the next call
    // moves on to the next script entry.
    if (!known) {
        if (!PromptsAllowed()) {
            // A refused prompt uses up no script entry, so the answer is still there for a later
            // one.
            ++refusedPrompts;
            return 0;
        }
        ++prompts;
        if (script.empty() || script.front().user.empty()) {
            // An entry with an empty user is one cancelled prompt and is used up. An empty script
            // cancels too.
            if (!script.empty()) script.pop_front();
            return 0;
        }
        user = script.front().user;
        password = script.front().password;
        script.pop_front();
        known = true;
    }
    out = password.c_str();
    return 1;
}

int TestClient::GetUserNameA(CString& out)
{
    out = user.c_str();
    return known ? 1 : 0;
}

long TestClient::GetCommanderData(int, CCommanderRpcConnection*, CString& protocol, CString& address)
{
    protocol = commanderProtocol.c_str();
    address = commanderAddress.c_str();
    return commanderResult;
}

std::string TransportName(const ::testing::TestParamInfo<bool>& info) { return info.param ? "tunnel" : "tcp"; }
