// CCommanderRpcConnection: the client of the commander service (client
// type 6, endpoint 4051), which tells a client where the installation's
// servers are.  A session binds it, asks for the addresses it needs and
// lets it go.
#pragma once

#include "platform/export.h"
#include "rpc/client_rpc_connection.h"

// The buffer a caller hands for an answer, in characters.
constexpr int ZAV_COMMANDER_ANSWER_SIZE = 120;

class ZAV_API CCommanderRpcConnection : public CClientRpcConnection {
    DECLARE_DYNAMIC(CCommanderRpcConnection)
public:
    CCommanderRpcConnection();
    CCommanderRpcConnection(const CCommanderRpcConnection&) = delete;
    CCommanderRpcConnection& operator=(const CCommanderRpcConnection&) = delete;
    ~CCommanderRpcConnection() override;

    // One method per procedure, as the interface's description
    // (rpc/commander_interface.idl) states it.
#include "rpc/commander_interface_client_decls.inc"
    // Points the connection at the commander of the machine's default
    // server (HKLM "SOFTWARE\Orvanta\Sonvale\Client\Servers", the key whose
    // "IsDefault" is set): its protocol, address and the commander's
    // endpoint.  0, or -1 when no default server is saved.  `machineWide`
    // is kept for callers that pass 1; the settings are always the
    // machine's.
    int LoadNewSonvaleClientRegistrySettings(int machineWide);
};
