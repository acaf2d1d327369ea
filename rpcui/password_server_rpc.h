// The password dialogs' and the About box's way to the server: the server
// connection's own procedures behind IPasswordServer.  Installed when the
// library loads; InstallPasswordServerRpcResolver puts it back after a test
// or a program replaced it.
#pragma once

#include "platform/export.h"
#include "ui/password_server.h"

class CServerRpcConnection;

// The interface over `rpc` (one per connection, kept for the process's
// life); null without a connection.
ZAV_API IPasswordServer* PasswordServerOfConnection(CServerRpcConnection* rpc);
ZAV_API void InstallPasswordServerRpcResolver();
