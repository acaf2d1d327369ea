// Round trips of the client, user and administration procedures of the
// server connection against the testserver program, over RPC and over the
// HTTP tunnel, and the user-rights object loading its record through a real
// connection.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/records.h"
#include "common/timestamp.h"
#include "rpcui/sonvale_security_rpc.h"
#include "rpcrt/rpc_runtime.h"
#include "rpc/server_rpc_connection.h"
#include "support/testserver_process.h"
#include "ui/sonvale_security.h"

namespace {

// The testserver program on free ports and a registered connection to it,
// over TCP or through the tunnel.
class UserProcedures : public ::testing::TestWithParam<bool> {
protected:
    // Each test and each parameter gets a fixture of its own, so state changed in one test, such
    // as a password, is gone in the next. The steps build on one another: connecting needs the
    // started server, and registering needs the binding. A failed ASSERT here makes gtest skip the
    // test body but still run TearDown.
    void SetUp() override
    {
        ASSERT_TRUE(folder_.Create("mainif_users_"));
        ASSERT_TRUE(server_.Start());
        ASSERT_EQ(ConnectToTestServer(c_, server_, GetParam()), 0);
        DWORD token = 0;
        // The name "station-users" is used again by the client status and log upload checks, so
        // change them together. The token is dropped because no test here passes one.
        ASSERT_EQ(c_.RegisterClient("", "station-users", "HOST", "jdoe", 3, 1, &token), 0);
    }
    void TearDown() override { c_.FreeBinding(); }

    // Members are destroyed in reverse order: the connection first, then the server process, the
    // registry folder last.
    TestRegistryFolder folder_;
    TestServerProcess server_;
    CServerRpcConnection c_;
};

// A text that fills its slot has no terminator, so the length is bounded by the slot size: "abcd"
// in a 4-byte slot gives all four characters and reads no further.
std::string Slot(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

TEST_P(UserProcedures, securityRecordIsFilledOrLeftAlone)
{
    using Fetch = long (CServerRpcConnection::*)(const char*, const char*, _SonvaleSecurityRecord*);
    // Both procedures share one signature, so the same checks run over both through a member
    // pointer.
    for (Fetch fetch : {&CServerRpcConnection::GetSonvaleSecurityRecord,
                        &CServerRpcConnection::GetSonvaleSecurityRecordWithNoLock}) {
        _SonvaleSecurityRecord r;
        // 0x5A is 'Z': a field the call does not write keeps this pattern, and a text without its
        // terminator would read as "jdoeZZZ..." and fail the comparison.
        std::memset(&r, 0x5A, sizeof r);
        ASSERT_EQ((c_.*fetch)("HOSPITAL", "jdoe", &r), 0);
        EXPECT_EQ(Slot(r.User.UserId, sizeof r.User.UserId), "jdoe");
        EXPECT_EQ(Slot(r.User.FirstName, sizeof r.User.FirstName), "Jane");
        EXPECT_EQ(Slot(r.Group.Name, sizeof r.Group.Name), "Physicians");
        EXPECT_EQ(r.Group.UniqueId, 7);
        EXPECT_EQ(r.Group.Docketry, 0x2Du);
        EXPECT_EQ(r.Group.PasswordMinLength, 6);
        EXPECT_EQ(Slot(r.Site.Id, sizeof r.Site.Id), "MAIN");

        // An unknown login: the server's status, the caller's record untouched.
        _SonvaleSecurityRecord before;
        std::memset(&before, 0x33, sizeof before);
        // `before` is never handed to the call and serves as the reference; comparing the whole
        // record also catches a partial write.
        _SonvaleSecurityRecord after = before;
        EXPECT_EQ((c_.*fetch)("HOSPITAL", "nobody", &after), -263);
        EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
        EXPECT_EQ((c_.*fetch)("HOSPITAL", "jdoe", nullptr), long(RPC_X_NULL_REF_POINTER));
    }
}

TEST_P(UserProcedures, logonAndPasswordChange)
{
    // The answer is 1 while the user is not logged on and 0 once he is, the reverse of what the
    // name suggests.
    EXPECT_EQ(c_.IsUserLoggedOn("MAIN", "jdoe", 2), 1);
    struct {
        const char* login;
        const char* password;
        long result;
    } logons[] = {
        {"jdoe", "wrong", -307},
        {"nobody", "Secret1", -262},
        {"jdoe", "", -307},
        {"jdoe", "Secret1", 0},
    };
    // The rows run in order against one server. The successful logon stands last, so the 0 for
    // jdoe below can be put down to it, while asmith, who never logged on, still gives 1.
    for (const auto& t : logons) {
        SCOPED_TRACE(std::string(t.login) + "/" + t.password);
        EXPECT_EQ(c_.VerifyLogonClientUser(t.login, t.password), t.result);
    }
    EXPECT_EQ(c_.IsUserLoggedOn("MAIN", "jdoe", 2), 0);
    EXPECT_EQ(c_.IsUserLoggedOn("MAIN", "asmith", 2), 1);

    using Change = long (CServerRpcConnection::*)(const char*, const char*, const char*);
    Change update = &CServerRpcConnection::UpdateUserPassword;
    Change expired = &CServerRpcConnection::UpdateExpiredUserPassword;
    struct {
        Change change;
        const char* oldPassword;
        const char* newPassword;
        long result;
    } changes[] = {
        {update, "wrong", "Another9", -263},  // old password does not match
        {update, "Secret1", "abc", -264},      // shorter than the group's minimum
        {update, "Secret1", "Another9", 0},
        {update, "Secret1", "Third333", -263},  // the old one no longer works
        {expired, "Another9", "Fourth44", 0},
    };
    // The order of the rows matters, since each successful change sets the password the next row
    // has to give: Secret1 becomes Another9, then Fourth44. "abc" fails with 3 characters against
    // the minimum of 6 that jdoe's group record carries.
    for (const auto& t : changes) {
        SCOPED_TRACE(std::string(t.oldPassword) + " -> " + t.newPassword);
        EXPECT_EQ((c_.*t.change)("jdoe", t.oldPassword, t.newPassword), t.result);
    }
    // Logging on again shows that the changes reached the data the logon is checked against, not
    // just the status returned.
    EXPECT_EQ(c_.VerifyLogonClientUser("jdoe", "Secret1"), -307);
    EXPECT_EQ(c_.VerifyLogonClientUser("jdoe", "Fourth44"), 0);
}

TEST_P(UserProcedures, accountFactsAndTheirPresetsOnFailure)
{
    // The presets 5 and 1 differ from the expected 8 and 0, so a call that wrote nothing would be
    // noticed. They are set again before the failing call because the first one overwrote them.
    LONG minLength = 5, mixRule = 1;
    EXPECT_EQ(c_.GetAdminGroupPasswordRules(-1, "asmith", &minLength, &mixRule), 0);
    EXPECT_EQ(minLength, 8);
    EXPECT_EQ(mixRule, 0);
    minLength = 5;
    mixRule = 1;
    EXPECT_EQ(c_.GetAdminGroupPasswordRules(-1, "nobody", &minLength, &mixRule), -263);
    EXPECT_EQ(minLength, 5);
    EXPECT_EQ(mixRule, 1);

    struct {
        const char* login;
        long result;
        LONG days;
        int flag;
        int reconnects;
    } accounts[] = {
        {"jdoe", 0, 12, 1, 1},
        {"asmith", 0, -1, 0, 0},
        {"nobody", -263, 77, 77, 77},  // presets stay
    };
    for (const auto& t : accounts) {
        SCOPED_TRACE(t.login);
        // 77 is no answer of a successful row, so it tells a value that was written from one left
        // alone.
        LONG days = 77;
        int flag = 77, reconnects = 77;
        EXPECT_EQ(c_.GetDaysToPasswordExpiration(t.login, &days, &flag), t.result);
        EXPECT_EQ(days, t.days);
        EXPECT_EQ(flag, t.flag);
        EXPECT_EQ(c_.DoesUserAutoReconnect(t.login, &reconnects), t.result);
        EXPECT_EQ(reconnects, t.reconnects);
    }
}

TEST_P(UserProcedures, serverTimeAndFeatures)
{
    _qdTIMESTAMP_STRUCT t{};
    ASSERT_EQ(c_.GetServerTimestamp(&t), 0);
    EXPECT_EQ(t.year, 2026);
    EXPECT_EQ(t.month, 3u);
    EXPECT_EQ(t.day, 14u);
    EXPECT_EQ(t.hour, 10u);
    EXPECT_EQ(t.fraction, 265u);
    // The same structure is filled again, and only the hour is compared: 15 against 10 is 5 hours,
    // which matches the bias of 300 minutes below. The three expectations have to change together.
    ASSERT_EQ(c_.GetServerBiasedTimestamp(&t), 0);
    EXPECT_EQ(t.hour, 15u);
    LONG bias = 0;
    EXPECT_EQ(c_.GetServerTZBias(&bias), 0);
    EXPECT_EQ(bias, 300);
    // Here 0 means enabled, as with a status. AreServerFeaturesEnabled answers the other way
    // round: for feature 7 it stores 1, while this call returns 0.
    for (DWORD feature : {7u, 49u}) EXPECT_EQ(c_.IsServerFeatureEnabled(feature), 0) << feature;
    EXPECT_EQ(c_.IsServerFeatureEnabled(8), 1);
}

// The user-rights object loads its record through the installed fetcher
// and this connection.
TEST_P(UserProcedures, userRightsObjectLoadsThroughTheConnection)
{
    // This comes before the first LoadUser, which gets its record through the fetcher.
    InstallSonvaleSecurityRpcFetcher();
    CClientSonvaleSecurity rights(&c_, 0, 2, "HOSPITAL", "jdoe", "Secret1", "127.0.0.1", 3);
    EXPECT_EQ(rights.LoadUser(), 1);
    ASSERT_EQ(rights.UserLoaded(), 1);
    const _SonvaleSecurityRecord& r = rights.GetRecord();
    EXPECT_EQ(Slot(r.User.UserId, sizeof r.User.UserId), "jdoe");
    EXPECT_EQ(r.Group.Docketry, 0x2Du);
    EXPECT_EQ(rights.GetAdminGroupUniqueId(), 7);

    CClientSonvaleSecurity stranger(&c_, 0, 2, "HOSPITAL", "nobody", "x", "127.0.0.1", 3);
    // The result of LoadUser is not looked at here; the failure is read from UserLoaded and from
    // GetLastStatus, which keeps the server's -263 for an unknown login.
    stranger.LoadUser();
    EXPECT_EQ(stranger.UserLoaded(), 0);
    EXPECT_EQ(stranger.GetLastStatus(), -263);
}

TEST_P(UserProcedures, eventsAndAuditEntriesCarryEveryValue)
{
    // The status asked for in a text after the 1-byte kind shows that the
    // values before it were taken apart in the right places.
    struct {
        unsigned char kind;
        const char* text;
        long result;
    } audits[] = {
        {0, "", 0},
        {1, "user request", 0},
        {2, "status:-77", -77},
        {3, "status:-77", 87},  // kind refused by the server
    };
    // Kinds 2 and 3 send the same text but get -77 and 87, so the server judges the kind before it
    // looks for a status in the text.
    for (const auto& t : audits) {
        SCOPED_TRACE(int(t.kind));
        EXPECT_EQ(c_.AuditLog("jdoe", 300000, t.kind, t.text, "Report", "", "", "", "", 0), t.result);
    }
    // The text follows four numbers, so the server finds "status:-12" only if each of them was
    // read at its right size.
    EXPECT_EQ(c_.ReportEventA("client", 1, 2, 3, 4, "status:-12", "a", "b", "c", "d"), -12);
    EXPECT_EQ(c_.ReportEventA("client", 1, 2, 3, 4, "text", "a", "b", "c", "d"), 0);
    for (auto proc : {&CServerRpcConnection::RedirectServerSink, &CServerRpcConnection::FlagClientForLogfileUpload}) {
        EXPECT_EQ((c_.*proc)("status:-5"), -5);
        EXPECT_EQ((c_.*proc)("station-users"), 0);
    }
}

TEST_P(UserProcedures, administrationValuesBothWays)
{
    DWORD status = 99;
    EXPECT_EQ(c_.GetClientStatus("station-users", &status), 0);
    EXPECT_EQ(status, 1u);
    status = 99;
    EXPECT_EQ(c_.GetClientStatus("never-registered", &status), 1);
    EXPECT_EQ(status, 99u);  // left as it was on failure

    // The call hands back the mask that was in force before it, and the second argument decides
    // whether the one passed is stored. With 0 the server keeps 0x11; with 1 it still answers 0x11
    // but stores 0x40; the third call passes 0x11 and reads 0x40, which can only have come from
    // the server.
    DWORD mask = 0x40;
    EXPECT_EQ(c_.SetTraceDumpMask(&mask, 0), 0);
    EXPECT_EQ(mask, 0x11u);
    mask = 0x40;
    EXPECT_EQ(c_.SetTraceDumpMask(&mask, 1), 0);
    EXPECT_EQ(mask, 0x11u);
    EXPECT_EQ(c_.SetTraceDumpMask(&mask, 0), 0);
    EXPECT_EQ(mask, 0x40u);

    // The number is read as well as written: 0 on entry fetches 4242, while 1 is refused with 87
    // and stays as it was.
    DWORD number = 0;
    ASSERT_EQ(c_.RetrieveBurningPassword(&number), 0);
    EXPECT_EQ(number, 4242u);
    number = 1;
    EXPECT_EQ(c_.RetrieveBurningPassword(&number), 87);
    EXPECT_EQ(number, 1u);
    EXPECT_EQ(c_.AuthenticateBurn(4242), 0);
    EXPECT_EQ(c_.AuthenticateBurn(4243), 5);

    // This count is the number of rows the list test asks GetRpcStats for.
    DWORD rows = 0;
    EXPECT_EQ(c_.GetRpcStatsCount(&rows), 0);
    EXPECT_EQ(rows, 3u);
}

TEST_P(UserProcedures, listsStayInsideTheCallersArrays)
{
    using List = long (CServerRpcConnection::*)(unsigned short, DWORD, _ClientInfoBlock*, DWORD*);
    List all = &CServerRpcConnection::GetClientList;
    List unlocked = &CServerRpcConnection::GetUnlockedClientList;
    struct {
        List list;
        unsigned short selector;
        DWORD capacity;
        DWORD filled;
    } cases[] = {
        {all, 0, 0, 0},      // no room: no rows
        {all, 0, 2, 2},      // fewer rows than the server has
        {all, 0, 5, 3},
        {unlocked, 0, 5, 2},
        {all, 99, 2, 2},     // an overstated count is clamped to the capacity
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(std::to_string(t.selector) + " capacity " + std::to_string(t.capacity));
        // One guard row past the capacity shows that nothing lands there.
        std::vector<_ClientInfoBlock> rows(t.capacity + 1);
        // The fill covers the guard row too. With capacity 0 the guard is the only row, and the
        // call still gets a real pointer.
        std::memset(rows.data(), 0x6B, rows.size() * sizeof rows[0]);
        DWORD filled = 77;
        ASSERT_EQ((c_.*t.list)(t.selector, t.capacity, rows.data(), &filled), 0);
        EXPECT_EQ(filled, t.filled);
        for (DWORD i = 0; i < t.filled; ++i) {
            // Row 1, for example, has to be "station-b" with token 0x10002. The unlocked list must
            // give the first two clients and leave out the third.
            EXPECT_EQ(Slot(rows[i].RegistrationName, sizeof rows[i].RegistrationName),
                      "station-" + std::string(1, char('a' + i)));
            EXPECT_EQ(rows[i].Token, int32_t(0x10001 + i));
        }
        const unsigned char* guard = reinterpret_cast<const unsigned char*>(&rows[t.capacity]);
        for (size_t b = 0; b < sizeof(_ClientInfoBlock); ++b) ASSERT_EQ(guard[b], 0x6B) << b;
    }

    // Checking the last of the three rows shows that the ones before it were stepped over at their
    // full size.
    std::vector<_RPCStatsData> stats(3);
    ASSERT_EQ(c_.GetRpcStats(3, stats.data()), 0);
    EXPECT_EQ(Slot(stats[2].Name, sizeof stats[2].Name), "Procedure 3");
    EXPECT_EQ(stats[2].Calls, 30);

    // A failed call leaves no row count behind.
    CServerRpcConnection unbound;
    // This call clears the caller's count when it fails; RetrieveSyncObjectList, tested further
    // down, leaves it alone. Callers cannot treat the two alike.
    DWORD filled = 77;
    std::vector<_ClientInfoBlock> rows(2);
    EXPECT_EQ(unbound.GetClientList(0, 2, rows.data(), &filled), -9);
    EXPECT_EQ(filled, 0u);

    const DWORD features[] = {7, 8, 49, 50};
    // -1 is neither answer, so each element must have been written. The expected values alternate,
    // which would expose answers shifted by one place.
    int answers[4] = {-1, -1, -1, -1};
    ASSERT_EQ(c_.AreServerFeaturesEnabled(4, features, answers), 0);
    EXPECT_EQ(answers[0], 1);
    EXPECT_EQ(answers[1], 0);
    EXPECT_EQ(answers[2], 1);
    EXPECT_EQ(answers[3], 0);
}

TEST_P(UserProcedures, databaseLoginRecords)
{
    _SQLLoginBlock b{};
    ASSERT_EQ(c_.GetSQLLoginAndPassword(&b), 0);
    EXPECT_EQ(Slot(b.Text0, sizeof b.Text0), "zavuser");
    EXPECT_EQ(Slot(b.Text21, sizeof b.Text21), "zavdb");
    EXPECT_EQ(b.Value196, 1433);
    // The record is reused without clearing, so "zavadmin" must have replaced the "zavuser" of the
    // first call.
    ASSERT_EQ(c_.GetSQLsaLoginAndPassword(&b), 0);
    EXPECT_EQ(Slot(b.Text0, sizeof b.Text0), "zavadmin");
}

// These procedures take no size: the length of the text already in the buffer is the room they may
// fill. Ten characters of placeholder get the first ten of the server's name, and an empty one
// gets nothing although the call succeeds. A caller must therefore pass a terminated text, never
// an uninitialised buffer.
TEST_P(UserProcedures, textAnswersAreCutToTheCallersText)
{
    // The table below keeps pointers into these two strings, so they must outlive the loop.
    const std::string longName(40, 'x'), uuidRoom(36, ' ');
    struct {
        long (CServerRpcConnection::*proc)(char*);
        const char* placeholder;
        const char* answer;
    } cases[] = {
        {&CServerRpcConnection::GetServerName, "0123456789", "ZAV-TEST-S"},
        {&CServerRpcConnection::GetServerName, "", ""},
        {&CServerRpcConnection::GetServerName, longName.c_str(), "ZAV-TEST-SERVER-01"},
        {&CServerRpcConnection::GetServerUUID, uuidRoom.c_str(), "8d3f2a10-5b7c-4e21-9a0f-3c6d1e2b4a55"},
        {&CServerRpcConnection::GetServerUUID, "abc", "8d3"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.placeholder);
        size_t n = std::strlen(t.placeholder);
        // The buffer holds the placeholder and its terminator; a guard follows.
        std::vector<char> buffer(n + 1 + 8, '#');
        // For "abc", bytes 0 to 3 hold the text and its terminator, and bytes 4 to 11 are the
        // guard compared below.
        std::memcpy(buffer.data(), t.placeholder, n + 1);
        ASSERT_EQ((c_.*t.proc)(buffer.data()), 0);
        EXPECT_STREQ(buffer.data(), t.answer);
        EXPECT_EQ(std::string(buffer.data() + n + 1, 8), std::string(8, '#'));
    }
    // Each buffer sets its own limit: the login fits whole, while the password is cut to its five
    // characters.
    char login[] = "____________";
    char password[] = "_____";
    ASSERT_EQ(c_.GetSQLLoginAndPasswordStrings(login, password), 0);
    EXPECT_STREQ(login, "zavuser");
    EXPECT_STREQ(password, "db-pa");
}

TEST_P(UserProcedures, removableDatabaseRecordBothWays)
{
    _LoadRemovableDatabaseData d{};
    std::strcpy(d.Text4, "archive-2025");
    d.Value112 = 5;
    ASSERT_EQ(c_.LoadRemovableDatabase(&d), 0);
    EXPECT_EQ(d.Value0, 1);
    EXPECT_EQ(d.Value292, 296);
    EXPECT_EQ(d.Value112, 5);
    EXPECT_STREQ(d.Text4, "archive-2025");
    // The record that was just loaded is passed back, and Value0 goes from 1 to 0.
    ASSERT_EQ(c_.UnloadRemovableDatabase(&d), 0);
    EXPECT_EQ(d.Value0, 0);
    _LoadRemovableDatabaseData empty{};
    EXPECT_EQ(c_.LoadRemovableDatabase(&empty), 87);
}

// Over the tunnel the count of the user blocks travels before them, and the
// version text's buffer comes before the size that gives its length.
TEST_P(UserProcedures, userSyncAndVersionText)
{
    ZAV_USERBLOCK users[3] = {};
    std::strcpy(users[0].Text[0], "jdoe");
    std::strcpy(users[2].Text[0], "asmith");
    users[2].Flag = 1;
    // The result is a count here, so a positive value is no error: 2 for three blocks of which the
    // middle one is all zero, 1 for the first block alone.
    EXPECT_EQ(c_.SyncUsers(users, 3), 2);
    EXPECT_EQ(c_.SyncUsers(users, 1), 1);

    unsigned char version[128];
    // Without a delivered terminator the text would run on into the 0x7E fill and the comparison
    // would fail.
    std::memset(version, 0x7E, sizeof version);
    ASSERT_EQ(c_.GetServerVersionData(version, 128), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(version), "Sonvale test server 9.5.1");
    unsigned char small[8];
    std::memset(small, 0x7E, sizeof small);
    // The size passed is 6 although the array has 8 bytes, so the last two act as a guard and must
    // keep their fill.
    ASSERT_EQ(c_.GetServerVersionData(small, 6), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(small), 5), "Sonva");
    EXPECT_EQ(small[6], 0x7E);
    EXPECT_EQ(small[7], 0x7E);
    EXPECT_EQ(c_.GetServerVersionData(small, -1), long(RPC_X_BAD_STUB_DATA));
}

// The thread and synchronisation-object lists: rows inside the caller's
// array, -41 with the count needed, that count capped, other failures
// leaving the caller's count alone.
TEST_P(UserProcedures, growingListsAnswerTheirNeededCount)
{
    struct Case {
        DWORD capacity;
        // The count on entry reaches the server and picks its behaviour: 999 makes it overstate
        // the rows, 998 makes it ask for more than an answer can carry.
        DWORD countIn;
        long result;
        DWORD countOut;
    };
    // The cap is the number of whole rows in 8 MiB, rounded down: rows of 100 bytes, say, would
    // give 83886. Taken from the record's size, it follows a change of the record.
    const DWORD mostThreads = DWORD((8u << 20) / sizeof(_ExportableThreadInfo));
    const Case threadCases[] = {
        {2, 0, -41, 4},              // too small: the count the server needs
        {4, 0, 0, 4},
        {6, 0, 0, 4},
        {4, 999, 0, 4},              // an overstated count is clamped to the capacity
        {0, 998, -41, mostThreads},  // a needed count no answer could carry is capped
    };
    for (const Case& t : threadCases) {
        SCOPED_TRACE("threads capacity " + std::to_string(t.capacity) + " in " + std::to_string(t.countIn));
        std::vector<_ExportableThreadInfo> rows(t.capacity + 1);
        std::memset(rows.data(), 0x6B, rows.size() * sizeof rows[0]);
        DWORD count = t.countIn;
        ASSERT_EQ(c_.RetrieveThreadList(rows.data(), t.capacity, &count), t.result);
        EXPECT_EQ(count, t.countOut);
        // Rows are read only on success. After -41 the count is what the server needs, 4 for a
        // capacity of 2, and a loop up to it would run past the vector.
        if (t.result == 0)
            for (DWORD i = 0; i < count; ++i) {
                EXPECT_EQ(Slot(rows[i].Name, sizeof rows[i].Name), "worker-" + std::to_string(i + 1));
                EXPECT_EQ(rows[i].Value0, int32_t(1000 + i));
                EXPECT_EQ(rows[i].Started.hour, 8u + i);
            }
        const unsigned char* guard = reinterpret_cast<const unsigned char*>(&rows[t.capacity]);
        for (size_t b = 0; b < sizeof rows[0]; ++b) ASSERT_EQ(guard[b], 0x6B) << b;
    }

    // A caller that grows its array by the answer, as the job-list program
    // does with the locked jobs: room for the count and 5 rows more.
    std::vector<_ExportableSyncObjectInfo> objects(1);
    DWORD count = 0;
    // One row is too few, so the answer is -41 with 3 needed. The array grows to 3 + 5 = 8 rows,
    // and the second call brings the count back to the 3 delivered. The count is asserted before
    // it sizes the vector.
    long result = c_.RetrieveSyncObjectList(objects.data(), DWORD(objects.size()), &count);
    ASSERT_EQ(result, -41);
    ASSERT_EQ(count, 3u);
    objects.resize(count + 5);
    ASSERT_EQ(c_.RetrieveSyncObjectList(objects.data(), DWORD(objects.size()), &count), 0);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(Slot(objects[2].Text28, sizeof objects[2].Text28), "lock-3");
    EXPECT_EQ(Slot(objects[2].Text148, sizeof objects[2].Text148), "job table");
    EXPECT_EQ(objects[1].Flag8, 1u);
    EXPECT_EQ(objects[2].Value268, 6);

    // Not connected: the caller's count stays as it was.
    CServerRpcConnection unbound;
    count = 12;
    EXPECT_EQ(unbound.RetrieveSyncObjectList(objects.data(), 8, &count), -9);
    EXPECT_EQ(count, 12u);
    // A null array is refused even with capacity 0, which is why the capacity 0 case above still
    // passes a real row.
    EXPECT_EQ(c_.RetrieveThreadList(nullptr, 0, &count), long(RPC_X_NULL_REF_POINTER));
}

// The parameter false runs over TCP and true through the tunnel; the lambda turns it into the
// suffix of the test name, which gtest requires to be unique.
INSTANTIATE_TEST_SUITE_P(Transports, UserProcedures, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Tunnel" : "Rpc"; });

}  // namespace
