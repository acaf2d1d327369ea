// CDBPool: the base pool's list, counters and lending with waiting; the
// process-wide pool list, shutdown event and global pool.
#include "dbclient/db_pool.h"

#include "dbclient/db_connection.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>

// Keeps a pool's connections in one list and lends them by switching their in-use mark; a lent
// connection stays in the list. Init fills the list and creates the event that waiting requests
// depend on, so it belongs before the first request. A release wakes nobody: it marks the
// connection idle under m_lock, and a waiting request finds it on its next look. The shutdown
// event is shared by the whole process, so destroying one pool also ends the waits of requests on
// others.
IMPLEMENT_DYNAMIC(CDBPool, CObject)

std::list<CDBPool*> CDBPool::m_StaticPoolList;
std::mutex CDBPool::m_StaticPoolListLock;

namespace {

constexpr const char* kUnidentified = "Unidentified";
constexpr int kInitRounds = 10;
constexpr unsigned kWaitStepMs = 1000;

// The shutdown event: each Create starts a new generation; a signal ends
// every generation up to the current one.
std::mutex g_eventLock;
std::condition_variable g_eventChanged;
uint64_t g_eventGeneration = 0;
uint64_t g_signalledGeneration = 0;
bool g_eventValid = false;

std::atomic<CDBPool*> g_globalPool{nullptr};

}  // namespace

void CDBPoolShutdownEvent::Create()
{
    std::lock_guard<std::mutex> lock(g_eventLock);
    ++g_eventGeneration;
    g_eventValid = true;
}

void CDBPoolShutdownEvent::SignalAndClose()
{
    {
        std::lock_guard<std::mutex> lock(g_eventLock);
        if (!g_eventValid) return;
        // Waiters compare with "at least", so older ones wake too: a wait begun in generation 1
        // ends when generation 2 is signalled. A wait begun after the next Create holds 3 and is
        // not ended by that signal.
        g_signalledGeneration = g_eventGeneration;
        g_eventValid = false;
    }
    g_eventChanged.notify_all();
}

bool CDBPoolShutdownEvent::IsValid()
{
    std::lock_guard<std::mutex> lock(g_eventLock);
    return g_eventValid;
}

bool CDBPoolShutdownEvent::WaitTimedOut(unsigned ms)
{
    std::unique_lock<std::mutex> lock(g_eventLock);
    if (!g_eventValid) return false;
    // Remembered under the lock, so a Create during the wait does not change which signal ends it.
    // The predicate also absorbs spurious wake-ups.
    const uint64_t generation = g_eventGeneration;
    return !g_eventChanged.wait_for(lock, std::chrono::milliseconds(ms),
                                    [&] { return g_signalledGeneration >= generation; });
}

CDBPool::CDBPool() = default;

CDBPool::~CDBPool()
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        FreeAllConnections();
        m_nFreeConnections = 0;
        m_nTotalConnections = 0;
    }
    // m_lock has been released by now. FindPoolByDBPROCESS takes the list lock first and a pool's
    // m_lock second, so holding both here in the opposite order could deadlock.
    if (m_bRegistered) {
        std::lock_guard<std::mutex> lock(m_StaticPoolListLock);
        m_StaticPoolList.remove(this);
    }
    if (g_globalPool.load() == this) g_globalPool.store(nullptr);
    // Wakes every request of a base pool that is waiting; it returns null.
    CDBPoolShutdownEvent::SignalAndClose();
}

// Calls the pure virtual CreateNewConnection, so it must run from the derived class and not from
// CDBPool's constructor. It also resets the error options and both handlers, so set those
// afterwards or in InstallErrorHandlers.
int CDBPool::Init(int count)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        m_nFreeConnections = 0;
        m_nTotalConnections = 0;
        m_nInitialized = 1;
        m_nErrorOptions = 0;
        m_pErrorHandler = nullptr;
        m_pMessageHandler = nullptr;
        m_nInUseCount.store(0);
        m_nMaxUseCount = 0;
        m_nWaitCounterTicks = 0;
    }
    if (!m_bRegistered) {
        std::lock_guard<std::mutex> lock(m_StaticPoolListLock);
        m_StaticPoolList.push_back(this);
        m_bRegistered = true;
    }
    CDBPoolShutdownEvent::Create();

    int made = 0;
    for (int round = 0; round < kInitRounds && made < count; ++round) {
        // Each round tries as many as were missing when it began. With count 5 and three
        // successes, made is 3 and the next round tries 2; if nothing connects, ten rounds make 50
        // attempts.
        for (int missing = count - made; missing > 0; --missing) {
            CDBPoolConnection* c = CreateNewConnection();
            if (!c) continue;
            c->SetDBPool(this);
            if (!c->IsConnected()) {
                delete c;
                continue;
            }
            std::lock_guard<std::recursive_mutex> lock(m_lock);
            m_connections.push_back(c);
            ++made;
        }
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        // Falling short clears the initialised mark, but the connections that were made stay in
        // the list and can be lent.
        if (made < count) m_nInitialized = 0;
        m_nTotalConnections = m_nFreeConnections = int32_t(m_connections.size());
    }
    // Runs last, so that handlers set by an override reach the connections just made.
    InstallErrorHandlers();
    return made;
}

void CDBPool::InstallErrorHandlers() {}

CDBPoolConnection* CDBPool::RequestNewDBPoolConnection(const char* whom)
{
    if (!whom) whom = kUnidentified;
    m_nWaitCounterTicks = 0;
    CDBPoolConnection* found = nullptr;
    for (;;) {
        {
            std::lock_guard<std::recursive_mutex> lock(m_lock);
            // Counts the looks at the list: 1 when the first finds a connection, 3 after two waits
            // of a second.
            ++m_nWaitCounterTicks;
            for (CDBPoolConnection* c : m_connections)
                if (!c->GetInUse()) {
                    found = c;
                    break;
                }
            if (found) {
                // Marked under the same lock as the search, so two threads cannot take the same
                // connection.
                found->SetInUse(1);
                found->SetWhom(whom);
                found->ResetFlags();
                found->SetLastConnectionProcedure(DBPROC_NONE);
                --m_nFreeConnections;
                IncrementInUseCount();
                found->Cancel();
            }
        }
        if (found) break;
        // The lock is free from here through the wait; otherwise no borrower could give a
        // connection back.
        if (m_nErrorOptions & DBPOOL_DONT_WAIT) return nullptr;
        // A pool being destroyed (or no event at all) ends the wait.
        if (!CDBPoolShutdownEvent::WaitTimedOut(kWaitStepMs)) return nullptr;
    }
    RaiseMaxUseCount();
    found->Cancel();
    return found;
}

int CDBPool::FreeDBPoolConnection(CDBPoolConnection* connection)
{
    if (!connection) return 1;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Tested before any counter moves, so another pool's connection leaves this one unchanged.
    if (connection->GetDBPool() != this) return 0;
    // The in-use mark is not consulted, so each loan must be released exactly once. With 5
    // connections and 2 lent, a release takes the counts from 2 in use and 3 free to 1 and 4.
    DecrementInUseCount();
    ++m_nFreeConnections;
    connection->SetWhom("");
    connection->Cancel();
    connection->ResetFlags();
    // A request does not set this itself, so the next borrower starts with the value left here.
    connection->SetIsCriticalExecution(1);
    connection->SetInUse(0);
    return 1;
}

CDBConnection* CDBPool::RequestNewDBConnection(const char* whom)
{
    CDBPoolConnection* c = RequestNewDBPoolConnection(whom);
    return c ? new CDBConnection(c) : nullptr;
}

int CDBPool::FreeDBConnection(CDBConnection* handle)
{
    if (!handle) return 1;
    // Goes to the pool recorded in the connection, which need not be this one. The handle is
    // deleted even when the result is 0.
    const int r = handle->FreeProxyConnection();
    delete handle;
    return r;
}

CDBPoolConnection* CDBPool::FindByDBPROCESS(void* process)
{
    // A null would otherwise match a connection whose own process is null.
    if (!process) return nullptr;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (CDBPoolConnection* c : m_connections)
        if (c->GetDBPROCESS() == process) return c;
    return nullptr;
}

CDBPool* CDBPool::FindPoolByDBPROCESS(void* process)
{
    std::lock_guard<std::mutex> lock(m_StaticPoolListLock);
    for (CDBPool* pool : m_StaticPoolList)
        if (pool->FindByDBPROCESS(process)) return pool;
    return nullptr;
}

void CDBPool::SetErrorHandler(DBERRHANDLE_PROC handler)
{
    m_pErrorHandler = handler;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Reaches the connections now in the list; one added later does not get the handler from here.
    for (CDBPoolConnection* c : m_connections) c->SetErrorHandler(handler);
}

void CDBPool::SetMessageHandler(DBMSGHANDLE_PROC handler)
{
    m_pMessageHandler = handler;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (CDBPoolConnection* c : m_connections) c->SetMessageHandler(handler);
}

int CDBPool::GetCount()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return int(m_connections.size());
}

void CDBPool::RaiseMaxUseCount()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // A high-water mark: with a maximum of 3 and 4 in use it becomes 4, and stays 4 when the use
    // drops to 2.
    m_nMaxUseCount = std::max(m_nMaxUseCount, int32_t(GetInUseCount()));
}

void CDBPool::FreeAllConnections()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (CDBPoolConnection* c : m_connections) {
        // Deleting a lent connection would leave its borrower with a dangling pointer. A null pool
        // instead tells CDBConnection::FreeProxyConnection to delete it.
        if (c->GetInUse())
            c->SetDBPool(nullptr);
        else
            delete c;
    }
    m_connections.clear();
}

// The pool is not owned through this pointer; its destructor sets the pointer back to null if it
// is still the global one.
void SetGlobalPool(CDBPool* pool) { g_globalPool.store(pool); }

CDBPool* GetGlobalPool() { return g_globalPool.load(); }
