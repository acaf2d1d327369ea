// GetServerConnection: binds a server connection of the web layer to the
// first reachable server that the commander of the machine's default
// server names.
#pragma once

#include "framework/portico_export.h"

class CServerRpcConnection;

// 0 when bound; -9999 without a saved default server; the commander's
// binding or address failure; else 1722 or the binding failure of the last
// address tried.
PORTICO_API long GetServerConnection(CServerRpcConnection* connection);
