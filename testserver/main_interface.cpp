// The test server's handlers of the main interface (sample answers) and of
// the request-count probe.
#include "testserver/main_interface.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/seh.h"
#include "rpc/server_main_procedures.h"

namespace {

constexpr NdrParam kProbeParams[] = {
    {NDR_U32, NDR_OUT, 0, 0, -1, -1},
    {NDR_U32, NDR_OUT, 0, 0, -1, -1},
};

std::atomic<uint32_t> g_registrations{0};
std::mutex g_failedMutex;
std::set<std::string> g_failedNames;

uint32_t U32(void* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void SetU32(void* p, uint32_t v) { std::memcpy(p, &v, 4); }

// "status:N" asks for the answer N; anything else for `otherwise`.
uint32_t AskedStatus(const char* text, uint32_t otherwise)
{
    if (!text || std::strncmp(text, "status:", 7) != 0) return otherwise;
    return uint32_t(int32_t(std::strtol(text + 7, nullptr, 10)));
}

}  // namespace

const NdrInterface& ServerMainTestInterface()
{
    static const std::vector<NdrProcedure> procedures = [] {
        std::vector<NdrProcedure> p(ServerMainRpcInterface.procedures,
                                    ServerMainRpcInterface.procedures + ServerMainRpcInterface.procedureCount);
        p.resize(kServerProbeOpnum + 1, NdrProcedure{0, nullptr, nullptr, 0, true});
        p[kServerProbeOpnum] = {kServerProbeOpnum, "ServerProbeCounts", kProbeParams, 2, true};
        return p;
    }();
    static const NdrInterface iface = {ServerMainRpcInterface.name, ServerMainRpcInterface.syntax,
                                       procedures.data(), uint16_t(procedures.size())};
    return iface;
}

void RegisterMainInterface(dcerpc::RpcServer& server)
{
    std::vector<dcerpc::RpcHandler> h(kServerProbeOpnum + 1);
    h[kOpRegisterClient] = [](NdrServerFrame& f) {
        const char* name = static_cast<const char*>(f.args()[1]);
        uint32_t status = AskedStatus(name, 0);
        SetU32(f.args()[6], status ? 0 : 0x10000 + ++g_registrations);
        return status;
    };
    h[kOpShutdownClient] = [](NdrServerFrame& f) {
        const char* name = static_cast<const char*>(f.args()[0]);
        if (name && std::strncmp(name, "fail-once:", 10) == 0) {
            std::lock_guard<std::mutex> lock(g_failedMutex);
            if (g_failedNames.insert(name).second) RaiseException(uint32_t(std::strtoul(name + 10, nullptr, 10)));
            return 0u;
        }
        return AskedStatus(name, 0);
    };
    h[kOpExecuteBareRPCCall] = [](NdrServerFrame&) { return 0u; };
    h[kOpCheckinWithServer] = [](NdrServerFrame&) { return 0u; };
    h[kOpCheckinWithServerWithActivity] = [](NdrServerFrame&) { return 0u; };
    h[kOpGetUserCountBySiteUniqueIdandClientType] = [](NdrServerFrame& f) {
        SetU32(f.args()[3], U32(f.args()[0]));
        return U32(f.args()[1]) - U32(f.args()[2]);
    };
    h[kOpUploadMSINFOLog] = [](NdrServerFrame& f) {
        const char* name = static_cast<const char*>(f.args()[3]);
        return name && *name ? U32(f.args()[2]) : uint32_t(-1);
    };
    h[kOpUploadEnvironmentData] = [](NdrServerFrame& f) { return f.args()[1] ? 1u : 0u; };
    h[kServerProbeOpnum] = [&server](NdrServerFrame& f) {
        SetU32(f.args()[0], uint32_t(server.requestCount()));
        SetU32(f.args()[1], uint32_t(server.connectionCount()));
        return 0u;
    };
    server.RegisterInterface(ServerMainTestInterface(), std::move(h));
}
