// Test equipment: the service interfaces' tunnel calls, answered in process.
// The in bytes are read in descriptor order (counts before the buffers they
// size), the call is put through the NDR engine's server frame so the
// handler sees what an RPC call would give it, and the out bytes are read
// straight from the handler's buffers in descriptor order.
#include "testserver/service_tunnel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/seh.h"
#include "platform/wintypes.h"
#include "testserver/service_handlers.h"

namespace {

// The size in bytes of a descriptor's buffer, from its count where it has one.
bool DescriptorBytes(const ZavTunnelDescriptor& d, const std::vector<std::vector<uint8_t>>& store, size_t* bytes)
{
    if (d.countParam < 0) {
        *bytes = d.bytes > 0 ? size_t(d.bytes) : 0;
        return true;
    }
    const std::vector<uint8_t>& count = store[size_t(d.countParam)];
    if (count.size() < 4) return false;  // the count travels before the buffer it sizes
    uint32_t n;
    std::memcpy(&n, count.data(), 4);
    uint64_t total = uint64_t(n) * uint64_t(d.bytes > 0 ? d.bytes : 0);
    if (total > (16u << 20)) return false;
    *bytes = size_t(total);
    return true;
}

long Answer(const ServiceEntry& entry, const ZavServiceProcedure& row, const std::string& token, const std::string& in,
            std::string* out)
{
    const NdrProcedure& proc = entry.table->ndr->procedures[row.opnum];
    std::vector<std::vector<uint8_t>> store(row.paramCount);
    if (row.hasToken) {
        uint32_t value = uint32_t(std::strtoul(token.c_str(), nullptr, 10));
        store[0].resize(4);
        std::memcpy(store[0].data(), &value, 4);
    }
    // Parameters that travel, even as zero bytes, are present.
    std::vector<bool> present(row.paramCount, false);
    if (row.hasToken) present[0] = true;
    const auto* bytes = reinterpret_cast<const uint8_t*>(in.data());
    size_t pos = 0;
    for (uint8_t k = 0; k < row.tunnelCount; ++k) {
        const ZavTunnelDescriptor& d = row.tunnel[k];
        if (d.param >= row.paramCount) return long(RPC_X_BAD_STUB_DATA);
        present[d.param] = true;
        if (d.direction == 2) {
            const void* nul = pos < in.size() ? std::memchr(bytes + pos, 0, in.size() - pos) : nullptr;
            if (!nul) return long(RPC_X_BAD_STUB_DATA);
            size_t n = size_t(static_cast<const uint8_t*>(nul) - (bytes + pos)) + 1;
            store[d.param].assign(bytes + pos, bytes + pos + n);
            pos += n;
        } else if (d.direction == 0) {
            size_t n = 0;
            if (!DescriptorBytes(d, store, &n)) return long(RPC_X_BAD_STUB_DATA);
            size_t wire = n == 1 ? 2 : n;
            if (in.size() - pos < wire || (n == 1 && bytes[pos + 1] != 'a')) return long(RPC_X_BAD_STUB_DATA);
            store[d.param].assign(bytes + pos, bytes + pos + n);
            pos += wire;
        }
    }
    if (pos != in.size()) return long(RPC_X_BAD_STUB_DATA);

    std::vector<void*> args(row.paramCount, nullptr);
    for (uint16_t i = 0; i < row.paramCount; ++i) {
        const NdrParam& p = row.params[i];
        std::vector<uint8_t>& s = store[i];
        if (!(p.flags & NDR_IN)) {
            // Out values are not sent; the engine only wants them present.
            s.assign(8, 0);
            args[i] = s.data();
            continue;
        }
        // Fixed-size values hold their whole size for the engine to read.
        size_t fixed = p.kind == NDR_RECORD ? p.size : NdrScalarSize(p.kind);
        if (!present[i]) continue;
        if (s.size() < fixed || s.empty()) s.resize(fixed ? fixed : 1, 0);
        args[i] = s.data();
    }
    std::vector<uint8_t> stub;
    NdrServerFrame frame;
    uint32_t status = NdrMarshalRequest(proc, args.data(), &stub);
    if (status == 0) status = frame.Unmarshal(proc, stub.data(), stub.size());
    if (status) return long(status);
    const dcerpc::RpcHandler& handler = entry.handlers[row.opnum];
    if (!handler) return long(RPC_S_PROCNUM_OUT_OF_RANGE);
    long result;
    try {
        result = long(int32_t(handler(frame)));
    } catch (const StructuredException& e) {
        return long(int32_t(e.code));
    }
    for (uint8_t k = 0; k < row.tunnelCount; ++k) {
        const ZavTunnelDescriptor& d = row.tunnel[k];
        if (d.direction != 1 && d.direction != 3) continue;
        size_t n = 0;
        if (!DescriptorBytes(d, store, &n)) return long(RPC_X_BAD_STUB_DATA);
        const NdrParam& p = row.params[d.param];
        size_t have = p.kind == NDR_RECORD ? p.size : NdrScalarSize(p.kind);
        if (have == 0) have = frame.capacity(d.param);
        const char* from = static_cast<const char*>(frame.args()[d.param]);
        size_t copied = from ? std::min(n, have) : 0;
        if (copied) out->append(from, copied);
        out->append(n - copied, '\0');
        if (d.direction == 3) out->push_back('\0');
    }
    return result;
}

}  // namespace

bool AnswerServiceTunnelCall(int selector, const std::string& name, const std::string& token, const std::string& in,
                             long* result, std::string* out)
{
    for (const ServiceEntry& entry : ServiceEntries()) {
        if (entry.table->selector < 0 || entry.table->selector != selector) continue;
        const ZavServiceProcedure* row = FindServiceProcedureByTunnelName(*entry.table, name.c_str());
        if (!row) return false;
        out->clear();
        *result = Answer(entry, *row, token, in, out);
        return true;
    }
    return false;
}
