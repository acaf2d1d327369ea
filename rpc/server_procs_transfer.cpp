// The server connection's procedures for job transfer between servers,
// library transfer in blocks, the sibling product family, provider roles
// and profile items that do more than the one call of their row (the
// others are generated from rpc/main_interface.idl).  main_delivery.cpp
// delivers the out values only from a successful call; a failed call
// leaves plain out values at 0, in/out values as the caller had them and
// the buffers it fills zeroed, so that nothing undefined is left behind.
#include "rpc/server_rpc_connection.h"

#include <algorithm>
#include <cstring>

#include "common/records.h"
#include "rpcrt/dcerpc_transport.h"

namespace {

// The first text of a search block that asks for the user profile's pool.
constexpr char kUseProfilePool[] = "use pool in user profile";

}  // namespace

long CServerRpcConnection::FRSetSelfAssignMask(const APISearchBlockDef* criteria, LONG user)
{
    if (UseHttp()) {
        // The tunnel carries no null reference: the pool block stands for
        // "no block".
        APISearchBlockDef pool{};
        std::memcpy(pool.Text[0], kUseProfilePool, sizeof kUseProfilePool);
        return Call(kOpFRSetSelfAssignMask, criteria ? criteria : &pool, user);
    }
    // Over RPC the pool is asked for by sending no block.
    const bool pool = criteria && strnlen(criteria->Text[0], sizeof criteria->Text[0]) == sizeof kUseProfilePool - 1 &&
                      std::memcmp(criteria->Text[0], kUseProfilePool, sizeof kUseProfilePool - 1) == 0;
    return Call(kOpFRSetSelfAssignMask, pool ? nullptr : criteria, user);
}

long CServerRpcConnection::GetFoliantProviderRoles(short flag, DWORD* count, DWORD width, LONG* ids, unsigned char* names,
                                                   DWORD namesSize)
{
    long result = Call(kOpGetFoliantProviderRoles, flag, count, width, ids, names, namesSize);
    // Each role needs its id and width bytes of name: a needed count is capped
    // at what one answer can carry of both.
    if (result == kListTooSmall) *count = std::min<DWORD>(*count, DWORD(dcerpc::kMaxStubSize / (4 + std::max<DWORD>(width, 1))));
    return result;
}

long CServerRpcConnection::GetProfileItem(DWORD section, DWORD item, char* value, LONG size)
{
    if (!value) return long(RPC_X_NULL_REF_POINTER);
    // The answer needs room for at least its terminator.
    if (size < 1 || uint64_t(size) > dcerpc::kMaxStubSize) return long(RPC_X_BAD_STUB_DATA);
    long result = Call(kOpGetProfileItem, section, item, value, size);
    // The tunnel fills all size bytes: the text ends inside them.
    value[size - 1] = '\0';
    if (result != 0) std::memset(value, 0, size_t(size));
    return result;
}

