// testserver: plays the central server for the tests and the demo.  Listens
// on the endpoint table's TCP ports (shifted by --port-offset, or the ports
// given with --port) on 127.0.0.1, answers the management interface and the
// registered interfaces, and injects faults on request.  Runs until SIGINT
// or SIGTERM.
#include <malloc.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "rpcrt/dcerpc_server.h"
#include "rpcrt/ntlm_credentials.h"
#include "testserver/http_tunnel.h"
#include "testserver/jobs_db.h"
#include "testserver/main_interface.h"
#include "testserver/remote_db_faults.h"
#include "testserver/package_store.h"
#include "testserver/remote_db_sessions.h"
#include "testserver/schema_databases.h"
#include "testserver/tsql/tsql_server_state.h"
#include "testserver/server_interfaces.h"
#include "testserver/server_options.h"
#include "testserver/service_checkin.h"
#include "testserver/service_commander.h"
#include "testserver/test_interfaces.h"

namespace {

const uint16_t kEndpointPorts[] = {4022, 4023, 4024, 4025, 4026, 4050, 4051,
                                   4052, 4053, 4054, 4055, 4056, 4057, 4060};

// Hands the options of the process's services to them; 0, or the exit
// status once one is refused (with its message).
int ApplyServiceOptions(const ServerOptions& o)
{
    if (o.dbDir) remotedb::SetCatalogFolder(*o.dbDir);
    for (const std::string& fault : o.jobFaults)
        if (!jobs_server::AddJobFault(fault)) {
            std::fprintf(stderr, "testserver: unknown job fault %s\n", fault.c_str());
            return 2;
        }
    if (o.dbSlowFetchMs) remotedb::SetSlowRowFetch(*o.dbSlowFetchMs);
    if (o.dbLog && !remotedb::OpenStatementLog(*o.dbLog)) {
        std::fprintf(stderr, "testserver: cannot open the statement log %s\n", o.dbLog->c_str());
        return 1;
    }
    if (o.packageFolder) SetPackageFolder(*o.packageFolder);
    // Each scripted service takes its switches' texts in the order given.
    const struct {
        const std::vector<std::string>& texts;
        bool (*set)(const char*);
        const char* refusal;
    } scripts[] = {
        {o.commanderAnswers, SetCommanderAnswerSwitch, "--commander-answer needs N=TEXT"},
        {o.commanderStatuses, SetCommanderStatusSwitch, "--commander-status needs N=STATUS"},
        {o.checkinScripts, SetCheckinScriptSwitch, "--checkin-script needs a list of statuses, log and fault:N"},
        {o.rightsScripts, SetRightsScriptSwitch, "--rights-script needs a list of statuses, fault:N and lost"},
    };
    for (const auto& script : scripts)
        for (const std::string& text : script.texts)
            if (!script.set(text.c_str())) {
                std::fprintf(stderr, "testserver: %s\n", script.refusal);
                return 2;
            }
    if (o.checkinLog) SetUploadedLogFile(*o.checkinLog);
    for (const remotedb::DatabaseFault& f : o.dbFaults) remotedb::AddDatabaseFault(f);
    if (!o.serverVersion.empty()) remotedb::EngineServerState().SetVersion(o.serverVersion);
    if (!o.serverName.empty()) remotedb::EngineServerState().SetName(o.serverName);
    for (const auto& [name, error] : o.procedureAnswers)
        remotedb::EngineServerState().SetProcedureAnswer(name, {error, {}});
    return 0;
}

// NTLM at packet privacy for the users of the credential file; 0, or the
// exit status.
int UseCredentials(ServerOptions& o, dcerpc::RpcServer& server)
{
    if (o.requirePrivacy && o.credentialFile.empty()) {
        std::fprintf(stderr, "testserver: --require-privacy needs --ntlm-credentials\n");
        return 2;
    }
    if (o.credentialFile.empty()) return 0;
    auto store = std::make_shared<ntlm::CredentialStore>();
    uint32_t status = ntlm::LoadCredentialFile(o.credentialFile, store.get());
    if (status) {
        std::fprintf(stderr, "testserver: cannot use the credential file %s (error %u%s)\n", o.credentialFile.c_str(),
                     status, status == 5 ? ": it must be a regular file readable by its owner only" : "");
        return 1;
    }
    server.SetAuthentication(store, o.requirePrivacy);
    // The tunnel's own bindings to this server: at packet privacy, as the
    // first user of the file unless the process has an identity already.
    o.tunnel.authenticate = true;
    if (!std::getenv("ORVANTA_RPC_IDENTITY_FILE")) setenv("ORVANTA_RPC_IDENTITY_FILE", o.credentialFile.c_str(), 1);
    return 0;
}

// Opens the TCP ports, RPC over HTTP and the pipes, each announced; 0, or
// the exit status.
int Listen(ServerOptions& o, dcerpc::RpcServer& server)
{
    for (uint16_t p : o.ports) {
        uint16_t bound = 0;
        uint32_t status = server.ListenTcp(o.address, p, &bound);
        if (status) {
            std::fprintf(stderr, "testserver: cannot listen on %s:%u (error %u)\n", o.address.c_str(), unsigned(p),
                         status);
            return 1;
        }
        std::printf("listening %s:%u\n", o.address.c_str(), unsigned(bound));
        if (!o.tunnel.rpcPort) o.tunnel.rpcPort = bound;
    }
    // RPC over HTTP: the port asked for, else beside the endpoint table's
    // ports the shifted port 80 when this process may have it.
    const bool tablePorts = o.ncacnHttpPort < 0 && o.ports.size() == std::size(kEndpointPorts) &&
                            o.ports[0] == kEndpointPorts[0] + o.portOffset;
    if (o.ncacnHttpPort >= 0 || tablePorts) {
        uint16_t bound = 0;
        uint16_t wanted = uint16_t(o.ncacnHttpPort >= 0 ? o.ncacnHttpPort : 80 + long(o.portOffset));
        uint32_t status = server.ListenHttp(o.address, wanted, &bound);
        if (status == 0) {
            std::printf("listening ncacn_http %s:%u\n", o.address.c_str(), unsigned(bound));
        } else if (o.ncacnHttpPort >= 0) {
            std::fprintf(stderr, "testserver: cannot listen on %s:%u (error %u)\n", o.address.c_str(),
                         unsigned(wanted), status);
            return 1;
        } else {
            std::fprintf(stderr, "testserver: no RPC over HTTP on %s:%u (error %u)\n", o.address.c_str(),
                         unsigned(wanted), status);
        }
    }
    for (const std::string& pipe : o.pipes) {
        uint32_t status = server.ListenPipe(pipe);
        if (status) {
            std::fprintf(stderr, "testserver: cannot listen on pipe %s (error %u)\n", pipe.c_str(), status);
            return 1;
        }
        std::printf("listening pipe %s\n", pipe.c_str());
    }
    return 0;
}

// Prepares the databases, starts the RPC server and the tunnel, says
// "ready" and serves until SIGINT or SIGTERM; the exit status.
int Serve(ServerOptions& o)
{
    // Signals are taken by sigwait below; threads started later inherit the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    const std::string dbDir = o.dbDir.value_or("");
    if (int status = testdb::PrepareDatabases(dbDir, o.schema, o.seedFile)) return status;
    if (!o.seedFile.empty()) jobs_server::UseDatabase(dbDir, testdb::SeedAudioFolder(dbDir));

    dcerpc::RpcServer server;
    RegisterServerInterfaces(server);
    server.SetFaults(o.faults);
    server.SetLimits(o.limits);
    SetPackageStoreFaults(o.packageFaults);
    server.SetMaxFragment(uint16_t(o.maxFragment));
    if (int status = UseCredentials(o, server)) return status;
    if (int status = Listen(o, server)) return status;
    server.Start();
    HttpTunnelServer tunnelServer;
    if (o.tunnel.httpPort >= 0 || o.tunnel.httpsPort >= 0) {
        o.tunnel.address = o.address;
        o.tunnel.requestTimeoutMs = o.limits.pduTimeoutMs;
        o.tunnel.sendTimeoutMs = o.limits.sendTimeoutMs;
        o.tunnel.budget = &server;
        std::string error;
        if (!tunnelServer.Start(o.tunnel, &error)) {
            std::fprintf(stderr, "testserver: %s\n", error.c_str());
            server.Stop();
            return 1;
        }
        if (o.tunnel.httpPort >= 0) std::printf("listening http %s:%d\n", o.address.c_str(), tunnelServer.httpPort());
        if (o.tunnel.httpsPort >= 0)
            std::printf("listening https %s:%d\n", o.address.c_str(), tunnelServer.httpsPort());
    }
    std::printf("ready\n");
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    StopRpcTestInterfaces();
    tunnelServer.Stop();
    server.Stop();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Buffers of a quarter megabyte and more (large answers) are taken from
    // the system and given back to it as soon as they are freed, so that a
    // burst of large calls leaves no memory held afterwards.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    // A peer that drops a TLS connection mid-handshake must not end the
    // server: writes to a closed socket fail with EPIPE instead.
    ::signal(SIGPIPE, SIG_IGN);

    ServerOptions options;
    const ParsedOptions parsed = ParseServerOptions(std::vector<std::string>(argv + 1, argv + argc), &options);
    if (parsed.outcome == ParsedOptions::kHelp) {
        std::fputs(ServerUsage().c_str(), stdout);
        return 0;
    }
    if (parsed.outcome == ParsedOptions::kRefused) {
        std::fprintf(stderr, "testserver: %s\n", parsed.message.c_str());
        if (parsed.unknown) std::fputs(ServerUsage().c_str(), stderr);
        return 2;
    }
    if (int status = ApplyServiceOptions(options)) return status;
    if (options.ports.empty())
        for (uint16_t p : kEndpointPorts) {
            if (p + options.portOffset > 65535) {
                std::fprintf(stderr, "testserver: port offset %lu is too large\n", options.portOffset);
                return 2;
            }
            options.ports.push_back(uint16_t(p + options.portOffset));
        }
    return Serve(options);
}
