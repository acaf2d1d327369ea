// Test equipment: the transfer-target server's sample answers, with the
// tokens it handed out and each token's place in the user list.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "common/records.h"
#include "rpc/djt_target_procedures.h"
#include "testserver/service_handlers.h"

using namespace service_sample;

namespace {

constexpr uint32_t kAccessDenied = 5;
constexpr uint32_t kNoMoreUsers = 18;
constexpr int32_t kBadPassword = -263;

std::mutex g_mutex;
uint32_t g_registrations = 0;
uint32_t g_jobNumbers = 0;
std::map<uint32_t, size_t> g_cursor;  // registered token -> next user

struct SampleUser {
    const char* login;
    const char* name;
};
constexpr SampleUser kUsers[] = {{"jdoe", "Jane Doe"}, {"asmith", "Alan Smith"}};
constexpr size_t kUserCount = sizeof kUsers / sizeof kUsers[0];

bool Registered(NdrServerFrame& f)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_cursor.count(U32(f.args()[0])) != 0;
}

void FillUser(void* out, size_t index, uint32_t flag)
{
    ZAV_USERBLOCK u{};
    std::strncpy(u.Text[0], kUsers[index].login, sizeof u.Text[0] - 1);
    std::strncpy(u.Text[1], kUsers[index].name, sizeof u.Text[1] - 1);
    u.Flag = uint8_t(flag);
    std::memcpy(out, &u, sizeof u);
}

// Every procedure after registration first checks the token it was sent.
dcerpc::RpcHandler WithToken(dcerpc::RpcHandler handler)
{
    return [handler](NdrServerFrame& f) { return Registered(f) ? handler(f) : kAccessDenied; };
}

// The user at `index` (the cursor moves past it), or 18.
uint32_t AnswerUser(NdrServerFrame& f, size_t index, uint32_t flag, void* out)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (index >= kUserCount) return kNoMoreUsers;
    FillUser(out, index, flag);
    g_cursor[U32(f.args()[0])] = index + 1;
    return 0;
}

}  // namespace

std::vector<dcerpc::RpcHandler> MakeDJTTargetHandlers()
{
    std::vector<dcerpc::RpcHandler> h(ZAV_DJT_TARGET_PROCEDURE_COUNT);
    h[kDJTTargetRegisterClient] = [](NdrServerFrame& f) {
        uint32_t status = AskedStatus(static_cast<const char*>(f.args()[0]), 0);
        if (status) {
            SetU32(f.args()[2], 0x7777);
            return status;
        }
        std::lock_guard<std::mutex> lock(g_mutex);
        uint32_t token = 0x30000 + ++g_registrations;
        g_cursor[token] = 0;
        SetU32(f.args()[2], token);
        return 0u;
    };
    h[kDJTTargetGetNewJobNumber] = WithToken([](NdrServerFrame& f) {
        std::lock_guard<std::mutex> lock(g_mutex);
        SetU32(f.args()[1], 7000 + ++g_jobNumbers);
        return 0u;
    });
    h[kDJTTargetLogonVoiceUser] = WithToken([](NdrServerFrame& f) {
        const char* user = static_cast<const char*>(f.args()[1]);
        const char* password = static_cast<const char*>(f.args()[2]);
        bool known = user && password && std::strcmp(user, "jdoe") == 0 && std::strcmp(password, "Secret1") == 0;
        return known ? 0u : uint32_t(kBadPassword);
    });
    h[kDJTTargetInitiateDJTTransferSession] = WithToken([](NdrServerFrame& f) {
        SetU32(f.args()[2], U32(f.args()[1]) * 10 + 1);
        return 0u;
    });
    h[kDJTTargetAcceptDJTTransferBlock] = WithToken([](NdrServerFrame& f) {
        return ServiceSampleDigest(f.args()[4], U32(f.args()[5])) + U32(f.args()[1]) + U32(f.args()[2]) +
               U32(f.args()[3]);
    });
    h[kDJTTargetCompleteDJTTransferSession] = WithToken([](NdrServerFrame& f) {
        return ServiceSampleDigest(f.args()[2], U32(f.args()[3])) + U32(f.args()[1]) +
               *static_cast<const uint8_t*>(f.args()[4]);
    });
    h[kDJTTargetCheckIfDJTJobHasBeenTranscribed] = WithToken([](NdrServerFrame& f) {
        char* text = static_cast<char*>(f.args()[3]);
        size_t capacity = f.capacity(3);
        if (capacity == 0) return 0u;
        uint32_t a = U32(f.args()[1]);
        if (a == 99) {
            // More than the caller asked for: every byte used, no terminator.
            std::memset(text, 'x', capacity);
            return 0u;
        }
        std::string answer = "transcribed " + std::to_string(a) + "/" + std::to_string(U32(f.args()[2]));
        std::memset(text, 0, capacity);
        std::memcpy(text, answer.data(), std::min(answer.size(), capacity - 1));
        return 0u;
    });
    h[kDJTTargetLogoffAndShutdownClient] = WithToken([](NdrServerFrame& f) {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_cursor.erase(U32(f.args()[0]));
        return 0u;
    });
    h[kDJTTargetUserGetFirst] = WithToken([](NdrServerFrame& f) {
        const char* login = static_cast<const char*>(f.args()[2]);
        size_t index = 0;
        if (login && *login) {
            index = kUserCount;
            for (size_t i = 0; i < kUserCount; ++i)
                if (std::strcmp(kUsers[i].login, login) == 0) index = i;
        }
        return AnswerUser(f, index, U32(f.args()[1]), f.args()[3]);
    });
    h[kDJTTargetUserGetNext] = WithToken([](NdrServerFrame& f) {
        size_t index;
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            index = g_cursor[U32(f.args()[0])];
        }
        return AnswerUser(f, index, 0, f.args()[1]);
    });
    return h;
}
