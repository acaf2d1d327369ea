// IPasswordServer on a server connection: days to expiry, the group's
// password rules, the password change, the server's version text and the
// connection's token, each through the connection's public procedure.
#include "rpcui/password_server_rpc.h"

#include "rpc/server_rpc_connection.h"

#include <map>
#include <memory>
#include <mutex>

namespace {

// Puts a server connection behind IPasswordServer: each method forwards to the connection and
// hands its result back. Adapters are made on first request, one per connection address, and kept
// in a map guarded by g_lock; nothing here erases them, so a pointer once given out stays usable
// while the map lives.
constexpr int kVersionBuffer = 128;

class RpcPasswordServer final : public IPasswordServer {
public:
    explicit RpcPasswordServer(CServerRpcConnection* rpc) : m_rpc(rpc) {}

    long GetDaysToPasswordExpiration(const char* login, int* days, int* noExpiry) override
    {
        LONG d = 0;
        int flag = 0;
        const long status = m_rpc->GetDaysToPasswordExpiration(login, &d, &flag);
        // Outputs are written whatever the status, so zero arrives when the call sets nothing.
        if (days)
            *days = static_cast<int>(d);
        if (noExpiry)
            *noExpiry = flag;
        return status;
    }
    long GetAdminGroupPasswordRules(int groupId, const char* login, int* minLength, int* mixedFlag) override
    {
        // The caller's numbers go in as starting values, so an output that the call leaves alone
        // keeps its value. A null pointer starts at 0.
        LONG length = minLength ? *minLength : 0;
        LONG mixed = mixedFlag ? *mixedFlag : 0;
        const long status = m_rpc->GetAdminGroupPasswordRules(groupId, login, &length, &mixed);
        if (minLength)
            *minLength = static_cast<int>(length);
        if (mixedFlag)
            *mixedFlag = static_cast<int>(mixed);
        return status;
    }
    long UpdateUserPassword(const char* login, const char* oldPassword, const char* newPassword) override
    {
        return m_rpc->UpdateUserPassword(login, oldPassword, newPassword);
    }
    long GetServerVersionData(CString& version) override
    {
        // One byte more than the size passed on, so a full 128-byte answer still ends in a NUL.
        unsigned char buffer[kVersionBuffer + 1] = {};
        const long status = m_rpc->GetServerVersionData(buffer, kVersionBuffer);
        buffer[kVersionBuffer] = 0;
        // On failure the caller's text stays as it was.
        if (status == 0)
            version = reinterpret_cast<const char*>(buffer);
        return status;
    }
    long GetToken() override { return static_cast<long>(m_rpc->GetToken()); }

private:
    CServerRpcConnection* m_rpc;
};

// The interfaces hold nothing but the connection's address, so one per
// address serves whatever connection lives there now.
std::mutex g_lock;
std::map<CServerRpcConnection*, std::unique_ptr<RpcPasswordServer>> g_servers;

// The comma expression runs the installer while this file's globals are initialised.
[[maybe_unused]] const bool g_installed = (InstallPasswordServerRpcResolver(), true);

}  // namespace

IPasswordServer* PasswordServerOfConnection(CServerRpcConnection* rpc)
{
    if (!rpc)
        return nullptr;
    std::lock_guard<std::mutex> guard(g_lock);
    // A new address gets a null entry here, filled under the same lock.
    std::unique_ptr<RpcPasswordServer>& server = g_servers[rpc];
    if (!server)
        server = std::make_unique<RpcPasswordServer>(rpc);
    return server.get();
}

void InstallPasswordServerRpcResolver()
{
    SetPasswordServerResolver(&PasswordServerOfConnection);
}
