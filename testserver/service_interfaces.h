// The test server's service interfaces beside the main one: the job-transfer
// and transfer-target services, the transcoder and voice-response services,
// the auto-upgrade service and the commander.
#pragma once

#include "rpcrt/dcerpc_server.h"

void RegisterServiceInterfaces(dcerpc::RpcServer& server);
