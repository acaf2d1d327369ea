// The connection holder: copies of pointers and the user's name.
#include "ui/connection_holder.h"

// Keeps the given pointers as they are, without checking or owning them, so the objects must
// outlive their use through the holder. SetInfo replaces all five members at once.
CConnectionHolder::CConnectionHolder(CServerRpcConnection* rpc, CClientSonvaleSecurity* security,
                                     DWORD id, const char* name, CDBPool* pool)
{
    SetInfo(rpc, security, id, name, pool);
}

CConnectionHolder::CConnectionHolder(const CConnectionHolder* other)
{
    if (other)
        *this = *other;
}

void CConnectionHolder::SetInfo(CServerRpcConnection* rpc, CClientSonvaleSecurity* security,
                                DWORD id, const char* name, CDBPool* pool)
{
    m_pRpc = rpc;
    m_pSecurity = security;
    m_dwId = id;
    // A null name is stored as an empty string.
    m_strName = name ? name : "";
    m_pDBPool = pool;
}
