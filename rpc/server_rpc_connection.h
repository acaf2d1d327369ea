// CServerRpcConnection: the client of the server's main interface.  One
// method per procedure; every method runs one call pattern: the HTTP tunnel
// when the connection uses it, otherwise the procedure's stub inside the
// retry loop that the connection's exception handler steers.  The class
// holds no state of its own beyond the base connection's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/export.h"
#include "platform/wintypes.h"
#include "rpc/client_rpc_connection.h"
#include "rpc/server_main_procedures.h"

// The environment record of procedure 184 (its fields belong to the
// procedure's callers); the connection only carries its memory image.
struct _RPCEnvironmentDataRecord;
// The user-rights record of procedures 32 and 58 (1184 bytes; its fields
// belong to the user-rights object).
struct _SonvaleSecurityRecord;
struct _qdTIMESTAMP_STRUCT;
struct _ClientInfoBlock;
struct _SQLLoginBlock;
struct _RPCStatsData;
struct _LoadRemovableDatabaseData;
struct ZAV_USERBLOCK;

class ZAV_API CServerRpcConnection : public CClientRpcConnection {
    DECLARE_DYNAMIC(CServerRpcConnection)
public:
    CServerRpcConnection();
    CServerRpcConnection(const CServerRpcConnection&) = delete;
    CServerRpcConnection& operator=(const CServerRpcConnection& other)
    {
        CClientRpcConnection::operator=(other);
        return *this;
    }
    ~CServerRpcConnection() override;

    // Point the connection at the server named under HKLM
    // "SOFTWARE\Orvanta\Sonvale\VR" (or "...\DJT"): 1 when both
    // "ZAVServerAddress" and "ZAVServerProtocol" were read and applied.
    int LoadVRRegistrySettings();
    int LoadDJTRegistrySettings();

    // Procedure 1: registers the client; the token that p7 then holds
    // becomes the connection's token, whatever the outcome.
    long RegisterClient(const char* p1, const char* p2, const char* p3, const char* p4, short p5, short p6,
                        DWORD* p7);
    // Procedures 7 and 48: up to p2 rows of the client list into p3, the
    // number filled in p4 (never more than p2).
    long GetClientList(unsigned short p1, DWORD p2, _ClientInfoBlock* p3, DWORD* p4);
    long GetUnlockedClientList(unsigned short p1, DWORD p2, _ClientInfoBlock* p3, DWORD* p4);
    // Procedure 11: the client ends.
    long ShutdownClient(const char* p1);
    // Procedure 17 (no token): an event for the server's event log.
    long ReportEventA(const char* p1, DWORD p2, unsigned short p3, DWORD p4, unsigned short p5, const char* p6,
                      const char* p7, const char* p8, const char* p9, const char* p10);
    // Procedures 99 and 100: the removable database record both ways.
    long LoadRemovableDatabase(_LoadRemovableDatabaseData* p1);
    long UnloadRemovableDatabase(_LoadRemovableDatabaseData* p1);
    // Procedures 23 and 101: the database logins.
    long GetSQLLoginAndPassword(_SQLLoginBlock* p1);
    long GetSQLsaLoginAndPassword(_SQLLoginBlock* p1);
    // Procedure 24: the status of registration p1 in p2.
    long GetClientStatus(const char* p1, DWORD* p2);
    // Procedure 26: one audit entry.
    long AuditLog(const char* p1, unsigned int p2, unsigned char p3, const char* p4, const char* p5, const char* p6,
                  const char* p7, const char* p8, const char* p9, DWORD p10);
    // Procedure 28: the database login's texts replace the texts in p1 and
    // p2, each cut to the length of the text it replaces.
    long GetSQLLoginAndPasswordStrings(char* p1, char* p2);
    // Procedure 29: the server's sink is redirected to p1.
    long RedirectServerSink(const char* p1);
    // Procedure 31: a call without parameters.
    long ExecuteBareRPCCall();
    // Procedure 32: the user-rights record of login p2 in domain p1; 0
    // means p3 was filled.  On failure p3 is left as the caller had it.
    long GetSonvaleSecurityRecord(const char* p1, const char* p2, _SonvaleSecurityRecord* p3);
    // Procedure 36: the periodic check-in.
    long CheckinWithServer();
    // Procedures 38 and 97: the server's time, plain and biased.
    long GetServerTimestamp(_qdTIMESTAMP_STRUCT* p1);
    long GetServerBiasedTimestamp(_qdTIMESTAMP_STRUCT* p1);
    // Procedure 44 (no token): the trace mask both ways, p2 a switch.
    long SetTraceDumpMask(DWORD* p1, unsigned char p2);
    // Procedure 56 (no token): the burning number both ways; 0 means valid.
    long RetrieveBurningPassword(DWORD* p1);
    // Procedure 57: 0 when feature p1 is enabled.
    long IsServerFeatureEnabled(DWORD p1);
    // Procedure 58: as procedure 32, without the server's lock.
    long GetSonvaleSecurityRecordWithNoLock(const char* p1, const char* p2, _SonvaleSecurityRecord* p3);
    // Procedure 75 (no token).
    long AuthenticateBurn(DWORD p1);
    // Procedure 76: 0 when user p2 of site text p1 is logged on.
    long IsUserLoggedOn(const char* p1, const char* p2, unsigned short p3);
    // Procedures 88 and 89: the server's id and name replace the text in
    // p1, cut to that text's length.
    long GetServerUUID(char* p1);
    long GetServerName(char* p1);
    // Procedure 96: the server's time-zone bias in minutes.
    long GetServerTZBias(LONG* p1);
    // Procedure 120: how many rows of RPC statistics the server holds.
    long GetRpcStatsCount(DWORD* p1);
    // Procedure 121: p1 rows of RPC statistics into p2.
    long GetRpcStats(DWORD p1, _RPCStatsData* p2);
    // Procedure 123: 0 when login p1 with password p2 is logged on.
    long VerifyLogonClientUser(const char* p1, const char* p2);
    // Procedure 124: the group's minimum password length (p3) and the
    // character-mix switch (p4); both keep the caller's values on failure.
    long GetAdminGroupPasswordRules(LONG p1, const char* p2, LONG* p3, LONG* p4);
    // Procedures 125 and 182: login, old password, new password.
    long UpdateUserPassword(const char* p1, const char* p2, const char* p3);
    long UpdateExpiredUserPassword(const char* p1, const char* p2, const char* p3);
    // Procedure 126: days until the password of login p1 expires, and a flag.
    long GetDaysToPasswordExpiration(const char* p1, LONG* p2, int* p3);
    // Procedure 132: whether login p1 reconnects by itself.
    long DoesUserAutoReconnect(const char* p1, int* p2);
    // Procedure 141: the p2 users of p1 for the server's user table.
    long SyncUsers(const ZAV_USERBLOCK* p1, DWORD p2);
    // Procedure 142: client p1 is to upload its log file.
    long FlagClientForLogfileUpload(const char* p1);
    // Procedure 153: for each of the p1 features in p2 an answer in p3.
    long AreServerFeaturesEnabled(DWORD p1, const DWORD* p2, int* p3);
    // Procedure 169: the server's version text, p2 bytes into p1.
    long GetServerVersionData(unsigned char* p1, LONG p2);
    // Procedure 181 (not offered by the tunnel).
    long GetUserCountBySiteUniqueIdandClientType(LONG p1, LONG p2, LONG* p3);
    // Procedure 183: p2 bytes of the compressed client log and its file name
    // (not offered by the tunnel).
    long UploadMSINFOLog(unsigned char* p1, DWORD p2, const char* p3);
    // Procedure 184: the environment record, or none (not offered by the tunnel).
    long UploadEnvironmentData(_RPCEnvironmentDataRecord* p1);
    // Procedure 185: the check-in that also counts as user activity (not
    // offered by the tunnel).
    long CheckinWithServerWithActivity();

    // Jobs, audio download, locks and accession numbers.

    // Dictation channels, voice response and voice paths.

    // Job transfer, library transfer, the sibling family, provider roles
    // and profile items.

protected:
    // The call pattern for procedure `opnum` with its NDR arguments (args[0]
    // is the token slot when the procedure takes one).  plainSleep: the
    // pause after the handler is a plain sleep rather than the interrupt
    // check.
    long CallMainProcedure(uint16_t opnum, void** args, bool plainSleep = false);

private:
    // Calls a procedure whose text parameters 1..count are answers into the
    // caller's buffers: each answer is cut to the length of the text sent.
    long CallTextAnswers(uint16_t opnum, char** texts, size_t count);
    long CallThroughTunnel(const ZavMainProcedure& row, void** args);
    long CallStub(uint16_t opnum, void** args, bool hasToken, bool plainSleep);
    int LoadServiceRegistrySettings(const char* keyPath);
};

// The RPC run time's allocation hooks: blocks from the array allocator.
extern "C" ZAV_API void* MIDL_user_allocate(size_t size);
extern "C" ZAV_API void MIDL_user_free(void* block);
