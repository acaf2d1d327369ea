// The program's database pool: creation, the check that its database
// channel answers, and the token copy.
#include "joblist/quillet_db_pool.h"

#include <cstring>

#include "common/tmv_error.h"
#include "dbclient/db_connection.h"
#include "dbclient/db_handlers.h"
#include "dbclient/db_rpc_pool.h"
#include "rpc/client_rpc_connection.h"
#include "rpc/remote_db_connection.h"
#include "ui/wx_common_dialogs.h"

namespace {

// Owns the program's one database pool and publishes it as the global pool. Create replaces the
// old pool under the lock, then probes the new one with a real statement outside it, and installs
// the handlers only if the probe succeeds. Get, Destroy and CopyServerToken take the same lock
// around the pointer.
constexpr int kLoginTimeout = 15;
// The statement that shows the channel answers: one server session opened,
// one statement run and its results read.
constexpr const char* kProbeStatement = "SELECT @@version";

// A null source is copied as empty text, and longer text is cut to leave room for the terminator.
void CopyText(char* to, std::size_t size, const char* from)
{
    if (!from) from = "";
    std::size_t n = std::strlen(from);
    if (n >= size) n = size - 1;
    std::memcpy(to, from, n);
    to[n] = '\0';
}

// 0 when the pool's channel ran a statement; otherwise the failure, with
// its text in the error block.
long ProbePool(CDBRPCPool* pool, _DBErrorBlock* error)
{
    // The connection is borrowed from the pool for this function only.
    CDBConnection c(pool);
    CDBPoolConnection* borrowed = c.GetProxyConnection();
    if (!borrowed) {
        error->nDBError = ZAV_STATUS_DBPOOL_INIT_FAILED;
        CopyText(error->szDBErrorText, sizeof error->szDBErrorText, CTMVError::GetErrorMessage(ZAV_STATUS_DBPOOL_INIT_FAILED));
        return ZAV_STATUS_DBPOOL_INIT_FAILED;
    }
    if (c.Cmd(kProbeStatement) && c.SQLExec() && c.Results()) {
        // The remaining rows are read and dropped, so the probe leaves no unread results on the
        // channel.
        while (c.GetNextRow() == -1) {
        }
        return 0;
    }
    long code = borrowed->GetLastConnectionError();
    // A failure that carries no code of its own becomes -206, because the caller takes 0 as
    // success.
    error->nDBError = int32_t(code ? code : ZAV_STATUS_DBPOOL_INIT_FAILED);
    const char* text = borrowed->GetLastConnectionErrorText();
    CopyText(error->szDBErrorText, sizeof error->szDBErrorText,
             text && *text ? text : static_cast<const char*>(CTMVError::GetErrorMessage(ZAV_STATUS_DBPOOL_INIT_FAILED)));
    return error->nDBError;
}

}  // namespace

CQuilletDBPool::~CQuilletDBPool() { Destroy(); }

BOOL CQuilletDBPool::Create(CClientRpcConnection* client)
{
    CDBRPCPool* pool = nullptr;
    {
        // The lock covers only the swap. The mutex is not recursive, so holding it while a dialog
        // below is open would deadlock a Get call made from that dialog's message loop.
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_pPool) {
            // The global pointer is cleared before the delete so that it never names a deleted
            // pool; a global pool set by others is left alone.
            if (GetGlobalPool() == m_pPool) SetGlobalPool(nullptr);
            delete m_pPool;
            m_pPool = nullptr;
        }
        if (client) {
            pool = new CDBRPCPool(client, 2, kLoginTimeout);
            m_pPool = pool;
            SetGlobalPool(pool);
        }
    }
    if (!pool) {
        CTMVError::KVErrorBox(ZAV_STATUS_DBPOOL_INIT_FAILED, -1, nullptr, nullptr);
        return FALSE;
    }
    pool->SetErrorOptions(CDBPool::DBPOOL_SHOW_ALL);
    _DBErrorBlock error{};
    _DBInfoBlock info{};
    // A failed probe marks the pool as not initialized, which sends it down the same failure path
    // as a pool that never started.
    if (pool->GetInitialized() && ProbePool(pool, &error) != 0) pool->SetInitialized(0);
    if (pool->GetInitialized()) {
        pool->SetErrorHandler(ClientErrorHandler);
        pool->SetMessageHandler(ClientMessageHandler);
        return TRUE;
    }
    // The client cannot be null here, since a pool is made only when there is one.
    CopyText(info.szServerName, sizeof info.szServerName, client->GetNetworkAddress());
    CopyText(info.szMappingName, sizeof info.szMappingName, client->GetProtocolText().c_str());
    if (CorvelaVoiceDBPoolFailureDlg(&error, &info) != 0)
        CTMVError::KVErrorBox(ZAV_STATUS_DBPOOL_INIT_FAILED, -1, nullptr, nullptr);
    return FALSE;
}

// The caller borrows the pool: the lock protects the reading of the pointer, not the use made of
// it afterwards.
CDBRPCPool* CQuilletDBPool::Get() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_pPool;
}

// May be called repeatedly; the destructor calls it again after an explicit call and finds no
// pool.
void CQuilletDBPool::Destroy()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_pPool) return;
    if (GetGlobalPool() == m_pPool) SetGlobalPool(nullptr);
    delete m_pPool;
    m_pPool = nullptr;
}

int CQuilletDBPool::CopyServerToken(DWORD token)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_pPool || !m_pPool->GetRPCConnection()) return 0;
    CRemoteDBConnection* channel = m_pPool->GetRPCConnection();
    if (channel->GetToken() == token) return 0;
    channel->SetToken(token);
    return 1;
}
