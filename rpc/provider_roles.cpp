// The provider roles read through the server connection: the count first,
// then the ids and names into arrays of that size; a list that grew in
// between is read again with the size the server asks for, a bounded number
// of times and never beyond one answer's worth.
#include "rpc/provider_roles.h"

#include <cstring>

#include "rpcrt/dcerpc_transport.h"
#include "rpc/server_rpc_connection.h"

namespace {

}  // namespace

const DWORD CProviderRoles::kMaxRoles = DWORD(dcerpc::kMaxStubSize / (4 + kNameWidth));

CProviderRoles::CProviderRoles(CServerRpcConnection* connection, int flag)
    : m_flag(flag ? 1 : 0), m_connection(connection)
{
}

CProviderRoles::~CProviderRoles() = default;

long CProviderRoles::GetProviderRoles()
{
    if (!m_connection) return long(RPC_X_NULL_REF_POINTER);
    DWORD n = 0;
    long result = m_connection->GetFoliantProviderRoleCount(&n);
    if (result != 0) return result;
    if (n > kMaxRoles) return long(RPC_X_BAD_STUB_DATA);
    for (int attempt = 1;; ++attempt) {
        m_ids.assign(n, 0);
        m_names.assign(size_t(n) * kNameWidth, '\0');
        m_count = n;
        result = m_connection->GetFoliantProviderRoles(short(m_flag), &m_count, kNameWidth, m_ids.data(),
                                                       reinterpret_cast<unsigned char*>(m_names.data()),
                                                       DWORD(m_names.size()));
        // More roles than the arrays hold: once more with the size asked
        // for, while it grows, stays within bounds and attempts remain.
        if (result != kListTooSmall || m_count <= n || m_count > kMaxRoles || attempt >= kMaxAttempts) break;
        n = m_count;
    }
    if (result != 0) {
        // Nothing half-read is left for the caller to count on.
        m_count = 0;
        m_ids.clear();
        m_names.clear();
    }
    return result;
}

LONG CProviderRoles::GetId(int index) const
{
    if (index < 0 || DWORD(index) >= m_count || size_t(index) >= m_ids.size()) return 0;
    return m_ids[size_t(index)];
}

CString CProviderRoles::GetName(int index) const
{
    if (index < 0 || DWORD(index) >= m_count || (size_t(index) + 1) * kNameWidth > m_names.size()) return CString();
    const char* slot = m_names.data() + size_t(index) * kNameWidth;
    return CString(slot, int(strnlen(slot, kNameWidth)));
}
