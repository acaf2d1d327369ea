// What the password dialogs, the About box and the password validator ask
// of the server: days to expiry, the group's password rules, the password
// change and the server's version text.  The server connection answers
// these; until it is given one, a dialog's holder connection is turned into
// this interface by a resolver that the connection installs.
#pragma once

#include "platform/cstring.h"
#include "platform/export.h"

class CServerRpcConnection;

class ZAV_API IPasswordServer {
public:
    virtual ~IPasswordServer() = default;
    virtual long GetDaysToPasswordExpiration(const char* login, int* days, int* noExpiry) = 0;
    virtual long GetAdminGroupPasswordRules(int groupId, const char* login, int* minLength, int* mixedFlag) = 0;
    virtual long UpdateUserPassword(const char* login, const char* oldPassword, const char* newPassword) = 0;
    virtual long GetServerVersionData(CString& version) = 0;
    // Nonzero once the connection carries an RPC token (the client is
    // registered with the server).
    virtual long GetToken() = 0;
};

using PasswordServerResolver = IPasswordServer* (*)(CServerRpcConnection* rpc);
ZAV_API void SetPasswordServerResolver(PasswordServerResolver resolver);
// The interface of a connection; null without a connection or resolver.
ZAV_API IPasswordServer* ResolvePasswordServer(CServerRpcConnection* rpc);
