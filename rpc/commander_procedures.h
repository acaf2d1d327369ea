// The commander service's interface, CommanderRpcInterface: one
// procedure that answers the addresses of a service of the installation
// as a comma-separated list.  No token; over the HTTP tunnel under
// selector 6 (the commander's client type) by its bare name.
#pragma once

#include <cstdint>

#include "platform/export.h"
#include "rpcrt/ndr_engine.h"
#include "rpc/service_call.h"

// The procedure numbers and their count, the interface's record and its
// service table, generated from rpc/commander_interface.idl.
#include "rpc/commander_interface_identity.h"

// The services a client asks for.
enum CommanderService : uint32_t {
    kCommanderServiceServer = 1,
    kCommanderServiceAutoUpgrade = 4,
    kCommanderServiceHttp = 7,
};
