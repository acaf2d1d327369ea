// The service proxies' call pattern: the tunnel or the stub in the retry loop,
// the token slot, and the care of the caller's out values and text buffers.
#include "rpc/service_call.h"

#include <cstring>
#include <vector>

#include "rpcrt/rpc_runtime.h"
#include "rpc/http_tunnel_exchange.h"
#include "rpc/tunnel_params.h"

namespace {

constexpr long kUnsupportedOperation = -415;

// The value of a scalar count parameter (little-endian host).
bool CountValue(const ZavServiceProcedure& row, void* const* args, int index, uint64_t* value)
{
    if (index < 0 || index >= row.paramCount || !args[index]) return false;
    size_t n = NdrScalarSize(row.params[index].kind);
    if (n == 0 || row.params[index].kind == NDR_DOUBLE) return false;
    uint64_t v = 0;
    std::memcpy(&v, args[index], n);
    // A signed 32-bit count below zero is no size at all.
    if (n == 4 && int32_t(uint32_t(v)) < 0) return false;
    *value = v;
    return true;
}

// Out-only values start as zeros (an empty text), so that a call that
// fails leaves nothing undefined behind.
void ClearOutputs(const ZavServiceProcedure& row, void** args)
{
    for (uint16_t i = 0; i < row.paramCount; ++i) {
        const NdrParam& p = row.params[i];
        if ((p.flags & NDR_IN_OUT) != NDR_OUT || !args[i]) continue;
        if (size_t n = NdrScalarSize(p.kind)) {
            std::memset(args[i], 0, n);
        } else if (p.kind == NDR_RECORD) {
            std::memset(args[i], 0, p.size);
        } else if (p.kind == NDR_STRING) {
            uint64_t capacity = p.size;
            if (p.sizeIs >= 0 && !CountValue(row, args, p.sizeIs, &capacity)) capacity = 0;
            if (capacity > 0) static_cast<char*>(args[i])[0] = 0;
        }
    }
}

// A text answered into a caller's buffer of n bytes ends within it: the
// tunnel hands over n bytes as they came, which need not hold a NUL.
void TerminateTexts(const ZavServiceProcedure& row, void** args)
{
    for (uint16_t i = 0; i < row.paramCount; ++i) {
        const NdrParam& p = row.params[i];
        if (p.kind != NDR_STRING || !(p.flags & NDR_OUT) || !args[i]) continue;
        uint64_t capacity = p.size;
        if (p.sizeIs >= 0 && !CountValue(row, args, p.sizeIs, &capacity)) continue;
        char* text = static_cast<char*>(args[i]);
        if (capacity > 0 && !std::memchr(text, 0, size_t(capacity))) text[capacity - 1] = 0;
    }
}

long CallThroughTunnel(CClientRpcConnection& c, const ZavServiceTable& table, const ZavServiceProcedure& row,
                       void** args)
{
    std::vector<HttpTunnelParam> params;
    params.reserve(row.tunnelCount);
    for (uint8_t k = 0; k < row.tunnelCount; ++k) {
        const ZavTunnelDescriptor& d = row.tunnel[k];
        if (d.param >= row.paramCount) return long(RPC_X_BAD_STUB_DATA);
        void* p = args[d.param];
        // The tunnel reads and writes through every pointer it is given.
        if (!p) return long(RPC_X_NULL_REF_POINTER);
        int size = d.bytes;
        if (size == kTunnelTextLength) size = int(std::strlen(static_cast<const char*>(p)));
        if (d.countParam >= 0) {
            // A buffer of the caller's count, never more than the tunnel carries.
            uint64_t count = 0;
            if (!CountValue(row, args, d.countParam, &count)) return long(RPC_X_BAD_STUB_DATA);
            uint64_t bytes = count * uint64_t(d.bytes > 0 ? d.bytes : 0);
            if (bytes > uint64_t(INT32_MAX)) return long(RPC_X_BAD_STUB_DATA);
            size = int(bytes);
        }
        params.push_back({int(d.direction), p, size});
    }
    return CHttpTunnelExchange::Call(c, row.tunnelName, table.selector, params);
}

}  // namespace

const ZavServiceProcedure* FindServiceProcedure(const ZavServiceTable& table, uint16_t opnum)
{
    for (size_t i = 0; i < table.rowCount; ++i)
        if (table.rows[i].opnum == opnum) return &table.rows[i];
    return nullptr;
}

const ZavServiceProcedure* FindServiceProcedureByTunnelName(const ZavServiceTable& table, const char* name)
{
    if (!name) return nullptr;
    for (size_t i = 0; i < table.rowCount; ++i)
        if (table.rows[i].tunnelName && std::strcmp(table.rows[i].tunnelName, name) == 0) return &table.rows[i];
    return nullptr;
}

long CallServiceProcedure(CClientRpcConnection& c, const ZavServiceTable& table, uint16_t opnum, void** args,
                          unsigned flags)
{
    const ZavServiceProcedure* row = FindServiceProcedure(table, opnum);
    if (!row) return long(RPC_S_PROCNUM_OUT_OF_RANGE);
    ClearOutputs(*row, args);
    long result;
    if (c.UseHttp()) {
        // A service without a tunnel path cannot be reached this way: its
        // stubs would run on the tunnel's binding id as if it were a handle.
        if (table.selector < 0 || !row->tunnelName) return kUnsupportedOperation;
        result = CallThroughTunnel(c, table, *row, args);
    } else {
        // A failed attempt may have answered part of the out values.
        result = c.CallStubWithRetry(*table.ndr, row->opnum, args, row->hasToken, flags & kServiceCallPlainSleep,
                                     [&] { ClearOutputs(*row, args); });
    }
    TerminateTexts(*row, args);
    return result;
}
