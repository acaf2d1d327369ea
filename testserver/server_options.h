// The test server's command line: every option in one table (its name, its
// argument, what it sets, its help), read by one loop into ServerOptions.
// Reading sets nothing but ServerOptions; the program hands the settings of
// its services to them afterwards.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "rpcrt/dcerpc_server.h"
#include "testserver/http_tunnel_options.h"
#include "testserver/package_store.h"
#include "testserver/remote_db_faults.h"

struct ServerOptions {
    bool help = false;
    // Where it listens: the endpoint table's ports shifted by portOffset
    // unless ports are given.
    std::string address = "127.0.0.1";
    unsigned long portOffset = 0;
    std::vector<uint16_t> ports;
    std::vector<std::string> pipes;
    long ncacnHttpPort = -1;  // -1: beside the table's ports only
    // The RPC server.
    dcerpc::FaultInjection faults;
    dcerpc::ServerLimits limits;
    unsigned long maxFragment = dcerpc::kDefaultMaxFrag;
    std::string credentialFile;
    bool requirePrivacy = false;
    HttpTunnelOptions tunnel;
    // The remote database channel and its SQL engine.
    std::optional<std::string> dbDir;
    bool schema = false;
    std::string seedFile;
    std::vector<remotedb::DatabaseFault> dbFaults;
    std::optional<std::string> dbLog;
    std::optional<unsigned> dbSlowFetchMs;
    std::string serverVersion, serverName;
    std::vector<std::pair<std::string, int32_t>> procedureAnswers;
    // The other services, their switches' texts in the order given.
    std::vector<std::string> jobFaults;
    std::optional<std::string> packageFolder;
    PackageStoreFaults packageFaults;
    std::vector<std::string> commanderAnswers, commanderStatuses;
    std::vector<std::string> checkinScripts, rightsScripts;
    std::optional<std::string> checkinLog;
};

// One option.  It takes no argument (setSwitch), a number in decimal or 0x
// hex up to numberUpTo (setNumber), or a text (setText).
struct ServerOption {
    const char* name;
    const char* argument;  // as the help shows it; nullptr for a switch
    unsigned long numberUpTo;
    void (*setSwitch)(ServerOptions&);
    void (*setNumber)(ServerOptions&, unsigned long);
    void (*setText)(ServerOptions&, const char*);
    // Why the argument is refused before anything is set (the words after
    // the option's name), or nullptr; without it every argument of the
    // right form is taken.
    const char* (*refuse)(const ServerOptions&, const char* argument);
    const char* help;  // its lines apart by '\n'
};

std::span<const ServerOption> ServerOptionTable();

// The help: what the program is, every option of the table, what it prints.
std::string ServerUsage();

struct ParsedOptions {
    enum Outcome { kRun, kHelp, kRefused } outcome = kRun;
    std::string message;      // for kRefused: the option and why
    bool unknown = false;     // the option is not in the table
};

// Reads the arguments (the program's name not among them) into *options,
// up to --help or the first one refused.
ParsedOptions ParseServerOptions(const std::vector<std::string>& args, ServerOptions* options);
