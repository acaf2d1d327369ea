// CDBPool: the abstract pool of database connections.  A pool is the list
// of its connections with the counters, the error options and the two
// handlers it hands to every connection; the base pool lends its idle
// connections and waits, in steps of a second, for one to come back.
// Process-wide: the list of every initialised pool, the one shutdown event
// that every pool's destruction signals, and the global pool that functions
// given no pool use.
#pragma once

#include "dbclient/db_pool_connection.h"
#include "dbclient/export.h"
#include "platform/cobject.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>

class CDBConnection;

// The pool shutdown event: a manual-reset event.  Pools hold it by its
// generation; every Init makes a new, unsignalled one.
class ZAVDB_API CDBPoolShutdownEvent {
public:
    // A new, unsignalled event replaces the current one.
    static void Create();
    // Signals the current event and forgets it (the invalid handle).
    static void SignalAndClose();
    // Whether an event exists now (not the invalid handle).
    static bool IsValid();
    // Waits up to ms for the event in force when the wait began: true on
    // time-out, false when it was signalled, replaced or there is none.
    static bool WaitTimedOut(unsigned ms);
};

class ZAVDB_API CDBPool : public CObject {
    DECLARE_DYNAMIC(CDBPool)
public:
    // Error option bits.
    enum : int32_t {
        DBPOOL_SHOW_ALL = 1,        // message boxes for server messages and library errors
        DBPOOL_SHOW_ERRORS = 2,     // message boxes for library errors
        DBPOOL_DONT_WAIT = 4,       // a request that finds no idle connection returns at once
    };

    ~CDBPool() override;
    CDBPool(const CDBPool&) = delete;
    CDBPool& operator=(const CDBPool&) = delete;

    // Borrows a connection (a null name records "Unidentified"); null when
    // none could be had.
    virtual CDBPoolConnection* RequestNewDBPoolConnection(const char* whom);
    // Gives it back: 1, or 0 when it belongs to another pool.
    virtual int FreeDBPoolConnection(CDBPoolConnection* connection);
    virtual CDBPoolConnection* CreateNewConnection() = 0;
    virtual void InstallErrorHandlers();

    CDBPoolConnection* RequestNewDBPoolConnection() { return RequestNewDBPoolConnection(nullptr); }
    // A new heap handle around a freshly borrowed connection (null when
    // none could be had); FreeDBConnection gives it back and deletes it.
    CDBConnection* RequestNewDBConnection(const char* whom);
    int FreeDBConnection(CDBConnection* handle);

    CDBPoolConnection* FindByDBPROCESS(void* process);
    static CDBPool* FindPoolByDBPROCESS(void* process);

    void SetErrorHandler(DBERRHANDLE_PROC handler);
    void SetMessageHandler(DBMSGHANDLE_PROC handler);
    DBERRHANDLE_PROC GetErrorHandler() const { return m_pErrorHandler; }
    DBMSGHANDLE_PROC GetMessageHandler() const { return m_pMessageHandler; }
    void SetErrorOptions(int options) { m_nErrorOptions = options; }
    int GetErrorOptions() const { return m_nErrorOptions; }
    int GetInitialized() const { return m_nInitialized; }
    void SetInitialized(int initialized) { m_nInitialized = initialized; }
    void SetLoginTimeout(int seconds) { m_nLoginTimeout = seconds; }
    int GetLoginTimeout() const { return m_nLoginTimeout; }
    int GetWaitCounterTicks() const { return m_nWaitCounterTicks; }
    // The major version of the pool's server once a statement asked for it
    // (0 until then); every connection of a pool reaches the same server.
    int GetServerMajorVersion() const { return m_nServerMajorVersion.load(); }
    void SetServerMajorVersion(int major) { m_nServerMajorVersion.store(major); }
    void IncrementInUseCount() { m_nInUseCount.fetch_add(1); }
    void DecrementInUseCount() { m_nInUseCount.fetch_sub(1); }
    int GetInUseCount() const { return m_nInUseCount.load(); }
    int GetMaxUseCount() const { return m_nMaxUseCount; }
    int GetFreeConnections() const { return m_nFreeConnections; }
    void SetFreeConnections(int count) { m_nFreeConnections = count; }
    int GetTotalConnections() const { return m_nTotalConnections; }
    void SetTotalConnections(int count) { m_nTotalConnections = count; }
    void TakeCriticalSection() { m_lock.lock(); }
    void ReleaseCriticalSection() { m_lock.unlock(); }
    // The connections of the list (idle or lent).
    int GetCount();

protected:
    CDBPool();
    // Makes count connections (up to ten rounds for those that do not
    // connect) and registers the pool; the number made.
    int Init(int count);
    void SetMaxUseCount(int count) { m_nMaxUseCount = count; }
    // Raises the maximum use count to the in-use count when that is higher.
    void RaiseMaxUseCount();
    // Deletes the idle connections of the list and empties it; a lent one
    // is left to its borrower, who deletes it on release.
    void FreeAllConnections();

    // Guards the list and the counters (recursive: handlers installed while
    // the lock is held reach the list again).
    std::recursive_mutex m_lock;
    std::list<CDBPoolConnection*> m_connections;

    // Every pool that ran Init and is not destroyed yet.
    static std::list<CDBPool*> m_StaticPoolList;
    static std::mutex m_StaticPoolListLock;

private:
    int32_t m_nTotalConnections = 0;
    int32_t m_nFreeConnections = 0;
    std::atomic<int32_t> m_nInUseCount{0};
    int32_t m_nMaxUseCount = 0;
    int32_t m_nInitialized = 0;
    int32_t m_nErrorOptions = 0;
    int32_t m_nLoginTimeout = 15;
    int32_t m_nWaitCounterTicks = 0;
    std::atomic<int32_t> m_nServerMajorVersion{0};
    DBERRHANDLE_PROC m_pErrorHandler = nullptr;
    DBMSGHANDLE_PROC m_pMessageHandler = nullptr;
    bool m_bRegistered = false;
};

ZAVDB_API void SetGlobalPool(CDBPool* pool);
ZAVDB_API CDBPool* GetGlobalPool();
