// Test equipment: the transfer-target server's sample answers, with the
// tokens it handed out and each token's place in the user list.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "common/records.h"
#include "rpc/djt_target_procedures.h"
#include "rpc/djt_target_interface_args.h"
#include "testserver/service_handlers.h"
#include "testserver/typed_handler.h"

using namespace service_sample;

namespace {

constexpr uint32_t kAccessDenied = 5;
constexpr uint32_t kNoMoreUsers = 18;
constexpr int32_t kBadPassword = -263;

// Guards the two counters and the cursors. The user table is constant and needs no lock.
std::mutex g_mutex;
uint32_t g_registrations = 0;
uint32_t g_jobNumbers = 0;
// Having an entry is what makes a token registered. The value runs from 0 to kUserCount, where the
// latter means the list is used up.
std::map<uint32_t, size_t> g_cursor;  // registered token -> next user

struct SampleUser {
    const char* login;
    const char* name;
};
constexpr SampleUser kUsers[] = {{"jdoe", "Jane Doe"}, {"asmith", "Alan Smith"}};
constexpr size_t kUserCount = sizeof kUsers / sizeof kUsers[0];

// Takes g_mutex itself, so the caller must not hold it.
bool Registered(uint32_t token)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_cursor.count(token) != 0;
}

// The index must be below kUserCount, which AnswerUser checks first. The block is zeroed and each
// copy stops one byte short, so long texts still end in a NUL. The flag keeps its low 8 bits:
// 0x101 becomes 1.
void FillUser(ZAV_USERBLOCK& u, size_t index, uint32_t flag)
{
    u = ZAV_USERBLOCK{};
    std::strncpy(u.Text[0], kUsers[index].login, sizeof u.Text[0] - 1);
    std::strncpy(u.Text[1], kUsers[index].name, sizeof u.Text[1] - 1);
    u.Flag = uint8_t(flag);
}

// The user at `index` (the cursor of `token` moves past it), or 18.
uint32_t AnswerUser(uint32_t token, size_t index, uint32_t flag, ZAV_USERBLOCK& out)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // Past the end neither the cursor nor the output changes, so asking again gives 18 again.
    if (index >= kUserCount) return kNoMoreUsers;
    FillUser(out, index, flag);
    g_cursor[token] = index + 1;
    return 0;
}

}  // namespace

std::vector<dcerpc::RpcHandler> MakeDJTTargetHandlers()
{
    namespace target = zav_djt_target_interface_args;
    std::vector<dcerpc::RpcHandler> h(ZAV_DJT_TARGET_PROCEDURE_COUNT);
    Handle(h, [](const target::RegisterClient& a) {
        uint32_t status = AskedStatus(a.client, 0);
        if (status) {
            // This token is not put into g_cursor, so later calls that use it answer 5.
            a.token = 0x7777;
            return status;
        }
        std::lock_guard<std::mutex> lock(g_mutex);
        // The counter is raised first: the first token is 0x30001, as the first job number is
        // 7001.
        uint32_t token = 0x30000 + ++g_registrations;
        g_cursor[token] = 0;
        a.token = token;
        return 0u;
    });
    Handle(h, [](const target::GetNewJobNumber& a) {
        std::lock_guard<std::mutex> lock(g_mutex);
        a.job = 7000 + ++g_jobNumbers;
        return 0u;
    });
    Handle(h, [](const target::LogonVoiceUser& a) {
        bool known = std::strcmp(a.login, "jdoe") == 0 && std::strcmp(a.password, "Secret1") == 0;
        return known ? 0u : uint32_t(kBadPassword);
    });
    Handle(h, [](const target::InitiateDJTTransferSession& a) {
        // Job 7001 gives session 70011.
        a.session = a.job * 10 + 1;
        return 0u;
    });
    Handle(h, [](const target::AcceptDJTTransferBlock& a) {
        return ServiceSampleDigest(a.data.data(), a.data.size()) + a.session + a.block + a.offset;
    });
    Handle(h, [](const target::CompleteDJTTransferSession& a) {
        return ServiceSampleDigest(a.characters.data(), a.characters.size()) + a.session + a.outcome;
    });
    Handle(h, [](const target::CheckIfDJTJobHasBeenTranscribed& a) {
        if (a.answer.room == 0) return 0u;
        if (a.session == 99) {
            // More than the caller asked for: every byte used, no terminator.
            std::memset(a.answer.data, 'x', a.answer.room);
            return 0u;
        }
        a.answer.Put("transcribed " + std::to_string(a.session) + "/" + std::to_string(a.job));
        return 0u;
    });
    Handle(h, [](const target::LogoffAndShutdownClient& a) {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Without its entry the token fails the check below, so a second logoff answers 5.
        g_cursor.erase(a.token);
        return 0u;
    });
    Handle(h, [](const target::UserGetFirst& a) {
        size_t index = 0;
        if (a.login && *a.login) {
            // Starts past the end, so a login that matches nobody comes out as 18. Without a login
            // the index stays 0, the first user.
            index = kUserCount;
            for (size_t i = 0; i < kUserCount; ++i)
                if (std::strcmp(kUsers[i].login, a.login) == 0) index = i;
        }
        return AnswerUser(a.token, index, uint32_t(a.flag), a.user);
    });
    Handle(h, [](const target::UserGetNext& a) {
        size_t index;
        {
            // The lock must end with this scope, since AnswerUser takes the same mutex and would
            // deadlock otherwise.
            std::lock_guard<std::mutex> lock(g_mutex);
            index = g_cursor[a.token];
        }
        return AnswerUser(a.token, index, 0, a.user);
    });
    // Every procedure after registration first checks the token it was sent.
    for (uint16_t op : {kDJTTargetGetNewJobNumber, kDJTTargetLogonVoiceUser, kDJTTargetInitiateDJTTransferSession,
                        kDJTTargetAcceptDJTTransferBlock, kDJTTargetCompleteDJTTransferSession,
                        kDJTTargetCheckIfDJTJobHasBeenTranscribed, kDJTTargetLogoffAndShutdownClient,
                        kDJTTargetUserGetFirst, kDJTTargetUserGetNext}) {
        // Copies the handler before its slot is overwritten, so this loop has to come after all
        // the Handle calls. RegisterClient is not in the list because its caller has no token yet.
        dcerpc::RpcHandler inner = h[op];
        // The wrapper owns its copy of inner, which ends with each turn of the loop. Registered
        // has released the mutex by the time inner runs and locks it again.
        h[op] = [inner](NdrServerFrame& f) {
            return Registered(target::TokenOf(f)) ? inner(f) : kAccessDenied;
        };
    }
    return h;
}
