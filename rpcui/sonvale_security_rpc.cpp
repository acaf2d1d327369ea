// The user-rights record fetched through the server connection: the
// fetcher that CClientSonvaleSecurity uses, installed at load time.
#include "rpcui/sonvale_security_rpc.h"

#include "rpc/server_rpc_connection.h"
#include "ui/sonvale_security.h"

int FetchSonvaleSecurityRecord(CServerRpcConnection* rpc, const char* domain, const char* login,
                               _SonvaleSecurityRecord* record)
{
    if (!rpc) return ZAV_STATUS_NO_BINDING;
    return int(rpc->GetSonvaleSecurityRecord(domain ? domain : "", login ? login : "", record));
}

void InstallSonvaleSecurityRpcFetcher() { SetSecurityRecordFetcher(&FetchSonvaleSecurityRecord); }

namespace {

// The fetcher is a plain pointer set to null at compile time, so setting it
// from here at load time is ordered safely.
[[maybe_unused]] const bool g_installed = (InstallSonvaleSecurityRpcFetcher(), true);

}  // namespace
