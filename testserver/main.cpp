// testserver: plays the central server for the tests and the demo.  Listens
// on the endpoint table's TCP ports (shifted by --port-offset, or the ports
// given with --port) on 127.0.0.1, answers the management interface and the
// registered interfaces, and injects faults on request.  Runs until SIGINT
// or SIGTERM.
#include <malloc.h>
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
#include "testserver/service_checkin.h"
#include "testserver/service_commander.h"
#include "testserver/test_interfaces.h"

namespace {

const uint16_t kEndpointPorts[] = {4022, 4023, 4024, 4025, 4026, 4050, 4051,
                                   4052, 4053, 4054, 4055, 4056, 4057, 4060};

void Usage(FILE* out)
{
    std::fputs(
        "Usage: testserver [options]\n"
        "Test and demonstration server of the dictation client family.\n"
        "\n"
        "  --address ADDR       listen on ADDR (default 127.0.0.1)\n"
        "  --port-offset N      add N to every port of the endpoint table\n"
        "                       (4022-4026, 4050-4057, 4060)\n"
        "  --port P             listen on port P only (repeatable; 0 picks a free port)\n"
        "  --pipe NAME          also listen on the local pipe NAME, e.g. \\pipe\\svcomm (repeatable)\n"
        "  --ncacn-http-port P  also answer RPC over HTTP (\"ncacn_http\") on port P (0 picks a\n"
        "                       free port); with the endpoint table's ports, 80 shifted by\n"
        "                       --port-offset, when it can be had\n"
        "  --refuse             reset every connection as soon as it is accepted\n"
        "  --drop-after N       answer the first N requests, then drop the connection of every later one\n"
        "  --drop-alter-context lose the connection of every alter_context (a second interface)\n"
        "  --fault-opnum N      answer procedure N of every interface but management with a fault\n"
        "  --fault-status S     status of that fault (decimal or 0x hex; default 1726)\n"
        "  --max-fragment B     largest fragment the server sends or accepts (default 5840)\n"
        "  --max-connections N  RPC connections open at once (default 256; more are closed)\n"
        "  --idle-timeout MS    end an RPC connection silent this long (default 300000)\n"
        "  --pdu-timeout MS     end an RPC connection whose PDU takes longer, and a tunnel\n"
        "                       connection whose request is not whole by then (default 30000)\n"
        "  --send-timeout MS    end an RPC or tunnel connection whose answer waits longer\n"
        "                       (default 30000)\n"
        "  --max-buffered B     bytes held at once for requests and answers, the tunnel's\n"
        "                       bodies and answers included (default 134217728)\n"
        "  --ntlm-credentials F accept NTLM at packet privacy for the users of file F\n"
        "                       (\"user:password\" or \"DOMAIN\\user:password\" a line, mode 0600)\n"
        "  --require-privacy    answer every call without NTLM packet privacy with 1747\n"
        "  --http-port P        also answer the HTTP tunnel on port P (0 picks a free port)\n"
        "  --https-port P       the same over HTTPS, with --cert FILE and --key FILE (PEM)\n"
        "  --http-status S      answer every tunnel query with HTTP status S\n"
        "  --http-status-count N  ... only the first N queries\n"
        "  --truncate-reply B   cut every tunnel reply body to B bytes\n"
        "  --truncate-call-reply B  the same for the replies of calls (ServerRpc2) only\n"
        "  --result-line-width W  pad the first tunnel reply line with blanks to W characters\n"
        "  --db-dir DIR         keep the remote database channel's databases in DIR\n"
        "                       (default: a new temporary folder)\n"
        "  --db-fault TEXT      fail every statement containing TEXT (repeatable; the\n"
        "                       three options below apply to the last one given)\n"
        "  --db-fault-error N   ... with SQL Server error N and its wording (default 1205)\n"
        "  --db-fault-count N   ... only the first N such statements\n"
        "  --db-fault-names A,B ... the names in the message (constraint, table...)\n"
        "  --db-log FILE        append every database channel operation to FILE\n"
        "  --db-slow-fetch-ms MS  every fetch of a block of rows waits MS milliseconds\n"
        "  --db-server-version TEXT  the answer of SELECT @@version\n"
        "  --db-server-name NAME     the answer of SELECT @@SERVERNAME (the local server)\n"
        "  --db-procedure NAME=N     fail every call of stored procedure NAME with error N\n"
        "  --schema             create the tables of the five databases in --db-dir\n"
        "  --seed FILE          ... and load the sample rows of FILE into new ones; \"demo\" the\n"
        "                       demonstration world, \"bench:N\" N jobs for benchmarks; the job\n"
        "                       procedures then act on these databases\n"
        "  --job-fault K=V      job procedure fault: ris-override=JOB, fail=JOB, stall=MS,\n"
        "                       time-zone=S, job-number=S, feature=N:0|1, lost-reply=S (repeatable)\n"
        "  --packages DIR       serve the auto-upgrade packages of DIR (DIR/<product>/<application>\n"
        "                       with a manifest.tsv, read at every Connect)\n"
        "  --au-connect-status S  every auto-upgrade Connect answers S\n"
        "  --au-fail-after N    a download fails at the block after N blocks of an item\n"
        "  --au-slow-ms MS      every download block waits MS milliseconds\n"
        "  --au-item-count N    OpenPackage2 reports N items, whatever the block holds\n"
        "  --au-count-beyond-buffer  every block answers one byte more than was asked\n"
        "  --commander-answer N=TEXT  the commander answers TEXT for service N (may be empty)\n"
        "  --commander-status N=S  the commander fails service N with status S\n"
        "  --checkin-script LIST  answer the check-ins from LIST (N a status, \"log\" asks for\n"
        "                       the client log, \"fault:N\" loses the call), then 0\n"
        "  --checkin-log FILE   write every uploaded client log to FILE (imploded)\n"
        "  --rights-script LIST  answer the user-rights fetches from LIST (0 the record, N\n"
        "                       refused with N, \"fault:N\" fails the call, \"lost\" loses\n"
        "                       the call with its connection, \"slow:MS\" the record after\n"
        "                       MS ms), then with the record\n"
        "  --help               show this text\n"
        "\n"
        "Prints \"listening ADDR:PORT\" for each port, then \"ready\", and runs until\n"
        "interrupted.\n",
        out);
}

bool Number(const char* text, unsigned long max, unsigned long* out)
{
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    unsigned long v = std::strtoul(text, &end, 0);
    if (errno || *end || v > max) return false;
    *out = v;
    return true;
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
    std::string address = "127.0.0.1";
    unsigned long offset = 0;
    std::vector<uint16_t> ports;
    std::vector<std::string> pipes;
    long ncacnHttpPort = -1;
    dcerpc::FaultInjection faults;
    dcerpc::ServerLimits limits;
    HttpTunnelOptions tunnel;
    unsigned long maxFragment = dcerpc::kDefaultMaxFrag;
    std::string credentialFile;
    bool requirePrivacy = false;
    std::vector<remotedb::DatabaseFault> dbFaults;
    std::string dbDir, seedFile;
    bool schema = false;
    std::string serverVersion, serverName;
    std::vector<std::pair<std::string, int32_t>> procedureAnswers;
    PackageStoreFaults packageFaults;

    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        unsigned long n = 0;
        auto needNumber = [&](unsigned long max) {
            if (!Number(value, max, &n)) {
                std::fprintf(stderr, "testserver: %s needs a number up to %lu\n", a.c_str(), max);
                std::exit(2);
            }
            ++i;
        };
        if (a == "--help" || a == "-h") {
            Usage(stdout);
            return 0;
        } else if (a == "--address" && value) {
            address = value;
            ++i;
        } else if (a == "--port-offset") {
            needNumber(60000);
            offset = n;
        } else if (a == "--port") {
            needNumber(65535);
            ports.push_back(uint16_t(n));
        } else if (a == "--ncacn-http-port") {
            needNumber(65535);
            ncacnHttpPort = long(n);
        } else if (a == "--pipe" && value) {
            pipes.push_back(value);
            ++i;
        } else if (a == "--refuse") {
            faults.refuse = true;
        } else if (a == "--drop-after") {
            needNumber(0xFFFFFFFFul);
            faults.dropAfter = n;
        } else if (a == "--drop-alter-context") {
            faults.dropAlterContext = true;
        } else if (a == "--fault-opnum") {
            needNumber(65535);
            faults.faultOpnum = int(n);
        } else if (a == "--fault-status") {
            needNumber(0xFFFFFFFFul);
            faults.faultStatus = uint32_t(n);
        } else if (a == "--http-port") {
            needNumber(65535);
            tunnel.httpPort = int(n);
        } else if (a == "--https-port") {
            needNumber(65535);
            tunnel.httpsPort = int(n);
        } else if (a == "--cert" && value) {
            tunnel.certFile = value;
            ++i;
        } else if (a == "--key" && value) {
            tunnel.keyFile = value;
            ++i;
        } else if (a == "--http-status") {
            needNumber(999);
            tunnel.forcedStatus = int(n);
        } else if (a == "--http-status-count") {
            needNumber(0xFFFFFFFFul);
            tunnel.forcedCount = n;
        } else if (a == "--truncate-reply") {
            needNumber(0x7FFFFFFFul);
            tunnel.truncateAt = long(n);
        } else if (a == "--truncate-call-reply") {
            needNumber(0x7FFFFFFFul);
            tunnel.truncateCallAt = long(n);
        } else if (a == "--result-line-width") {
            needNumber(100000);
            tunnel.resultLineWidth = int(n);
        } else if (a == "--max-fragment") {
            needNumber(65535);
            maxFragment = n;
        } else if (a == "--max-connections") {
            needNumber(100000);
            limits.maxConnections = n ? n : 1;
        } else if (a == "--idle-timeout") {
            needNumber(86400000);
            limits.idleTimeoutMs = int(n);
        } else if (a == "--pdu-timeout") {
            needNumber(86400000);
            limits.pduTimeoutMs = int(n);
        } else if (a == "--send-timeout") {
            needNumber(86400000);
            limits.sendTimeoutMs = int(n);
        } else if (a == "--max-buffered") {
            needNumber(0xFFFFFFFFul);
            limits.maxBufferedBytes = n;
        } else if (a == "--ntlm-credentials" && value) {
            credentialFile = value;
            ++i;
        } else if (a == "--db-dir" && value) {
            remotedb::SetCatalogFolder(value);
            dbDir = value;
            ++i;
        } else if (a == "--schema") {
            schema = true;
        } else if (a == "--seed" && value) {
            seedFile = value;
            ++i;
        } else if (a == "--job-fault" && value) {
            if (!jobs_server::AddJobFault(value)) {
                std::fprintf(stderr, "testserver: unknown job fault %s\n", value);
                return 2;
            }
            ++i;
        } else if (a == "--db-fault" && value) {
            remotedb::DatabaseFault fault;
            fault.pattern = value;
            dbFaults.push_back(fault);
            ++i;
        } else if ((a == "--db-fault-error" || a == "--db-fault-count" || a == "--db-fault-names") && value &&
                   dbFaults.empty()) {
            std::fprintf(stderr, "testserver: %s follows a --db-fault\n", a.c_str());
            return 2;
        } else if (a == "--db-fault-error") {
            needNumber(0x7FFFFFFFul);
            dbFaults.back().errorNumber = int32_t(n);
        } else if (a == "--db-fault-count") {
            needNumber(0x7FFFFFFFul);
            dbFaults.back().count = long(n);
        } else if (a == "--db-fault-names" && value) {
            std::string names = value;
            for (size_t at = 0;;) {
                size_t comma = names.find(',', at);
                dbFaults.back().names.push_back(names.substr(at, comma - at));
                if (comma == std::string::npos) break;
                at = comma + 1;
            }
            ++i;
        } else if (a == "--db-slow-fetch-ms") {
            needNumber(60000);
            remotedb::SetSlowRowFetch(unsigned(n));
        } else if (a == "--db-log" && value) {
            if (!remotedb::OpenStatementLog(value)) {
                std::fprintf(stderr, "testserver: cannot open the statement log %s\n", value);
                return 1;
            }
            ++i;
        } else if (a == "--db-server-version" && value) {
            serverVersion = value;
            ++i;
        } else if (a == "--db-server-name" && value) {
            serverName = value;
            ++i;
        } else if (a == "--db-procedure" && value) {
            std::string answer = value;
            size_t eq = answer.find('=');
            unsigned long number = 0;
            if (eq == std::string::npos || eq == 0 || !Number(answer.c_str() + eq + 1, 0x7FFFFFFFul, &number)) {
                std::fprintf(stderr, "testserver: --db-procedure needs NAME=ERROR\n");
                return 2;
            }
            procedureAnswers.emplace_back(answer.substr(0, eq), int32_t(number));
            ++i;
        } else if (a == "--packages" && value) {
            SetPackageFolder(value);
            ++i;
        } else if (a == "--au-connect-status" && value) {
            packageFaults.connectStatus = int32_t(std::strtol(value, nullptr, 0));
            ++i;
        } else if (a == "--au-fail-after") {
            needNumber(0x7FFFFFFFul);
            packageFaults.failAfterBlocks = long(n);
        } else if (a == "--au-slow-ms") {
            needNumber(60000);
            packageFaults.slowBlockMs = unsigned(n);
        } else if (a == "--au-item-count") {
            needNumber(0x7FFFFFFFul);
            packageFaults.reportedItemCount = long(n);
        } else if (a == "--au-count-beyond-buffer") {
            packageFaults.countBeyondBuffer = true;
        } else if (a == "--commander-answer" && value) {
            if (!SetCommanderAnswerSwitch(value)) {
                std::fprintf(stderr, "testserver: %s needs N=TEXT\n", a.c_str());
                return 2;
            }
            ++i;
        } else if (a == "--commander-status" && value) {
            if (!SetCommanderStatusSwitch(value)) {
                std::fprintf(stderr, "testserver: %s needs N=STATUS\n", a.c_str());
                return 2;
            }
            ++i;
        } else if (a == "--checkin-script" && value) {
            if (!SetCheckinScriptSwitch(value)) {
                std::fprintf(stderr, "testserver: %s needs a list of statuses, log and fault:N\n", a.c_str());
                return 2;
            }
            ++i;
        } else if (a == "--rights-script" && value) {
            if (!SetRightsScriptSwitch(value)) {
                std::fprintf(stderr, "testserver: %s needs a list of statuses, fault:N and lost\n", a.c_str());
                return 2;
            }
            ++i;
        } else if (a == "--checkin-log" && value) {
            SetUploadedLogFile(value);
            ++i;
        } else if (a == "--require-privacy") {
            requirePrivacy = true;
        } else {
            std::fprintf(stderr, "testserver: unknown option %s\n", a.c_str());
            Usage(stderr);
            return 2;
        }
    }
    for (const remotedb::DatabaseFault& f : dbFaults) remotedb::AddDatabaseFault(f);
    if (!serverVersion.empty()) remotedb::EngineServerState().SetVersion(serverVersion);
    if (!serverName.empty()) remotedb::EngineServerState().SetName(serverName);
    for (const auto& [name, error] : procedureAnswers) remotedb::EngineServerState().SetProcedureAnswer(name, {error, {}});
    if (ports.empty())
        for (uint16_t p : kEndpointPorts) {
            if (p + offset > 65535) {
                std::fprintf(stderr, "testserver: port offset %lu is too large\n", offset);
                return 2;
            }
            ports.push_back(uint16_t(p + offset));
        }

    // Signals are taken by sigwait below; threads started later inherit the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    if (int status = testdb::PrepareDatabases(dbDir, schema, seedFile)) return status;
    if (!seedFile.empty()) jobs_server::UseDatabase(dbDir, testdb::SeedAudioFolder(dbDir));

    dcerpc::RpcServer server;
    RegisterServerInterfaces(server);
    server.SetFaults(faults);
    server.SetLimits(limits);
    SetPackageStoreFaults(packageFaults);
    server.SetMaxFragment(uint16_t(maxFragment));
    if (requirePrivacy && credentialFile.empty()) {
        std::fprintf(stderr, "testserver: --require-privacy needs --ntlm-credentials\n");
        return 2;
    }
    if (!credentialFile.empty()) {
        auto store = std::make_shared<ntlm::CredentialStore>();
        uint32_t status = ntlm::LoadCredentialFile(credentialFile, store.get());
        if (status) {
            std::fprintf(stderr, "testserver: cannot use the credential file %s (error %u%s)\n",
                         credentialFile.c_str(), status,
                         status == 5 ? ": it must be a regular file readable by its owner only" : "");
            return 1;
        }
        server.SetAuthentication(store, requirePrivacy);
        // The tunnel's own bindings to this server: at packet privacy, as the
        // first user of the file unless the process has an identity already.
        tunnel.authenticate = true;
        if (!std::getenv("ORVANTA_RPC_IDENTITY_FILE")) setenv("ORVANTA_RPC_IDENTITY_FILE", credentialFile.c_str(), 1);
    }
    for (uint16_t p : ports) {
        uint16_t bound = 0;
        uint32_t status = server.ListenTcp(address, p, &bound);
        if (status) {
            std::fprintf(stderr, "testserver: cannot listen on %s:%u (error %u)\n", address.c_str(), unsigned(p),
                         status);
            return 1;
        }
        std::printf("listening %s:%u\n", address.c_str(), unsigned(bound));
        if (!tunnel.rpcPort) tunnel.rpcPort = bound;
    }
    // RPC over HTTP: the port asked for, else beside the endpoint table's
    // ports the shifted port 80 when this process may have it.
    const bool tablePorts = ncacnHttpPort < 0 && ports.size() == sizeof kEndpointPorts / sizeof kEndpointPorts[0] &&
                            ports[0] == kEndpointPorts[0] + offset;
    if (ncacnHttpPort >= 0 || tablePorts) {
        uint16_t bound = 0;
        uint16_t wanted = uint16_t(ncacnHttpPort >= 0 ? ncacnHttpPort : 80 + long(offset));
        uint32_t status = server.ListenHttp(address, wanted, &bound);
        if (status == 0) {
            std::printf("listening ncacn_http %s:%u\n", address.c_str(), unsigned(bound));
        } else if (ncacnHttpPort >= 0) {
            std::fprintf(stderr, "testserver: cannot listen on %s:%u (error %u)\n", address.c_str(), unsigned(wanted),
                         status);
            return 1;
        } else {
            std::fprintf(stderr, "testserver: no RPC over HTTP on %s:%u (error %u)\n", address.c_str(),
                         unsigned(wanted), status);
        }
    }
    for (const std::string& pipe : pipes) {
        uint32_t status = server.ListenPipe(pipe);
        if (status) {
            std::fprintf(stderr, "testserver: cannot listen on pipe %s (error %u)\n", pipe.c_str(), status);
            return 1;
        }
        std::printf("listening pipe %s\n", pipe.c_str());
    }
    server.Start();
    HttpTunnelServer tunnelServer;
    if (tunnel.httpPort >= 0 || tunnel.httpsPort >= 0) {
        tunnel.address = address;
        tunnel.requestTimeoutMs = limits.pduTimeoutMs;
        tunnel.sendTimeoutMs = limits.sendTimeoutMs;
        tunnel.budget = &server;
        std::string error;
        if (!tunnelServer.Start(tunnel, &error)) {
            std::fprintf(stderr, "testserver: %s\n", error.c_str());
            server.Stop();
            return 1;
        }
        if (tunnel.httpPort >= 0) std::printf("listening http %s:%d\n", address.c_str(), tunnelServer.httpPort());
        if (tunnel.httpsPort >= 0) std::printf("listening https %s:%d\n", address.c_str(), tunnelServer.httpsPort());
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
