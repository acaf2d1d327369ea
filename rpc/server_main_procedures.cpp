// The main interface's procedure table: one row per procedure with its NDR
// parameters and tunnel form; the interface's opnum-indexed array is built
// from the rows at compile time.
#include "rpc/server_main_procedures.h"

#include <array>
#include <cstring>

namespace {

constexpr NdrParam kToken = {NDR_U32, NDR_IN, 0, 0, -1, -1};

constexpr NdrParam kRegisterClientParams[] = {
    {NDR_STRING, NDR_IN, 0, 0, -1, -1}, {NDR_STRING, NDR_IN, 0, 0, -1, -1},
    {NDR_STRING, NDR_IN, 0, 0, -1, -1}, {NDR_STRING, NDR_IN, 0, 0, -1, -1},
    {NDR_U16, NDR_IN, 0, 0, -1, -1},    {NDR_U16, NDR_IN, 0, 0, -1, -1},
    {NDR_U32, NDR_OUT, 0, 0, -1, -1},
};
constexpr ZavTunnelDescriptor kRegisterClientTunnel[] = {
    {2, 0, kTunnelTextLength}, {2, 1, kTunnelTextLength}, {2, 2, kTunnelTextLength},
    {2, 3, kTunnelTextLength}, {0, 4, 2}, {0, 5, 2}, {1, 6, 4},
};

constexpr NdrParam kShutdownClientParams[] = {{NDR_STRING, NDR_IN, 0, 0, -1, -1}};
constexpr ZavTunnelDescriptor kShutdownClientTunnel[] = {{2, 0, kTunnelTextLength}};

constexpr NdrParam kTokenOnlyParams[] = {kToken};

constexpr NdrParam kUserCountParams[] = {
    kToken,
    {NDR_U32, NDR_IN, 0, 0, -1, -1},
    {NDR_U32, NDR_IN, 0, 0, -1, -1},
    {NDR_U32, NDR_OUT, 0, 0, -1, -1},
};

constexpr NdrParam kUploadLogParams[] = {
    kToken,
    {NDR_ARRAY, NDR_IN, 1, 1, 2, -1},
    {NDR_U32, NDR_IN, 0, 0, -1, -1},
    {NDR_STRING, NDR_IN, 0, 0, -1, -1},
};

constexpr NdrParam kEnvironmentParams[] = {
    kToken,
    {NDR_RECORD, NDR_IN | NDR_UNIQUE, ZAV_ENVIRONMENT_RECORD_SIZE, 8, -1, -1},
};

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

constexpr Row kRows[] = {
    {kOpRegisterClient, "RegisterClient", kRegisterClientParams, Count(kRegisterClientParams), false,
     "_CS_RegisterClient", kRegisterClientTunnel, Count(kRegisterClientTunnel)},
    {kOpShutdownClient, "ShutdownClient", kShutdownClientParams, Count(kShutdownClientParams), false,
     "_CS_ShutdownClient", kShutdownClientTunnel, Count(kShutdownClientTunnel)},
    {kOpExecuteBareRPCCall, "ExecuteBareRPCCall", nullptr, 0, false, "_CS_ExecuteBareRPCCall", nullptr, 0},
    {kOpCheckinWithServer, "CheckinWithServer", kTokenOnlyParams, 1, true, "_CS_CheckinWithServer", nullptr, 0},
    {kOpGetUserCountBySiteUniqueIdandClientType, "GetUserCountBySiteUniqueIdandClientType", kUserCountParams,
     Count(kUserCountParams), true, nullptr, nullptr, 0},
    {kOpUploadMSINFOLog, "UploadMSINFOLog", kUploadLogParams, Count(kUploadLogParams), true, nullptr, nullptr, 0},
    {kOpUploadEnvironmentData, "UploadEnvironmentData", kEnvironmentParams, Count(kEnvironmentParams), true,
     nullptr, nullptr, 0},
    {kOpCheckinWithServerWithActivity, "CheckinWithServerWithActivity", kTokenOnlyParams, 1, true, nullptr,
     nullptr, 0},
};

constexpr auto kProcedures = [] {
    std::array<NdrProcedure, ZAV_MAIN_PROCEDURE_COUNT> a{};
    for (uint16_t i = 0; i < ZAV_MAIN_PROCEDURE_COUNT; ++i) a[i] = {i, nullptr, nullptr, 0, true};
    for (const Row& r : kRows) a[r.opnum] = {r.opnum, r.name, r.params, r.paramCount, true};
    return a;
}();

constexpr auto kFacts = [] {
    std::array<ZavMainProcedure, std::size(kRows)> a{};
    for (size_t i = 0; i < std::size(kRows); ++i)
        a[i] = {kRows[i].opnum, kRows[i].hasToken, kRows[i].tunnelName, kRows[i].tunnel, kRows[i].tunnelCount};
    return a;
}();

}  // namespace

const NdrInterface ServerMainRpcInterface = {
    "ServerMainRpcInterface",
    {{0x7b71cd10, 0x8e5d, 0x11cf, {0xbe, 0xce, 0x00, 0x20, 0xaf, 0xd0, 0x1d, 0x51}}, 95, 1},
    kProcedures.data(),
    ZAV_MAIN_PROCEDURE_COUNT,
};

const ZavMainProcedure* FindMainProcedure(uint16_t opnum)
{
    for (const ZavMainProcedure& p : kFacts)
        if (p.opnum == opnum) return &p;
    return nullptr;
}

const ZavMainProcedure* FindMainProcedureByTunnelName(const char* name)
{
    if (!name) return nullptr;
    for (const ZavMainProcedure& p : kFacts)
        if (p.tunnelName && std::strcmp(p.tunnelName, name) == 0) return &p;
    return nullptr;
}
