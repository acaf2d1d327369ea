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
//     and GetClientChannelDataForCustomer (all channels; p3 is always the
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
//     = the largest, third = the third sent + p2, fourth = twice the fourth
//     sent, flag = the path's flag; p2 = 0 writes 0x77 bytes and answers 87.
//   Schedule entries 5, 6 and 7 are pending; completing one twice answers 87.
//   FireKorTransaction, PromptMaintenance and MISLinkMessage answer their
//     numbers as one decimal (p2*10000 + p3*100 + p4 and so on) when their
//     texts are not empty; a first text "status:N" answers N.
//   Downloads: profile fields "field:<n>;" per number, the selections
//     "Radiology;Cardiology;Orthopedics", library n's texts
//     "Library n: Findings|Impression|Plan" (libraries 1-3), each cut to
//     the buffer with its terminator.
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "common/records.h"
#include "common/vocab_records.h"
#include "platform/wintypes.h"
#include "rpc/server_main_procedures.h"
#include "testserver/main_handlers.h"

namespace {

constexpr uint32_t kRefused = ERROR_INVALID_PARAMETER;
constexpr uint32_t kUnknownUser = uint32_t(-262);
constexpr uint32_t kBadPassword = uint32_t(-307);

uint32_t U32(const void* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
int32_t I32(const void* p) { return int32_t(U32(p)); }

// a * 10000 + b * 100 + c of three arguments (a index -1: none), in
// unsigned arithmetic so that large values wrap rather than overflow.
uint32_t Digits(NdrServerFrame& f, int a, int b, int c)
{
    uint32_t v = a >= 0 ? U32(f.args()[a]) * 10000u : 0u;
    return v + U32(f.args()[b]) * 100u + U32(f.args()[c]);
}
uint16_t U16(const void* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
uint8_t U8(const void* p) { return *static_cast<const uint8_t*>(p); }
void SetU32(void* p, uint32_t v) { std::memcpy(p, &v, 4); }
void SetU16(void* p, uint16_t v) { std::memcpy(p, &v, 2); }
const char* Text(NdrServerFrame& f, size_t i) { return f.args()[i] ? static_cast<const char*>(f.args()[i]) : ""; }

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

// An answer into a byte buffer of the frame: as much of `text` as it holds,
// with a terminator.
void AnswerBytes(NdrServerFrame& f, size_t i, const std::string& text)
{
    if (f.capacity(i) == 0) return;
    CopyText(static_cast<char*>(f.args()[i]), f.capacity(i), text.c_str());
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

// Channel rows into the frame's array `i` (never past the caller's count
// nor the array): those of `client`, every channel for an empty name.
uint32_t FillChannels(NdrServerFrame& f, size_t i, uint64_t asked, const std::string& client)
{
    State& s = Sample();
    std::lock_guard<std::mutex> lock(s.mutex);
    uint64_t room = f.capacity(i) / sizeof(_ExternalChannelData);
    if (asked < room) room = asked;
    uint32_t n = 0;
    for (const auto& [number, c] : s.channels) {
        if (!client.empty() && client != c.Text80) continue;
        if (n >= room) break;
        std::memcpy(static_cast<uint8_t*>(f.args()[i]) + n * sizeof c, &c, sizeof c);
        ++n;
    }
    return n;
}

}  // namespace

void AddChannelHandlers(std::vector<dcerpc::RpcHandler>& h)
{
    h[kOpSetChannelFields] = [](NdrServerFrame& f) {
        _FieldValueBlock b;
        std::memcpy(&b, f.args()[2], sizeof b);
        return WithChannel(I32(f.args()[1]), [&](_ExternalChannelData& c) {
            std::memcpy(c.Text301, b.Text4, sizeof c.Text301);
            std::memcpy(c.Field, b.Field, sizeof c.Field);
            c.Values760[0] = b.Value0;
            c.Values760[1] = b.Value188;
        });
    };
    h[kOpLogoffUser] = [](NdrServerFrame& f) {
        return WithChannel(I32(f.args()[1]), [](_ExternalChannelData& c) {
            std::memset(c.Text488, 0, sizeof c.Text488);
            CopyText(c.Text148, sizeof c.Text148, "Idle");
        });
    };
    h[kOpSetLastCommand] = [](NdrServerFrame& f) {
        uint16_t command = U16(f.args()[2]);
        const char* text = Text(f, 3);
        return WithChannel(I32(f.args()[1]), [&](_ExternalChannelData& c) {
            c.Value204 = int16_t(command);
            CopyText(c.Text207, sizeof c.Text207, text);
        });
    };
    h[kOpSetCurrentState] = [](NdrServerFrame& f) {
        const char* text = Text(f, 2);
        return WithChannel(I32(f.args()[1]),
                           [&](_ExternalChannelData& c) { CopyText(c.Text148, sizeof c.Text148, text); });
    };
    h[kOpSetInformationForChannel] = [](NdrServerFrame& f) {
        const char* text = Text(f, 2);
        return WithChannel(I32(f.args()[1]),
                           [&](_ExternalChannelData& c) { CopyText(c.Text616, sizeof c.Text616, text); });
    };
    h[kOpSetChannelMode] = [](NdrServerFrame& f) {
        uint8_t mode = U8(f.args()[2]);
        return WithChannel(I32(f.args()[1]), [&](_ExternalChannelData& c) { c.Flag206 = mode; });
    };
    h[kOpSetHookState] = [](NdrServerFrame& f) {
        uint8_t hook = U8(f.args()[2]);
        return WithChannel(I32(f.args()[1]), [&](_ExternalChannelData& c) { c.Flag259 = hook; });
    };
    h[kOpLoadUserProfile] = [](NdrServerFrame& f) {
        int32_t profile = I32(f.args()[2]);
        return WithChannel(I32(f.args()[1]), [&](_ExternalChannelData& c) { c.Value708 = profile; });
    };
    h[kOpUpdateVRChannel] = [](NdrServerFrame& f) {
        int16_t state = int16_t(U16(f.args()[2]));
        int32_t value = I32(f.args()[3]);
        return WithChannel(I32(f.args()[1]), [&](_ExternalChannelData& c) {
            c.Values760[2] = state;
            c.Values760[3] = value;
        });
    };
    // Every channel is checked before any command is set.
    h[kOpSetLastCommandBlock] = [](NdrServerFrame& f) {
        uint32_t n = U32(f.args()[1]);
        if (uint64_t(n) * 4 > f.capacity(2) || uint64_t(n) * 4 > f.capacity(3)) return kRefused;
        const uint8_t* numbers = static_cast<const uint8_t*>(f.args()[2]);
        const uint8_t* commands = static_cast<const uint8_t*>(f.args()[3]);
        State& s = Sample();
        std::lock_guard<std::mutex> lock(s.mutex);
        for (uint32_t i = 0; i < n; ++i)
            if (!s.channels.count(I32(numbers + 4 * i))) return kRefused;
        for (uint32_t i = 0; i < n; ++i) s.channels[I32(numbers + 4 * i)].Value204 = int16_t(U32(commands + 4 * i));
        return 0u;
    };
    h[kOpVerifyLogonLoadUserBio] = [](NdrServerFrame& f) { return Logon(I32(f.args()[1]), Text(f, 2), Text(f, 3)); };
    h[kOpVerifyLogonLoadUserBioForClient] = [](NdrServerFrame& f) {
        int32_t channel = I32(f.args()[1]);
        std::string client = Text(f, 2);
        {
            State& s = Sample();
            std::lock_guard<std::mutex> lock(s.mutex);
            auto it = s.channels.find(channel);
            if (it == s.channels.end() || client != it->second.Text80) return kRefused;
        }
        return Logon(channel, Text(f, 3), Text(f, 4));
    };
    h[kOpVerifyLogonLoadUserBioForClientById] = [](NdrServerFrame& f) {
        if (I32(f.args()[2]) != 1001) return kUnknownUser;
        return Logon(I32(f.args()[1]), "1001", "4321");
    };
    h[kOpGetClientChannelData] = [](NdrServerFrame& f) {
        const char* client = Text(f, 1);
        uint32_t status = AskedStatus(client, 0);
        int16_t asked = int16_t(U16(f.args()[2]));
        if (asked <= 0) return uint32_t(kListTooSmall);
        FillChannels(f, 3, uint64_t(asked), status ? "" : client);
        return status;
    };
    h[kOpGetClientChannelDataForCustomer] = [](NdrServerFrame& f) {
        uint32_t asked = U32(f.args()[1]);
        SetU32(f.args()[3], uint32_t(Sample().channels.size()));
        if (asked == 0) return uint32_t(kListTooSmall);
        FillChannels(f, 2, asked, "");
        return 0u;
    };

    h[kOpRetrieveGlobalUserStati] = [](NdrServerFrame& f) {
        int32_t site = I32(f.args()[1]);
        if (site < 0) return kRefused;
        for (size_t i = 0; i < 5; ++i) SetU16(f.args()[2 + i], uint16_t(uint32_t(site) + uint32_t(i) + 1u));
        return 0u;
    };
    h[kOpCollectPerformanceData] = [](NdrServerFrame& f) {
        _CounterCollectionBlock b{};
        for (int i = 0; i < 27; ++i) b.Counts[i] = i + 1;
        b.Flag168 = 1;
        CopyText(b.Text244, sizeof b.Text244, "Sonvale counters");
        CopyText(b.Text279, sizeof b.Text279, "since start");
        b.Series508[23] = 508;
        b.Times604[11].year = 2026;
        b.Times604[11].month = 3;
        b.Times604[11].day = 14;
        std::memcpy(f.args()[1], &b, sizeof b);
        return 0u;
    };
    h[kOpCalculateSystemBacklog] = [](NdrServerFrame& f) {
        SetU32(f.args()[1], 17);
        SetU32(f.args()[2], 3600);
        return 0u;
    };
    h[kOpCompleteScheduleEntry] = [](NdrServerFrame& f) {
        State& s = Sample();
        std::lock_guard<std::mutex> lock(s.mutex);
        return s.pendingEntries.erase(I32(f.args()[1])) ? 0u : kRefused;
    };
    h[kOpCompleteScheduleEntryForChannel] = [](NdrServerFrame& f) {
        State& s = Sample();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.channels.count(I32(f.args()[2]))) return kRefused;
        return s.pendingEntries.erase(I32(f.args()[1])) ? 0u : kRefused;
    };
    for (uint16_t op : {kOpRefreshAgeCriticalList, kOpRefreshAllVRRemoteShareLists, kOpRefreshCallAlertScriptList})
        h[op] = [](NdrServerFrame&) { return 0u; };

    h[kOpInitializeVRRpcConnection] = [](NdrServerFrame& f) {
        std::string name = Text(f, 1);
        if (name.empty() || !*Text(f, 2)) return kRefused;
        State& s = Sample();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.vrClients.count(name)) s.vrClients[name] = uint32_t(s.vrClients.size() + 1);
        return 0u;
    };
    h[kOpCanCustomerConnectVRChannel] = [](NdrServerFrame& f) {
        State& s = Sample();
        std::lock_guard<std::mutex> lock(s.mutex);
        return s.vrClients.count(Text(f, 1)) ? 0u : 1u;
    };
    // The channel's voice-response flag: busy state, use, disconnection.
    h[kOpSetVRChannelBusyState] = [](NdrServerFrame& f) {
        std::string client = Text(f, 1);
        uint8_t busy = U8(f.args()[3]);
        return WithChannel(int16_t(U16(f.args()[2])), [&](_ExternalChannelData& c) {
            if (client == c.Text80) c.Flag677 = busy;
        });
    };
    h[kOpDisconnectVRChannel] = [](NdrServerFrame& f) {
        std::string client = Text(f, 1);
        return WithChannel(int16_t(U16(f.args()[2])), [&](_ExternalChannelData& c) {
            if (client != c.Text80) return;
            c.Flag677 = 0;
            CopyText(c.Text148, sizeof c.Text148, "Disconnected");
        });
    };
    h[kOpUseVRChannel] = [](NdrServerFrame& f) {
        uint32_t number = U32(f.args()[1]);
        uint8_t flag = U8(f.args()[3]);
        {
            State& s = Sample();
            std::lock_guard<std::mutex> lock(s.mutex);
            bool known = false;
            for (const auto& c : s.vrClients) known = known || c.second == number;
            if (!known) return kRefused;
        }
        return WithChannel(U16(f.args()[2]), [&](_ExternalChannelData& c) { c.Flag677 = flag; });
    };
    h[kOpGetVRClientCount] = [](NdrServerFrame& f) {
        State& s = Sample();
        std::lock_guard<std::mutex> lock(s.mutex);
        *static_cast<uint8_t*>(f.args()[1]) = uint8_t(s.vrClients.size());
        uint32_t numbers[32] = {};
        size_t i = 0;
        for (const auto& c : s.vrClients)
            if (i < 32) numbers[i++] = c.second;
        std::memcpy(f.args()[2], numbers, sizeof numbers);
        return 0u;
    };
    h[kOpGetVRClientSummaryData] = [](NdrServerFrame& f) {
        uint32_t number = U32(f.args()[1]);
        State& s = Sample();
        std::lock_guard<std::mutex> lock(s.mutex);
        std::string name;
        for (const auto& c : s.vrClients)
            if (c.second == number) name = c.first;
        if (name.empty()) return kRefused;
        _VRClientSummaryBlock b{};
        b.Value0 = int16_t(number);
        int i = 0;
        for (const auto& [channel, c] : s.channels)
            if (name == c.Text80 && i < 30) {
                b.Values4[i] = channel;
                b.Values124[i++] = c.Flag677;
            }
        b.Value244 = i;
        std::memcpy(f.args()[2], &b, sizeof b);
        return 0u;
    };

    h[kOpGetVoicePathCount] = [](NdrServerFrame& f) {
        State& s = Sample();
        std::lock_guard<std::mutex> lock(s.mutex);
        uint8_t room = U8(f.args()[1]);
        *static_cast<uint8_t*>(f.args()[1]) = uint8_t(s.paths.size());
        if (room == 0) return uint32_t(kListTooSmall);
        size_t fit = f.capacity(2) / 4;
        if (fit > room) fit = room;
        size_t i = 0;
        for (const auto& p : s.paths)
            if (i < fit) SetU32(static_cast<uint8_t*>(f.args()[2]) + 4 * i++, p.first);
        return 0u;
    };
    h[kOpGetVoicePathRecord] = [](NdrServerFrame& f) {
        State& s = Sample();
        std::lock_guard<std::mutex> lock(s.mutex);
        auto it = s.paths.find(U32(f.args()[1]));
        if (it == s.paths.end()) {
            std::memset(f.args()[2], 0x77, sizeof(_RPC_VoicePathFixedRecord));
            return kRefused;
        }
        std::memcpy(f.args()[2], &it->second, sizeof it->second);
        return 0u;
    };
    h[kOpChangeRoutingScriptForProfile] = [](NdrServerFrame& f) {
        if (U8(f.args()[1]) > 1) return kRefused;
        State& s = Sample();
        std::lock_guard<std::mutex> lock(s.mutex);
        uint32_t path = U32(f.args()[3]);
        if (!s.paths.count(path)) return kRefused;
        s.routes[U32(f.args()[2])] = path;
        return 0u;
    };
    h[kOpGetVoicePathIdForProfile] = [](NdrServerFrame& f) {
        State& s = Sample();
        std::lock_guard<std::mutex> lock(s.mutex);
        auto it = s.routes.find(U32(f.args()[1]));
        if (it == s.routes.end()) {
            SetU32(f.args()[2], 0x77777777);
            return kRefused;
        }
        SetU32(f.args()[2], it->second);
        return 0u;
    };
    h[kOpCalculateVoicePathStats] = [](NdrServerFrame& f) {
        _RPC_VoicePathFixedRecord path;
        _VoicePathStats stats;
        std::memcpy(&path, f.args()[1], sizeof path);
        std::memcpy(&stats, f.args()[3], sizeof stats);
        int32_t divisor = I32(f.args()[2]);
        if (divisor == 0) {
            std::memset(f.args()[3], 0x77, sizeof stats);
            return kRefused;
        }
        double sum = 0, largest = 0;
        for (const _RPC_VoicePathStep& step : path.Steps) {
            sum += step.Value;
            if (step.Value > largest) largest = step.Value;
        }
        stats.first = sum;
        stats.second = largest;
        stats.third += divisor;
        stats.fourth *= 2;
        stats.flag = path.Flag25;
        std::memcpy(f.args()[3], &stats, sizeof stats);
        return 0u;
    };

    h[kOpFireKorTransaction] = [](NdrServerFrame& f) {
        const char* text = Text(f, 1);
        if (!*text) return kRefused;
        return AskedStatus(text, Digits(f, 2, 3, 4));
    };
    h[kOpPromptMaintenance] = [](NdrServerFrame& f) {
        const char* first = Text(f, 4);
        if (!*first || !*Text(f, 5)) return kRefused;
        return AskedStatus(first, Digits(f, 1, 2, 3));
    };
    h[kOpMISLinkMessage] = [](NdrServerFrame& f) {
        const char* text = Text(f, 3);
        if (!*text) return kRefused;
        return AskedStatus(text, Digits(f, -1, 1, 2));
    };
    h[kOpTellVRsToUpdatePromptLibrary] = [](NdrServerFrame& f) {
        uint32_t library = U32(f.args()[1]);
        return library >= 1 && library <= 3 ? 0u : kRefused;
    };

    h[kOpDownloadProfileFields] = [](NdrServerFrame& f) {
        uint32_t n = U32(f.args()[2]);
        if (uint64_t(n) * 4 > f.capacity(1)) return kRefused;
        std::string text;
        for (uint32_t i = 0; i < n; ++i)
            text += "field:" + std::to_string(U32(static_cast<const uint8_t*>(f.args()[1]) + 4 * i)) + ";";
        AnswerBytes(f, 3, text);
        return 0u;
    };
    h[kOpDownloadVoiceFormLibrarySelections] = [](NdrServerFrame& f) {
        AnswerBytes(f, 1, "Radiology;Cardiology;Orthopedics");
        return 0u;
    };
    h[kOpDownloadVoiceFormLibraryStrings] = [](NdrServerFrame& f) {
        uint32_t library = U32(f.args()[1]);
        if (library < 1 || library > 3) return kRefused;
        AnswerBytes(f, 2, "Library " + std::to_string(library) + ": Findings|Impression|Plan");
        return 0u;
    };
}
