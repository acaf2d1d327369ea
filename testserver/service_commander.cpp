// Test equipment: the commander service's answers, kept for the server
// process's life.
#include "testserver/service_commander.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/wintypes.h"
#include "rpc/commander_procedures.h"
#include "rpc/commander_interface_args.h"
#include "testserver/service_handlers.h"
#include "testserver/typed_handler.h"

using namespace service_sample;

namespace {

std::mutex g_mutex;
std::map<uint32_t, std::string> g_answers = {
    {kCommanderServiceServer, "127.0.0.1"},
    {kCommanderServiceAutoUpgrade, "127.0.0.1"},
    {kCommanderServiceHttp, "127.0.0.1"},
};
// Empty at start. An entry here wins over g_answers, even one with status 0, which answers success
// with an empty text. Nothing in this file removes an entry.
std::map<uint32_t, uint32_t> g_statuses;

// "N=rest": the number and the rest.
bool SplitSwitch(const char* text, uint32_t* service, std::string* rest)
{
    if (!text) return false;
    const char* eq = std::strchr(text, '=');
    // Refuses a text without '=' and one that begins with it.
    if (!eq || eq == text) return false;
    char* end = nullptr;
    unsigned long n = std::strtoul(text, &end, 10);
    // The number must run right up to the '=': "4=host" gives 4 and "host", while "4x=host" is
    // refused. Only the first '=' splits, so the rest may hold more of them. The outputs are
    // written only on success.
    if (end != eq) return false;
    *service = uint32_t(n);
    *rest = eq + 1;
    return true;
}

}  // namespace

void SetCommanderAnswer(uint32_t service, const std::string& answer)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_answers[service] = answer;
}

void SetCommanderStatus(uint32_t service, uint32_t status)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_statuses[service] = status;
}

bool SetCommanderAnswerSwitch(const char* text)
{
    uint32_t service = 0;
    std::string rest;
    if (!SplitSwitch(text, &service, &rest)) return false;
    SetCommanderAnswer(service, rest);
    return true;
}

bool SetCommanderStatusSwitch(const char* text)
{
    uint32_t service = 0;
    std::string rest;
    // A status needs a value after the '=', whereas an answer may be empty.
    if (!SplitSwitch(text, &service, &rest) || rest.empty()) return false;
    // Base 0 also takes 0x hex. A negative value keeps its bits: "7=-5" stores 4294967291.
    SetCommanderStatus(service, uint32_t(int32_t(std::strtol(rest.c_str(), nullptr, 0))));
    return true;
}

std::vector<dcerpc::RpcHandler> MakeCommanderHandlers()
{
    namespace commander = zav_commander_interface_args;
    std::vector<dcerpc::RpcHandler> h(ZAV_COMMANDER_PROCEDURE_COUNT);
    Handle(h, [](const commander::GetAddressForService& a) {
        if (a.addresses.room == 0) return uint32_t(ERROR_INVALID_PARAMETER);
        // Cleared before any lookup, so the refusals below leave an empty text, and a copied
        // answer finds its terminating NUL already in place.
        std::memset(a.addresses.data, 0, a.addresses.room);
        uint32_t service = uint32_t(a.service);
        std::lock_guard<std::mutex> lock(g_mutex);
        if (auto s = g_statuses.find(service); s != g_statuses.end()) return s->second;
        auto found = g_answers.find(service);
        if (found == g_answers.end()) return uint32_t(ERROR_INVALID_PARAMETER);
        // One byte is kept for the NUL: a text of 9 characters needs a room of at least 10.
        if (found->second.size() >= a.addresses.room) return uint32_t(ERROR_MORE_DATA);
        std::memcpy(a.addresses.data, found->second.data(), found->second.size());
        return 0u;
    });
    return h;
}
