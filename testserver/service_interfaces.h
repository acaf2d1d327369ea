// The test server's service interfaces beside the main one: the job-transfer
// and transfer-target services, the transcoder and voice-response services.
#pragma once

#include "platform/dcerpc_server.h"

void RegisterServiceInterfaces(dcerpc::RpcServer& server);
