// CDBRPCPool and CDBRPCConnection: the concrete pool and connection over
// the server's remote database channel.  The pool owns one channel made from
// the program's client connection (borrowing its binding) and keeps no idle
// connections: every request makes a new connection with a new server-side
// session, and its release deletes both.
#pragma once

#include "dbclient/db_pool.h"
#include "dbclient/db_pool_connection.h"
#include "dbclient/export.h"

#include <set>

class CClientRpcConnection;
class CRemoteDBConnection;
class CRemoteDBSession;

class ZAVDB_API CDBRPCConnection : public CDBPoolConnection {
    DECLARE_DYNAMIC(CDBRPCConnection)
public:
    static constexpr long kDefaultRowCache = 10;

    // A connection with its own session over channel (the pool's).
    explicit CDBRPCConnection(CRemoteDBConnection* channel);
    // Cancels and closes the server session.
    ~CDBRPCConnection() override;

    int Bind(unsigned long count, unsigned int* columns, unsigned int* types, unsigned int* lengths,
             unsigned char** buffers) override;
    int SQLExec() override;
    int Cmd(const char* text) override;
    long ReadText(void* buffer, long size) override;
    int DBStrCpy(int start, int count, char* target) override;
    int CloseConnection() override;
    int Results() override;
    int DateCrack(dbdaterec* record, dbdatetime* value) override;
    unsigned char* TxPtr(int column) override { return nullptr; }
    unsigned char* TxTimeStamp(int column) override { return nullptr; }
    // Through the text pointer of the row that other's session selected.
    // A write that the channel refuses (-334 through the tunnel and on the
    // media client type) answers 0 with the channel's status as the last
    // connection error; so do MoreText and SQLok.
    int WriteText(CDBConnection* other, const char* object, int objectLength, unsigned char textPointerLength,
                  int p5, int p6, long size, unsigned char* data) override;
    int WriteText(const char* object, unsigned char* textPointer, unsigned char textPointerLength,
                  unsigned char* timestamp, int p5, long size, unsigned char* data) override
    {
        return 0;
    }
    int MoreText(long size, unsigned char* data) override;
    int StrLen() override;
    int DoSERB(const char* text, unsigned long count, unsigned int* columns, unsigned int* types,
               unsigned int* lengths, unsigned char** buffers) override;
    int SQLok() override;
    void Cancel() override;
    long GetNextRow() override;
    void SetRowCacheSize(long rows) override { m_nRowCache = int32_t(rows); }

    long GetRowCacheSize() const { return m_nRowCache; }
    int GetPending() const { return m_nPending; }
    CRemoteDBSession* GetSession() const { return m_pSession; }
    // Its pool is being destroyed while it is lent: it keeps no pool and no
    // channel, and fails every later statement.
    void Orphan();

protected:
    void Initialize() override;

private:
    // The message handler of a failed statement, as the server reported it.
    void ReportStatementFailure();
    void CallSQLErrorCallback(unsigned long line);

    CRemoteDBSession* m_pSession = nullptr;
    int32_t m_nConnectedCopy = 0;
    int32_t m_nPending = 0;
    int32_t m_nRowCache = kDefaultRowCache;
};

class ZAVDB_API CDBRPCPool : public CDBPool {
    DECLARE_DYNAMIC(CDBRPCPool)
public:
    // Login timeout 15 and a channel of its own that is not bound.
    CDBRPCPool();
    // The pool's channel borrows client's binding and starts with a copy of
    // its token; the second argument is not used.  A null client gives an
    // unbound channel.
    CDBRPCPool(CClientRpcConnection* client, int unused, int loginTimeout);
    ~CDBRPCPool() override;

    CRemoteDBConnection* GetRPCConnection() const { return m_pChannel; }
    CDBPoolConnection* CreateNewConnection() override;
    CDBPoolConnection* RequestNewDBPoolConnection(const char* whom) override;
    int FreeDBPoolConnection(CDBPoolConnection* connection) override;
    using CDBPool::RequestNewDBPoolConnection;

private:
    CRemoteDBConnection* m_pChannel = nullptr;
    // The connections lent out now (under the pool lock).
    std::set<CDBPoolConnection*> m_lent;
};
