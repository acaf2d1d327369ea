// CDJTTargetServerRpcConnection: the client of the transfer-target server
// (client type 11).  It registers (the answer is the session token that
// every later call carries), takes job numbers, sends a transfer session's
// data block by block, asks whether a transferred job has been transcribed
// and reads the server's users.  Each method runs the services' call
// pattern (rpc/service_call.h), through the HTTP tunnel when the
// connection uses it.
#pragma once

#include "platform/export.h"
#include "platform/wintypes.h"
#include "rpc/client_rpc_connection.h"

struct ZAV_USERBLOCK;

class ZAV_API CDJTTargetServerRpcConnection : public CClientRpcConnection {
public:
    CDJTTargetServerRpcConnection();
    CDJTTargetServerRpcConnection(const CDJTTargetServerRpcConnection&) = delete;
    ~CDJTTargetServerRpcConnection() override;

    // Procedure 0: on success the answered token becomes the connection's;
    // on any other status the connection keeps its token.
    long RegisterClient(const char* p1, const char* p2, DWORD* token);
    // Procedure 1.
    long GetNewJobNumber(DWORD* jobNumber);
    // Procedure 2.
    long LogonVoiceUser(const char* p1, const char* p2);
    // Procedure 3: a session for job p1 in *session.
    long InitiateDJTTransferSession(DWORD p1, DWORD* session);
    // Procedure 4: n bytes of a session's data with three numbers.
    long AcceptDJTTransferBlock(DWORD a, DWORD b, DWORD c, const unsigned char* bytes, DWORD n);
    // Procedure 5: n characters (no terminator needed) and a byte.
    long CompleteDJTTransferSession(DWORD a, const char* text, DWORD n, unsigned char b);
    // Procedure 6: the answer into the caller's n bytes, always ending
    // within them.
    long CheckIfDJTJobHasBeenTranscribed(DWORD a, DWORD b, char* text, DWORD n);
    // Procedure 7.
    long LogoffAndShutdownClient(const char* p1);
    // Procedures 8 and 9: the server's users one by one; p2 may be null
    // (none) over RPC.
    long UserGetFirst(LONG p1, const char* p2, ZAV_USERBLOCK* user);
    long UserGetNext(ZAV_USERBLOCK* user);
};
