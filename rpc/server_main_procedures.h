// The procedure table of the server's main interface: for each procedure
// its number, its parameters as the NDR engine marshals them (the binding
// handle is not a parameter; the token, where the procedure takes one, is
// parameter 0) and its tunnel form (name and descriptors).  The RPC stubs,
// the tunnel calls and the test server's handlers all read this table,
// which is generated from the interface's description
// (rpc/main_interface.idl).
#pragma once

#include <cstdint>

#include "platform/export.h"
#include "rpcrt/ndr_engine.h"

// The procedure numbers, their count, the interface's protocol statuses and
// its record ServerMainRpcInterface (its procedures indexed by number, rows
// without a name not described yet), generated from rpc/main_interface.idl.
#include "rpc/main_interface_identity.h"

// One descriptor of a tunnel call: the direction of the tunnel's triple
// (0 in, 1 out, 2 in text, 3 out text), the NDR parameter it carries and
// its size in bytes; kTunnelTextLength stands for the current length of
// the text in that parameter.  An array's size is its element size times
// the count held in the parameter `countParam`.
constexpr int32_t kTunnelTextLength = -1;
struct ZavTunnelDescriptor {
    uint8_t direction;
    uint8_t param;
    int32_t bytes;
    int8_t countParam = -1;  // >= 0: `bytes` per element, times the count in that parameter
};

// How a call's out values reach the caller.  They reach it only from a
// successful call: scalars and records are received into copies and
// delivered on success; arrays are received in place.  The flags say what
// a failure leaves and how the count of a list answer is held.
enum ZavDeliveryFlags : uint8_t {
    // Plain out scalars and records hold zero after a failure (otherwise
    // they keep what the caller preset); in/out values always keep it.
    kZeroOutsOnFailure = 1,
    // Arrays received in place are zeroed after a failure.
    kZeroArraysOnFailure = 2,
    // The count holds zero after a failure.
    kZeroCountOnFailure = 4,
    // A growing list: -41 answers in the count the number of elements the
    // server needs, capped at what one answer can carry.
    kGrowingList = 8,
    // A count above the room is a broken answer rather than one to clamp.
    kCountAboveRoomIsBroken = 16,
    // An array of no elements may be absent (otherwise every array must be
    // given).
    kEmptyArrayMayBeAbsent = 32,
};

struct ZavDelivery {
    uint8_t flags = 0;
    int8_t count = -1;       // the parameter that answers a number of elements
    int8_t room = -1;        // the parameter whose value is the caller's room for them (may be `count`)
    uint8_t fixedRoom = 0;   // the room when no parameter gives it (0: none)
};

// The largest number of parameters of a main procedure, and of bytes of its
// scalar and record outs together (received into copies on the stack).
constexpr size_t ZAV_MAIN_MAX_PARAMS = 16;
constexpr size_t ZAV_MAIN_MAX_COPY_BYTES = 4096;

struct ZavMainProcedure {
    uint16_t opnum;
    bool hasToken;                  // parameter 0 is the connection's token
    const char* tunnelName;         // nullptr: the tunnel does not offer the procedure
    const ZavTunnelDescriptor* tunnel;
    uint8_t tunnelCount;
    ZavDelivery delivery{};
};

// The tunnel and token facts of procedure `opnum`; nullptr when the table
// has no row for it.
ZAV_API const ZavMainProcedure* FindMainProcedure(uint16_t opnum);
// The row whose tunnel name is `name` ("_CS_..."), or nullptr.
ZAV_API const ZavMainProcedure* FindMainProcedureByTunnelName(const char* name);

// The size of the environment record that procedure 184 carries.
constexpr uint32_t ZAV_ENVIRONMENT_RECORD_SIZE = 10336;
// The most characters an answer into a caller's text buffer may take on the
// RPC path (the answer is then cut to the caller's own length).
constexpr uint32_t ZAV_TEXT_ANSWER_CAPACITY = 1024;
