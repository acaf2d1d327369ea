// The job-list program's pool of remote database connections: a CDBRPCPool
// over the client's server connection, made the process's global pool, with
// the database library's error and message handlers.  Every window and
// dialog asks for the pool at each use (nothing caches it), because File >
// Connect replaces it.  The pool is replaced and deleted only on the
// user-interface thread; the check-in thread never touches it: a new
// server token reaches the pool through a call queued to the user-interface
// thread.
#pragma once

#include <mutex>

#include "platform/wintypes.h"

class CClientRpcConnection;
class CDBRPCPool;

// "Database pool initialization failed."
constexpr int ZAV_STATUS_DBPOOL_INIT_FAILED = -206;

class CQuilletDBPool {
public:
    CQuilletDBPool() = default;
    ~CQuilletDBPool();
    CQuilletDBPool(const CQuilletDBPool&) = delete;
    CQuilletDBPool& operator=(const CQuilletDBPool&) = delete;

    // Deletes the pool there is and makes a new one over `client` (login
    // time-out 15): the global pool, message boxes on, the default handlers
    // installed.  FALSE after error -206 (no client connection) or the pool
    // failure dialog (a pool whose database channel does not answer, which
    // then stays the global pool).
    BOOL Create(CClientRpcConnection* client);
    CDBRPCPool* Get() const;
    // Deletes the pool (and leaves no global pool when it was that).
    void Destroy();
    // Copies `token` into the pool's database channel when it differs:
    // 1 when it was copied, 0 when there was no pool or nothing to change.
    // User-interface thread only.
    int CopyServerToken(DWORD token);

private:
    mutable std::mutex m_lock;
    CDBRPCPool* m_pPool = nullptr;
};
