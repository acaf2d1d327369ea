// NDR 2.0 (little-endian) marshalling driven by declarative procedure
// tables.  One table per interface lists its procedures and, for each, its
// parameters: direction, kind, size and the parameters that give an array's
// size or length.  The same table drives the client's generic call and the
// server's unmarshalling and marshalling; no procedure has marshalling code
// of its own.
//
// Argument convention (client and server): args[i] points to parameter i's
// memory.  Scalars and records: the value or memory image.  Strings: the
// character buffer.  Arrays: the first element.  Pointer vectors: a
// std::vector<uint8_t> holding the records one after the other.  A unique
// parameter may be null; any other null argument is a null reference.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rpcrt/dcerpc_pdu.h"
#include "platform/export.h"

enum NdrKind : uint8_t {
    NDR_U8,
    NDR_U16,
    NDR_U32,
    NDR_U64,
    NDR_DOUBLE,
    // [string] char*: max count, offset, actual count (NUL included), bytes.
    // Capacity of an out buffer: the size_is parameter, else `size`.
    NDR_STRING,
    // [string] char[size]: offset, actual count, bytes.
    NDR_FIXED_STRING,
    // [size_is(p)] elements of `size` bytes aligned to `align`: max count, elements.
    NDR_ARRAY,
    // [size_is(p), length_is(q)]: max count, offset, actual count, elements.
    NDR_VARYING_ARRAY,
    // A record without pointers, naturally aligned: its memory image.
    NDR_RECORD,
    // A unique pointer to a conformant vector {count; unique pointers to
    // records of `size` bytes}: the management interface's id vector.
    NDR_POINTER_VECTOR,
};

enum NdrFlag : uint8_t {
    NDR_IN = 1,
    NDR_OUT = 2,
    NDR_IN_OUT = 3,
    NDR_UNIQUE = 4,  // a unique pointer rather than a top-level reference
};

struct NdrParam {
    uint8_t kind;
    uint8_t flags;
    uint32_t size;      // record or element size, string capacity
    uint8_t align;      // records and array elements; 0 means the element size
    int8_t sizeIs;      // index of the parameter giving the element count, -1 none
    int8_t lengthIs;    // index of the parameter giving the transmitted count, -1 none
};

struct NdrProcedure {
    uint16_t opnum;
    const char* name;
    const NdrParam* params;
    uint16_t paramCount;
    bool hasReturn;  // a 32-bit return value after the out parameters
};

struct NdrInterface {
    const char* name;
    dcerpc::SyntaxId syntax;
    const NdrProcedure* procedures;  // indexed by opnum
    uint16_t procedureCount;
};

// Scalar size of a kind, 0 for the others.
ZAV_API size_t NdrScalarSize(uint8_t kind);

// Client side: the request stub of a call, and the results unmarshalled
// into the caller's out arguments.  0 or an RPC code (1780 a null
// reference, 1783 an answer out of shape: a count that does not fit its
// buffer, an array count other than its size parameter gives, bytes after
// the last value).  A refused answer writes no out argument.
ZAV_API uint32_t NdrMarshalRequest(const NdrProcedure& proc, void* const* args, std::vector<uint8_t>* stub);
ZAV_API uint32_t NdrUnmarshalResponse(const NdrProcedure& proc, void* const* args, const uint8_t* stub,
                                      size_t length, uint32_t* returnValue);

// A response's one large out array received straight into the caller's
// buffer: where its data begins in the stub (everything before it has a
// fixed size), the buffer and its size, and what arrived there.
struct NdrDirectOut {
    int param = -1;
    size_t offset = 0;       // of the array's data in the stub; its count is the 4 bytes before
    uint8_t* dst = nullptr;  // the caller's buffer
    size_t capacity = 0;     // its bytes
    size_t elementSize = 1;
    size_t placed = 0;       // bytes of the array's data written to dst (0: none, the stub holds them)
    bool touched = false;    // the call wrote into dst (a failed call's bytes there are to be wiped)
};
// True when `proc`'s response has such an array (a conformant array out,
// after fixed-size out values only); fills the plan for these arguments.
ZAV_API bool NdrPlanDirectOut(const NdrProcedure& proc, void* const* args, NdrDirectOut* plan);
// NdrUnmarshalResponse for a response whose array data went to plan.dst
// (plan.placed bytes; the stub's bytes there are not read).
ZAV_API uint32_t NdrUnmarshalResponsePlaced(const NdrProcedure& proc, void* const* args, const uint8_t* stub,
                                            size_t length, uint32_t* returnValue, const NdrDirectOut& plan);

// A stub's bytes that stay where they lie (an out array's buffer in the
// frame) instead of being copied into the stub: they stand at `at` of the
// stub, before the byte that is there.
struct NdrLentBytes {
    size_t at = 0;
    const uint8_t* data = nullptr;
    size_t length = 0;
};

// Server side: a call's arguments held in storage of the frame's own
// (kept for the next call of the same connection).
class ZAV_API NdrServerFrame {
public:
    NdrServerFrame() = default;
    NdrServerFrame(const NdrServerFrame&) = delete;
    NdrServerFrame& operator=(const NdrServerFrame&) = delete;
    void** args() { return args_.data(); }
    // Capacity of parameter i's buffer in bytes (strings, arrays).
    size_t capacity(size_t i) const { return capacity_[i]; }

    // With `reserve`, every buffer of the call is asked of it before it is
    // allocated (its size in bytes); one it refuses ends the unmarshalling
    // with RPC_S_SERVER_TOO_BUSY before that memory is taken.
    using Reserve = std::function<bool(size_t bytes)>;
    uint32_t Unmarshal(const NdrProcedure& proc, const uint8_t* stub, size_t length,
                       const Reserve& reserve = {});
    // With `lent`, a large out array may be left in the frame's buffer and
    // described there instead of being copied: the stub is then *stub with
    // lent->length bytes at lent->data inserted at lent->at, valid until
    // the next Unmarshal or GiveBackStorage.
    uint32_t Marshal(const NdrProcedure& proc, uint32_t returnValue, std::vector<uint8_t>* stub,
                     NdrLentBytes* lent = nullptr);
    // Frees the buffers larger than keepBytes (after a large call), so that
    // an idle connection does not hold them.
    void GiveBackStorage(size_t keepBytes);
    // Bytes held by the arguments' buffers now.
    size_t StorageBytes() const;
    // Zeroes the out-only buffers once the answer is out, so that the next
    // call's start zeroed without that work standing between its request
    // and its answer.
    void Scrub();

private:
    std::vector<std::vector<uint8_t>> storage_;
    std::vector<bool> zeroed_;   // storage_[i] holds only zeros (Scrub)
    std::vector<bool> outOnly_;  // parameter i of the last call is out only
    std::vector<std::vector<uint8_t>> vectors_;
    std::vector<void*> args_;
    std::vector<size_t> capacity_;
};
