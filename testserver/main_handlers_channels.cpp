// The test server's main-interface handlers for dictation channels, voice
// response and voice paths, answering from sample state kept in memory for
// the server process's life.  Test equipment: it holds no rule the client
// must enforce.
//
// Sample state and answers (87 is the answer to an unknown channel, client,
// path, entry or library and to a refused value):
//   Channels 1-4 "Line n" with state "Idle"; 1 and 2 belong to the
//     voice-response client "vr-east", 3 and 4 to "vr-west".  The setters
//     (2, 3, 4, 5, 12, 50, 60, 66, 14, 27) change a channel's record, which
//     GetClientChannelData (the client's channels, all for an empty name)
//     and GetClientChannelDataForCustomer (all channels; `filled` is always the
//     number of channels the server has, 4) read back.  A client name
//     "status:N" fills the rows and answers N; no room answers -41.
//   Logons: user "1001" with password "4321" (by number: 1001) puts the
//     login in the channel's record; another user answers -262 (invalid
//     user), another password -307 (invalid password).
//   Voice-response clients "vr-east" (number 1) and "vr-west" (2);
//     InitializeVRRpcConnection adds one, CanCustomerConnectVRChannel
//     answers 0 for a known one, else 1.
//   Voice paths 11, 12 and 13 with three steps each; GetVoicePathCount
//     answers all three ids as far as the array holds them and always the
//     count 3 (no room: -41); profile 500 routes to path 12 until
//     ChangeRoutingScriptForProfile (kind 0 or 1) changes it.
//   CalculateVoicePathStats: first = the sum of the steps' values, second
//     = the largest, third = the third sent + the divisor, fourth = twice
//     the fourth sent, flag = the path's flag; a divisor 0 writes 0x77
//     bytes and answers 87.
//   Schedule entries 5, 6 and 7 are pending; completing one twice answers 87.
//   FireKorTransaction, PromptMaintenance and MISLinkMessage answer their
//     numbers as one decimal (a * 10000 + b * 100 + c of their numbers) when their
//     texts are not empty; a first text "status:N" answers N.
//   Downloads: profile fields "field:<n>;" per number, the selections
//     "Radiology;Cardiology;Orthopedics", library n's texts
//     "Library n: Findings|Impression|Plan" (libraries 1-3), each cut to
//     the buffer with its terminator.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "common/records.h"
#include "common/vocab_records.h"
#include "platform/wintypes.h"
#include "rpc/main_interface_args.h"
#include "rpc/server_main_procedures.h"
#include "testserver/main_handlers.h"
#include "testserver/typed_handler.h"

namespace {

constexpr uint32_t kRefused = ERROR_INVALID_PARAMETER;
constexpr uint32_t kUnknownUser = uint32_t(-262);
constexpr uint32_t kBadPassword = uint32_t(-307);

// a * 10000 + b * 100 + c, in unsigned arithmetic so that large values
// wrap rather than overflow.
uint32_t Digits(int32_t a, int32_t b, int32_t c) { return uint32_t(a) * 10000u + uint32_t(b) * 100u + uint32_t(c); }

void CopyText(char* to, size_t size, const char* from)
{
    std::memset(to, 0, size);
    std::strncpy(to, from, size - 1);
}

// "status:N" asks for the answer N; anything else for `otherwise`.
uint32_t AskedStatus(const char* text, uint32_t otherwise)
{
    if (std::strncmp(text, "status:", 7) != 0) return otherwise;
    return uint32_t(int32_t(std::strtol(text + 7, nullptr, 10)));
}

struct State {
    std::mutex mutex;
    std::map<int32_t, _ExternalChannelData> channels;
    std::map<std::string, uint32_t> vrClients;  // name -> client number
    std::map<uint32_t, _RPC_VoicePathFixedRecord> paths;
    std::map<uint32_t, uint32_t> routes;        // profile -> voice path
    std::set<int32_t> pendingEntries = {5, 6, 7};

    State()
    {
        for (int32_t n = 1; n <= 4; ++n) {
            _ExternalChannelData c{};
            CopyText(c.Text0, sizeof c.Text0, ("Line " + std::to_string(n)).c_str());
            CopyText(c.Text80, sizeof c.Text80, n <= 2 ? "vr-east" : "vr-west");
            CopyText(c.Text148, sizeof c.Text148, "Idle");
            c.Value484 = n;
            channels[n] = c;
        }
        vrClients = {{"vr-east", 1}, {"vr-west", 2}};
        for (uint32_t id = 11; id <= 13; ++id) {
            _RPC_VoicePathFixedRecord p{};
            p.Value0 = int32_t(id);
            CopyText(p.Text4, sizeof p.Text4, ("Path " + std::to_string(id)).c_str());
            p.Flag25 = uint8_t(id - 10);
            for (int s = 0; s < 3; ++s) {
                CopyText(p.Steps[s].Text, sizeof p.Steps[s].Text, ("Step " + std::to_string(s + 1)).c_str());
                p.Steps[s].Value = 1.5 * (s + 1) + double(id - 11);
            }
            p.Value592 = 3;
            paths[id] = p;
        }
        routes[500] = 12;
    }
};

State& Sample()
{
    static State state;
    return state;
}

// Runs `f` on channel `number` under the lock; 87 when there is none.
template <typename F>
uint32_t WithChannel(int32_t number, F f)
{
    State& s = Sample();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.channels.find(number);
    if (it == s.channels.end()) return kRefused;
    f(it->second);
    return 0;
}

// A logon at a channel: the sample user only.
uint32_t Logon(int32_t channel, const char* login, const char* password)
{
    if (std::strcmp(login, "1001") != 0) return kUnknownUser;
    if (std::strcmp(password, "4321") != 0) return kBadPassword;
    return WithChannel(channel, [&](_ExternalChannelData& c) {
        CopyText(c.Text488, sizeof c.Text488, login);
        CopyText(c.Text148, sizeof c.Text148, "Logged on");
    });
}

// Channel rows into the array (never past the caller's count nor the
// array): those of `client`, every channel for an empty name.
uint32_t FillChannels(std::span<_ExternalChannelData> rows, uint64_t asked, const std::string& client)
{
    State& s = Sample();
    std::lock_guard<std::mutex> lock(s.mutex);
    uint64_t room = rows.size();
    if (asked < room) room = asked;
    uint32_t n = 0;
    for (const auto& [number, c] : s.channels) {
        if (!client.empty() && client != c.Text80) continue;
        if (n >= room) break;
        rows[n++] = c;
    }
    return n;
}

}  // namespace

void AddChannelHandlers(std::vector<dcerpc::RpcHandler>& h)
{
    namespace main = zav_main_interface_args;
    Handle(h, [](const main::SetChannelFields& a) {
        const _FieldValueBlock& b = a.fields;
        return WithChannel(a.channel, [&](_ExternalChannelData& c) {
            std::memcpy(c.Text301, b.Text4, sizeof c.Text301);
            std::memcpy(c.Field, b.Field, sizeof c.Field);
            c.Values760[0] = b.Value0;
            c.Values760[1] = b.Value188;
        });
    });
    Handle(h, [](const main::LogoffUser& a) {
        return WithChannel(a.channel, [](_ExternalChannelData& c) {
            std::memset(c.Text488, 0, sizeof c.Text488);
            CopyText(c.Text148, sizeof c.Text148, "Idle");
        });
    });
    Handle(h, [](const main::SetLastCommand& a) {
        return WithChannel(a.channel, [&](_ExternalChannelData& c) {
            c.Value204 = int16_t(a.command);
            CopyText(c.Text207, sizeof c.Text207, a.commandText);
        });
    });
    Handle(h, [](const main::SetCurrentState& a) {
        return WithChannel(a.channel, [&](_ExternalChannelData& c) { CopyText(c.Text148, sizeof c.Text148, a.state); });
    });
    Handle(h, [](const main::SetInformationForChannel& a) {
        return WithChannel(a.channel,
                           [&](_ExternalChannelData& c) { CopyText(c.Text616, sizeof c.Text616, a.information); });
    });
    Handle(h, [](const main::SetChannelMode& a) {
        return WithChannel(a.channel, [&](_ExternalChannelData& c) { c.Flag206 = a.mode; });
    });
    Handle(h, [](const main::SetHookState& a) {
        return WithChannel(a.channel, [&](_ExternalChannelData& c) { c.Flag259 = a.hook; });
    });
    Handle(h, [](const main::LoadUserProfile& a) {
        return WithChannel(a.channel, [&](_ExternalChannelData& c) { c.Value708 = a.profile; });
    });
    Handle(h, [](const main::UpdateVRChannel& a) {
        return WithChannel(a.channel, [&](_ExternalChannelData& c) {
            c.Values760[2] = a.state;
            c.Values760[3] = a.value;
        });
    });
    // Every channel is checked before any command is set.
    Handle(h, [](const main::SetLastCommandBlock& a) {
        uint32_t n = uint32_t(a.count);
        if (n > a.channels.size() || n > a.commands.size()) return kRefused;
        State& s = Sample();
        std::lock_guard<std::mutex> lock(s.mutex);
        for (uint32_t i = 0; i < n; ++i)
            if (!s.channels.count(a.channels[i])) return kRefused;
        for (uint32_t i = 0; i < n; ++i) s.channels[a.channels[i]].Value204 = int16_t(a.commands[i]);
        return 0u;
    });
    Handle(h, [](const main::VerifyLogonLoadUserBio& a) { return Logon(a.channel, a.login, a.password); });
    Handle(h, [](const main::VerifyLogonLoadUserBioForClient& a) {
        std::string client = a.client;
        {
            State& s = Sample();
            std::lock_guard<std::mutex> lock(s.mutex);
            auto it = s.channels.find(a.channel);
            if (it == s.channels.end() || client != it->second.Text80) return kRefused;
        }
        return Logon(a.channel, a.login, a.password);
    });
    Handle(h, [](const main::VerifyLogonLoadUserBioForClientById& a) {
        if (a.user != 1001) return kUnknownUser;
        return Logon(a.channel, "1001", "4321");
    });
    Handle(h, [](const main::GetClientChannelData& a) {
        uint32_t status = AskedStatus(a.client, 0);
        if (a.rows <= 0) return uint32_t(kListTooSmall);
        FillChannels(a.channels, uint64_t(a.rows), status ? "" : a.client);
        return status;
    });
    Handle(h, [](const main::GetClientChannelDataForCustomer& a) {
        a.filled = uint32_t(Sample().channels.size());
        if (a.rows == 0) return uint32_t(kListTooSmall);
        FillChannels(a.channels, a.rows, "");
        return 0u;
    });

    Handle(h, [](const main::RetrieveGlobalUserStati& a) {
        if (a.site < 0) return kRefused;
        unsigned short* counts[] = {&a.total, &a.loggedOn, &a.dictating, &a.listening, &a.idle};
        for (size_t i = 0; i < 5; ++i) *counts[i] = uint16_t(uint32_t(a.site) + uint32_t(i) + 1u);
        return 0u;
    });
    Handle(h, [](const main::CollectPerformanceData& a) {
        _CounterCollectionBlock b{};
        for (int i = 0; i < 27; ++i) b.Counts[i] = i + 1;
        b.Flag168 = 1;
        CopyText(b.Text244, sizeof b.Text244, "Sonvale counters");
        CopyText(b.Text279, sizeof b.Text279, "since start");
        b.Series508[23] = 508;
        b.Times604[11].year = 2026;
        b.Times604[11].month = 3;
        b.Times604[11].day = 14;
        a.counters = b;
        return 0u;
    });
    Handle(h, [](const main::CalculateSystemBacklog& a) {
        a.jobs = 17;
        a.seconds = 3600;
        return 0u;
    });
    Handle(h, [](const main::CompleteScheduleEntry& a) {
        State& s = Sample();
        std::lock_guard<std::mutex> lock(s.mutex);
        return s.pendingEntries.erase(a.entry) ? 0u : kRefused;
    });
    Handle(h, [](const main::CompleteScheduleEntryForChannel& a) {
        State& s = Sample();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.channels.count(a.channel)) return kRefused;
        return s.pendingEntries.erase(a.entry) ? 0u : kRefused;
    });
    auto none = [](const auto&) { return 0u; };
    Handle<main::RefreshAgeCriticalList>(h, none);
    Handle<main::RefreshAllVRRemoteShareLists>(h, none);
    Handle<main::RefreshCallAlertScriptList>(h, none);

    Handle(h, [](const main::InitializeVRRpcConnection& a) {
        std::string name = a.client;
        if (name.empty() || !*a.address) return kRefused;
        State& s = Sample();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.vrClients.count(name)) s.vrClients[name] = uint32_t(s.vrClients.size() + 1);
        return 0u;
    });
    Handle(h, [](const main::CanCustomerConnectVRChannel& a) {
        State& s = Sample();
        std::lock_guard<std::mutex> lock(s.mutex);
        return s.vrClients.count(a.client) ? 0u : 1u;
    });
    // The channel's voice-response flag: busy state, use, disconnection.
    Handle(h, [](const main::SetVRChannelBusyState& a) {
        std::string client = a.client;
        return WithChannel(a.channel, [&](_ExternalChannelData& c) {
            if (client == c.Text80) c.Flag677 = a.busy;
        });
    });
    Handle(h, [](const main::DisconnectVRChannel& a) {
        std::string client = a.client;
        return WithChannel(a.channel, [&](_ExternalChannelData& c) {
            if (client != c.Text80) return;
            c.Flag677 = 0;
            CopyText(c.Text148, sizeof c.Text148, "Disconnected");
        });
    });
    Handle(h, [](const main::UseVRChannel& a) {
        {
            State& s = Sample();
            std::lock_guard<std::mutex> lock(s.mutex);
            bool known = false;
            for (const auto& c : s.vrClients) known = known || c.second == a.client;
            if (!known) return kRefused;
        }
        return WithChannel(a.channel, [&](_ExternalChannelData& c) { c.Flag677 = a.use; });
    });
    Handle(h, [](const main::GetVRClientCount& a) {
        State& s = Sample();
        std::lock_guard<std::mutex> lock(s.mutex);
        a.count = uint8_t(s.vrClients.size());
        std::fill(a.clients.begin(), a.clients.end(), 0u);
        size_t i = 0;
        for (const auto& c : s.vrClients)
            if (i < a.clients.size()) a.clients[i++] = c.second;
        return 0u;
    });
    Handle(h, [](const main::GetVRClientSummaryData& a) {
        State& s = Sample();
        std::lock_guard<std::mutex> lock(s.mutex);
        std::string name;
        for (const auto& c : s.vrClients)
            if (c.second == a.client) name = c.first;
        if (name.empty()) return kRefused;
        _VRClientSummaryBlock b{};
        b.Value0 = int16_t(a.client);
        int i = 0;
        for (const auto& [channel, c] : s.channels)
            if (name == c.Text80 && i < 30) {
                b.Values4[i] = channel;
                b.Values124[i++] = c.Flag677;
            }
        b.Value244 = i;
        a.summary = b;
        return 0u;
    });

    Handle(h, [](const main::GetVoicePathCount& a) {
        State& s = Sample();
        std::lock_guard<std::mutex> lock(s.mutex);
        uint8_t room = a.count;
        a.count = uint8_t(s.paths.size());
        if (room == 0) return uint32_t(kListTooSmall);
        size_t fit = std::min<size_t>(a.paths.size(), room);
        size_t i = 0;
        for (const auto& p : s.paths)
            if (i < fit) a.paths[i++] = p.first;
        return 0u;
    });
    Handle(h, [](const main::GetVoicePathRecord& a) {
        State& s = Sample();
        std::lock_guard<std::mutex> lock(s.mutex);
        auto it = s.paths.find(a.path);
        if (it == s.paths.end()) {
            std::memset(&a.record, 0x77, sizeof a.record);
            return kRefused;
        }
        a.record = it->second;
        return 0u;
    });
    Handle(h, [](const main::ChangeRoutingScriptForProfile& a) {
        if (a.kind > 1) return kRefused;
        State& s = Sample();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.paths.count(a.path)) return kRefused;
        s.routes[a.profile] = a.path;
        return 0u;
    });
    Handle(h, [](const main::GetVoicePathIdForProfile& a) {
        State& s = Sample();
        std::lock_guard<std::mutex> lock(s.mutex);
        auto it = s.routes.find(a.profile);
        if (it == s.routes.end()) {
            a.path = 0x77777777;
            return kRefused;
        }
        a.path = it->second;
        return 0u;
    });
    Handle(h, [](const main::CalculateVoicePathStats& a) {
        const _RPC_VoicePathFixedRecord& path = a.path;
        _VoicePathStats stats = a.stats;
        if (a.divisor == 0) {
            std::memset(&a.stats, 0x77, sizeof a.stats);
            return kRefused;
        }
        double sum = 0, largest = 0;
        for (const _RPC_VoicePathStep& step : path.Steps) {
            sum += step.Value;
            if (step.Value > largest) largest = step.Value;
        }
        stats.first = sum;
        stats.second = largest;
        stats.third += a.divisor;
        stats.fourth *= 2;
        stats.flag = path.Flag25;
        a.stats = stats;
        return 0u;
    });

    Handle(h, [](const main::FireKorTransaction& a) {
        if (!*a.transaction) return kRefused;
        return AskedStatus(a.transaction, Digits(a.first, a.second, a.third));
    });
    Handle(h, [](const main::PromptMaintenance& a) {
        if (!*a.name || !*a.file) return kRefused;
        return AskedStatus(a.name, Digits(a.library, a.prompt, a.action));
    });
    Handle(h, [](const main::MISLinkMessage& a) {
        if (!*a.message) return kRefused;
        return AskedStatus(a.message, Digits(0, a.kind, a.value));
    });
    Handle(h, [](const main::TellVRsToUpdatePromptLibrary& a) {
        return a.library >= 1 && a.library <= 3 ? 0u : kRefused;
    });

    Handle(h, [](const main::DownloadProfileFields& a) {
        if (a.count > a.fields.size()) return kRefused;
        std::string text;
        for (uint32_t i = 0; i < a.count; ++i) text += "field:" + std::to_string(a.fields[i]) + ";";
        zav_ndr_view::PutText(a.answer, text);
        return 0u;
    });
    Handle(h, [](const main::DownloadVoiceFormLibrarySelections& a) {
        zav_ndr_view::PutText(a.answer, "Radiology;Cardiology;Orthopedics");
        return 0u;
    });
    Handle(h, [](const main::DownloadVoiceFormLibraryStrings& a) {
        if (a.library < 1 || a.library > 3) return kRefused;
        zav_ndr_view::PutText(a.answer, "Library " + std::to_string(a.library) + ": Findings|Impression|Plan");
        return 0u;
    });
}
