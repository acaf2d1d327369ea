// The test server's tunnel side of a main-interface call, driven by the
// procedure row's tunnel descriptors: in bytes in the order they travel,
// buffers sized from the counts that arrived, out bytes in descriptor order.
#include "testserver/tunnel_row_frame.h"

#include <cstring>

#include "platform/wintypes.h"

namespace {

// No out buffer of the tunnel grows past this, whatever count arrives.
constexpr uint64_t kMaxOutBytes = 16u << 20;

bool ScalarValue(const NdrParam& p, const std::vector<uint8_t>& store, uint64_t* value)
{
    size_t n = NdrScalarSize(p.kind);
    if (n == 0 || p.kind == NDR_DOUBLE || store.size() < n) return false;
    uint64_t v = 0;
    std::memcpy(&v, store.data(), n);  // little-endian host
    *value = v;
    return true;
}

}  // namespace

uint32_t TunnelRowFrame::Unmarshal(const ZavMainProcedure& row, const NdrProcedure& proc, uint32_t token,
                                   const uint8_t* in, size_t length)
{
    const size_t n = proc.paramCount;
    storage_.assign(n, {});
    args_.assign(n, nullptr);
    outs_.clear();
    std::vector<bool> received(n, false);
    std::vector<size_t> textLength(n, 0);
    if (row.hasToken && n > 0) {
        storage_[0].resize(8, 0);
        std::memcpy(storage_[0].data(), &token, 4);
        received[0] = true;
    }
    // The count an array descriptor multiplies, from a value that has
    // already arrived.
    auto countOf = [&](int8_t param, uint64_t* count) {
        return param >= 0 && size_t(param) < n && received[size_t(param)] &&
               ScalarValue(proc.params[param], storage_[size_t(param)], count);
    };

    size_t pos = 0;
    for (uint8_t k = 0; k < row.tunnelCount; ++k) {
        const ZavTunnelDescriptor& d = row.tunnel[k];
        if (d.param >= n) return RPC_X_BAD_STUB_DATA;
        std::vector<uint8_t>& store = storage_[d.param];
        if (d.direction == 0) {
            if (d.bytes < 0) return RPC_X_BAD_STUB_DATA;
            uint64_t bytes = uint64_t(d.bytes);
            if (d.countParam >= 0) {
                uint64_t count = 0;
                if (!countOf(d.countParam, &count) || count > length) return RPC_X_BAD_STUB_DATA;
                bytes = count * uint64_t(d.bytes);
            }
            size_t wire = bytes == 1 ? 2 : size_t(bytes);
            if (bytes > length - pos || wire > length - pos) return RPC_X_BAD_STUB_DATA;
            if (bytes == 1 && in[pos + 1] != 'a') return RPC_X_BAD_STUB_DATA;
            store.assign(in + pos, in + pos + size_t(bytes));
            pos += wire;
            received[d.param] = true;
        } else if (d.direction == 2) {
            const void* nul = pos < length ? std::memchr(in + pos, 0, length - pos) : nullptr;
            if (!nul) return RPC_X_BAD_STUB_DATA;
            size_t taken = size_t(static_cast<const uint8_t*>(nul) - (in + pos)) + 1;
            store.assign(in + pos, in + pos + taken);
            textLength[d.param] = taken - 1;
            pos += taken;
            received[d.param] = true;
        } else if (d.direction != 1 && d.direction != 3) {
            return RPC_X_BAD_STUB_DATA;
        }
    }
    if (pos != length) return RPC_X_BAD_STUB_DATA;

    // Out sizes, now that every count has arrived.
    for (uint8_t k = 0; k < row.tunnelCount; ++k) {
        const ZavTunnelDescriptor& d = row.tunnel[k];
        if (d.direction != 1 && d.direction != 3) continue;
        uint64_t bytes = 0;
        if (d.bytes == kTunnelTextLength) {
            if (d.direction != 3) return RPC_X_BAD_STUB_DATA;
            bytes = textLength[d.param];
        } else if (d.bytes < 0) {
            return RPC_X_BAD_STUB_DATA;
        } else if (d.countParam >= 0) {
            uint64_t count = 0;
            if (!countOf(d.countParam, &count) || count > kMaxOutBytes) return RPC_X_BAD_STUB_DATA;
            bytes = count * uint64_t(d.bytes);
        } else {
            bytes = uint64_t(d.bytes);
        }
        if (bytes > kMaxOutBytes) return RPC_X_BAD_STUB_DATA;
        outs_.push_back({d.direction, d.param, size_t(bytes)});
    }

    // Every buffer as large as the NDR engine will treat it: records their
    // size, strings their capacity, arrays their count of elements.
    for (size_t i = 0; i < n; ++i) {
        const NdrParam& p = proc.params[i];
        uint64_t need = 8;
        if (p.kind == NDR_RECORD) {
            need = p.size;
        } else if (p.kind == NDR_STRING || p.kind == NDR_FIXED_STRING || p.kind == NDR_ARRAY ||
                   p.kind == NDR_VARYING_ARRAY) {
            uint64_t count = p.size;
            if (p.sizeIs >= 0 && !ScalarValue(proc.params[p.sizeIs], storage_[size_t(p.sizeIs)], &count))
                count = 0;
            if (count > kMaxOutBytes) return RPC_X_BAD_STUB_DATA;
            need = (p.kind == NDR_STRING || p.kind == NDR_FIXED_STRING) ? count : count * (p.size ? p.size : 1);
            if (p.kind == NDR_STRING && p.sizeIs < 0 && p.size == 0) need = storage_[i].size();
        } else if (p.kind == NDR_POINTER_VECTOR) {
            return RPC_X_BAD_STUB_DATA;
        }
        if (need > kMaxOutBytes) return RPC_X_BAD_STUB_DATA;
        for (const Out& o : outs_)
            if (o.param == i && need < o.bytes + 1) need = o.bytes + 1;
        if (need < 8) need = 8;
        if (storage_[i].size() < need) storage_[i].resize(size_t(need), 0);
        args_[i] = storage_[i].data();
    }
    return 0;
}

std::string TunnelRowFrame::Marshal() const
{
    std::string out;
    for (const Out& o : outs_) {
        const char* p = reinterpret_cast<const char*>(storage_[o.param].data());
        if (o.direction == 3) {
            // A text answer as far as its terminator, zeros after it, and
            // the one byte more that the client drops.
            size_t n = strnlen(p, o.bytes);
            out.append(p, n);
            out.append(o.bytes - n + 1, '\0');
        } else {
            out.append(p, o.bytes);
        }
    }
    return out;
}
