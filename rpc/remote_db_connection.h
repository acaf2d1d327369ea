// CRemoteDBConnection: the client end of the remote database channel.  A
// connection that usually borrows the binding and token of the program's
// server connection; each statement operation is one remote call on a
// statement handle that the server assigns, and goes one of three ways: the
// HTTP tunnel ("_CSDB_" procedures) when the connection uses it, else the
// remote database interface on client type 14, else the main interface's
// database procedures.  Parameter 1 of a statement operation is the
// statement handle: the caller's value is sent and the server's value
// stored in its place.
#pragma once

#include "platform/export.h"
#include "platform/wintypes.h"
#include "rpc/client_rpc_connection.h"

class ZAV_API CRemoteDBConnection : public CClientRpcConnection {
    DECLARE_DYNAMIC(CRemoteDBConnection)
public:
    // An unbound connection, not borrowed.
    CRemoteDBConnection();
    // Client type 9 with no protocol, address or endpoint; registers at
    // once with the six arguments (without a binding that answers -9 and
    // leaves the token 0).
    CRemoteDBConnection(const char* detail, const char* registration, const char* computer, const char* login,
                        short clientType, short instance);
    // A copy of `source` (binding, token, client type, protocol, addresses,
    // handler, retry policy) that borrows its binding.  Every call takes the
    // source's binding as it stands then, so that a reconnection of the
    // source reaches the channel; once the source is deleted the channel
    // answers -9.
    explicit CRemoteDBConnection(const CClientRpcConnection* source);
    CRemoteDBConnection(const CRemoteDBConnection&) = delete;
    CRemoteDBConnection& operator=(const CRemoteDBConnection& other);
    // A borrowed binding is left to its owner.
    ~CRemoteDBConnection() override;

    BOOL IsBorrowed() const { return m_bBorrowed; }

    // 0 at once on a borrowed connection; otherwise procedure 1 (or the
    // tunnel's registration), after which the token received, or 0, is
    // the connection's token whatever the status.
    long RegisterClient(const char* detail, const char* registration, const char* computer, const char* login,
                        short clientType, short instance);

    // The statement and text operations, as their family file
    // (rpc/database_statements.idl) states them, and the main interface's
    // ExecuteBareRPCCall and CheckinWithServer.  Each answers the
    // server's status, -9 without an exception handler or binding, or the
    // failure of the last attempt.
#include "rpc/remote_db_interface_client_decls.inc"

private:
    // The call pattern: the tunnel row of main procedure `mainOpnum`, or
    // the stub of `mediaOpnum` on RemoteDBRpcInterface (client type 14,
    // when >= 0), or the main interface's stub.
    long Call(uint16_t mainOpnum, int mediaOpnum, void** args, bool plainSleep = false);
    // A call whose only argument is the statement handle.
    long CallOnHandle(DWORD* h, uint16_t mainOpnum, int mediaOpnum);
    // Text operations are refused through the tunnel and on type 14.
    bool RefusesTextOperations() const;

    BOOL m_bBorrowed = 0;
};
