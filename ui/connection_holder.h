// CConnectionHolder: the bundle of the program's server objects that a
// dialog needs to talk to the server.  It points to them and owns none.
#pragma once

#include "platform/cstring.h"
#include "platform/export.h"
#include "platform/wintypes.h"

class CServerRpcConnection;
class CClientSonvaleSecurity;
class CDBPool;

class ZAV_API CConnectionHolder {
public:
    CConnectionHolder() = default;
    CConnectionHolder(CServerRpcConnection* rpc, CClientSonvaleSecurity* security, DWORD id,
                      const char* name, CDBPool* pool);
    CConnectionHolder(const CConnectionHolder& other) = default;
    // A null pointer gives a default holder.
    explicit CConnectionHolder(const CConnectionHolder* other);
    CConnectionHolder& operator=(const CConnectionHolder& other) = default;
    ~CConnectionHolder() = default;

    void SetInfo(CServerRpcConnection* rpc, CClientSonvaleSecurity* security, DWORD id,
                 const char* name, CDBPool* pool);
    CDBPool* GetDBPool() const { return m_pDBPool; }

    CServerRpcConnection* m_pRpc = nullptr;
    CClientSonvaleSecurity* m_pSecurity = nullptr;
    DWORD m_dwId = 0;
    CString m_strName;
    CDBPool* m_pDBPool = nullptr;
};
