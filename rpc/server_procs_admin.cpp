// The server connection's procedures for events, audit entries and server
// administration: each is one call of its row (main_delivery.cpp delivers
// the out values; a list's row count is 0 after a failure, a growing
// list's needed count comes with -41).
#include "rpc/server_rpc_connection.h"

// Hands the parameters of each method, in their declared order, to the Call template together with
// the operation number that selects the procedure's row. Call takes numbers by value and passes on
// the addresses of its own copies, which live until it returns, while pointers go on as they are.
// The compiler does not compare the argument list with the row, so the order and width of the
// parameters here must change together with the row. Results return to the caller unchanged.
long CServerRpcConnection::ReportEventA(const char* p1, DWORD p2, unsigned short p3, DWORD p4, unsigned short p5,
                                        const char* p6, const char* p7, const char* p8, const char* p9,
                                        const char* p10)
{
    return Call(kOpReportEvent, p1, p2, p3, p4, p5, p6, p7, p8, p9, p10);
}

long CServerRpcConnection::GetClientStatus(const char* p1, DWORD* p2) { return Call(kOpGetClientStatus, p1, p2); }

long CServerRpcConnection::AuditLog(const char* p1, unsigned int p2, unsigned char p3, const char* p4,
                                    const char* p5, const char* p6, const char* p7, const char* p8, const char* p9,
                                    DWORD p10)
{
    return Call(kOpAuditLog, p1, p2, p3, p4, p5, p6, p7, p8, p9, p10);
}

long CServerRpcConnection::RedirectServerSink(const char* p1) { return Call(kOpRedirectServerSink, p1); }

long CServerRpcConnection::SetTraceDumpMask(DWORD* p1, unsigned char p2) { return Call(kOpSetTraceDumpMask, p1, p2); }

long CServerRpcConnection::RetrieveBurningPassword(DWORD* p1) { return Call(kOpRetrieveBurningPassword, p1); }

long CServerRpcConnection::AuthenticateBurn(DWORD p1) { return Call(kOpAuthenticateBurn, p1); }

long CServerRpcConnection::GetRpcStatsCount(DWORD* p1) { return Call(kOpGetRpcStatsCount, p1); }

long CServerRpcConnection::FlagClientForLogfileUpload(const char* p1)
{
    return Call(kOpFlagClientForLogfileUpload, p1);
}

// The signature does not say which number belongs to the array at p3; only the row ties them
// together. GetUnlockedClientList has the same parameter types, so exchanging the two operation
// numbers would still compile.
long CServerRpcConnection::GetClientList(unsigned short p1, DWORD p2, _ClientInfoBlock* p3, DWORD* p4)
{
    return Call(kOpGetClientList, p1, p2, p3, p4);
}

long CServerRpcConnection::GetUnlockedClientList(unsigned short p1, DWORD p2, _ClientInfoBlock* p3, DWORD* p4)
{
    return Call(kOpGetUnlockedClientList, p1, p2, p3, p4);
}

// Works on one fixed record, so the plain call is enough. GetSQLLoginAndPasswordStrings has to go
// through CallTextAnswers instead, because bare text pointers carry no size.
long CServerRpcConnection::GetSQLLoginAndPassword(_SQLLoginBlock* p1) { return Call(kOpGetSQLLoginAndPassword, p1); }

long CServerRpcConnection::GetSQLsaLoginAndPassword(_SQLLoginBlock* p1)
{
    return Call(kOpGetSQLsaLoginAndPassword, p1);
}

long CServerRpcConnection::GetRpcStats(DWORD p1, _RPCStatsData* p2) { return Call(kOpGetRpcStats, p1, p2); }

// Call stores its arguments as plain void pointers, so the const of p2 ends there: from then on
// the row's direction for that parameter decides whether it is written.
long CServerRpcConnection::AreServerFeaturesEnabled(DWORD p1, const DWORD* p2, int* p3)
{
    return Call(kOpAreServerFeaturesEnabled, p1, p2, p3);
}

long CServerRpcConnection::LoadRemovableDatabase(_LoadRemovableDatabaseData* p1)
{
    return Call(kOpLoadRemovableDatabase, p1);
}

// Shares its record type with LoadRemovableDatabase; the operation number is all that separates
// the two calls.
long CServerRpcConnection::UnloadRemovableDatabase(_LoadRemovableDatabaseData* p1)
{
    return Call(kOpUnloadRemovableDatabase, p1);
}

long CServerRpcConnection::SyncUsers(const ZAV_USERBLOCK* p1, DWORD p2) { return Call(kOpSyncUsers, p1, p2); }

long CServerRpcConnection::GetServerVersionData(unsigned char* p1, LONG p2)
{
    return Call(kOpGetServerVersionData, p1, p2);
}

long CServerRpcConnection::RetrieveThreadList(_ExportableThreadInfo* p1, DWORD p2, DWORD* p3)
{
    return Call(kOpRetrieveThreadList, p1, p2, p3);
}

long CServerRpcConnection::RetrieveSyncObjectList(_ExportableSyncObjectInfo* p1, DWORD p2, DWORD* p3)
{
    return Call(kOpRetrieveSyncObjectList, p1, p2, p3);
}
