// The main interface's rule for a call's out values, applied once for
// every method that calls through Call(): out values are valid only when
// the result is 0.  Scalars and records are received into copies and reach
// the caller only from a successful call, so that a failure leaves what the
// caller preset (or zero, where the row's family says so); arrays are
// received in place and, where the family says so, zeroed after a failure
// so that no part of a broken answer is left behind.  A count the server
// answers is never passed on above the room the caller gave.
#include <algorithm>
#include <cstring>

#include "rpcrt/dcerpc_transport.h"
#include "rpc/server_rpc_connection.h"

namespace {

bool IsScalar(uint8_t kind) { return kind == NDR_U8 || kind == NDR_U16 || kind == NDR_U32 || kind == NDR_U64; }

uint64_t Read(const void* p, uint8_t kind)
{
    uint64_t v = 0;
    std::memcpy(&v, p, NdrScalarSize(kind));
    return v;
}

void Write(void* p, uint8_t kind, uint64_t v) { std::memcpy(p, &v, NdrScalarSize(kind)); }

// The bytes of an out value received into a copy, 0 for the others.
size_t CopyBytes(const NdrParam& p)
{
    if (!(p.flags & NDR_OUT)) return 0;
    if (IsScalar(p.kind)) return NdrScalarSize(p.kind);
    return p.kind == NDR_RECORD ? p.size : 0;
}

}  // namespace

long CServerRpcConnection::CallDelivering(uint16_t opnum, void* const* callerArgs, size_t count)
{
    const ZavMainProcedure* row = FindMainProcedure(opnum);
    if (!row) return CallMainProcedure(opnum, nullptr);
    const NdrProcedure& proc = ServerMainRpcInterface.procedures[opnum];
    const size_t first = row->hasToken ? 1 : 0;
    if (proc.paramCount != first + count || proc.paramCount > ZAV_MAIN_MAX_PARAMS) return long(RPC_X_BAD_STUB_DATA);
    const ZavDelivery& d = row->delivery;

    // The caller's pointers, by parameter number.
    void* caller[ZAV_MAIN_MAX_PARAMS] = {};
    for (size_t i = 0; i < count; ++i) caller[first + i] = callerArgs[i];
    auto countOf = [&](int8_t i) { return caller[i] ? Read(caller[i], proc.params[i].kind) : 0; };

    // Every reference must point somewhere (an array with no elements may
    // be absent where the row says so).  An array larger than any answer
    // can carry is refused (a negative count read as unsigned is one).
    // Arrays' element counts are read before the call changes any count.
    bool tooLarge = false;
    uint64_t elements[ZAV_MAIN_MAX_PARAMS] = {};
    for (size_t i = first; i < proc.paramCount; ++i) {
        const NdrParam& p = proc.params[i];
        if (p.kind == NDR_ARRAY && p.sizeIs >= 0) {
            if (!caller[p.sizeIs]) return long(RPC_X_NULL_REF_POINTER);
            const uint64_t n = elements[i] = countOf(p.sizeIs);
            if (!caller[i] && (n != 0 || !(d.flags & kEmptyArrayMayBeAbsent))) return long(RPC_X_NULL_REF_POINTER);
            if (n > dcerpc::kMaxStubSize / std::max<uint32_t>(p.size, 1)) tooLarge = true;
        } else if (!caller[i] && !(p.flags & NDR_UNIQUE)) {
            return long(RPC_X_NULL_REF_POINTER);
        }
    }

    // What the call is given: the token, copies for scalar and record outs
    // (an in/out copy starts with the caller's value), an empty array's
    // stand-in, the caller's own pointers for the rest.
    alignas(8) unsigned char copies[ZAV_MAIN_MAX_COPY_BYTES];
    // A record out (the rights record with its password) is not left
    // behind on the stack.
    size_t used = 0;
    struct Wipe {
        unsigned char* bytes;
        const size_t& size;
        ~Wipe() { explicit_bzero(bytes, size); }
    } wipe{copies, used};
    alignas(8) unsigned char none[8] = {};
    DWORD token = 0;
    void* args[ZAV_MAIN_MAX_PARAMS] = {};
    if (row->hasToken) args[0] = &token;
    for (size_t i = first; i < proc.paramCount; ++i) {
        const NdrParam& p = proc.params[i];
        if (const size_t bytes = CopyBytes(p)) {
            if (used + bytes > sizeof copies) return long(RPC_X_BAD_STUB_DATA);
            args[i] = copies + used;
            if (p.flags & NDR_IN) std::memcpy(args[i], caller[i], bytes);
            else std::memset(args[i], 0, bytes);
            used += (bytes + 7) / 8 * 8;
        } else {
            args[i] = caller[i] ? caller[i] : (p.kind == NDR_ARRAY ? none : nullptr);
        }
    }
    // The room the caller gave for a counted answer, read before the call.
    const uint64_t room = d.room >= 0 ? countOf(d.room) : d.fixedRoom;

    long result = tooLarge ? long(RPC_X_BAD_STUB_DATA) : CallMainProcedure(opnum, args);

    if (d.count >= 0) {
        const uint8_t kind = proc.params[d.count].kind;
        uint64_t n = Read(args[d.count], kind);
        if (result == 0 && (d.room >= 0 || d.fixedRoom) && n > room) {
            if (d.flags & kCountAboveRoomIsBroken) result = long(RPC_X_BAD_STUB_DATA);
            else n = room;
        } else if (result == kListTooSmall && (d.flags & kGrowingList)) {
            // The number the server needs, never more than one answer can
            // carry, so that a caller growing its array by it stays bounded.
            for (size_t i = first; i < proc.paramCount; ++i)
                if (proc.params[i].kind == NDR_ARRAY && proc.params[i].sizeIs == d.room)
                    n = std::min<uint64_t>(n, dcerpc::kMaxStubSize / std::max<uint32_t>(proc.params[i].size, 1));
        }
        Write(args[d.count], kind, n);
    }

    for (size_t i = first; i < proc.paramCount; ++i) {
        const NdrParam& p = proc.params[i];
        if (const size_t bytes = CopyBytes(p)) {
            const bool neededCount = int(i) == d.count && result == kListTooSmall && (d.flags & kGrowingList);
            if (result == 0 || neededCount) std::memcpy(caller[i], args[i], bytes);
            else if (int(i) == d.count && (d.flags & kZeroCountOnFailure)) std::memset(caller[i], 0, bytes);
            else if (!(p.flags & NDR_IN) && (d.flags & kZeroOutsOnFailure)) std::memset(caller[i], 0, bytes);
        } else if (p.kind == NDR_ARRAY && (p.flags & NDR_OUT) && result != 0 && !tooLarge &&
                   (d.flags & kZeroArraysOnFailure) && caller[i]) {
            std::memset(caller[i], 0, size_t(elements[i] * p.size));
        }
    }
    return result;
}
