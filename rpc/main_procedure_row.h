// The row type of the main interface's procedure table and the helpers its
// family files share.  Each family of procedures keeps its rows in a file
// of its own (rpc/main_rows_<family>.h) that server_main_procedures.cpp
// joins into the one table; only that file includes the family files.
#pragma once

#include <cstdint>
#include <span>

#include "rpc/ndr_atoms.h"
#include "rpcrt/ndr_engine.h"
#include "rpc/server_main_procedures.h"

namespace zav_main_rows {

struct Row {
    uint16_t opnum;
    const char* name;
    const NdrParam* params;
    uint16_t paramCount;
    bool hasToken;
    const char* tunnelName;
    const ZavTunnelDescriptor* tunnel;
    uint8_t tunnelCount;
    ZavDelivery delivery{};
};

// A row whose procedure answers a count: which parameter holds it, which
// holds the caller's room, and how it is held (ZavDeliveryFlags).
constexpr Row Counted(Row r, int8_t count, int8_t room, uint8_t flags = 0, uint8_t fixedRoom = 0)
{
    r.delivery = {flags, count, room, fixedRoom};
    return r;
}

using namespace zav_ndr_atoms;

}  // namespace zav_main_rows
