// The transcoder proxy's methods: each hands its arguments to the services'
// call pattern with the transcoder table.
#include "rpc/transcoder_rpc_connection.h"

#include "rpc/service_call.h"
#include "rpc/transcoder_procedures.h"

CTranscoderRpcConnection::CTranscoderRpcConnection(const char* networkAddress, const char* protocol)
    : CClientRpcConnection(CLIENT_TYPE_TRANSCODER, protocol, networkAddress, nullptr)
{
}

CTranscoderRpcConnection::~CTranscoderRpcConnection() = default;

