// The test server's handlers of the main interface (sample answers) and of
// the request-count probe.
#include "testserver/main_interface.h"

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
#include "rpc/main_interface_slots.h"
#include "rpc/server_main_procedures.h"
#include "testserver/answer_script.h"
#include "testserver/jobs_db.h"
#include "testserver/main_handlers.h"
#include "testserver/main_probe_interface_rows.h"
#include "testserver/service_checkin.h"
#include "testserver/slot_check.h"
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

uint32_t U32(void* p);

// A check-in only from a token handed out here.
uint32_t CheckinWithSession(NdrServerFrame& f)
{
    {
        std::lock_guard<std::mutex> lock(g_failedMutex);
        if (!g_tokenClientTypes.count(U32(f.args()[0]))) return uint32_t(-9);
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

int32_t FillSecurityRecord(const char* login, void* out)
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
    std::memcpy(out, &r, sizeof r);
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

void FillTimestamp(void* out, int16_t year, uint16_t hour)
{
    _qdTIMESTAMP_STRUCT t{};
    t.year = year;
    t.month = 3;
    t.day = 14;
    t.hour = hour;
    t.minute = 15;
    t.second = 9;
    t.fraction = 265;
    std::memcpy(out, &t, sizeof t);
}

// The sample client list: up to `rows` rows into the array (never past its
// capacity); selector 99 reports more rows than were asked for.
uint32_t FillClientList(NdrServerFrame& f, uint32_t available)
{
    uint16_t selector;
    std::memcpy(&selector, f.args()[1], 2);
    uint32_t capacity = U32(f.args()[2]);
    size_t room = f.capacity(3) / sizeof(_ClientInfoBlock);
    uint32_t n = available < capacity ? available : capacity;
    if (n > room) n = uint32_t(room);
    for (uint32_t i = 0; i < n; ++i) {
        _ClientInfoBlock b{};
        std::string name = "station-" + std::string(1, char('a' + i));
        CopyText(b.RegistrationName, sizeof b.RegistrationName, name.c_str());
        b.Token = int32_t(0x10001 + i);
        b.ClientType = 3;
        CopyText(b.LoginName, sizeof b.LoginName, "jdoe");
        std::memcpy(static_cast<uint8_t*>(f.args()[3]) + i * sizeof b, &b, sizeof b);
    }
    SetU32(f.args()[4], selector == 99 ? capacity + 5 : n);
    return 0;
}

void FillSQLLogin(void* out, const char* login)
{
    _SQLLoginBlock b{};
    CopyText(b.Text0, sizeof b.Text0, login);
    CopyText(b.Text21, sizeof b.Text21, "zavdb");
    b.Value196 = 1433;
    std::memcpy(out, &b, sizeof b);
}

// The sample thread and synchronisation-object lists: `available` rows
// when the capacity holds them, else -41 with the count needed.  An in
// count of 999 asks for a count past the capacity with the rows, 998 for
// -41 with a count no answer could carry.
template <typename Rowtype, typename F>
uint32_t FillGrowingList(NdrServerFrame& f, uint32_t available, F fill)
{
    uint32_t capacity = U32(f.args()[2]);
    uint32_t asked = U32(f.args()[3]);
    if (asked == 998) {
        SetU32(f.args()[3], 0xFFFFFFFFu);
        return uint32_t(kListTooSmall);
    }
    if (capacity < available) {
        SetU32(f.args()[3], available);
        return uint32_t(kListTooSmall);
    }
    size_t room = f.capacity(1) / sizeof(Rowtype);
    for (uint32_t i = 0; i < available && i < room; ++i) {
        Rowtype row{};
        fill(row, i);
        std::memcpy(static_cast<uint8_t*>(f.args()[1]) + i * sizeof row, &row, sizeof row);
    }
    SetU32(f.args()[3], asked == 999 ? capacity + 5 : available);
    return 0;
}

// An answer into a text buffer of the frame: as much of `text` as the
// buffer holds.
void AnswerText(NdrServerFrame& f, size_t i, const char* text)
{
    if (f.capacity(i) == 0) return;
    CopyText(static_cast<char*>(f.args()[i]), f.capacity(i), text);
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
    std::vector<dcerpc::RpcHandler> h(ZAV_SERVER_PROBE_END);
    h[kOpRegisterClient] = [](NdrServerFrame& f) {
        const char* name = static_cast<const char*>(f.args()[1]);
        uint32_t status = AskedStatus(name, 0);
        // A name holding "taken-id" is refused once as a unique id that
        // another client already uses.
        if (name && std::strstr(name, "taken-id")) {
            std::lock_guard<std::mutex> lock(g_failedMutex);
            if (g_refusedIds.insert(name).second) status = uint32_t(kIdInUse);
        }
        uint32_t token = status ? 0 : FirstToken() + g_registrations++;
        SetU32(f.args()[6], token);
        if (!status && name) {
            uint16_t clientType;
            std::memcpy(&clientType, f.args()[4], 2);
            std::lock_guard<std::mutex> lock(g_failedMutex);
            g_registeredNames.insert(name);
            g_tokenClientTypes[token] = clientType;
        }
        return status;
    };
    h[kOpShutdownClient] = [](NdrServerFrame& f) {
        const char* name = static_cast<const char*>(f.args()[0]);
        if (name && std::strncmp(name, "fail-once:", 10) == 0) {
            std::lock_guard<std::mutex> lock(g_failedMutex);
            if (g_failedNames.insert(name).second) RaiseException(uint32_t(std::strtoul(name + 10, nullptr, 10)));
            return 0u;
        }
        uint32_t status = AskedStatus(name, 0);
        // A client that ended is no longer known.
        if (status == 0 && name) {
            std::lock_guard<std::mutex> lock(g_failedMutex);
            g_registeredNames.erase(name);
        }
        return status;
    };
    h[kOpExecuteBareRPCCall] = [](NdrServerFrame&) { return 0u; };
    h[kOpCheckinWithServer] = [](NdrServerFrame& f) { return CheckinWithSession(f); };
    h[kOpCheckinWithServerWithActivity] = [](NdrServerFrame& f) { return CheckinWithSession(f); };
    h[kOpGetUserCountBySiteUniqueIdandClientType] = [](NdrServerFrame& f) {
        SetU32(f.args()[3], U32(f.args()[0]));
        return U32(f.args()[1]) - U32(f.args()[2]);
    };
    h[kOpUploadMSINFOLog] = [](NdrServerFrame& f) { return ReceiveUploadedLog(f); };
    h[kOpUploadEnvironmentData] = [](NdrServerFrame& f) { return f.args()[1] ? 1u : 0u; };
    h[kOpGetSonvaleSecurityRecord] = [](NdrServerFrame& f) {
        ScriptedAnswer answer;
        if (g_rightsScript.Next(&answer)) {
            ActOnScriptedAnswer(answer);
            if (answer.kind == ScriptedAnswer::kStatus && answer.value != 0) return answer.value;
        }
        return uint32_t(FillSecurityRecord(static_cast<const char*>(f.args()[2]), f.args()[3]));
    };
    h[kOpGetSonvaleSecurityRecordWithNoLock] = h[kOpGetSonvaleSecurityRecord];
    h[kOpVerifyLogonClientUser] = [](NdrServerFrame& f) {
        const char* password = static_cast<const char*>(f.args()[2]);
        // The client types that log on with the burning number give the
        // password derived from it instead of the user's own.
        bool burn = false;
        {
            std::lock_guard<std::mutex> lock(g_failedMutex);
            auto type = g_tokenClientTypes.find(U32(f.args()[0]));
            burn = type != g_tokenClientTypes.end() && IsBurnPasswordClientType(type->second);
        }
        const std::string expected = burn ? BurnPasswordFromNumber(kBurnNumber) : std::string();
        return WithUser(static_cast<const char*>(f.args()[1]), kLogonUnknownUser, [&](SampleUser& u) {
            if (!password || (burn ? expected : u.password) != password) return kLogonBadPassword;
            u.loggedOn = true;
            return 0;
        });
    };
    h[kOpIsUserLoggedOn] = [](NdrServerFrame& f) {
        return WithUser(static_cast<const char*>(f.args()[2]), 1, [](SampleUser& u) { return u.loggedOn ? 0 : 1; });
    };
    h[kOpGetAdminGroupPasswordRules] = [](NdrServerFrame& f) {
        return WithUser(static_cast<const char*>(f.args()[2]), kBadPassword, [&](SampleUser& u) {
            SetU32(f.args()[3], uint32_t(u.minLength));
            SetU32(f.args()[4], uint32_t(u.mixRule));
            return 0;
        });
    };
    h[kOpUpdateUserPassword] = [](NdrServerFrame& f) {
        return uint32_t(ChangePassword(static_cast<const char*>(f.args()[1]), static_cast<const char*>(f.args()[2]),
                                       static_cast<const char*>(f.args()[3])));
    };
    h[kOpUpdateExpiredUserPassword] = h[kOpUpdateUserPassword];
    h[kOpGetDaysToPasswordExpiration] = [](NdrServerFrame& f) {
        return WithUser(static_cast<const char*>(f.args()[1]), kBadPassword, [&](SampleUser& u) {
            SetU32(f.args()[2], uint32_t(u.daysLeft));
            SetU32(f.args()[3], uint32_t(u.expiryFlag));
            return 0;
        });
    };
    h[kOpDoesUserAutoReconnect] = [](NdrServerFrame& f) {
        return WithUser(static_cast<const char*>(f.args()[1]), kBadPassword, [&](SampleUser& u) {
            SetU32(f.args()[2], uint32_t(u.autoReconnect));
            return 0;
        });
    };
    h[kOpGetServerTimestamp] = [](NdrServerFrame& f) {
        FillTimestamp(f.args()[1], 2026, 10);
        return 0u;
    };
    h[kOpGetServerBiasedTimestamp] = [](NdrServerFrame& f) {
        FillTimestamp(f.args()[1], 2026, 15);
        return 0u;
    };
    h[kOpGetServerTZBias] = [](NdrServerFrame& f) {
        SetU32(f.args()[1], uint32_t(300));
        return 0u;
    };
    // Features 7 and 49 are enabled; any other answers 1.
    h[kOpIsServerFeatureEnabled] = [](NdrServerFrame& f) {
        uint32_t feature = U32(f.args()[1]);
        return feature == 7 || feature == 49 ? 0u : 1u;
    };
    h[kOpReportEvent] = [](NdrServerFrame& f) { return AskedStatus(static_cast<const char*>(f.args()[5]), 0); };
    h[kOpGetClientStatus] = [](NdrServerFrame& f) {
        const char* name = static_cast<const char*>(f.args()[1]);
        std::lock_guard<std::mutex> lock(g_failedMutex);
        bool known = name && g_registeredNames.count(name);
        SetU32(f.args()[2], known ? 1u : 0u);
        return known ? 0u : 1u;
    };
    // Kinds 0-2 are taken; the first text "status:N" answers N.  On the
    // databases the entry is written to the audit table.
    h[kOpAuditLog] = [](NdrServerFrame& f) {
        if (*static_cast<const uint8_t*>(f.args()[3]) > 2) return uint32_t(ERROR_INVALID_PARAMETER);
        auto text = [&](int i) { return std::string(f.args()[i] ? static_cast<const char*>(f.args()[i]) : ""); };
        if (jobs_server::DatabaseInUse()) jobs_server::db::ClientAudit(U32(f.args()[2]), text(1), text(4), text(5));
        return AskedStatus(static_cast<const char*>(f.args()[4]), 0);
    };
    h[kOpRedirectServerSink] = [](NdrServerFrame& f) {
        return AskedStatus(static_cast<const char*>(f.args()[1]), 0);
    };
    h[kOpFlagClientForLogfileUpload] = h[kOpRedirectServerSink];
    // Answers the mask in force; a non-zero switch sets the one sent.
    h[kOpSetTraceDumpMask] = [](NdrServerFrame& f) {
        uint32_t sent = U32(f.args()[0]);
        uint32_t old = *static_cast<const uint8_t*>(f.args()[1]) ? g_traceMask.exchange(sent) : g_traceMask.load();
        SetU32(f.args()[0], old);
        return 0u;
    };
    h[kOpRetrieveBurningPassword] = [](NdrServerFrame& f) {
        if (U32(f.args()[0]) != 0) return uint32_t(ERROR_INVALID_PARAMETER);
        SetU32(f.args()[0], kBurnNumber);
        return 0u;
    };
    h[kOpAuthenticateBurn] = [](NdrServerFrame& f) {
        return U32(f.args()[0]) == kBurnNumber ? 0u : uint32_t(ERROR_ACCESS_DENIED);
    };
    h[kOpGetRpcStatsCount] = [](NdrServerFrame& f) {
        SetU32(f.args()[1], 3);
        return 0u;
    };
    h[kOpRetrieveThreadList] = [](NdrServerFrame& f) {
        return FillGrowingList<_ExportableThreadInfo>(f, 4, [](_ExportableThreadInfo& r, uint32_t i) {
            r.Value0 = int32_t(1000 + i);
            r.Value4 = int32_t(i);
            FillTimestamp(&r.Started, 2026, uint16_t(8 + i));
            CopyText(r.Name, sizeof r.Name, ("worker-" + std::to_string(i + 1)).c_str());
        });
    };
    h[kOpRetrieveSyncObjectList] = [](NdrServerFrame& f) {
        return FillGrowingList<_ExportableSyncObjectInfo>(f, 3, [](_ExportableSyncObjectInfo& r, uint32_t i) {
            r.Value0 = int32_t(2000 + i);
            r.Flag8 = uint8_t(i & 1);
            CopyText(r.Text28, sizeof r.Text28, ("lock-" + std::to_string(i + 1)).c_str());
            CopyText(r.Text148, sizeof r.Text148, "job table");
            r.Value268 = int32_t(i * 3);
            CopyText(r.Text272, sizeof r.Text272, "holder");
        });
    };
    h[kOpGetClientList] = [](NdrServerFrame& f) { return FillClientList(f, 3); };
    h[kOpGetUnlockedClientList] = [](NdrServerFrame& f) { return FillClientList(f, 2); };
    h[kOpGetSQLLoginAndPassword] = [](NdrServerFrame& f) {
        FillSQLLogin(f.args()[1], "zavuser");
        return 0u;
    };
    h[kOpGetSQLsaLoginAndPassword] = [](NdrServerFrame& f) {
        FillSQLLogin(f.args()[1], "zavadmin");
        return 0u;
    };
    h[kOpGetRpcStats] = [](NdrServerFrame& f) {
        size_t n = f.capacity(2) / sizeof(_RPCStatsData);
        if (n > U32(f.args()[1])) n = U32(f.args()[1]);
        for (size_t i = 0; i < n; ++i) {
            _RPCStatsData row{};
            CopyText(row.Name, sizeof row.Name, ("Procedure " + std::to_string(i + 1)).c_str());
            row.Calls = int32_t(10 * (i + 1));
            std::memcpy(static_cast<uint8_t*>(f.args()[2]) + i * sizeof row, &row, sizeof row);
        }
        return 0u;
    };
    // 1 for features 7 and 49, 0 for the others.
    h[kOpAreServerFeaturesEnabled] = [](NdrServerFrame& f) {
        size_t n = U32(f.args()[1]);
        if (n > f.capacity(2) / 4) n = f.capacity(2) / 4;
        if (n > f.capacity(3) / 4) n = f.capacity(3) / 4;
        for (size_t i = 0; i < n; ++i) {
            uint32_t feature = U32(static_cast<uint8_t*>(f.args()[2]) + 4 * i);
            SetU32(static_cast<uint8_t*>(f.args()[3]) + 4 * i, feature == 7 || feature == 49 ? 1u : 0u);
        }
        return 0u;
    };
    h[kOpGetServerUUID] = [](NdrServerFrame& f) {
        AnswerText(f, 1, "8d3f2a10-5b7c-4e21-9a0f-3c6d1e2b4a55");
        return 0u;
    };
    h[kOpGetServerName] = [](NdrServerFrame& f) {
        AnswerText(f, 1, "ZAV-TEST-SERVER-01");
        return 0u;
    };
    h[kOpGetSQLLoginAndPasswordStrings] = [](NdrServerFrame& f) {
        AnswerText(f, 1, "zavuser");
        AnswerText(f, 2, "db-password-sample");
        return 0u;
    };
    // Loading marks the record (its first long becomes 1); unloading clears it.
    h[kOpLoadRemovableDatabase] = [](NdrServerFrame& f) {
        _LoadRemovableDatabaseData d;
        std::memcpy(&d, f.args()[1], sizeof d);
        if (d.Text4[0] == '\0') return uint32_t(ERROR_INVALID_PARAMETER);
        d.Value0 = 1;
        d.Value292 = 296;
        std::memcpy(f.args()[1], &d, sizeof d);
        return 0u;
    };
    h[kOpUnloadRemovableDatabase] = [](NdrServerFrame& f) {
        SetU32(f.args()[1], 0);
        return 0u;
    };
    // Answers how many of the users sent have a first text.
    h[kOpSyncUsers] = [](NdrServerFrame& f) {
        size_t n = U32(f.args()[2]);
        if (n > f.capacity(1) / sizeof(ZAV_USERBLOCK)) return uint32_t(ERROR_INVALID_PARAMETER);
        uint32_t named = 0;
        for (size_t i = 0; i < n; ++i)
            if (static_cast<const char*>(f.args()[1])[i * sizeof(ZAV_USERBLOCK)] != '\0') ++named;
        return named;
    };
    h[kOpGetServerVersionData] = [](NdrServerFrame& f) {
        AnswerText(f, 1, "Sonvale test server 9.5.1");
        return 0u;
    };
    h[kServerProbeOpnum] = [&server](NdrServerFrame& f) {
        SetU32(f.args()[0], uint32_t(server.requestCount()));
        SetU32(f.args()[1], uint32_t(server.connectionCount()));
        return 0u;
    };
    h[kServerLoadProbeOpnum] = [&server](NdrServerFrame& f) {
        SetU32(f.args()[0], uint32_t(server.openConnections()));
        // Not counting this call's own arguments.
        uint64_t held = server.bufferedBytes() - f.StorageBytes();
        SetU32(f.args()[1], held > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(held));
        return 0u;
    };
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
