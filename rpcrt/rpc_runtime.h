// The RPC run time as the calling code sees it: binding handles made from
// string bindings, the management calls, and the generic stub call that
// marshals a procedure's arguments by its interface table.  Stub calls fail
// by raising the Windows RPC code through the calling thread's translator;
// the management and binding calls return their status.
#pragma once

#include <cstdint>

#include "platform/export.h"
#include "rpcrt/ndr_engine.h"
#include "rpcrt/string_binding.h"
#include "rpcrt/uuid_util.h"

using RPC_STATUS = int32_t;
using RPC_BINDING_HANDLE = void*;

struct RPC_IF_ID {
    UUID Uuid;
    uint16_t VersMajor;
    uint16_t VersMinor;
};
static_assert(sizeof(RPC_IF_ID) == 20);

struct RPC_IF_ID_VECTOR {
    uint32_t Count;
    RPC_IF_ID* IfId[1];  // Count entries
};

constexpr uint32_t RPC_C_AUTHN_LEVEL_PKT_PRIVACY = 6;
constexpr uint32_t RPC_C_AUTHN_WINNT = 10;
constexpr uint32_t RPC_C_AUTHZ_NONE = 0;
constexpr uint32_t RPC_C_AUTHN_LEVEL_DEFAULT = 0;
constexpr uint32_t RPC_C_AUTHN_LEVEL_NONE = 1;
constexpr uint32_t RPC_C_AUTHN_NONE = 0;
constexpr uint32_t SEC_WINNT_AUTH_IDENTITY_ANSI = 1;

// An explicit identity for RpcBindingSetAuthInfoA (8-bit texts, lengths
// without the NUL).
struct SEC_WINNT_AUTH_IDENTITY_A {
    unsigned char* User;
    uint32_t UserLength;
    unsigned char* Domain;
    uint32_t DomainLength;
    unsigned char* Password;
    uint32_t PasswordLength;
    uint32_t Flags;
};

ZAV_API RPC_STATUS RpcBindingFromStringBindingA(const unsigned char* stringBinding, RPC_BINDING_HANDLE* binding);
ZAV_API RPC_STATUS RpcBindingFree(RPC_BINDING_HANDLE* binding);
ZAV_API RPC_STATUS RpcMgmtInqIfIds(RPC_BINDING_HANDLE binding, RPC_IF_ID_VECTOR** vector);
ZAV_API RPC_STATUS RpcIfIdVectorFree(RPC_IF_ID_VECTOR** vector);
// RPC_S_OK when the server answers that it listens, else its failure.
ZAV_API RPC_STATUS RpcMgmtIsServerListening(RPC_BINDING_HANDLE binding);
ZAV_API RPC_STATUS RpcMgmtInqComTimeout(RPC_BINDING_HANDLE binding, unsigned* timeout);
ZAV_API RPC_STATUS RpcMgmtSetComTimeout(RPC_BINDING_HANDLE binding, unsigned timeout);
// NTLM (service 10) at packet privacy (level 6) for the calls made on the
// binding from now on; level none (or service none) goes back to plain
// calls.  With no identity the process's own is read from its identity file
// (ntlm_credentials.h).  RPC_S_UNKNOWN_AUTHN_SERVICE for another service,
// RPC_S_UNKNOWN_AUTHN_LEVEL for another level, RPC_S_INVALID_AUTH_IDENTITY
// when no usable identity exists; the binding is unchanged then.
ZAV_API RPC_STATUS RpcBindingSetAuthInfoA(RPC_BINDING_HANDLE binding, const unsigned char* principal,
                                          uint32_t level, uint32_t service, void* identity, uint32_t authz);

// Tuning of a binding for tests and tools: connect deadline and the
// fragment size this side offers.
ZAV_API RPC_STATUS RpcBindingSetTransport(RPC_BINDING_HANDLE binding, int connectTimeoutMs, uint16_t maxFragment);

// One call of procedure `opnum` of `iface`; returns the procedure's return
// value (0 for a procedure without one).  Failures are raised.
ZAV_API uint32_t NdrClientCall(RPC_BINDING_HANDLE binding, const NdrInterface& iface, uint16_t opnum, void** args);
// The same, answering the failure instead of raising it.
ZAV_API uint32_t NdrClientCallStatus(RPC_BINDING_HANDLE binding, const NdrInterface& iface, uint16_t opnum,
                                     void** args, uint32_t* returnValue);
// The bytes of a call, unmarshalled by nobody (tests, tools).
ZAV_API uint32_t RpcRawCall(RPC_BINDING_HANDLE binding, const dcerpc::SyntaxId& iface, uint16_t opnum,
                            const std::vector<uint8_t>& request, std::vector<uint8_t>* response);
