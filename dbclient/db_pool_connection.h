// CDBPoolConnection: one pooled database connection, the abstract base of
// the concrete connections.  It carries a database-library-shaped set of
// operations (command text, execute, results, bind, fetch, text columns,
// cancel) as virtual slots, what a failure left behind (the last error, its
// text and the procedure the caller is to follow), the borrower's name and
// the caller's source place, and the composite operations built on the
// slots.  Also the date record and the packed date-time of the database
// library interface, and the handler types that a pool hands to its
// connections.
#pragma once

#include "dbclient/export.h"
#include "platform/cobject.h"
#include "platform/cstring.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>

class CDBPool;
class CDBConnection;
class CDBPoolConnection;
struct _qdTIMESTAMP_STRUCT;

// The packed date-time as the server sends it: days since 1900-01-01 and
// 1/300 seconds since midnight.
struct dbdatetime {
    int32_t dtdays;
    uint32_t dttime;
};
static_assert(sizeof(dbdatetime) == 8);

// A date-time split into calendar fields.  `weekday` counts from 0 for
// Sunday; a record of all zeros is the absent date.
struct dbdaterec {
    int32_t year;
    int32_t quarter;
    int32_t month;
    int32_t dayofyear;
    int32_t day;
    int32_t week;
    int32_t weekday;
    int32_t hour;
    int32_t minute;
    int32_t second;
    int32_t millisecond;
};
static_assert(sizeof(dbdaterec) == 44);
static_assert(offsetof(dbdaterec, dayofyear) == 12 && offsetof(dbdaterec, millisecond) == 40);

// Called by a connection on a library error: (connection, severity, error,
// operating-system error, error text, operating-system error text).
using DBERRHANDLE_PROC = long (*)(CDBPoolConnection*, long, long, long, const char*, const char*);
// Called by a connection on a server message: (connection, number, state,
// severity, text, server name, procedure name).
using DBMSGHANDLE_PROC = long (*)(CDBPoolConnection*, long, long, long, const char*, const char*, const char*);
// The direct handlers of a native database library connection (unused here).
using DBLIBERRHANDLE_PROC = int (*)(void*, int, int, int, const char*, const char*);
using DBLIBMSGHANDLE_PROC = int (*)(void*, long, int, int, const char*, const char*, const char*, unsigned short);

// What the caller does after a failed call.
enum DBConnectionProcedure : int32_t {
    DBPROC_NONE = 0,        // nothing known
    DBPROC_REPEAT = 1,      // repeat the statement (a resource conflict)
    DBPROC_GIVE_UP = 2,
    DBPROC_USER_TOLD = 3,   // give up; the user has been told (or needs no report)
};

// Day count 0 (1900-01-01, the absent date) gives an all-zero record;
// otherwise the calendar fields, with the quarter and the week counted
// from the day of the year.  Returns 1.
ZAVDB_API int CrackDBDateTime(dbdaterec* record, const dbdatetime* value);

class ZAVDB_API CDBPoolConnection : public CObject {
    DECLARE_DYNAMIC(CDBPoolConnection)
public:
    ~CDBPoolConnection() override;
    CDBPoolConnection(const CDBPoolConnection&) = delete;
    CDBPoolConnection& operator=(const CDBPoolConnection&) = delete;

    // The slots.  The base gives the first four and the row cache a body
    // that does nothing; the others are the concrete connection's.
    virtual void SetDBPROCESS(void* process);
    virtual void* GetDBPROCESS();
    virtual void SetDBLIBErrorHandler(DBLIBERRHANDLE_PROC handler);
    virtual void SetDBLIBMessageHandler(DBLIBMSGHANDLE_PROC handler);
    virtual int Bind(unsigned long count, unsigned int* columns, unsigned int* types, unsigned int* lengths,
                     unsigned char** buffers) = 0;
    // Nonzero when the statement ran; 0 when it failed.
    virtual int SQLExec() = 0;
    virtual int Cmd(const char* text) = 0;
    virtual long ReadText(void* buffer, long size) = 0;
    virtual int DBStrCpy(int start, int count, char* target) = 0;
    virtual int CloseConnection() = 0;
    // 1 a result, 2 no more results, 3 no more results of a procedure, 0 failure.
    virtual int Results() = 0;
    virtual int DateCrack(dbdaterec* record, dbdatetime* value) = 0;
    virtual unsigned char* TxPtr(int column) = 0;
    virtual unsigned char* TxTimeStamp(int column) = 0;
    virtual int WriteText(CDBConnection* other, const char* object, int objectLength, unsigned char textPointerLength,
                          int p5, int p6, long size, unsigned char* data) = 0;
    virtual int WriteText(const char* object, unsigned char* textPointer, unsigned char textPointerLength,
                          unsigned char* timestamp, int p5, long size, unsigned char* data) = 0;
    virtual int MoreText(long size, unsigned char* data) = 0;
    virtual int StrLen() = 0;
    // 1 when the statement ran and its columns are bound, else 0.
    virtual int DoSERB(const char* text, unsigned long count, unsigned int* columns, unsigned int* types,
                       unsigned int* lengths, unsigned char** buffers) = 0;
    virtual int SQLok() = 0;
    virtual void Cancel() = 0;
    // -1 a row was copied into the bound buffers, -2 no more rows, 0 failure.
    virtual long GetNextRow() = 0;
    virtual void SetRowCacheSize(long rows);

    int GetInUse() const { return m_nInUse; }
    // Marking a connection free puts back the handlers that an in-use
    // override replaced.
    void SetInUse(int inUse);
    // At most 79 characters are kept.
    void SetWhom(const char* whom);
    const char* GetWhom() const { return m_szWhom; }
    void SetDBPool(CDBPool* pool) { m_pPool = pool; }
    CDBPool* GetDBPool() const { return m_pPool; }
    void SetErrorHandler(DBERRHANDLE_PROC handler) { m_pErrorHandler = handler; }
    DBERRHANDLE_PROC GetErrorHandler() const { return m_pErrorHandler; }
    void SetMessageHandler(DBMSGHANDLE_PROC handler) { m_pMessageHandler = handler; }
    DBMSGHANDLE_PROC GetMessageHandler() const { return m_pMessageHandler; }
    // Remember the current handler as saved, then install the given one.
    void SetInUseErrorHandler(DBERRHANDLE_PROC handler);
    void SetInUseMessageHandler(DBMSGHANDLE_PROC handler);

    void SetLastConnectionError(long error) { m_nLastError = int32_t(error); }
    long GetLastConnectionError() const { return m_nLastError; }
    void SetLastConnectionSeverity(long severity) { m_nLastSeverity = int32_t(severity); }
    long GetLastConnectionSeverity() const { return m_nLastSeverity; }
    void SetLastConnectionProcedure(long procedure) { m_nLastProcedure = int32_t(procedure); }
    long GetLastConnectionProcedure() const { return m_nLastProcedure; }
    // Null stores an empty text.
    void SetLastConnectionErrorText(const char* text) { m_strLastErrorText = text ? text : ""; }
    const char* GetLastConnectionErrorText() const { return m_strLastErrorText; }

    int GetConnected() const { return m_nConnected; }
    int IsConnected() const { return m_nConnected; }
    void SetConnected(int connected) { m_nConnected = connected; }

    // Null stores an empty text.
    void SetFileExecuteCalledFrom(const char* file) { m_strFileCalledFrom = file ? file : ""; }
    const char* GetFileExecuteCalledFrom() const { return m_strFileCalledFrom; }
    void SetLineExecuteCalledFrom(unsigned long line) { m_nLineCalledFrom = uint32_t(line); }
    unsigned long GetLineExecuteCalledFrom() const { return m_nLineCalledFrom; }

    unsigned long GetFlags() const { return m_nFlags; }
    void SetFlags(unsigned long flags) { m_nFlags |= uint32_t(flags); }
    void ResetFlags() { m_nFlags = 0; }
    void SetIsCriticalExecution(int critical) { m_nCriticalExecution = critical; }
    int GetIsCriticalExecution() const { return m_nCriticalExecution; }

    long GetLastInsertedIdentity(const char* table) { return 0; }
    CString GetCustomerId() { return CString(); }

    // SQLExec, then Results until a result (1), the end (2) or a failure
    // (0); 1 or 0.  failedInExec is 1 when SQLExec failed, else 0.
    int ExecuteAndGetResults(int& failedInExec);
    int ExecuteAndGetResults();
    // "SET ROWCOUNT %d" executed; the ExecuteAndGetResults result.
    int SetRowCount(int rows);
    // The formatted text sent with Cmd.  The format is the caller's own
    // constant text: values from outside go in as arguments.
    int Fcmd(const char* format, ...) ZAV_PRINTF(2, 3);
    int FcmdV(const char* format, va_list args) ZAV_PRINTF(2, 0);
    int Bind(unsigned int column, unsigned int type, unsigned int length, unsigned char* buffer);
    // The first 8 bytes of the 16-byte timestamp read as a packed
    // date-time and turned into the timestamp's fields (all zero for the
    // absent date; fraction 0).  Returns 0.
    int CrackAndSmashDate(_qdTIMESTAMP_STRUCT* value);

protected:
    CDBPoolConnection();
    // Resets every member to its starting value.
    virtual void Initialize();

private:
    DBERRHANDLE_PROC m_pErrorHandler = nullptr;
    DBMSGHANDLE_PROC m_pMessageHandler = nullptr;
    DBERRHANDLE_PROC m_pSavedErrorHandler = nullptr;
    DBMSGHANDLE_PROC m_pSavedMessageHandler = nullptr;
    int32_t m_nInUse = 0;
    char m_szWhom[80] = {};
    int32_t m_nLastError = 0;
    int32_t m_nLastSeverity = 0;
    int32_t m_nLastProcedure = 0;
    CString m_strLastErrorText;
    int32_t m_nConnected = 0;
    CDBPool* m_pPool = nullptr;
    CString m_strFileCalledFrom;
    uint32_t m_nLineCalledFrom = 0;
    uint32_t m_nFlags = 0;
    int32_t m_nReserved[2] = {};
    int32_t m_nCriticalExecution = 1;
};
