// CDBConnection: the per-operation handle.  Made on the stack of the
// operation, it borrows one pooled connection in its constructor, forwards
// every operation to it and gives it back in its destructor.  A handle that
// holds no connection (no pool, or none could be had) answers every
// operation with its failure value: 0, a null pointer, an empty text, or -1
// for DBStrCpy and CrackAndSmashDate.
#pragma once

#include "dbclient/db_pool_connection.h"
#include "dbclient/export.h"
#include "platform/cobject.h"

#include <cstdarg>

class CDBPool;

class ZAVDB_API CDBConnection : public CObject {
    DECLARE_DYNAMIC(CDBConnection)
public:
    // Borrows from pool (nothing with a null pool) and cancels anything
    // still pending on the connection.
    explicit CDBConnection(CDBPool* pool);
    // Takes c as borrowed and marks it in use (nothing when null).
    explicit CDBConnection(CDBPoolConnection* c);
    // Resets a row count set through this handle, then gives the
    // connection back.
    ~CDBConnection() override;
    CDBConnection(const CDBConnection&) = delete;
    CDBConnection& operator=(const CDBConnection&) = delete;

    // Give the connection back: the release result, 1 when there was none.
    // A connection whose pool is gone is deleted here.
    int Close();
    int FreeProxyConnection();
    void SetProxyConnection(CDBPoolConnection* c) { m_pConnection = c; }
    CDBPoolConnection* GetProxyConnection() const { return m_pConnection; }

    int Bind(unsigned long count, unsigned int* columns, unsigned int* types, unsigned int* lengths,
             unsigned char** buffers);
    int Bind(unsigned int column, unsigned int type, unsigned int length, unsigned char* buffer);
    int SQLExec();
    int Cmd(const char* text);
    // The format is the caller's own constant text; values are arguments.
    int Fcmd(const char* format, ...) ZAV_PRINTF(2, 3);
    long ReadText(void* buffer, long size);
    int DBStrCpy(int start, int count, char* target);
    int Results();
    int DateCrack(dbdaterec* record, dbdatetime* value);
    unsigned char* TxPtr(int column);
    unsigned char* TxTimeStamp(int column);
    int WriteText(CDBConnection* other, const char* object, int objectLength, unsigned char textPointerLength,
                  int p5, int p6, long size, unsigned char* data);
    int WriteText(const char* object, unsigned char* textPointer, unsigned char textPointerLength,
                  unsigned char* timestamp, int p5, long size, unsigned char* data);
    int MoreText(long size, unsigned char* data);
    int StrLen();
    int DoSERB(const char* text, unsigned long count, unsigned int* columns, unsigned int* types,
               unsigned int* lengths, unsigned char** buffers);
    int SQLok();
    void Cancel();
    long GetNextRow();
    // A cache of 0 rows becomes 1.
    void SetRowCacheSize(long rows);
    void SetDBLIBErrorHandler(DBLIBERRHANDLE_PROC handler);
    void SetDBLIBMessageHandler(DBLIBMSGHANDLE_PROC handler);

    int GetInUse() const;
    void SetInUse(int inUse);
    void SetWhom(const char* whom);
    const char* GetWhom() const;
    CDBPool* GetDBPool() const;
    void SetDBPool(CDBPool* pool);
    void SetErrorHandler(DBERRHANDLE_PROC handler);
    void SetMessageHandler(DBMSGHANDLE_PROC handler);
    DBERRHANDLE_PROC GetErrorHandler() const;
    DBMSGHANDLE_PROC GetMessageHandler() const;
    void SetInUseErrorHandler(DBERRHANDLE_PROC handler);
    void SetInUseMessageHandler(DBMSGHANDLE_PROC handler);
    void SetLastConnectionError(long error);
    long GetLastConnectionError() const;
    void SetLastConnectionSeverity(long severity);
    long GetLastConnectionSeverity() const;
    void SetLastConnectionProcedure(long procedure);
    long GetLastConnectionProcedure() const;
    void SetLastConnectionErrorText(const char* text);
    const char* GetLastConnectionErrorText() const;
    int ExecuteAndGetResults(int& failedInExec);
    int ExecuteAndGetResults();
    // Remembers whether rows was non-zero, so that the destructor resets it.
    int SetRowCount(int rows);
    int CrackAndSmashDate(_qdTIMESTAMP_STRUCT* value);
    int GetConnected() const;
    int IsConnected() const;
    void SetConnected(int connected);
    long GetLastInsertedIdentity(const char* table);
    void SetFileExecuteCalledFrom(const char* file);
    const char* GetFileExecuteCalledFrom() const;
    void SetLineExecuteCalledFrom(unsigned long line);
    unsigned long GetLineExecuteCalledFrom() const;
    unsigned long GetFlags() const;
    void SetFlags(unsigned long flags);
    void ResetFlags();
    CString GetCustomerId();
    void SetIsCriticalExecution(int critical);
    int GetIsCriticalExecution() const;

protected:
    // Borrows from pool without a borrower name; true when one came.
    bool AcquireNewProxyConnection(CDBPool* pool);

private:
    CDBPoolConnection* m_pConnection = nullptr;
    int32_t m_bRowCountSet = 0;
};
