// The parameter atoms and tunnel-descriptor helpers that the procedure
// tables of every interface build their rows from: the connection's token
// and the descriptors of a tunnel call.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "rpcrt/ndr_engine.h"
#include "rpc/server_main_procedures.h"

namespace zav_ndr_atoms {

// Parameter 0 of every procedure that takes the connection's token.
inline constexpr NdrParam kToken = {NDR_U32, NDR_IN, 0, 0, -1, -1};

// Tunnel descriptors: `bytes` of parameter `param` in or out, a text in
// with its terminator.
inline constexpr ZavTunnelDescriptor In(uint8_t param, int32_t bytes) { return {0, param, bytes}; }
inline constexpr ZavTunnelDescriptor Out(uint8_t param, int32_t bytes) { return {1, param, bytes}; }
inline constexpr ZavTunnelDescriptor InText(uint8_t param) { return {2, param, kTunnelTextLength}; }
// An array: `bytes` per element times the count in parameter `count`.
inline constexpr ZavTunnelDescriptor InArray(uint8_t param, int32_t bytes, int8_t count)
{
    return {0, param, bytes, count};
}
inline constexpr ZavTunnelDescriptor OutArray(uint8_t param, int32_t bytes, int8_t count)
{
    return {1, param, bytes, count};
}
// A text answer of as many bytes as parameter `count` holds, and one more
// byte that is dropped.
inline constexpr ZavTunnelDescriptor OutText(uint8_t param, int8_t count) { return {3, param, 1, count}; }

// The number of parameters and of tunnel descriptors of a row.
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

// The opnum-indexed procedure array of an interface of `Total` procedures
// built from its rows, of any row type (procedures without a row stay
// undescribed).  The generator has already held each row's number below
// Total and to one row.
template <size_t Total, typename Row, size_t N>
constexpr std::array<NdrProcedure, Total> MakeProcedures(const Row (&rows)[N])
{
    std::array<NdrProcedure, Total> a{};
    for (uint16_t i = 0; i < Total; ++i) a[i] = {i, nullptr, nullptr, 0, true};
    for (const Row& r : rows) a[r.opnum] = {r.opnum, r.name, r.params, r.paramCount, true};
    return a;
}

}  // namespace zav_ndr_atoms
