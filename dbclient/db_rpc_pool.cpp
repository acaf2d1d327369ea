// CDBRPCPool and CDBRPCConnection: a new connection and server session per
// request, and the connection's slots over its CRemoteDBSession.
#include "dbclient/db_rpc_pool.h"

#include "dbclient/db_callbacks.h"
#include "dbclient/db_connection.h"
#include "dbclient/remote_db_session.h"
#include "rpc/remote_db_connection.h"

#include <algorithm>
#include <vector>

// Lends out database connections that each wrap their own remote session on the pool's shared
// channel. A request creates a connection, gives it the pool's handlers and records it as lent; a
// release removes it from that record and deletes it, which closes the session. Most statement
// calls pass straight to the session, and failures come back as stored error text or status, the
// message handler or the global error callback. The channel must outlive every session still
// attached to it, which sets the order of the pool's destruction.
IMPLEMENT_DYNAMIC(CDBRPCConnection, CDBPoolConnection)
IMPLEMENT_DYNAMIC(CDBRPCPool, CDBPool)

namespace {
constexpr const char* kUnidentified = "Unidentified";
constexpr const char* kModuleName = "DBRPCConnection";

// The runtime class check makes the static_cast valid; null or another kind of connection gives
// null.
CDBRPCConnection* AsRpcConnection(CDBPoolConnection* c)
{
    return c && c->IsKindOf(RUNTIME_CLASS(CDBRPCConnection)) ? static_cast<CDBRPCConnection*>(c) : nullptr;
}
}  // namespace

// --- CDBRPCConnection ---------------------------------------------------

CDBRPCConnection::CDBRPCConnection(CRemoteDBConnection* channel)
{
    // Must come before the session is created, because Initialize sets m_pSession to null without
    // deleting it.
    Initialize();
    m_pSession = new CRemoteDBSession(channel);
    m_pSession->SetHandle(0);
    m_nConnectedCopy = int32_t(m_pSession->GetHandle());
    // A zero handle leaves the object usable but marked as not connected.
    SetConnected(m_nConnectedCopy != 0);
    m_nPending = 0;
    m_nRowCache = kDefaultRowCache;
}

CDBRPCConnection::~CDBRPCConnection()
{
    // Closing needs the session, so it comes before the delete.
    CloseConnection();
    delete m_pSession;
}

void CDBRPCConnection::Initialize()
{
    CDBPoolConnection::Initialize();
    m_pSession = nullptr;
    m_nConnectedCopy = 0;
}

// Called by the pool's destructor before it deletes the channel. The session object itself stays,
// so the borrower's later calls still have a target.
void CDBRPCConnection::Orphan()
{
    if (m_pSession) m_pSession->Detach();
    SetDBPool(nullptr);
}

void CDBRPCConnection::ReportStatementFailure()
{
    // Stored before the handler runs, so that the handler can already read it from the connection.
    // Without a handler the text is the only trace.
    SetLastConnectionErrorText(m_pSession->GetLastErrorText());
    if (DBMSGHANDLE_PROC handler = GetMessageHandler())
        handler(this, m_pSession->GetLastErrorNumber(), 0, 0, m_pSession->GetLastErrorText(), "", "");
}

void CDBRPCConnection::CallSQLErrorCallback(unsigned long line)
{
    g_pSQLErrorCallbackFunction.load()(GetLastConnectionErrorText(), kModuleName, line);
}

int CDBRPCConnection::Bind(unsigned long count, unsigned int* columns, unsigned int* types, unsigned int* lengths,
                           unsigned char** buffers)
{
    return m_pSession->BindData(count, columns, types, lengths, buffers);
}

int CDBRPCConnection::SQLExec()
{
    // Set before the call, so that Cancel also reaches the session after a failed statement.
    m_nPending = 1;
    const int r = m_pSession->Exec();
    if (r == 0) ReportStatementFailure();
    return r;
}

int CDBRPCConnection::Cmd(const char* text) { return m_pSession->SetCommand(text); }

long CDBRPCConnection::ReadText(void* buffer, long size) { return m_pSession->ReadText(buffer, size); }

int CDBRPCConnection::DBStrCpy(int start, int count, char* target)
{
    return m_pSession->DBStrCpy(start, count, target);
}

int CDBRPCConnection::CloseConnection()
{
    SetLastConnectionError(0);
    return m_pSession ? m_pSession->Close() : 1;
}

int CDBRPCConnection::Results()
{
    m_nPending = 1;
    const long r = m_pSession->Results();
    // Folds any code outside 0 to 3 into failure: -1 or 4 becomes 0, which also ends the loop in
    // ExecuteAndGetResults.
    return r >= 0 && r <= 3 ? int(r) : 0;
}

int CDBRPCConnection::DateCrack(dbdaterec* record, dbdatetime* value) { return CrackDBDateTime(record, value); }

int CDBRPCConnection::WriteText(CDBConnection* other, const char* object, int objectLength,
                                unsigned char textPointerLength, int p5, int p6, long size, unsigned char* data)
{
    // The text pointer belongs to the session that selected the row.
    auto* selecting = other ? AsRpcConnection(other->GetProxyConnection()) : nullptr;
    // This 0 leaves the last connection error as it was, unlike a refused write below, which
    // stores the channel's status.
    if (!selecting || !selecting->m_pSession) return 0;
    const int r = m_pSession->WriteText(selecting->m_pSession->GetHandle(), object, objectLength, textPointerLength,
                                        p5, p6, size, reinterpret_cast<const char*>(data));
    if (r == 0) SetLastConnectionError(m_pSession->GetLastChannelStatus());
    return r;
}

int CDBRPCConnection::MoreText(long size, unsigned char* data)
{
    const int r = m_pSession->MoreText(size, reinterpret_cast<const char*>(data));
    if (r == 0) SetLastConnectionError(m_pSession->GetLastChannelStatus());
    return r;
}

int CDBRPCConnection::StrLen() { return m_pSession->StrLen(); }

int CDBRPCConnection::DoSERB(const char* text, unsigned long count, unsigned int* columns, unsigned int* types,
                             unsigned int* lengths, unsigned char** buffers)
{
    int errorFlag = 0;
    // The flag, not the return value, decides whether a statement failure is reported, so a 0
    // without the flag passes silently to the caller.
    const int r = m_pSession->DoSERB(text, count, columns, types, lengths, buffers, &errorFlag);
    if (errorFlag) ReportStatementFailure();
    return r;
}

int CDBRPCConnection::SQLok()
{
    const int r = m_pSession->SQLok();
    if (r == 0) SetLastConnectionError(m_pSession->GetLastChannelStatus());
    return r;
}

// With nothing pending only the last error is cleared, and a row cache size set by the caller
// stays. Otherwise the size goes back to 10 for the next statement, and the pending mark is
// dropped even if the session's cancel fails.
void CDBRPCConnection::Cancel()
{
    SetLastConnectionError(0);
    if (m_nPending == 0) return;
    m_nRowCache = kDefaultRowCache;
    if (m_pSession->Cancel() == 0) CallSQLErrorCallback(__LINE__);
    m_nPending = 0;
}

long CDBRPCConnection::GetNextRow()
{
    m_nPending = 1;
    // Needed for the test below: an error left by an earlier MoreText, say, would otherwise fire
    // the callback after a good fetch.
    SetLastConnectionError(0);
    const long r = m_pSession->GetNextRow(m_nRowCache);
    // Only 0 is a failure here; -1 (a row) and -2 (no more rows) return without a callback unless
    // an error was recorded.
    if (r == 0 || GetLastConnectionError() != 0) CallSQLErrorCallback(__LINE__);
    return r;
}

// --- CDBRPCPool ---------------------------------------------------------

CDBRPCPool::CDBRPCPool() : CDBRPCPool(nullptr, 0, 15) {}

CDBRPCPool::CDBRPCPool(CClientRpcConnection* client, int, int loginTimeout)
{
    m_pChannel = client ? new CRemoteDBConnection(client) : new CRemoteDBConnection();
    Init(0);
    SetLoginTimeout(loginTimeout);
}

// Idle connections are taken out under the lock but deleted after it is released. Lent ones are
// cut loose rather than deleted, since their borrowers still hold the pointers.
CDBRPCPool::~CDBRPCPool()
{
    std::vector<CDBPoolConnection*> idle;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        idle.assign(m_connections.begin(), m_connections.end());
        m_connections.clear();
        // A connection still lent out keeps its borrower's handle valid; it
        // can no longer reach the channel, which goes with the pool.
        for (CDBPoolConnection* c : m_lent)
            if (auto* rpc = AsRpcConnection(c))
                rpc->Orphan();
            else
                c->SetDBPool(nullptr);
        m_lent.clear();
    }
    for (CDBPoolConnection* c : idle) delete c;
    // Last, because deleting the idle connections above closes sessions that use this channel.
    delete m_pChannel;
    m_pChannel = nullptr;
}

// Only constructs; the caller must set the pool, the handlers and the lent entry, as
// RequestNewDBPoolConnection does.
CDBPoolConnection* CDBRPCPool::CreateNewConnection() { return new CDBRPCConnection(m_pChannel); }

// The connection is returned even if its session got no handle, so the borrower should check
// IsConnected.
CDBPoolConnection* CDBRPCPool::RequestNewDBPoolConnection(const char* whom)
{
    if (!whom) whom = kUnidentified;
    CDBPoolConnection* c = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        c = CreateNewConnection();
        if (!c) return nullptr;
        c->SetDBPool(this);
        c->SetInUse(1);
        c->SetWhom(whom);
        c->ResetFlags();
        c->SetMessageHandler(GetMessageHandler());
        c->SetErrorHandler(GetErrorHandler());
        // Nothing is taken from an idle list; the count drops by one per loan and rises by one on
        // release, so the two cancel out.
        SetFreeConnections(GetFreeConnections() - 1);
        IncrementInUseCount();
        // FreeDBPoolConnection accepts only connections in this set, and the destructor uses it to
        // find those to orphan.
        m_lent.insert(c);
    }
    RaiseMaxUseCount();
    return c;
}

// Null counts as released and gives 1. A connection belonging to another pool gives 0 and is not
// deleted.
int CDBRPCPool::FreeDBPoolConnection(CDBPoolConnection* connection)
{
    if (!connection) return 1;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        // Erased before the delete below, so the pool's destructor cannot meet a pointer to a
        // deleted connection.
        if (connection->GetDBPool() != this || !m_lent.erase(connection)) return 0;
        DecrementInUseCount();
        SetFreeConnections(GetFreeConnections() + 1);
    }
    // Closes its server session; outside the lock, so that other threads
    // borrow meanwhile.
    delete connection;
    return 1;
}
