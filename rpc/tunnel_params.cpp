// Tunnel parameter triples and their derivation from procedure tables, for
// the client's calls and the server's unmarshalling.
#include "rpc/tunnel_params.h"

#include <cstring>

#include "platform/wintypes.h"

namespace {

bool IsScalar(uint8_t kind) { return NdrScalarSize(kind) != 0; }

// The count held by a scalar argument (arrays' size_is, strings' capacity).
bool CountOf(const NdrProcedure& proc, void* const* args, int index, uint64_t* count)
{
    // Unmarshal fills its arguments in table order, so a count that stands after its array is
    // still null here and the call is refused.
    if (index < 0 || index >= proc.paramCount || !args[index]) return false;
    size_t n = NdrScalarSize(proc.params[index].kind);
    // A double fits in 8 bytes, but its bits are no integer count.
    if (n == 0 || n > 8 || proc.params[index].kind == NDR_DOUBLE) return false;
    uint64_t v = 0;
    // Only the low n bytes of the zeroed v are written, so a narrow count is zero-extended: a
    // 2-byte 0x0102 gives 258, and a 4-byte -1 gives 4294967295 rather than a negative number.
    std::memcpy(&v, args[index], n);  // little-endian host
    *count = v;
    return true;
}

// The out capacity of a string parameter.
bool StringCapacity(const NdrProcedure& proc, void* const* args, const NdrParam& p, uint64_t* cap)
{
    if (p.kind == NDR_FIXED_STRING || p.sizeIs < 0) {
        *cap = p.size;
        return true;
    }
    return CountOf(proc, args, p.sizeIs, cap);
}

// Triple sizes are int, so a larger byte count would not survive the casts below.
constexpr uint64_t kMaxParamBytes = 0x7FFFFFFF;
constexpr uint64_t kMaxOutArrayBytes = 16u << 20;

}  // namespace

int HttpTunnelInBytes(const HttpTunnelParam& p)
{
    switch (p.direction) {
    // A single byte counts as 2 because of the 'a' sent after it; Unmarshal applies the same rule,
    // also to an array that comes to one byte.
    case HTTP_IN: return p.size <= 0 ? 0 : p.size == 1 ? 2 : p.size;
    case HTTP_IN_TEXT: return (p.size > 0 ? p.size : 0) + 1;
    default: return 0;
    }
}

int HttpTunnelOutBytes(const HttpTunnelParam& p)
{
    switch (p.direction) {
    case HTTP_OUT: return p.size > 0 ? p.size : 0;
    case HTTP_OUT_TEXT: return (p.size > 0 ? p.size : 0) + 1;
    default: return 0;
    }
}

// Walks the table once and appends triples that point at the caller's own arguments, copying
// nothing, so the arguments must outlive the list's use. On a nonzero answer the list may already
// hold triples of earlier parameters.
uint32_t HttpTunnelParamsFromTable(const NdrProcedure& proc, void* const* args, std::vector<HttpTunnelParam>* params)
{
    params->clear();
    for (uint16_t i = 0; i < proc.paramCount; ++i) {
        const NdrParam& p = proc.params[i];
        if (!args[i]) return RPC_X_NULL_REF_POINTER;
        if (p.kind == NDR_POINTER_VECTOR) return RPC_S_PROCNUM_OUT_OF_RANGE;
        uint64_t bytes = 0;
        bool text = p.kind == NDR_STRING || p.kind == NDR_FIXED_STRING;
        if (IsScalar(p.kind)) bytes = NdrScalarSize(p.kind);
        else if (p.kind == NDR_RECORD) bytes = p.size;
        else if (!text) {
            uint64_t count = 0;
            if (!CountOf(proc, args, p.sizeIs, &count)) return RPC_X_BAD_STUB_DATA;
            // An element size of 0 in the table counts as 1: 10 elements of size 4 make 40 bytes,
            // 10 of size 0 make 10.
            bytes = count * (p.size ? p.size : 1);
        }
        if (bytes > kMaxParamBytes) return RPC_X_BAD_STUB_DATA;
        if (p.flags & NDR_IN) {
            if (text) {
                const char* s = static_cast<const char*>(args[i]);
                // A fixed string is read for at most size - 1 bytes, so it needs no NUL within its
                // field; any other string must be terminated.
                size_t len = p.kind == NDR_FIXED_STRING ? strnlen(s, p.size ? p.size - 1 : 0) : std::strlen(s);
                params->push_back({HTTP_IN_TEXT, args[i], int(len)});
            } else {
                params->push_back({HTTP_IN, args[i], int(bytes)});
            }
        }
        if (p.flags & NDR_OUT) {
            if (text) {
                uint64_t cap = 0;
                // A capacity of 256 becomes a triple of size 255, which HttpTunnelOutBytes counts
                // as 256 again.
                if (!StringCapacity(proc, args, p, &cap) || cap > kMaxParamBytes) return RPC_X_BAD_STUB_DATA;
                // A text both ways comes back as long as the text sent.
                if (p.flags & NDR_IN) params->push_back({HTTP_OUT_TEXT, args[i], params->back().size});
                else if (cap > 0) params->push_back({HTTP_OUT_TEXT, args[i], int(cap - 1)});
            } else {
                params->push_back({HTTP_OUT, args[i], int(bytes)});
            }
        }
    }
    return 0;
}

// Each run replaces the buffers behind args() and the list that Marshal and OutBytes read, so
// pointers from an earlier run must not be kept. After a nonzero answer the arguments are
// incomplete.
uint32_t HttpTunnelServerFrame::Unmarshal(const NdrProcedure& proc, const uint8_t* in, size_t length)
{
    storage_.assign(proc.paramCount, {});
    args_.assign(proc.paramCount, nullptr);
    outs_.clear();
    size_t pos = 0;
    for (uint16_t i = 0; i < proc.paramCount; ++i) {
        const NdrParam& p = proc.params[i];
        bool text = p.kind == NDR_STRING || p.kind == NDR_FIXED_STRING;
        if (p.kind == NDR_POINTER_VECTOR) return RPC_X_BAD_STUB_DATA;
        uint64_t bytes = 0;
        if (IsScalar(p.kind)) bytes = NdrScalarSize(p.kind);
        else if (p.kind == NDR_RECORD) bytes = p.size;
        else if (!text) {
            uint64_t count = 0;
            if (!CountOf(proc, args_.data(), p.sizeIs, &count)) return RPC_X_BAD_STUB_DATA;
            bytes = count * (p.size ? p.size : 1);
            // A count from the request sizes no in buffer larger than the
            // request, and no out buffer past a fixed cap; records and
            // scalars have the table's own fixed sizes.
            if ((p.flags & NDR_IN) ? bytes > length : bytes > kMaxOutArrayBytes) return RPC_X_BAD_STUB_DATA;
        }
        std::vector<uint8_t>& store = storage_[i];
        bool outParam = false;
        if (p.flags & NDR_IN) {
            if (text) {
                const void* nul = pos < length ? std::memchr(in + pos, 0, length - pos) : nullptr;
                if (!nul) return RPC_X_BAD_STUB_DATA;
                // n takes in the NUL, so "ab" moves pos by 3 and the stored text stays terminated.
                size_t n = size_t(static_cast<const uint8_t*>(nul) - (in + pos)) + 1;
                store.assign(in + pos, in + pos + n);
                pos += n;
            } else {
                size_t wire = bytes == 1 ? 2 : size_t(bytes);
                if (length - pos < wire) return RPC_X_BAD_STUB_DATA;
                if (bytes == 1 && in[pos + 1] != 'a') return RPC_X_BAD_STUB_DATA;
                store.assign(in + pos, in + pos + size_t(bytes));
                pos += wire;
            }
        }
        if (p.flags & NDR_OUT) {
            if (text) {
                uint64_t cap = 0;
                // A capacity taken from the request is bounded before it sizes a buffer, at 1 MiB
                // above the request's length.
                if (!StringCapacity(proc, args_.data(), p, &cap) || cap > length + 0x100000)
                    return RPC_X_BAD_STUB_DATA;
                // A text both ways answers as long as the text sent; the
                // buffer keeps the table's capacity for the handler.
                size_t sent = (p.flags & NDR_IN) ? store.size() : size_t(cap);
                // The answer's length was fixed before this growth: "ab" with capacity 64 gets a
                // 64-byte buffer but answers 2 bytes and the closing one.
                if (store.size() < cap) store.resize(size_t(cap), 0);
                // An out text of capacity 0 travels as nothing at all.
                if (sent > 0) {
                    outs_.push_back({HTTP_OUT_TEXT, nullptr, int(sent - 1)});
                    outParam = true;
                }
            } else {
                if (store.size() < bytes) store.resize(size_t(bytes), 0);
                outs_.push_back({HTTP_OUT, nullptr, int(bytes)});
                outParam = true;
            }
        }
        // This also gives an empty parameter a non-null pointer, which CountOf takes as the sign
        // that the argument is there.
        if (store.size() < 8) store.resize(8, 0);  // room for any scalar
        args_[i] = store.data();
        // The pointer is set only now because the resizes above may move the buffer.
        if (outParam) outs_.back().pointer = store.data();
    }
    return pos == length ? 0 : RPC_X_BAD_STUB_DATA;
}

// Sends each buffer at its declared size, not up to the text's end: an out text of capacity 64
// holding "ok" answers 63 bytes and a NUL. That keeps the length equal to OutBytes.
std::string HttpTunnelServerFrame::Marshal(const NdrProcedure&)
{
    std::string out;
    for (const HttpTunnelParam& p : outs_) {
        out.append(static_cast<const char*>(p.pointer), size_t(p.size));
        if (p.direction == HTTP_OUT_TEXT) out.push_back('\0');
    }
    return out;
}

size_t HttpTunnelServerFrame::OutBytes() const
{
    size_t n = 0;
    for (const HttpTunnelParam& p : outs_) n += size_t(HttpTunnelOutBytes(p));
    return n;
}
