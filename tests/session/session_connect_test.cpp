// The client session against the test server: the watcher's mutex, the
// commander's answers, the address list, registration with a refused id,
// logon and rights, reconnection, over TCP and through the HTTP tunnel.
#include <gtest/gtest.h>

#include <string>

#include "common/registry.h"
#include "platform/named_mutex.h"
#include "rpc/commander_procedures.h"
#include "rpc/commander_rpc_connection.h"
#include "rpc/server_rpc_connection.h"
#include "support/session_fixture.h"
#include "ui/sonvale_security.h"

namespace {

// An empty part is found in every text, so a caller for whom "" means no message has to handle
// that case itself, as logonOutcomes does.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A session pointed at the server over TCP or through the tunnel, with
// one good logon scripted.
class SessionTest : public ::testing::TestWithParam<bool> {
protected:
    // The extra switches go to the server's command line. When the server does not start, client_
    // stays empty, so callers must stop on a false result before using it. The test parameter
    // picks the transport: true is the tunnel, false is TCP.
    bool Start(const std::vector<std::string>& extra = {})
    {
        if (!server_.Start(extra)) return false;
        client_ = std::make_unique<TestClient>();
        client_->commanderProtocol = GetParam() ? "ncacn_http" : "ncacn_ip_tcp";
        client_->SetUniqueClientIdentifier("station-7");
        client_->script.push_back({"jdoe", "Secret1"});
        return true;
    }
    // Ends the client while server_ is still running, so that its farewell normally finds a
    // server. Resetting an empty pointer does nothing, so this also holds after a failed Start.
    void TearDown() override { client_.reset(); }

    SessionServer server_;
    std::unique_ptr<TestClient> client_;
};

TEST_P(SessionTest, connectsThroughTheCommanderRegistersAndLogsOn)
{
    ASSERT_TRUE(Start());
    ASSERT_EQ(client_->Init(), 0);
    EXPECT_TRUE(client_->IsTalkingToCommander());
    EXPECT_TRUE(client_->IsRpcStarted());
    EXPECT_TRUE(client_->GetClientRegistered());
    // The registration name is the program's name, an underscore and the client identifier.
    EXPECT_STREQ(client_->GetRegistraionName(), "Docketry_station-7");
    EXPECT_STREQ(client_->GetRpcAddress(), "127.0.0.1");
    EXPECT_STREQ(client_->GetRpcProtocol(), GetParam() ? "ncacn_http" : "ncacn_ip_tcp");
    EXPECT_STREQ(client_->GetAutoUpgradeAddress(), "127.0.0.1");
    EXPECT_STREQ(client_->GetAutoUpgradeProtocol(), client_->GetRpcProtocol());
    EXPECT_EQ(client_->GetSecurityObject()->GetAdminGroupUniqueId(), 7);
    EXPECT_FALSE(client_->GetIsSystemAdministrator());
    EXPECT_EQ(client_->prompts, 1);
    EXPECT_EQ(client_->postResets, 1);
    EXPECT_TRUE(client_->errors.empty());
    // One note for the commander and one for the server, each recorded as message, address and
    // protocol description joined by bars. Both have to be cleared again, hence the count of 2
    // below.
    ASSERT_EQ(client_->notes.size(), 2u);
    const char* description = GetParam() ? "HTTP" : "TCP/IP";
    EXPECT_EQ(client_->notes[0], std::string("Connecting to Corvela Commander...|127.0.0.1|") + description);
    EXPECT_EQ(client_->notes[1], std::string("Connecting to Corvela Server...|127.0.0.1|") + description);
    EXPECT_EQ(client_->cleared, 2);
    std::string log = server_.LogText();
    EXPECT_TRUE(Contains(log, "Registered client <Docketry_station-7>, result was 0.")) << log;
    EXPECT_TRUE(Contains(log, "Logging in user <jdoe> returns 0.")) << log;
    // The password must not appear in the log, though the logon itself is logged with the user's
    // name.
    EXPECT_FALSE(Contains(log, "Secret1"));
    EXPECT_EQ(client_->CheckinWithServer(), 0);
}

TEST_P(SessionTest, systemAdministratorIsTheLoginOfTheSetting)
{
    ASSERT_TRUE(Start());
    // Before the setting is written the login is a different one, and the same jdoe is no
    // administrator in the test above. The right found after Init therefore comes from the value
    // written here, which has to be in place before Init runs.
    EXPECT_STREQ(CZAVClient::GetSystemAdministratorLogin(), "ops.chief");
    {
        CRegistry machine("SOFTWARE\\Orvanta\\Sonvale\\Client", HKEY_LOCAL_MACHINE, 1, 0);
        machine.SetValue("SystemAdministratorLogin", "jdoe", REG_SZ);
    }
    ASSERT_EQ(client_->Init(), 0);
    EXPECT_TRUE(client_->GetIsSystemAdministrator());
}

TEST_P(SessionTest, refusedIdRegistersOnceMoreUnderANewSystemId)
{
    ASSERT_TRUE(Start());
    // The server refuses this identifier. Init then takes a new one, stores it as SystemUUID under
    // the current user and registers again, all without showing an error.
    client_->SetUniqueClientIdentifier("taken-id-4");
    ASSERT_EQ(client_->Init(), 0);
    EXPECT_TRUE(client_->GetClientRegistered());
    CString stored;
    CRegistry user("SOFTWARE\\Orvanta\\Sonvale", HKEY_CURRENT_USER, 0, 1);
    ASSERT_TRUE(user.GetValue("SystemUUID", stored));
    EXPECT_STREQ(client_->GetUniqueClientIdentifier(), stored);
    EXPECT_EQ(std::string(client_->GetRegistraionName()), "Docketry_" + std::string(stored));
    std::string log = server_.LogText();
    EXPECT_TRUE(Contains(log, "Registered client <Docketry_" + std::string(stored) + ">, result was 0.")) << log;
    EXPECT_TRUE(client_->errors.empty());
}

// The logon cases: what is entered, whether a retry is allowed, and what
// comes of it.
struct LogonCase {
    const char* name;
    // Entries are used up one per prompt, so prompts tells how many of them a case reached.
    std::vector<Logon> script;
    bool allowRetry;
    long result;
    int prompts;
    const char* error;  // the first message shown, "" for none
};

// Adds nothing to the fixture but gives the logon cases a suite of their own, which needs its own
// instantiation below. The tests written for SessionTest are not run again under it.
class LogonTest : public SessionTest {};

TEST_P(LogonTest, logonOutcomes)
{
    // A cancelled prompt and a missing right both end with -188; only the missing right shows a
    // message. The case without a retry scripts the right password as its second entry on purpose:
    // a result of -307 after one prompt proves that it was never asked for.
    const LogonCase cases[] = {
        {"cancelled", {{"", ""}}, true, -188, 1, ""},
        // A wrong password or an unknown user is asked again while the
        // program allows it.
        {"wrong password, then the right one", {{"jdoe", "nope"}, {"jdoe", "Secret1"}}, true, 0, 2,
         "Invalid password"},
        {"unknown user, then a known one", {{"nobody", "Secret1"}, {"jdoe", "Secret1"}}, true, 0, 2, "Invalid User."},
        {"wrong password without a retry", {{"jdoe", "nope"}, {"jdoe", "Secret1"}}, false, -307, 1,
         "Invalid password"},
        {"without the right", {{"guest", "Visitor77"}}, false, -188, 1, "Login failed"},
        {"right lacking, then another user", {{"guest", "Visitor77"}, {"jdoe", "Secret1"}}, true, 0, 2,
         "Login failed"},
    };
    ASSERT_TRUE(Start());
    for (const LogonCase& c : cases) {
        SCOPED_TRACE(c.name);
        // One server serves all the cases, but each gets a new client so that counters and
        // messages start fresh. The new client is built before the assignment destroys the
        // previous one, so two exist for a moment.
        client_ = std::make_unique<TestClient>();
        client_->commanderProtocol = GetParam() ? "ncacn_http" : "ncacn_ip_tcp";
        client_->SetUniqueClientIdentifier("station-8");
        client_->script.assign(c.script.begin(), c.script.end());
        client_->allowRetry = c.allowRetry;
        EXPECT_EQ(client_->Init(), c.result);
        EXPECT_EQ(client_->prompts, c.prompts);
        EXPECT_EQ(client_->postResets, c.result == 0 ? 1 : 0);
        if (*c.error) {
            ASSERT_FALSE(client_->errors.empty());
            EXPECT_TRUE(Contains(client_->errors[0], c.error)) << client_->errors[0];
        } else {
            EXPECT_TRUE(client_->errors.empty());
        }
    }
}

TEST_P(SessionTest, reconnectRegistersAgainWithoutPromptsOrBoxes)
{
    ASSERT_TRUE(Start());
    ASSERT_EQ(client_->Init(), 0);
    EXPECT_EQ(client_->Reconnect(), 0);
    // The counters run on from Init, so unchanged values mean that the reconnection neither
    // prompted nor put up a note.
    EXPECT_EQ(client_->prompts, 1);
    EXPECT_EQ(client_->notes.size(), 2u);

    // Without kept credentials nothing is asked: the attempt ends as cancelled.
    client_->known = false;
    // A good logon is ready in the script, so a prompt made by mistake would be answered and show
    // up in the result and in the prompt count.
    client_->script.push_back({"jdoe", "Secret1"});
    EXPECT_EQ(client_->Reconnect(), -9);
    EXPECT_EQ(client_->refusedPrompts, 1);
    EXPECT_EQ(client_->prompts, 1);

    // With the server gone the failure is logged, never shown.
    client_->known = true;
    server_.Stop();
    // Only a failure is required, not a particular code.
    EXPECT_NE(client_->Reconnect(), 0);
    EXPECT_TRUE(client_->errors.empty());
    // The farewell to a server that has gone stays quiet too.
    client_->SetVerbose(0);
}

INSTANTIATE_TEST_SUITE_P(Transports, SessionTest, ::testing::Bool(), TransportName);
INSTANTIATE_TEST_SUITE_P(Transports, LogonTest, ::testing::Bool(), TransportName);

// The commander's failing answers.
struct CommanderCase {
    const char* name;
    // Both switches take the form service=value: "1=1726" makes service 1 fail with status 1726,
    // and "1=" makes it answer with an empty list.
    std::vector<std::string> switches;
    long result;
    const char* error;
};

TEST(SessionCommander, failingAnswers)
{
    // Two items of 60 characters and a comma make 121 characters, too long for the commander's
    // answer, which therefore fails with 234.
    const std::string longList = std::string(60, 'a') + "," + std::string(60, 'b');
    const CommanderCase cases[] = {
        {"error", {"--commander-status", "1=1726"}, 1726, "The ZAV Commander can't locate a running ZAV Server (Error 1726: "},
        {"over-long", {"--commander-answer", "1=" + longList}, 234,
         "The ZAV Commander can't locate a running ZAV Server (Error 234: "},
        // An empty list binds nothing: the registration has no connection.
        {"empty", {"--commander-answer", "1="}, -9, "General Error"},
    };
    for (const CommanderCase& c : cases) {
        for (bool tunnel : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (tunnel ? " (tunnel)" : " (tcp)"));
            // The switches are given at start-up, so each case and transport needs its own server.
            // It is declared before the client and so outlives it.
            SessionServer server;
            ASSERT_TRUE(server.Start(c.switches));
            TestClient client;
            client.commanderProtocol = tunnel ? "ncacn_http" : "ncacn_ip_tcp";
            client.SetUniqueClientIdentifier("station-9");
            client.script.push_back({"jdoe", "Secret1"});
            EXPECT_EQ(client.Init(), c.result);
            EXPECT_FALSE(client.GetClientRegistered());
            ASSERT_FALSE(client.errors.empty());
            EXPECT_TRUE(Contains(client.errors[0], c.error)) << client.errors[0];
            EXPECT_EQ(client.postResets, 0);
        }
    }
}

TEST(SessionCommander, offlineModeGoesOnWithTheCommandersMachine)
{
    SessionServer server;
    ASSERT_TRUE(server.Start({"--commander-status", "1=1726"}));
    TestClient client;
    client.SetUniqueClientIdentifier("station-10");
    // The same failing answer ended Init with 1726 in the test above. In offline mode the message
    // is still shown, once, but Init goes on with the commander's own address as the server's.
    client.SetAllowOfflineMode(1);
    client.script.push_back({"jdoe", "Secret1"});
    EXPECT_EQ(client.Init(), 0);
    EXPECT_STREQ(client.GetRpcAddress(), "127.0.0.1");
    EXPECT_TRUE(client.GetClientRegistered());
    ASSERT_EQ(client.errors.size(), 1u);
    EXPECT_TRUE(Contains(client.errors[0], "can't locate a running ZAV Server (Error 1726: "));
}

TEST(SessionCommander, unreachableCommanderIsShownWithTheServiceAndAddress)
{
    SessionServer server;
    ASSERT_TRUE(server.Start());
    TestClient client;
    // The server runs, but the client is sent to another loopback address, so the failure comes
    // from the address alone. The expected text is built from the returned code, which ties the
    // message to the result.
    client.commanderAddress = "127.0.0.2";
    long result = client.Init();
    EXPECT_NE(result, 0);
    EXPECT_FALSE(client.IsTalkingToCommander());
    ASSERT_EQ(client.errors.size(), 1u);
    EXPECT_TRUE(Contains(client.errors[0], "Error " + std::to_string(result) +
                                               " occurred while attempting to connect to service ZAV Commander at "
                                               "address <127.0.0.2>, protocol string <ncacn_ip_tcp>\r\n"))
        << client.errors[0];
}

TEST(SessionCommander, answersItsServicesOverBothTransports)
{
    SessionServer server;
    ASSERT_TRUE(server.Start({"--commander-answer", "4=10.1.2.3,10.1.2.4"}));
    for (bool tunnel : {false, true}) {
        SCOPED_TRACE(tunnel ? "tunnel" : "tcp");
        CCommanderRpcConnection c;
        c.SetNetworkAddress("127.0.0.1");
        c.SetHttpAddress("127.0.0.1");
        c.SetProtocol(tunnel ? "ncacn_http" : "ncacn_ip_tcp");
        // Both addresses are set whichever protocol is used, so the two passes differ only in the
        // protocol string. The binding is created after all the settings.
        c.SetEndpointByClientType(CClientRpcConnection::CLIENT_TYPE_COMMANDER);
        c.SetRpcExceptionHandler(BareBonesRpcExceptionHandler);
        ASSERT_EQ(c.CreateBinding(), 0);
        // One byte longer than the size passed to the calls, which leaves room for a terminating
        // zero.
        char buffer[ZAV_COMMANDER_ANSWER_SIZE + 1];
        EXPECT_EQ(c.GetAddressForService(kCommanderServiceServer, "", buffer, ZAV_COMMANDER_ANSWER_SIZE), 0);
        EXPECT_STREQ(buffer, "127.0.0.1");
        EXPECT_EQ(c.GetAddressForService(kCommanderServiceAutoUpgrade, "", buffer, ZAV_COMMANDER_ANSWER_SIZE), 0);
        EXPECT_STREQ(buffer, "10.1.2.3,10.1.2.4");
        // A list that does not fit the buffer is refused, never cut.
        EXPECT_EQ(c.GetAddressForService(kCommanderServiceAutoUpgrade, "", buffer, 10), 234);
        // The buffer still held the 17 characters of the answer before, so an empty string proves
        // that a refused call clears it.
        EXPECT_STREQ(buffer, "");
        EXPECT_EQ(c.GetAddressForService(2, "", buffer, ZAV_COMMANDER_ANSWER_SIZE), 87);
        EXPECT_STREQ(buffer, "");
    }
}

TEST(SessionStart, watcherMutexEndsInitBeforeAnyRequest)
{
    SessionServer server;
    ASSERT_TRUE(server.Start());
    ChildProcess holder;
    ASSERT_TRUE(holder.Start({ZAV_PROCS_HELPER, "hold", "ZAVVigiloMutex"}));
    // Another process holds the mutex. Without waiting for its "ready", Init could run before the
    // mutex exists and go on to connect.
    ASSERT_TRUE(holder.WaitFor("ready", 10000));
    long before = server.Requests();
    TestClient client;
    client.script.push_back({"jdoe", "Secret1"});
    EXPECT_EQ(client.Init(), -12);
    // The security object exists even though Init ended early.
    EXPECT_NE(client.GetSecurityObject(), nullptr);
    EXPECT_EQ(client.prompts, 0);
    EXPECT_TRUE(client.notes.empty());
    EXPECT_EQ(server.Requests(), before);
    // The same client is used again: its scripted logon is still there, since the first Init never
    // prompted.
    holder.Stop(SIGTERM);
    // Once the watcher has gone, start-up goes on.
    EXPECT_EQ(client.Init(), 0);
}

// The server address list as the commander or the user gives it.
TEST(SessionAddresses, listsWithEmptyDeadAndOverlongItems)
{
    SessionServer server;
    ASSERT_TRUE(server.Start());
    // Forty characters, above the limit of 31 that the log line at the end names.
    const std::string overlong(40, 'x');
    const struct {
        const char* name;
        std::string list;
        long result;
        // A null pointer means that nothing may be bound. In the first case the dead address is
        // tried, the empty item passed over and the third one bound. An empty list returns 0 as
        // well but binds nothing, so the result alone does not tell whether there is a connection;
        // IsRpcStarted does.
        const char* bound;
    } cases[] = {
        {"dead, empty, live, trailing comma", "127.0.0.2,,127.0.0.1,", 0, "127.0.0.1"},
        {"over-long item skipped", overlong + ",127.0.0.1", 0, "127.0.0.1"},
        {"only a dead item", "127.0.0.2", 1722, nullptr},
        {"empty list", "", 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestClient client;
        // Called directly instead of through Init, so the list is exactly the one given here and
        // no commander is asked.
        EXPECT_EQ(client.InitializeClientRpcConnection("ncacn_ip_tcp", c.list.c_str(), ""), c.result);
        EXPECT_EQ(client.IsRpcStarted(), c.bound != nullptr);
        if (c.bound) {
            EXPECT_STREQ(client.GetRpcAddress(), c.bound);
        }
        EXPECT_TRUE(client.errors.empty());
    }
    std::string log = server.LogText();
    EXPECT_TRUE(Contains(log, "The server address <" + overlong + "> is longer than 31 characters; skipped.")) << log;
}

TEST(SessionAddresses, queryWithoutRegistrationAnswersZeroEvenUnbound)
{
    SessionServer server;
    // The commander answers, but with an address where no server listens. In query mode Init still
    // returns 0, so a caller has to check IsRpcStarted before making calls.
    ASSERT_TRUE(server.Start({"--commander-answer", "1=127.0.0.2"}));
    TestClient client;
    client.SetQueryServerButDoNotConnectOnInit(1);
    EXPECT_EQ(client.Init(), 0);
    EXPECT_FALSE(client.IsRpcStarted());
    EXPECT_FALSE(client.GetClientRegistered());
    EXPECT_EQ(client.prompts, 0);
}

}  // namespace
