// CProviderRoles: the provider roles of the Foliant service (an id and a
// name of at most 40 characters each), read from the server in two calls:
// the count, then the roles.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/cstring.h"
#include "platform/export.h"
#include "platform/wintypes.h"

class CServerRpcConnection;

class ZAV_API CProviderRoles {
public:
    // The width of one name slot.
    static constexpr DWORD kNameWidth = 40;
    // The most roles one read accepts: what one answer can carry.
    static const DWORD kMaxRoles;
    // How often a list that grew between the two calls is asked for again.
    static constexpr int kMaxAttempts = 3;

    // flag: passed to the server with the roles request (1 for any non-zero
    // value).  The connection is not owned.
    CProviderRoles(CServerRpcConnection* connection, int flag);
    CProviderRoles(const CProviderRoles& other) = default;
    CProviderRoles& operator=(const CProviderRoles& other) = default;
    virtual ~CProviderRoles();

    // Reads the roles: 0, or the status of the call that failed.  A failed
    // count leaves the object as it was; a failed read of the roles leaves
    // no roles (count 0).  A count the server needs beyond kMaxRoles is
    // refused with 1783; a list that keeps growing ends with -41 after
    // kMaxAttempts reads.
    long GetProviderRoles();
    DWORD GetCount() const { return m_count; }
    // The id and name of role `index`: 0 and an empty name for an index
    // that is not below the count.
    LONG GetId(int index) const;
    CString GetName(int index) const;

private:
    DWORD m_count = 0;
    int m_flag = 0;
    std::vector<LONG> m_ids;
    std::vector<char> m_names;  // m_count slots of kNameWidth bytes
    CServerRpcConnection* m_connection = nullptr;
};
