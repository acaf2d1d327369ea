// The server connection's procedures for events, audit entries and server
// administration: each is one call of the connection's call pattern.  Out
// values reach the caller only from a successful call (a list's row count
// is 0 after a failure; a growing list's needed count comes with -41).

#include "rpc/server_rpc_connection.h"

#include "rpcrt/dcerpc_transport.h"

long CServerRpcConnection::ReportEventA(const char* p1, DWORD p2, unsigned short p3, DWORD p4, unsigned short p5,
                                        const char* p6, const char* p7, const char* p8, const char* p9,
                                        const char* p10)
{
    void* args[] = {const_cast<char*>(p1), &p2, &p3, &p4, &p5, const_cast<char*>(p6),
                    const_cast<char*>(p7), const_cast<char*>(p8), const_cast<char*>(p9), const_cast<char*>(p10)};
    return CallMainProcedure(kOpReportEvent, args);
}

long CServerRpcConnection::GetClientStatus(const char* p1, DWORD* p2)
{
    if (!p2) return long(RPC_X_NULL_REF_POINTER);
    DWORD status = 0, token = 0;
    void* args[] = {&token, const_cast<char*>(p1), &status};
    long result = CallMainProcedure(kOpGetClientStatus, args);
    if (result == 0) *p2 = status;
    return result;
}

long CServerRpcConnection::AuditLog(const char* p1, unsigned int p2, unsigned char p3, const char* p4,
                                    const char* p5, const char* p6, const char* p7, const char* p8, const char* p9,
                                    DWORD p10)
{
    DWORD token = 0;
    void* args[] = {&token, const_cast<char*>(p1), &p2, &p3, const_cast<char*>(p4), const_cast<char*>(p5),
                    const_cast<char*>(p6), const_cast<char*>(p7), const_cast<char*>(p8), const_cast<char*>(p9),
                    &p10};
    return CallMainProcedure(kOpAuditLog, args);
}

long CServerRpcConnection::RedirectServerSink(const char* p1)
{
    DWORD token = 0;
    void* args[] = {&token, const_cast<char*>(p1)};
    return CallMainProcedure(kOpRedirectServerSink, args);
}

long CServerRpcConnection::SetTraceDumpMask(DWORD* p1, unsigned char p2)
{
    if (!p1) return long(RPC_X_NULL_REF_POINTER);
    DWORD mask = *p1;
    void* args[] = {&mask, &p2};
    long result = CallMainProcedure(kOpSetTraceDumpMask, args);
    if (result == 0) *p1 = mask;
    return result;
}

long CServerRpcConnection::RetrieveBurningPassword(DWORD* p1)
{
    if (!p1) return long(RPC_X_NULL_REF_POINTER);
    DWORD number = *p1;
    void* args[] = {&number};
    long result = CallMainProcedure(kOpRetrieveBurningPassword, args);
    if (result == 0) *p1 = number;
    return result;
}

long CServerRpcConnection::AuthenticateBurn(DWORD p1)
{
    void* args[] = {&p1};
    return CallMainProcedure(kOpAuthenticateBurn, args);
}

long CServerRpcConnection::GetRpcStatsCount(DWORD* p1)
{
    if (!p1) return long(RPC_X_NULL_REF_POINTER);
    DWORD count = 0, token = 0;
    void* args[] = {&token, &count};
    long result = CallMainProcedure(kOpGetRpcStatsCount, args);
    if (result == 0) *p1 = count;
    return result;
}

long CServerRpcConnection::FlagClientForLogfileUpload(const char* p1)
{
    DWORD token = 0;
    void* args[] = {&token, const_cast<char*>(p1)};
    return CallMainProcedure(kOpFlagClientForLogfileUpload, args);
}

namespace {

// A list call's rows land in the caller's array; the count the server
// reports is clamped to the rows the array holds.
long ClientList(CServerRpcConnection* c, long (*call)(CServerRpcConnection*, void**), unsigned short p1, DWORD p2,
                _ClientInfoBlock* p3, DWORD* p4)
{
    if (!p3 || !p4) return long(RPC_X_NULL_REF_POINTER);
    DWORD token = 0, filled = 0;
    void* args[] = {&token, &p1, &p2, p3, &filled};
    long result = call(c, args);
    // A failed call filled no rows the caller may count on.
    *p4 = result != 0 ? 0 : filled > p2 ? p2 : filled;
    return result;
}

constexpr long kListTooSmall = -41;

// The thread and synchronisation-object lists: rows into the caller's
// array of p2 rows, the count both ways.  On -41 the count is the number of
// rows the server needs, capped at what one answer can carry, so that a
// caller growing its array by it asks for a bounded allocation.
long GrowingList(CServerRpcConnection* c, long (*call)(CServerRpcConnection*, void**), void* p1, uint32_t rowSize,
                 DWORD p2, DWORD* p3)
{
    if (!p1 || !p3) return long(RPC_X_NULL_REF_POINTER);
    DWORD token = 0, count = *p3;
    void* args[] = {&token, p1, &p2, &count};
    long result = call(c, args);
    const DWORD most = DWORD(dcerpc::kMaxStubSize / rowSize);
    if (result == 0) *p3 = count > p2 ? p2 : count;
    else if (result == kListTooSmall) *p3 = count > most ? most : count;
    return result;
}

}  // namespace

long CServerRpcConnection::GetClientList(unsigned short p1, DWORD p2, _ClientInfoBlock* p3, DWORD* p4)
{
    return ClientList(
        this, [](CServerRpcConnection* c, void** a) { return c->CallMainProcedure(kOpGetClientList, a); }, p1, p2,
        p3, p4);
}

long CServerRpcConnection::GetUnlockedClientList(unsigned short p1, DWORD p2, _ClientInfoBlock* p3, DWORD* p4)
{
    return ClientList(
        this, [](CServerRpcConnection* c, void** a) { return c->CallMainProcedure(kOpGetUnlockedClientList, a); },
        p1, p2, p3, p4);
}

long CServerRpcConnection::GetSQLLoginAndPassword(_SQLLoginBlock* p1)
{
    if (!p1) return long(RPC_X_NULL_REF_POINTER);
    DWORD token = 0;
    void* args[] = {&token, p1};
    return CallMainProcedure(kOpGetSQLLoginAndPassword, args);
}

long CServerRpcConnection::GetSQLsaLoginAndPassword(_SQLLoginBlock* p1)
{
    if (!p1) return long(RPC_X_NULL_REF_POINTER);
    DWORD token = 0;
    void* args[] = {&token, p1};
    return CallMainProcedure(kOpGetSQLsaLoginAndPassword, args);
}

long CServerRpcConnection::GetRpcStats(DWORD p1, _RPCStatsData* p2)
{
    if (!p2) return long(RPC_X_NULL_REF_POINTER);
    DWORD token = 0;
    void* args[] = {&token, &p1, p2};
    return CallMainProcedure(kOpGetRpcStats, args);
}

long CServerRpcConnection::AreServerFeaturesEnabled(DWORD p1, const DWORD* p2, int* p3)
{
    if (!p2 || !p3) return long(RPC_X_NULL_REF_POINTER);
    DWORD token = 0;
    void* args[] = {&token, &p1, const_cast<DWORD*>(p2), p3};
    return CallMainProcedure(kOpAreServerFeaturesEnabled, args);
}

long CServerRpcConnection::LoadRemovableDatabase(_LoadRemovableDatabaseData* p1)
{
    if (!p1) return long(RPC_X_NULL_REF_POINTER);
    DWORD token = 0;
    void* args[] = {&token, p1};
    return CallMainProcedure(kOpLoadRemovableDatabase, args);
}

long CServerRpcConnection::UnloadRemovableDatabase(_LoadRemovableDatabaseData* p1)
{
    if (!p1) return long(RPC_X_NULL_REF_POINTER);
    DWORD token = 0;
    void* args[] = {&token, p1};
    return CallMainProcedure(kOpUnloadRemovableDatabase, args);
}

long CServerRpcConnection::SyncUsers(const ZAV_USERBLOCK* p1, DWORD p2)
{
    if (!p1) return long(RPC_X_NULL_REF_POINTER);
    DWORD token = 0;
    void* args[] = {&token, const_cast<ZAV_USERBLOCK*>(p1), &p2};
    return CallMainProcedure(kOpSyncUsers, args);
}

long CServerRpcConnection::GetServerVersionData(unsigned char* p1, LONG p2)
{
    if (!p1) return long(RPC_X_NULL_REF_POINTER);
    if (p2 < 0) return long(RPC_X_BAD_STUB_DATA);  // no room is not a huge room
    DWORD token = 0;
    void* args[] = {&token, p1, &p2};
    return CallMainProcedure(kOpGetServerVersionData, args);
}

long CServerRpcConnection::RetrieveThreadList(_ExportableThreadInfo* p1, DWORD p2, DWORD* p3)
{
    return GrowingList(
        this, [](CServerRpcConnection* c, void** a) { return c->CallMainProcedure(kOpRetrieveThreadList, a); }, p1,
        ZAV_THREAD_INFO_SIZE, p2, p3);
}

long CServerRpcConnection::RetrieveSyncObjectList(_ExportableSyncObjectInfo* p1, DWORD p2, DWORD* p3)
{
    return GrowingList(
        this, [](CServerRpcConnection* c, void** a) { return c->CallMainProcedure(kOpRetrieveSyncObjectList, a); },
        p1, ZAV_SYNC_OBJECT_INFO_SIZE, p2, p3);
}
