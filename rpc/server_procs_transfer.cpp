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

long CServerRpcConnection::FRSetSelfAssignMask(const APISearchBlockDef* p1, LONG p2)
{
    if (UseHttp()) {
        // The tunnel carries no null reference: the pool block stands for
        // "no block".
        APISearchBlockDef pool{};
        std::memcpy(pool.Text[0], kUseProfilePool, sizeof kUseProfilePool);
        return Call(kOpFRSetSelfAssignMask, p1 ? p1 : &pool, p2);
    }
    // Over RPC the pool is asked for by sending no block.
    const bool pool = p1 && strnlen(p1->Text[0], sizeof p1->Text[0]) == sizeof kUseProfilePool - 1 &&
                      std::memcmp(p1->Text[0], kUseProfilePool, sizeof kUseProfilePool - 1) == 0;
    return Call(kOpFRSetSelfAssignMask, pool ? nullptr : p1, p2);
}

long CServerRpcConnection::GetFoliantProviderRoles(short p1, DWORD* p2, DWORD p3, LONG* p4, unsigned char* p5,
                                                   DWORD p6)
{
    long result = Call(kOpGetFoliantProviderRoles, p1, p2, p3, p4, p5, p6);
    // Each role needs its id and p3 bytes of name: a needed count is capped
    // at what one answer can carry of both.
    if (result == kListTooSmall) *p2 = std::min<DWORD>(*p2, DWORD(dcerpc::kMaxStubSize / (4 + std::max<DWORD>(p3, 1))));
    return result;
}

long CServerRpcConnection::GetProfileItem(DWORD p1, DWORD p2, char* p3, LONG p4)
{
    if (!p3) return long(RPC_X_NULL_REF_POINTER);
    // The answer needs room for at least its terminator.
    if (p4 < 1 || uint64_t(p4) > dcerpc::kMaxStubSize) return long(RPC_X_BAD_STUB_DATA);
    long result = Call(kOpGetProfileItem, p1, p2, p3, p4);
    // The tunnel fills all p4 bytes: the text ends inside them.
    p3[p4 - 1] = '\0';
    if (result != 0) std::memset(p3, 0, size_t(p4));
    return result;
}

