// What crosses the wire: a whole default session (logon, rights, a job list
// run) relayed and recorded on loopback shows none of the password, a name
// from the rows or the SQL; every binding is at packet privacy unless the
// machine setting allows clear text, and then it is logged; without an
// identity, or against a server that refuses an encrypted binding, no
// connection in clear text is made and the reason is given in plain words.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "dbclient/db_connection.h"
#include "dbclient/db_rpc_pool.h"
#include "framework/zav_client.h"
#include "joblist/job_list_manager.h"
#include "rpcrt/dcerpc_pdu.h"
#include "rpc/http_tunnel.h"
#include "rpc/server_rpc_connection.h"
#include "rpc/wire_privacy.h"
#include "support/testserver_process.h"
#include "wiresafety/wire_support.h"

namespace {

// Checks what client connections put on the wire, by running them against started test servers,
// through a recording relay or against a listener that counts who connects. The fixture gives the
// tests a folder, an NTLM identity and an APPDATA under which the client log is read back.
// RunSession drives a logon and a job-list query through a given port, and FindFirstBind decodes
// the recorded client bytes to show which authentication was asked for. Tests set the machine
// setting and the identity before CreateBinding, since its outcome depends on them.
constexpr const char* kPassword = "Secret1-wire";

class WirePrivacy : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test goes on without its
        // folder or identity.
        ASSERT_TRUE(folder_.Create("wiresafety_privacy_"));
        ASSERT_TRUE(TestWireIdentity::Install());
        appdata_ = folder_.path() + "/appdata";
        std::filesystem::create_directories(appdata_);
        setenv("APPDATA", appdata_.c_str(), 1);
    }
    void TearDown() override
    {
        // Runs also when an ASSERT has ended the test early, so the changed environment does not
        // reach the next test.
        unsetenv("APPDATA");
        TestWireIdentity::Install();  // the identity the other tests have
    }
    // Reads the whole log from its start at each call, so entries of earlier steps in the same
    // test are in it too. Without a log file the result is empty.
    std::string LogText() const
    {
        std::ifstream in(appdata_ + "/Orvanta/ZAVClientLog/GeneralLog.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // A workstation without an identity file.
    void RemoveIdentity() { setenv("ORVANTA_RPC_IDENTITY_FILE", (folder_.path() + "/no_identity").c_str(), 1); }
    // The port may be the server's own, the relay's or the counting listener's; the connection
    // cannot tell them apart. Call it before CreateBinding.
    static void PointAtPort(CClientRpcConnection& c, int port)
    {
        c.SetProtocol("ncacn_ip_tcp");
        c.SetNetworkAddress("127.0.0.1");
        c.SetEndpoint(std::to_string(port).c_str());
        c.SetRpcExceptionHandler(BareBonesRpcExceptionHandler);
    }

    TestRegistryFolder folder_;
    std::string appdata_;
};

// The first bind the client sent, decoded: its authentication trailer's
// type and level (0 when it has none).
struct FirstBind {
    bool found = false;
    int authType = 0, authLevel = 0;
};
// Looks only at the PDU that opens the recording. If that is too short, does not decode or is no
// bind, found stays false and the tests stop there.
FirstBind FindFirstBind(const std::string& bytes)
{
    FirstBind b;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    dcerpc::Header h;
    if (bytes.size() < dcerpc::kHeaderSize || !dcerpc::DecodeHeader(p, &h) || h.type != dcerpc::kBind) return b;
    b.found = true;
    // The fragment length comes from the recorded bytes, so it is held against what was really
    // recorded before it is used as an index.
    if (h.authLength && h.fragLength <= bytes.size()) {
        // The authentication value ends the fragment, and the 8-byte trailer header stands right
        // before it, with the type in its first byte and the level in its second. For a fragment
        // of 160 bytes with a value of 40, the trailer is at 112 and the level at 113.
        size_t trailer = size_t(h.fragLength) - h.authLength - 8;
        b.authType = p[trailer];
        b.authLevel = p[trailer + 1];
    }
    return b;
}

// The session as the job-list program makes it: registration, logon and
// the user's rights through the session object, then a job list run over
// a pool on the same connection.
class WireClient : public CZAVClient {
public:
    WireClient() : CZAVClient(2, 1001, CT_DOCKETRY, 0) {}
    int GetUserNameA(CString& user) override
    {
        user = "demo";
        return 1;
    }
    // The same constant is given to the server through ZAV_TESTSERVER_DEMO_PASSWORD before it
    // starts; the two must agree for the logon to succeed.
    int GetPassword(CString& password) override
    {
        password = kPassword;
        return 1;
    }
};

// Filled in as the session goes on: a -1 left in binding or logon means that the session ended
// before that step.
struct SessionSeen {
    long binding = -1;
    long logon = -1;
    size_t rows = 0;
    std::string mrn, name;  // of the first row
};

// Strips blanks at both ends, so that a padded column can be searched for as the bare name: "  Doe
// " has its first letter at 2 and its last at 4, which gives 3 characters. A text of blanks only
// gives an empty string.
std::string Trimmed(const char* text)
{
    std::string t = text;
    size_t from = t.find_first_not_of(' ');
    return from == std::string::npos ? std::string() : t.substr(from, t.find_last_not_of(' ') - from + 1);
}

// Runs one session against the port and stops at the first step that fails, returning what was
// seen so far. The caller asserts on the fields in the same order, so the first failed assertion
// names the step.
SessionSeen RunSession(int port)
{
    SessionSeen seen;
    WireClient client;
    // Must come before Init: the address is only set further down, and the connection is made
    // there by an explicit CreateBinding.
    client.SetQueryAndConnectToServerOnInit(0);
    if (client.Init() != 0) return seen;
    CServerRpcConnection* rpc = client.GetRpc();
    rpc->SetProtocol("ncacn_ip_tcp");
    rpc->SetNetworkAddress("127.0.0.1");
    rpc->SetEndpoint(std::to_string(port).c_str());
    rpc->SetRpcExceptionHandler(DefaultRpcExceptionHandler);
    rpc->SetRpcRetrySleep(1);
    seen.binding = rpc->CreateBinding();
    if (seen.binding != 0) return seen;
    int cancelled = 0;
    seen.logon = client.RegisterClientAndLoadSecurityInformation(cancelled);
    if (seen.logon != 0) return seen;

    CDBRPCPool pool(rpc, 2, 15);
    pool.SetErrorOptions(0);
    _ReportFixedRecord report;
    // Clears every field of the record first, so the query is built from zeros except for what is
    // set below.
    std::memset(&report, 0, sizeof report);
    std::snprintf(report.Name, sizeof report.Name, "%s", "Wire");
    report.DatabaseMask = 1 | 2 | 4 | 8 | 16 | 64 | 128;
    report.P_Site = 1;
    // Job id, sites, the dictator's and transcriptionist's names, field 1, length.
    std::snprintf(report.DisplayInformation, sizeof report.DisplayInformation, "%s",
                  "0,6,2,8,30,20,31,20,32,20,33,20,34,20,13,8,40,8");
    std::snprintf(report.JobId, sizeof report.JobId, "%s", "5001-5003");
    CJobListManager m;
    if (m.SetUpQuery(TRUE, report, &client, &pool) != 0) return seen;
    CDBConnection c(&pool);
    uint64_t count = 0;
    // The count, the temporary table, the row limit and the result select all run on the one
    // connection c. The count's results are cancelled before the next statement is run on it.
    m.ResetQuery();
    m.CountJobs(c, count);
    c.Cancel();
    m.SelectIntoTempTable(c);
    m.SetRowLimit(c);
    m.BuildResultSelect();
    if (m.ExecuteQuery(c) == 1) {
        c.SetRowCacheSize(50);
        while (m.FetchNextJob(c) == KPXSQL_ROW) {
            ++seen.rows;
            const ResultRow& r = *m.GetResultRecord();
            // Keeps the first value that is not blank, which need not be from the first row. If no
            // row has one, the string stays empty and the caller's assertion fails, since
            // searching the wire for an empty string would always succeed.
            if (seen.mrn.empty()) seen.mrn = Trimmed(r.job.Field1);
            if (seen.name.empty()) seen.name = Trimmed(r.dictator.LastName);
        }
    }
    // Ends the result set, also after an incomplete fetch, before the same connection is used to
    // drop the table.
    c.Cancel();
    m.DropTempResultTable(c);
    return seen;
}

}  // namespace

// Runs the same session twice. The clear-text pass is the control: it shows that the relay records
// these strings and that the search finds them, so that their absence in the default pass means
// something.
TEST_F(WirePrivacy, aWholeDefaultSessionShowsNoSecretOnTheWireAndInClearTextItWould)
{
    setenv("ZAV_TESTSERVER_DEMO_PASSWORD", kPassword, 1);
    const struct {
        bool plain;  // the machine allows clear text, the workstation has no identity
    } cases[] = {{false}, {true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.plain ? "clear text allowed" : "default");
        // A database folder for each pass, so the second server does not start on what the first
        // one left.
        std::string db = folder_.path() + (k.plain ? "/db_plain" : "/db_private");
        std::vector<std::string> extra = {"--db-dir", db, "--seed", "demo"};
        if (k.plain) {
            TestWireIdentity::AllowPlain(true);
            RemoveIdentity();
            extra.push_back("--plain-server");
        }
        TestServerProcess server;
        ASSERT_TRUE(server.Start(extra, false));
        RecordingRelay relay(server.rpcPort);
        ASSERT_TRUE(relay.Start());
        // The session is given the relay's port, not the server's; bytes that went straight to the
        // server would not be recorded.
        SessionSeen seen = RunSession(relay.port());
        ASSERT_EQ(seen.binding, 0);
        ASSERT_EQ(seen.logon, 0);
        ASSERT_GT(seen.rows, 0u) << "the job list ran";
        ASSERT_FALSE(seen.mrn.empty());
        ASSERT_FALSE(seen.name.empty());
        const std::string wire = relay.Recorded();
        const std::string secrets[] = {kPassword, seen.mrn, seen.name, "SELECT", "Aud_Online", "demo@hospital"};
        for (const std::string& secret : secrets) {
            if (secret == "demo@hospital") continue;  // not every session reads it
            bool onWire = wire.find(secret) != std::string::npos;
            // Works in both directions: none of the five strings compared may be on the wire by
            // default, and each of them must be there in clear text.
            EXPECT_EQ(onWire, k.plain) << "\"" << secret << "\"";
        }
        FirstBind bind = FindFirstBind(relay.FromClient());
        ASSERT_TRUE(bind.found);
        if (!k.plain) {
            EXPECT_EQ(bind.authType, 10);  // NTLM
            EXPECT_EQ(bind.authLevel, 6);  // packet privacy
        } else {
            EXPECT_NE(LogText().find("in clear text"), std::string::npos) << LogText();
        }
        // Puts the default back before the next pass and before the test ends.
        TestWireIdentity::AllowPlain(false);
        TestWireIdentity::Install();
    }
    unsetenv("ZAV_TESTSERVER_DEMO_PASSWORD");
}

// The server would answer without authentication, so the NTLM type and the privacy level found in
// the bind can only come from the client's own choice.
TEST_F(WirePrivacy, aServerThatNeverAsksForAuthenticationStillGetsAPrivacyBind)
{
    // The server takes NTLM but answers plain calls too.
    TestServerProcess server;
    ASSERT_TRUE(server.Start({"--plain-server", "--ntlm-credentials", TestWireIdentity::Path()}, false));
    RecordingRelay relay(server.rpcPort);
    ASSERT_TRUE(relay.Start());
    CServerRpcConnection c;
    PointAtPort(c, relay.port());
    ASSERT_EQ(c.CreateBinding(), 0);
    // The server takes a check-in only from a session it handed out.
    DWORD token = 0;
    ASSERT_EQ(c.RegisterClient("", "station-privacy", "HOST", "jdoe", 3, 1, &token), 0);
    EXPECT_EQ(c.CheckinWithServer(), 0);
    FirstBind bind = FindFirstBind(relay.FromClient());
    ASSERT_TRUE(bind.found);
    EXPECT_EQ(bind.authType, 10);
    EXPECT_EQ(bind.authLevel, 6);
    // The problem text stays empty when the binding was made encrypted; the refusals in the other
    // tests fill it.
    EXPECT_EQ(c.GetPrivacyProblem(), "");
}

// Three connections to one server that has no NTLM: refused by default, then let through in clear
// text by the machine setting, first with an identity and then without one.
TEST_F(WirePrivacy, aServerWithoutNtlmIsRefusedUnlessTheMachineAllowsClearTextAndThenItIsLogged)
{
    TestServerProcess server;
    ASSERT_TRUE(server.Start({"--plain-server"}, false));
    {
        CServerRpcConnection c;
        PointAtPort(c, server.rpcPort);
        // Taken before the binding, so that only requests made from here on count.
        long before = server.Requests();
        EXPECT_EQ(c.CreateBinding(), long(RPC_S_UNKNOWN_AUTHN_SERVICE));
        EXPECT_NE(std::string(c.GetPrivacyProblem()).find("did not accept an encrypted"), std::string::npos)
            << c.GetPrivacyProblem();
        EXPECT_EQ(server.Requests() - before, 0) << "no call went in clear text";
    }
    TestWireIdentity::AllowPlain(true);
    {
        // A new connection object for each step, so nothing of the refused binding carries over.
        CServerRpcConnection c;
        PointAtPort(c, server.rpcPort);
        EXPECT_EQ(c.CreateBinding(), 0);
        DWORD token = 0;
        EXPECT_EQ(c.RegisterClient("", "station-plain", "HOST", "jdoe", 3, 1, &token), 0);
        EXPECT_EQ(c.CheckinWithServer(), 0);
        const std::string log = LogText();
        EXPECT_NE(log.find("refused an encrypted binding"), std::string::npos) << log;
        EXPECT_NE(log.find(kPlainRpcSettingName), std::string::npos) << log;
    }
    {
        // Without an identity at all: plain from the start, logged again.
        RemoveIdentity();
        // The machine setting is still on from the step before; only the identity has been taken
        // away.
        CServerRpcConnection c;
        PointAtPort(c, server.rpcPort);
        EXPECT_EQ(c.CreateBinding(), 0);
        // The log still holds the entry of the refused binding, so the reason is part of the text
        // looked for and tells this entry from that one.
        EXPECT_NE(LogText().find("in clear text: no NTLM identity"), std::string::npos) << LogText();
    }
}

TEST_F(WirePrivacy, withoutAnIdentityTheBindingSaysSoAndConnectsToNothing)
{
    RemoveIdentity();
    TrickleServer listener;  // counts who connects
    ASSERT_TRUE(listener.Start());
    CServerRpcConnection c;
    PointAtPort(c, listener.port());
    // A different code from that of a server without NTLM: here the client stops for its own lack
    // of an identity, before it connects.
    EXPECT_EQ(c.CreateBinding(), long(RPC_S_INVALID_AUTH_IDENTITY));
    const std::string problem(c.GetPrivacyProblem());
    EXPECT_NE(problem.find("no NTLM identity"), std::string::npos) << problem;
    EXPECT_NE(problem.find(kPlainRpcSettingName), std::string::npos) << problem;
    EXPECT_EQ(c.GetBindingHandle(), nullptr) << "no binding that could carry a call in clear text";
    EXPECT_EQ(listener.connections(), 0);
    EXPECT_NE(LogText().find("no NTLM identity"), std::string::npos);
}

// The fixture's identity is in place, so the refusal comes from the missing TLS alone.
TEST_F(WirePrivacy, theTunnelWithoutTlsNeedsTheSettingToo)
{
    TrickleServer listener;
    ASSERT_TRUE(listener.Start());
    // Sends the port used without TLS to the listener, so that any attempt to connect would be
    // counted.
    SetHttpTunnelPorts(listener.port(), 443);
    CServerRpcConnection c;
    c.SetProtocol("ncacn_http");
    c.SetHttpAddress("127.0.0.1");
    c.SetNetworkAddress("127.0.0.1");
    EXPECT_EQ(c.CreateBinding(), -424);  // "A Secure SSL connection is required. ..."
    EXPECT_NE(std::string(c.GetPrivacyProblem()).find("without TLS"), std::string::npos) << c.GetPrivacyProblem();
    EXPECT_EQ(listener.connections(), 0);
}

// Tries one connection object twice, first with an identity file that does not exist and then with
// one the server accepts. The NTLM identity installed by the fixture must not stand in for the
// missing one.
TEST_F(WirePrivacy, thePollersRpcOverHttpHasNoBuiltInIdentity)
{
    TestServerProcess server;
    ASSERT_TRUE(server.Start({"--ncacn-http-port", "0"}, false));
    // The server was started with port 0, so the port to use is known only from what it reports.
    ASSERT_GT(server.ncacnHttpPort, 0);
    setenv("ORVANTA_RPC_HTTP_IDENTITY_FILE", (folder_.path() + "/no_poller_identity").c_str(), 1);
    CClientRpcConnection c(CClientRpcConnection::CLIENT_TYPE_TEVRA_POLLER, "ncacn_http", "127.0.0.1",
                           std::to_string(server.ncacnHttpPort).c_str());
    c.SetProtocol("ncacn_http");
    c.SetRpcExceptionHandler(BareBonesRpcExceptionHandler);
    long before = server.Requests();
    EXPECT_EQ(c.CreateBinding(), long(RPC_S_INVALID_AUTH_IDENTITY));
    EXPECT_NE(std::string(c.GetPrivacyProblem()).find("No identity for RPC over HTTP"), std::string::npos);
    EXPECT_EQ(server.Requests() - before, 0);
    // The identity written at installation, the server's user here.
    std::string file = folder_.path() + "/poller_identity";
    {
        // The inner block closes the stream, so the line is written out in full before the file is
        // read by CreateBinding.
        std::ofstream out(file);
        out << TestWireIdentity::User() << ":" << TestWireIdentity::Password() << "\n";
    }
    ::chmod(file.c_str(), 0600);
    setenv("ORVANTA_RPC_HTTP_IDENTITY_FILE", file.c_str(), 1);
    // Succeeds on the same object that was refused above, so the earlier failure is not held
    // against it and the new path is taken up.
    EXPECT_EQ(c.CreateBinding(), 0);
    // The variable belongs to the whole test process and TearDown does not clear it, so it is
    // removed here.
    unsetenv("ORVANTA_RPC_HTTP_IDENTITY_FILE");
}
