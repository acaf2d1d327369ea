// The row type of the main interface's procedure table and the helpers its
// family files share.  Each family of procedures keeps its rows in a file
// of its own (rpc/main_rows_<family>.h) that server_main_procedures.cpp
// joins into the one table; only that file includes the family files.
#pragma once

#include <cstdint>
#include <span>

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
};

// Parameter 0 of every procedure that takes the connection's token.
inline constexpr NdrParam kToken = {NDR_U32, NDR_IN, 0, 0, -1, -1};

template <size_t N>
constexpr uint16_t Count(const NdrParam (&)[N])
{
    return uint16_t(N);
}
template <size_t N>
constexpr uint8_t Count(const ZavTunnelDescriptor (&)[N])
{
    return uint8_t(N);
}

}  // namespace zav_main_rows
