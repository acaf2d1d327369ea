// The user-rights object's way to the server: the record fetch through a
// server connection's procedure 32.  Installed when the library loads;
// InstallSonvaleSecurityRpcFetcher puts it back after a test or a program
// replaced it.
#pragma once

#include "common/records.h"
#include "platform/export.h"

class CServerRpcConnection;

// Fills `record` for the domain and login through `rpc`: the call's status.
ZAV_API int FetchSonvaleSecurityRecord(CServerRpcConnection* rpc, const char* domain, const char* login,
                                       _SonvaleSecurityRecord* record);
ZAV_API void InstallSonvaleSecurityRpcFetcher();
