// The row type of the main interface's procedure table.  The rows are
// generated from the interface's description (rpc/main_interface.idl) into
// rpc/main_interface_rows.h, which server_main_procedures.cpp and the
// interface's generated record include.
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

using namespace zav_ndr_atoms;

}  // namespace zav_main_rows
