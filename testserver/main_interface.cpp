// The test server's handlers of the main interface (sample answers) and of
// the request-count probe.
#include "testserver/main_interface.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "common/records.h"
#include "common/timestamp.h"
#include "platform/seh.h"
#include "platform/wintypes.h"
#include "rpc/burn_password.h"
#include "rpc/main_interface_args.h"
#include "rpc/main_interface_slots.h"
#include "rpc/server_main_procedures.h"
#include "testserver/answer_script.h"
#include "testserver/jobs_db.h"
#include "testserver/main_handlers.h"
#include "testserver/main_probe_interface_args.h"
#include "testserver/main_probe_interface_rows.h"
#include "testserver/service_checkin.h"
#include "testserver/slot_check.h"
#include "testserver/typed_handler.h"
#include "common/records.h"

namespace {

std::atomic<uint32_t> g_registrations{0};
std::mutex g_failedMutex;
std::set<std::string> g_failedNames;
std::set<std::string> g_registeredNames;
std::set<std::string> g_refusedIds;
// The registration client type of every token handed out.
std::map<uint32_t, uint16_t> g_tokenClientTypes;
constexpr int32_t kIdInUse = -353;
std::atomic<uint32_t> g_traceMask{0x11};
AnswerScript g_rightsScript;
constexpr uint32_t kBurnNumber = 4242;

// A check-in only from a token handed out here.
uint32_t CheckinWithSession(uint32_t token)
{
    {
        std::lock_guard<std::mutex> lock(g_failedMutex);
        if (!g_tokenClientTypes.count(token)) return uint32_t(-9);
    }
    return AnswerCheckin();
}

// The first token of this run: drawn afresh at each start, so that a token
// of a run before is not handed out again.  Kept positive and well below
// the top, so that the tokens that follow it never wrap to 0.
uint32_t FirstToken()
{
    static const uint32_t first = [] {
        std::random_device source;
        return std::uniform_int_distribution<uint32_t>(0x10001u, 0x7F000000u)(source);
    }();
    return first;
}


// "status:N" asks for the answer N; anything else for `otherwise`.
uint32_t AskedStatus(const char* text, uint32_t otherwise)
{
    if (!text || std::strncmp(text, "status:", 7) != 0) return otherwise;
    return uint32_t(int32_t(std::strtol(text + 7, nullptr, 10)));
}

// The sample users: their passwords, rights and account state, kept for
// the server process's life.  The server decides on passwords and logons
// itself; the client's word is never taken for them.
constexpr int32_t kBadPassword = -263;
constexpr int32_t kPasswordRefused = -264;
// A logon's answers: the user is unknown, or the password is not the user's.
constexpr int32_t kLogonUnknownUser = -262;
constexpr int32_t kLogonBadPassword = -307;
struct SampleUser {
    std::string password;
    int32_t groupId;
    const char* groupName;
    uint32_t docketry;  // the group's kind-0 permission word
    const char* firstName;
    int32_t minLength;
    int32_t mixRule;
    int32_t daysLeft;
    int32_t expiryFlag;
    int32_t autoReconnect;
    bool loggedOn;
    int32_t uniqueId;  // the user's row in the seeded VoiceUserBio table
    const char* dictatorSiteMask = "";  // the group's search mask on the dictator's site
};
std::mutex g_usersMutex;
std::map<std::string, SampleUser>& Users()
{
    static std::map<std::string, SampleUser> users = {
        {"jdoe", {"Secret1", 7, "Physicians", 0x2Du, "Jane", 6, 1, 12, 1, 1, false, 1}},
        {"asmith", {"Typist22", 9, "Transcription", 0x3u, "Alan", 8, 0, -1, 0, 0, false, 2}},
        // A password that expires today (a user without a seeded row).
        {"bwhite", {"Today33", 9, "Transcription", 0x3u, "Beth", 6, 1, 0, 0, 0, false, 0}},
        // Without the right to run the job-list program (no seeded row).
        {"guest", {"Visitor77", 11, "Visitors", 0x4u, "Gus", 6, 0, -1, 0, 0, false, 0}},
        // A group that may search the jobs of site 1 only (no seeded row).
        {"rgreen", {"Clerk1Only", 13, "Site One Clerks", 0x1u, "Rita", 6, 0, -1, 0, 0, false, 0, "1"}},
    };
    // The demonstration world's user holds every right of the job list; it
    // exists only when its password is given from outside.
    static const bool demoAdded = [] {
        const char* password = std::getenv("ZAV_TESTSERVER_DEMO_PASSWORD");
        if (password && *password)
            users["demo"] = {password, 1, "Administrators", 0x7FFFFFFFu, "Demo", 6, 1, 90, 0, 0, false, 10};
        return true;
    }();
    (void)demoAdded;
    return users;
}

void CopyText(char* to, size_t size, const char* from)
{
    std::memset(to, 0, size);
    std::strncpy(to, from, size - 1);
}

int32_t FillSecurityRecord(const char* login, _SonvaleSecurityRecord& out)
{
    std::lock_guard<std::mutex> lock(g_usersMutex);
    auto it = Users().find(login ? login : "");
    if (it == Users().end()) return kBadPassword;
    const SampleUser& u = it->second;
    _SonvaleSecurityRecord r{};
    r.Group.UniqueId = u.groupId;
    CopyText(r.Group.Name, sizeof r.Group.Name, u.groupName);
    r.Group.Docketry = u.docketry;
    r.Group.PasswordMinLength = u.minLength;
    r.Group.AutoReconnect = char(u.autoReconnect);
    CopyText(r.Group.MaskDictatorSite, sizeof r.Group.MaskDictatorSite, u.dictatorSiteMask);
    // The demonstration's group names its first two id fields; the others
    // keep the client's default captions.
    if (u.groupId == 1) {
        CopyText(r.Group.FieldSubst[0], sizeof r.Group.FieldSubst[0], "MRN");
        CopyText(r.Group.FieldSubst[1], sizeof r.Group.FieldSubst[1], "Account No");
    }
    r.User.UniqueId = u.uniqueId;
    CopyText(r.User.FirstName, sizeof r.User.FirstName, u.firstName);
    CopyText(r.User.UserId, sizeof r.User.UserId, it->first.c_str());
    // The sample users' administration password is their logon password,
    // as the real server's record carries it.
    CopyText(r.User.AdminPassword, sizeof r.User.AdminPassword, u.password.c_str());
    r.User.AdminGroupPointer = u.groupId;
    // The user's site row of the database; without one (no seeded
    // database, or a user without a row) the first site.
    jobs_server::db::UserSiteRow site;
    if (jobs_server::DatabaseInUse() && u.uniqueId > 0 && jobs_server::db::UserSite(u.uniqueId, &site)) {
        r.Site.UniqueId = site.uniqueId;
        CopyText(r.Site.Id, sizeof r.Site.Id, site.id.c_str());
        CopyText(r.Site.Name, sizeof r.Site.Name, site.name.c_str());
        r.Site.VisibilityFlag = char(site.visibility);
    } else {
        r.Site.UniqueId = 1;
        CopyText(r.Site.Id, sizeof r.Site.Id, "MAIN");
    }
    out = r;
    return 0;
}

// A password change: the old password must match and the new one meet the
// group's minimum length and not hold the login name.
int32_t ChangePassword(const char* login, const char* oldPassword, const char* newPassword)
{
    std::lock_guard<std::mutex> lock(g_usersMutex);
    auto it = Users().find(login ? login : "");
    if (it == Users().end() || !oldPassword || it->second.password != oldPassword) return kBadPassword;
    if (!newPassword || int32_t(std::strlen(newPassword)) < it->second.minLength) return kPasswordRefused;
    // Nor may it hold the login name, in any case.
    std::string lowered(newPassword);
    for (char& c : lowered) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (lowered.find(it->first) != std::string::npos) return kPasswordRefused;
    it->second.password = newPassword;
    return 0;
}

// Runs `f` on the named user under the lock; `missing` when there is none.
template <typename F>
uint32_t WithUser(const char* login, int32_t missing, F f)
{
    std::lock_guard<std::mutex> lock(g_usersMutex);
    auto it = Users().find(login ? login : "");
    if (it == Users().end()) return uint32_t(missing);
    return uint32_t(f(it->second));
}

void FillTimestamp(_qdTIMESTAMP_STRUCT& out, int16_t year, uint16_t hour)
{
    _qdTIMESTAMP_STRUCT t{};
    t.year = year;
    t.month = 3;
    t.day = 14;
    t.hour = hour;
    t.minute = 15;
    t.second = 9;
    t.fraction = 265;
    out = t;
}

// The sample client list: up to `rows` rows into the array (never past its
// capacity); selector 99 reports more rows than were asked for.
template <typename View>
uint32_t FillClientList(const View& a, uint32_t available)
{
    uint32_t n = available < a.rows ? available : a.rows;
    if (n > a.clients.size()) n = uint32_t(a.clients.size());
    for (uint32_t i = 0; i < n; ++i) {
        _ClientInfoBlock b{};
        std::string name = "station-" + std::string(1, char('a' + i));
        CopyText(b.RegistrationName, sizeof b.RegistrationName, name.c_str());
        b.Token = int32_t(0x10001 + i);
        b.ClientType = 3;
        CopyText(b.LoginName, sizeof b.LoginName, "jdoe");
        a.clients[i] = b;
    }
    a.filled = a.selector == 99 ? a.rows + 5 : n;
    return 0;
}

void FillSQLLogin(_SQLLoginBlock& out, const char* login)
{
    _SQLLoginBlock b{};
    CopyText(b.Text0, sizeof b.Text0, login);
    CopyText(b.Text21, sizeof b.Text21, "zavdb");
    b.Value196 = 1433;
    out = b;
}

// The sample thread and synchronisation-object lists: `available` rows
// when the capacity holds them, else -41 with the count needed.  An in
// count of 999 asks for a count past the capacity with the rows, 998 for
// -41 with a count no answer could carry.
template <typename Row, typename F>
uint32_t FillGrowingList(std::span<Row> rows, uint32_t capacity, DWORD& filled, uint32_t available, F fill)
{
    uint32_t asked = filled;
    if (asked == 998) {
        filled = 0xFFFFFFFFu;
        return uint32_t(kListTooSmall);
    }
    if (capacity < available) {
        filled = available;
        return uint32_t(kListTooSmall);
    }
    for (uint32_t i = 0; i < available && i < rows.size(); ++i) {
        Row row{};
        fill(row, i);
        rows[i] = row;
    }
    filled = asked == 999 ? capacity + 5 : available;
    return 0;
}

}  // namespace

const NdrInterface& ServerMainTestInterface()
{
    static const std::vector<NdrProcedure> procedures = [] {
        std::vector<NdrProcedure> p(ServerMainRpcInterface.procedures,
                                    ServerMainRpcInterface.procedures + ServerMainRpcInterface.procedureCount);
        p.resize(ZAV_SERVER_PROBE_END, NdrProcedure{0, nullptr, nullptr, 0, true});
        for (const ZavServiceProcedure& r : zav_main_probe_interface_rows::kRows)
            p[r.opnum] = {r.opnum, r.name, r.params, r.paramCount, true};
        return p;
    }();
    static const NdrInterface iface = {ServerMainRpcInterface.name, ServerMainRpcInterface.syntax,
                                       procedures.data(), uint16_t(procedures.size())};
    return iface;
}

void RegisterMainInterface(dcerpc::RpcServer& server)
{
    namespace main = zav_main_interface_args;
    std::vector<dcerpc::RpcHandler> h(ZAV_SERVER_PROBE_END);
    Handle(h, [](const main::RegisterClient& a) {
        const char* name = a.registration;
        uint32_t status = AskedStatus(name, 0);
        // A name holding "taken-id" is refused once as a unique id that
        // another client already uses.
        if (std::strstr(name, "taken-id")) {
            std::lock_guard<std::mutex> lock(g_failedMutex);
            if (g_refusedIds.insert(name).second) status = uint32_t(kIdInUse);
        }
        uint32_t token = status ? 0 : FirstToken() + g_registrations++;
        a.token = token;
        if (!status) {
            std::lock_guard<std::mutex> lock(g_failedMutex);
            g_registeredNames.insert(name);
            g_tokenClientTypes[token] = uint16_t(a.clientType);
        }
        return status;
    });
    Handle(h, [](const main::ShutdownClient& a) {
        const char* name = a.registration;
        if (std::strncmp(name, "fail-once:", 10) == 0) {
            std::lock_guard<std::mutex> lock(g_failedMutex);
            if (g_failedNames.insert(name).second) RaiseException(uint32_t(std::strtoul(name + 10, nullptr, 10)));
            return 0u;
        }
        uint32_t status = AskedStatus(name, 0);
        // A client that ended is no longer known.
        if (status == 0) {
            std::lock_guard<std::mutex> lock(g_failedMutex);
            g_registeredNames.erase(name);
        }
        return status;
    });
    Handle(h, [](const main::ExecuteBareRPCCall&) { return 0u; });
    Handle(h, [](const main::CheckinWithServer& a) { return CheckinWithSession(a.token); });
    Handle(h, [](const main::CheckinWithServerWithActivity& a) { return CheckinWithSession(a.token); });
    Handle(h, [](const main::GetUserCountBySiteUniqueIdandClientType& a) {
        a.count = LONG(a.token);
        return uint32_t(a.site) - uint32_t(a.clientType);
    });
    Handle(h, [](const main::UploadMSINFOLog& a) { return ReceiveUploadedLog(a.log, a.name); });
    Handle(h, [](const main::UploadEnvironmentData& a) { return a.environment.empty() ? 0u : 1u; });
    auto securityRecord = [](const auto& a) {
        ScriptedAnswer answer;
        if (g_rightsScript.Next(&answer)) {
            ActOnScriptedAnswer(answer);
            if (answer.kind == ScriptedAnswer::kStatus && answer.value != 0) return answer.value;
        }
        return uint32_t(FillSecurityRecord(a.login, a.record));
    };
    Handle<main::GetSonvaleSecurityRecord>(h, securityRecord);
    Handle<main::GetSonvaleSecurityRecordWithNoLock>(h, securityRecord);
    Handle(h, [](const main::VerifyLogonClientUser& a) {
        // The client types that log on with the burning number give the
        // password derived from it instead of the user's own.
        bool burn = false;
        {
            std::lock_guard<std::mutex> lock(g_failedMutex);
            auto type = g_tokenClientTypes.find(a.token);
            burn = type != g_tokenClientTypes.end() && IsBurnPasswordClientType(type->second);
        }
        const std::string expected = burn ? BurnPasswordFromNumber(kBurnNumber) : std::string();
        return WithUser(a.login, kLogonUnknownUser, [&](SampleUser& u) {
            if ((burn ? expected : u.password) != a.password) return kLogonBadPassword;
            u.loggedOn = true;
            return 0;
        });
    });
    Handle(h, [](const main::IsUserLoggedOn& a) {
        return WithUser(a.user, 1, [](SampleUser& u) { return u.loggedOn ? 0 : 1; });
    });
    Handle(h, [](const main::GetAdminGroupPasswordRules& a) {
        return WithUser(a.login, kBadPassword, [&](SampleUser& u) {
            a.minLength = u.minLength;
            a.mixRule = u.mixRule;
            return 0;
        });
    });
    auto changePassword = [](const auto& a) {
        return uint32_t(ChangePassword(a.login, a.oldPassword, a.newPassword));
    };
    Handle<main::UpdateUserPassword>(h, changePassword);
    Handle<main::UpdateExpiredUserPassword>(h, changePassword);
    Handle(h, [](const main::GetDaysToPasswordExpiration& a) {
        return WithUser(a.login, kBadPassword, [&](SampleUser& u) {
            a.days = u.daysLeft;
            a.flag = u.expiryFlag;
            return 0;
        });
    });
    Handle(h, [](const main::DoesUserAutoReconnect& a) {
        return WithUser(a.login, kBadPassword, [&](SampleUser& u) {
            a.autoReconnect = u.autoReconnect;
            return 0;
        });
    });
    Handle(h, [](const main::GetServerTimestamp& a) {
        FillTimestamp(a.time, 2026, 10);
        return 0u;
    });
    Handle(h, [](const main::GetServerBiasedTimestamp& a) {
        FillTimestamp(a.time, 2026, 15);
        return 0u;
    });
    Handle(h, [](const main::GetServerTZBias& a) {
        a.bias = 300;
        return 0u;
    });
    // Features 7 and 49 are enabled; any other answers 1.
    Handle(h, [](const main::IsServerFeatureEnabled& a) { return a.feature == 7 || a.feature == 49 ? 0u : 1u; });
    Handle(h, [](const main::ReportEvent& a) { return AskedStatus(a.text1, 0); });
    Handle(h, [](const main::GetClientStatus& a) {
        std::lock_guard<std::mutex> lock(g_failedMutex);
        bool known = g_registeredNames.count(a.registration) != 0;
        a.status = known ? 1u : 0u;
        return known ? 0u : 1u;
    });
    // Kinds 0-2 are taken; the first text "status:N" answers N.  On the
    // databases the entry is written to the audit table.
    Handle(h, [](const main::AuditLog& a) {
        if (a.kind > 2) return uint32_t(ERROR_INVALID_PARAMETER);
        if (jobs_server::DatabaseInUse()) jobs_server::db::ClientAudit(a.event, a.login, a.text1, a.text2);
        return AskedStatus(a.text1, 0);
    });
    Handle(h, [](const main::RedirectServerSink& a) { return AskedStatus(a.sink, 0); });
    Handle(h, [](const main::FlagClientForLogfileUpload& a) { return AskedStatus(a.registration, 0); });
    // Answers the mask in force; a non-zero switch sets the one sent.
    Handle(h, [](const main::SetTraceDumpMask& a) {
        a.mask = a.set ? g_traceMask.exchange(a.mask) : g_traceMask.load();
        return 0u;
    });
    Handle(h, [](const main::RetrieveBurningPassword& a) {
        if (a.number != 0) return uint32_t(ERROR_INVALID_PARAMETER);
        a.number = kBurnNumber;
        return 0u;
    });
    Handle(h, [](const main::AuthenticateBurn& a) {
        return a.number == kBurnNumber ? 0u : uint32_t(ERROR_ACCESS_DENIED);
    });
    Handle(h, [](const main::GetRpcStatsCount& a) {
        a.count = 3;
        return 0u;
    });
    Handle(h, [](const main::RetrieveThreadList& a) {
        return FillGrowingList(a.threads, a.rows, a.filled, 4, [](_ExportableThreadInfo& r, uint32_t i) {
            r.Value0 = int32_t(1000 + i);
            r.Value4 = int32_t(i);
            FillTimestamp(r.Started, 2026, uint16_t(8 + i));
            CopyText(r.Name, sizeof r.Name, ("worker-" + std::to_string(i + 1)).c_str());
        });
    });
    Handle(h, [](const main::RetrieveSyncObjectList& a) {
        return FillGrowingList(a.objects, a.rows, a.filled, 3, [](_ExportableSyncObjectInfo& r, uint32_t i) {
            r.Value0 = int32_t(2000 + i);
            r.Flag8 = uint8_t(i & 1);
            CopyText(r.Text28, sizeof r.Text28, ("lock-" + std::to_string(i + 1)).c_str());
            CopyText(r.Text148, sizeof r.Text148, "job table");
            r.Value268 = int32_t(i * 3);
            CopyText(r.Text272, sizeof r.Text272, "holder");
        });
    });
    Handle(h, [](const main::GetClientList& a) { return FillClientList(a, 3); });
    Handle(h, [](const main::GetUnlockedClientList& a) { return FillClientList(a, 2); });
    Handle(h, [](const main::GetSQLLoginAndPassword& a) {
        FillSQLLogin(a.login, "zavuser");
        return 0u;
    });
    Handle(h, [](const main::GetSQLsaLoginAndPassword& a) {
        FillSQLLogin(a.login, "zavadmin");
        return 0u;
    });
    Handle(h, [](const main::GetRpcStats& a) {
        size_t n = std::min<size_t>(a.stats.size(), a.rows);
        for (size_t i = 0; i < n; ++i) {
            _RPCStatsData row{};
            CopyText(row.Name, sizeof row.Name, ("Procedure " + std::to_string(i + 1)).c_str());
            row.Calls = int32_t(10 * (i + 1));
            a.stats[i] = row;
        }
        return 0u;
    });
    // 1 for features 7 and 49, 0 for the others.
    Handle(h, [](const main::AreServerFeaturesEnabled& a) {
        size_t n = std::min<size_t>({a.count, a.features.size(), a.answers.size()});
        for (size_t i = 0; i < n; ++i) a.answers[i] = a.features[i] == 7 || a.features[i] == 49 ? 1 : 0;
        return 0u;
    });
    Handle(h, [](const main::GetServerUUID& a) {
        a.uuid.Put("8d3f2a10-5b7c-4e21-9a0f-3c6d1e2b4a55");
        return 0u;
    });
    Handle(h, [](const main::GetServerName& a) {
        a.name.Put("ZAV-TEST-SERVER-01");
        return 0u;
    });
    Handle(h, [](const main::GetSQLLoginAndPasswordStrings& a) {
        a.login.Put("zavuser");
        a.password.Put("db-password-sample");
        return 0u;
    });
    // Loading marks the record (its first long becomes 1); unloading clears it.
    Handle(h, [](const main::LoadRemovableDatabase& a) {
        if (a.database.Text4[0] == '\0') return uint32_t(ERROR_INVALID_PARAMETER);
        a.database.Value0 = 1;
        a.database.Value292 = 296;
        return 0u;
    });
    Handle(h, [](const main::UnloadRemovableDatabase& a) {
        a.database.Value0 = 0;
        return 0u;
    });
    // Answers how many of the users sent have a first text.
    Handle(h, [](const main::SyncUsers& a) {
        if (a.count > a.users.size()) return uint32_t(ERROR_INVALID_PARAMETER);
        uint32_t named = 0;
        for (size_t i = 0; i < a.count; ++i)
            if (a.users[i].Text[0][0] != '\0') ++named;
        return named;
    });
    Handle(h, [](const main::GetServerVersionData& a) {
        zav_ndr_view::PutText(a.version, "Sonvale test server 9.5.1");
        return 0u;
    });
    namespace probe = zav_main_probe_interface_args;
    Handle(h, [&server](const probe::ServerProbeCounts& a) {
        a.requests = uint32_t(server.requestCount());
        a.connections = uint32_t(server.connectionCount());
        return 0u;
    });
    Handle(h, [&server](const probe::ServerProbeLoad& a, NdrServerFrame& frame) {
        a.connections = uint32_t(server.openConnections());
        // Not counting this call's own arguments.
        uint64_t held = server.bufferedBytes() - frame.StorageBytes();
        a.heldBytes = held > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(held);
        return 0u;
    });
    AddJobHandlers(h);
    AddChannelHandlers(h);
    AddTransferHandlers(h);
    AddDatabaseHandlers(h);
    // Each slot is filled exactly when the table answers its procedure; a
    // server that would answer otherwise does not start.
    RequireSlotsAsTabled("main interface", zav_main_interface_slots::kSlots, h);
    server.RegisterInterface(ServerMainTestInterface(), std::move(h));
}

bool SetRightsScriptSwitch(const char* text) { return g_rightsScript.Set(text, true); }

bool SampleUserDocketry(const char* login, uint32_t* word)
{
    std::lock_guard<std::mutex> lock(g_usersMutex);
    auto it = Users().find(login ? login : "");
    if (it == Users().end()) return false;
    *word = it->second.docketry;
    return true;
}

bool IsRegisteredToken(uint32_t token)
{
    std::lock_guard<std::mutex> lock(g_failedMutex);
    return g_tokenClientTypes.count(token) != 0;
}
