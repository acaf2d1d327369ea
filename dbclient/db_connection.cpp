// CDBConnection: the borrowing, the release and the forwarding of the
// per-operation handle.
#include "dbclient/db_connection.h"

#include "dbclient/db_pool.h"

// Holds one borrowed CDBPoolConnection for an operation and passes calls on to it, keeping just
// two things of its own: the borrowed pointer and whether a non-zero row count was set. A call
// passes a null test and then goes to the pooled connection, whose result comes back unchanged.
// The way back runs through the pool recorded in the connection, so the connection, not the
// handle, decides where it returns. After a release the handle is merely empty, and further calls
// take the no-connection path. No lock is taken here; the base pool locks its own list when
// lending and taking back.
IMPLEMENT_DYNAMIC(CDBConnection, CObject)

CDBConnection::CDBConnection(CDBPool* pool)
{
    // CDBPool's own request already marks and cancels the connection. Doing both again here makes
    // them hold for a pool that overrides the virtual request too.
    if (AcquireNewProxyConnection(pool)) {
        m_pConnection->SetInUse(1);
        m_pConnection->Cancel();
    }
}

// This constructor does not count the loan itself, while the release lowers the pool's in-use
// count and raises its free count. c should therefore come from a pool request that has counted
// it, as in CDBPool::RequestNewDBConnection.
CDBConnection::CDBConnection(CDBPoolConnection* c) : m_pConnection(c)
{
    if (c) c->SetInUse(1);
}

CDBConnection::~CDBConnection()
{
    // The reset must come before the release: afterwards the pointer is null, and another thread
    // may already have borrowed the connection and would run with this operation's row count.
    if (m_pConnection && m_bRowCountSet) m_pConnection->SetRowCount(0);
    FreeProxyConnection();
}

bool CDBConnection::AcquireNewProxyConnection(CDBPool* pool)
{
    // The old pointer is overwritten without being released, so this may be called only while the
    // handle holds nothing.
    m_pConnection = pool ? pool->RequestNewDBPoolConnection(nullptr) : nullptr;
    return m_pConnection != nullptr;
}

int CDBConnection::Close() { return FreeProxyConnection(); }

int CDBConnection::FreeProxyConnection()
{
    CDBPoolConnection* c = m_pConnection;
    if (!c) return 1;
    // Cleared before the release, so that a second call, or the destructor after Close, finds
    // nothing and returns 1 instead of giving the same connection back twice.
    m_pConnection = nullptr;
    m_bRowCountSet = 0;
    // The pool pointer is null when CDBPool::FreeAllConnections found the connection lent and
    // detached it; ownership has then passed to this handle.
    if (CDBPool* pool = c->GetDBPool()) return pool->FreeDBPoolConnection(c);
    // Its pool was destroyed while it was lent: nobody else will free it.
    delete c;
    return 1;
}

// The forwarders.  Without a borrowed connection each answers its failure
// value.
#define ZAVDB_FORWARD(fail, call) return m_pConnection ? m_pConnection->call : fail

int CDBConnection::Bind(unsigned long count, unsigned int* columns, unsigned int* types, unsigned int* lengths,
                        unsigned char** buffers)
{
    // The macro pastes the call behind m_pConnection->, so this names the pooled connection's Bind
    // and does not recurse. Being a whole return statement, the macro does not suit the void
    // methods, which test the pointer themselves.
    ZAVDB_FORWARD(0, Bind(count, columns, types, lengths, buffers));
}
int CDBConnection::Bind(unsigned int column, unsigned int type, unsigned int length, unsigned char* buffer)
{
    ZAVDB_FORWARD(0, Bind(column, type, length, buffer));
}
int CDBConnection::SQLExec() { ZAVDB_FORWARD(0, SQLExec()); }
int CDBConnection::Cmd(const char* text) { ZAVDB_FORWARD(0, Cmd(text)); }
int CDBConnection::Fcmd(const char* format, ...)
{
    // Variadic arguments cannot be passed on as they are, so they travel to FcmdV as a va_list.
    // The null test stands before va_start, so the early return leaves no list without its va_end.
    if (!m_pConnection) return 0;
    va_list args;
    va_start(args, format);
    const int r = m_pConnection->FcmdV(format, args);
    va_end(args);
    return r;
}
long CDBConnection::ReadText(void* buffer, long size) { ZAVDB_FORWARD(0, ReadText(buffer, size)); }
int CDBConnection::DBStrCpy(int start, int count, char* target) { ZAVDB_FORWARD(-1, DBStrCpy(start, count, target)); }
int CDBConnection::Results() { ZAVDB_FORWARD(0, Results()); }
int CDBConnection::DateCrack(dbdaterec* record, dbdatetime* value) { ZAVDB_FORWARD(0, DateCrack(record, value)); }
unsigned char* CDBConnection::TxPtr(int column) { ZAVDB_FORWARD(nullptr, TxPtr(column)); }
unsigned char* CDBConnection::TxTimeStamp(int column) { ZAVDB_FORWARD(nullptr, TxTimeStamp(column)); }
int CDBConnection::WriteText(CDBConnection* other, const char* object, int objectLength,
                             unsigned char textPointerLength, int p5, int p6, long size, unsigned char* data)
{
    // Just this handle's own connection is tested; other is passed on as given.
    ZAVDB_FORWARD(0, WriteText(other, object, objectLength, textPointerLength, p5, p6, size, data));
}
int CDBConnection::WriteText(const char* object, unsigned char* textPointer, unsigned char textPointerLength,
                             unsigned char* timestamp, int p5, long size, unsigned char* data)
{
    ZAVDB_FORWARD(0, WriteText(object, textPointer, textPointerLength, timestamp, p5, size, data));
}
int CDBConnection::MoreText(long size, unsigned char* data) { ZAVDB_FORWARD(0, MoreText(size, data)); }
int CDBConnection::StrLen() { ZAVDB_FORWARD(0, StrLen()); }
int CDBConnection::DoSERB(const char* text, unsigned long count, unsigned int* columns, unsigned int* types,
                          unsigned int* lengths, unsigned char** buffers)
{
    ZAVDB_FORWARD(0, DoSERB(text, count, columns, types, lengths, buffers));
}
int CDBConnection::SQLok() { ZAVDB_FORWARD(0, SQLok()); }
void CDBConnection::Cancel()
{
    if (m_pConnection) m_pConnection->Cancel();
}
long CDBConnection::GetNextRow() { ZAVDB_FORWARD(0, GetNextRow()); }
void CDBConnection::SetRowCacheSize(long rows)
{
    // Only 0 is altered; a negative size is passed on as it is.
    if (m_pConnection) m_pConnection->SetRowCacheSize(rows == 0 ? 1 : rows);
}
void CDBConnection::SetDBLIBErrorHandler(DBLIBERRHANDLE_PROC handler)
{
    if (m_pConnection) m_pConnection->SetDBLIBErrorHandler(handler);
}
void CDBConnection::SetDBLIBMessageHandler(DBLIBMSGHANDLE_PROC handler)
{
    if (m_pConnection) m_pConnection->SetDBLIBMessageHandler(handler);
}

int CDBConnection::GetInUse() const { ZAVDB_FORWARD(0, GetInUse()); }
void CDBConnection::SetInUse(int inUse)
{
    if (m_pConnection) m_pConnection->SetInUse(inUse);
}
void CDBConnection::SetWhom(const char* whom)
{
    if (m_pConnection) m_pConnection->SetWhom(whom);
}
// Without a connection the result is an empty literal, so the caller can print or compare it
// without a null test.
const char* CDBConnection::GetWhom() const { ZAVDB_FORWARD("", GetWhom()); }
CDBPool* CDBConnection::GetDBPool() const { ZAVDB_FORWARD(nullptr, GetDBPool()); }
void CDBConnection::SetDBPool(CDBPool* pool)
{
    // This also changes where FreeProxyConnection takes the connection: a null pool makes the
    // release delete it, and another pool receives the release in place of the lender.
    if (m_pConnection) m_pConnection->SetDBPool(pool);
}
void CDBConnection::SetErrorHandler(DBERRHANDLE_PROC handler)
{
    if (m_pConnection) m_pConnection->SetErrorHandler(handler);
}
void CDBConnection::SetMessageHandler(DBMSGHANDLE_PROC handler)
{
    if (m_pConnection) m_pConnection->SetMessageHandler(handler);
}
DBERRHANDLE_PROC CDBConnection::GetErrorHandler() const { ZAVDB_FORWARD(nullptr, GetErrorHandler()); }
DBMSGHANDLE_PROC CDBConnection::GetMessageHandler() const { ZAVDB_FORWARD(nullptr, GetMessageHandler()); }
void CDBConnection::SetInUseErrorHandler(DBERRHANDLE_PROC handler)
{
    if (m_pConnection) m_pConnection->SetInUseErrorHandler(handler);
}
void CDBConnection::SetInUseMessageHandler(DBMSGHANDLE_PROC handler)
{
    if (m_pConnection) m_pConnection->SetInUseMessageHandler(handler);
}
void CDBConnection::SetLastConnectionError(long error)
{
    if (m_pConnection) m_pConnection->SetLastConnectionError(error);
}
long CDBConnection::GetLastConnectionError() const { ZAVDB_FORWARD(0, GetLastConnectionError()); }
void CDBConnection::SetLastConnectionSeverity(long severity)
{
    if (m_pConnection) m_pConnection->SetLastConnectionSeverity(severity);
}
long CDBConnection::GetLastConnectionSeverity() const { ZAVDB_FORWARD(0, GetLastConnectionSeverity()); }
void CDBConnection::SetLastConnectionProcedure(long procedure)
{
    if (m_pConnection) m_pConnection->SetLastConnectionProcedure(procedure);
}
long CDBConnection::GetLastConnectionProcedure() const { ZAVDB_FORWARD(0, GetLastConnectionProcedure()); }
void CDBConnection::SetLastConnectionErrorText(const char* text)
{
    if (m_pConnection) m_pConnection->SetLastConnectionErrorText(text);
}
const char* CDBConnection::GetLastConnectionErrorText() const { ZAVDB_FORWARD("", GetLastConnectionErrorText()); }
int CDBConnection::ExecuteAndGetResults(int& failedInExec)
{
    // Set before the null test, so that a handle without a connection reports a failure in the
    // execution along with its 0. With a connection the same reference goes on to the pooled call.
    failedInExec = 1;
    ZAVDB_FORWARD(0, ExecuteAndGetResults(failedInExec));
}
int CDBConnection::ExecuteAndGetResults() { ZAVDB_FORWARD(0, ExecuteAndGetResults()); }
int CDBConnection::SetRowCount(int rows)
{
    if (!m_pConnection) return 0;
    // The flag follows the latest request, whatever the call returns. SetRowCount(50) sets it to
    // 1, so the destructor sends SetRowCount(0); a later SetRowCount(0) from the caller clears it
    // and spares the destructor that call.
    m_bRowCountSet = rows != 0;
    return m_pConnection->SetRowCount(rows);
}
int CDBConnection::CrackAndSmashDate(_qdTIMESTAMP_STRUCT* value) { ZAVDB_FORWARD(-1, CrackAndSmashDate(value)); }
int CDBConnection::GetConnected() const { ZAVDB_FORWARD(0, GetConnected()); }
int CDBConnection::IsConnected() const { ZAVDB_FORWARD(0, IsConnected()); }
void CDBConnection::SetConnected(int connected)
{
    if (m_pConnection) m_pConnection->SetConnected(connected);
}
long CDBConnection::GetLastInsertedIdentity(const char* table) { ZAVDB_FORWARD(0, GetLastInsertedIdentity(table)); }
void CDBConnection::SetFileExecuteCalledFrom(const char* file)
{
    if (m_pConnection) m_pConnection->SetFileExecuteCalledFrom(file);
}
const char* CDBConnection::GetFileExecuteCalledFrom() const { ZAVDB_FORWARD("", GetFileExecuteCalledFrom()); }
void CDBConnection::SetLineExecuteCalledFrom(unsigned long line)
{
    if (m_pConnection) m_pConnection->SetLineExecuteCalledFrom(line);
}
unsigned long CDBConnection::GetLineExecuteCalledFrom() const { ZAVDB_FORWARD(0, GetLineExecuteCalledFrom()); }
unsigned long CDBConnection::GetFlags() const { ZAVDB_FORWARD(0, GetFlags()); }
void CDBConnection::SetFlags(unsigned long flags)
{
    if (m_pConnection) m_pConnection->SetFlags(flags);
}
void CDBConnection::ResetFlags()
{
    if (m_pConnection) m_pConnection->ResetFlags();
}
// Returned by value, so the text stays valid after the connection has been given back.
CString CDBConnection::GetCustomerId() { ZAVDB_FORWARD(CString(), GetCustomerId()); }
void CDBConnection::SetIsCriticalExecution(int critical)
{
    if (m_pConnection) m_pConnection->SetIsCriticalExecution(critical);
}
int CDBConnection::GetIsCriticalExecution() const { ZAVDB_FORWARD(0, GetIsCriticalExecution()); }

#undef ZAVDB_FORWARD
