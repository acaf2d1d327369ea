// Registration of the test server's service interfaces, and the tables
// and handlers that the RPC server and the tunnel's service calls share.
#include "testserver/service_interfaces.h"

#include <cstdlib>
#include <cstring>

#include "autoupgrade/au_interface.h"
#include "rpc/commander_procedures.h"
#include "rpc/djt_procedures.h"
#include "rpc/djt_target_procedures.h"
#include "rpc/transcoder_procedures.h"
#include "rpc/vr_procedures.h"
#include "testserver/package_store.h"
#include "testserver/service_commander.h"
#include "testserver/service_handlers.h"

// Pairs each service's procedure table with its handlers in one list that lasts for the process.
// RPC registration and the tunnel's lookup both walk that list, so the two routes reach the same
// handlers. The sample functions give handlers answers that depend on their arguments.
const std::vector<ServiceEntry>& ServiceEntries()
{
    static const std::vector<ServiceEntry> entries = {
        {&DJTServiceTable, MakeDJTHandlers()},
        {&DJTTargetServiceTable, MakeDJTTargetHandlers()},
        {&TranscoderServiceTable, MakeTranscoderHandlers()},
        {&VRServiceTable, MakeVRHandlers()},
        {&AutoUpgradeServiceTable, MakeAutoUpgradeHandlers()},
        {&CommanderServiceTable, MakeCommanderHandlers()},
    };
    return entries;
}

void RegisterServiceInterfaces(dcerpc::RpcServer& server)
{
    for (const ServiceEntry& e : ServiceEntries()) server.RegisterInterface(*e.table->ndr, e.handlers);
}

uint32_t ServiceSampleDigest(const void* data, size_t size)
{
    uint32_t h = 2166136261u;
    const auto* p = static_cast<const uint8_t*>(data);
    // Xor comes before the wrapping multiply, so byte order counts; a size of 0 returns the
    // starting value unchanged.
    for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}

namespace service_sample {

uint32_t AskedStatus(const char* text, uint32_t otherwise)
{
    if (!text || std::strncmp(text, "status:", 7) != 0) return otherwise;
    // The cast through int32_t keeps a negative status's bits: "status:-1" gives 0xFFFFFFFF. Text
    // without digits after the colon gives 0.
    return uint32_t(int32_t(std::strtol(text + 7, nullptr, 10)));
}

uint32_t Length(const void* text) { return text ? uint32_t(std::strlen(static_cast<const char*>(text))) : 0; }

}  // namespace service_sample
