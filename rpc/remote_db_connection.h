// CRemoteDBConnection: the client end of the remote database channel.  A
// connection that usually borrows the binding and token of the program's
// server connection; each statement operation is one remote call on a
// statement handle that the server assigns, and goes one of three ways: the
// HTTP tunnel ("_CSDB_" procedures) when the connection uses it, else the
// remote database interface on client type 14, else the main interface's
// database procedures.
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
    CRemoteDBConnection(const char* p1, const char* p2, const char* p3, const char* p4, short p5, short p6);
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
    long RegisterClient(const char* p1, const char* p2, const char* p3, const char* p4, short p5, short p6);

    // The statement operations.  h is the statement handle: the caller's
    // value is sent and the server's value stored in its place.  Every
    // operation answers the server's status, -9 without an exception
    // handler or binding, or the failure of the last attempt.
    long DoSERB(DWORD* h, const char* text, DWORD count, const unsigned int* columns, const unsigned int* types,
                const unsigned int* lengths, LONG* out1, LONG* out2, LONG* out3, LONG* out4);
    long Exec(DWORD* h);
    long Results(DWORD* h);
    long SetCommand(DWORD* h, const char* text);
    long CloseConnection(DWORD* h);
    long BindData(DWORD* h, DWORD count, const unsigned int* columns, const unsigned int* types,
                  const unsigned int* lengths);
    // Up to `rows` rows into `buffer` of *bytes bytes; *bytes comes back
    // as the bytes filled and *rowsReturned as the rows delivered.  Counts
    // that do not fit the block answer 1783 with no rows.
    long SelectNextNRows(DWORD* h, LONG* bytes, LONG rows, unsigned char* buffer, LONG* rowsReturned);
    // The next piece of a text value: *size bytes of room in, the bytes
    // read out (never more than the room: else 1783 and 0 bytes).
    long ReadText(DWORD* h, LONG* size, unsigned char* buffer);
    long Cancel(DWORD* h);
    // The session's server information: a number and a text of at most
    // `size` bytes, always terminated within them.
    long GetErrorInformation(DWORD* h, LONG* number, char* text, DWORD size);
    long RegisterItem(DWORD* value);
    // Text columns: over the main interface only; -334 without a request
    // through the tunnel and on client type 14.
    long WriteText(DWORD* h, DWORD* other, const char* object, int p4, unsigned char textPointerLength, int p6,
                   int p7, LONG size, const char* data);
    long MoreText(DWORD* h, LONG size, const char* data);
    long SQLok(DWORD* h);
    long ExecuteBareRPCCall();
    long CheckinWithServer();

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
