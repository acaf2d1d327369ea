// What goes over the wire: the stub of WriteText against impacket's NDR,
// a tunnel reply cut after its result (the server runs the call once), the
// receive deadline of a call the server never answers, and client type 13
// over RPC over HTTP ("ncacn_http") with NTLM at packet privacy.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "rpcrt/dcerpc_transport.h"
#include "rpcrt/ndr_engine.h"
#include "rpcrt/rpc_runtime.h"
#include "support/child_process.h"
#include "rpc/server_main_procedures.h"
#include "rpc/server_rpc_connection.h"
#include "rpclife/rpclife_support.h"
#include "testserver/test_interfaces.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string Hex(const std::vector<uint8_t>& bytes)
{
    std::string text;
    char two[3];
    for (uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02x", b);
        text += two;
    }
    return text;
}

TEST(Wire, writeTextStubMatchesImpacketsEncoding)
{
    DWORD token = 0x01020304, h = 7, other = 9, n = 5;
    int p4 = 1, p6 = 2, p7 = 3;
    unsigned char tplen = 16;
    char object[] = "Notes.Body";
    char data[] = "hello";
    void* args[] = {&token, &h, &other, object, &p4, &tplen, &p6, &p7, &n, data};
    std::vector<uint8_t> ours;
    ASSERT_EQ(NdrMarshalRequest(ServerMainRpcInterface.procedures[kOpWriteText], args, &ours), 0u);

    std::string output;
    ASSERT_EQ(RunProgram({"/usr/bin/python3", "-B", std::string(ZAV_TEST_SOURCE_DIR) + "/tests/rpclife/impacket_write_text.py",
                          std::to_string(token), "7", "9", object, "1", "16", "2", "3", "68656c6c6f"},
                         60000, &output),
              0)
        << output;
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
    ASSERT_EQ(output.size(), ours.size() * 2) << "ours " << Hex(ours) << "\nimpacket " << output;
    // The data array follows the size with no referent id before it.
    EXPECT_EQ(ours.size(), 65u);
    for (size_t i = 0; i < ours.size(); ++i) {
        unsigned theirs = unsigned(std::stoul(output.substr(2 * i, 2), nullptr, 16));
        // impacket fills alignment gaps with 0xbf, we with zeros.
        if (theirs == 0xbf && ours[i] == 0) continue;
        ASSERT_EQ(unsigned(ours[i]), theirs) << "byte " << i << "\nours " << Hex(ours) << "\nimpacket " << output;
    }
}

// A tunnel call of the test interface: 20 + 22 with the sum 4 bytes out.
long TunnelAdd(CServerRpcConnection& c, uint32_t* sum)
{
    uint32_t a = 20, b = 22;
    return c.DoHttpRpc("_CS_TestAdd", CClientRpcConnection::CLIENT_TYPE_MAIN_SERVER, 3, 0, &a, 4, 0, &b, 4, 1, sum,
                       4);
}

TEST(Wire, aTunnelReplyCutAfterItsResultReachesTheServerOnce)
{
    TestRegistryFolder folder;
    ASSERT_TRUE(folder.Create("rpclife_cut_"));
    {
        // "0\r\n" arrives whole, the sum does not.
        DrainedTestServer server;
        ASSERT_TRUE(server.Start({"--truncate-call-reply", "3"}));
        CServerRpcConnection c;
        PointAt(c, server, true);
        ASSERT_EQ(c.CreateBinding(), 0);
        long before = server.Requests();
        uint32_t sum = 0;
        EXPECT_EQ(TunnelAdd(c, &sum), long(ERROR_INTERNET_INTERNAL_ERROR));
        EXPECT_EQ(c.GetLastInternetError(), DWORD(ERROR_INTERNET_INTERNAL_ERROR));
        EXPECT_EQ(server.Requests() - before, 1) << "a call the server ran is not sent again";
    }
    {
        // Cut inside the result line: nothing says the server ran it, the
        // call is tried again as before.
        DrainedTestServer server;
        ASSERT_TRUE(server.Start({"--truncate-call-reply", "1"}));
        CServerRpcConnection c;
        PointAt(c, server, true);
        ASSERT_EQ(c.CreateBinding(), 0);
        long before = server.Requests();
        uint32_t sum = 0;
        EXPECT_EQ(TunnelAdd(c, &sum), long(ERROR_INTERNET_INTERNAL_ERROR));
        EXPECT_EQ(server.Requests() - before, 3);
    }
}

TEST(Wire, aCallTheServerNeverAnswersEndsAtTheReceiveDeadline)
{
    TestRegistryFolder folder;
    ASSERT_TRUE(folder.Create("rpclife_deadline_"));
    DrainedTestServer server;
    ASSERT_TRUE(server.Start());
    CServerRpcConnection c;
    PointAt(c, server, false);
    ASSERT_EQ(c.CreateBinding(), 0);
    // The server takes a check-in only from a session it handed out.
    DWORD token = 0;
    ASSERT_EQ(c.RegisterClient("", "station-deadline", "HOST", "jdoe", 3, 1, &token), 0);
    unsigned level = 99;
    ASSERT_EQ(c.GetComTimeout(&level), 0);
    EXPECT_EQ(level, 5u);
    ASSERT_EQ(c.SetComTimeout(0), 0);  // the shortest: 2 s of silence

    uint32_t seconds = 30, ret = 0;
    void* silent[] = {&seconds};
    auto start = Clock::now();
    EXPECT_EQ(NdrClientCallStatus(c.GetBindingHandle(), kRpcTestInterface, kTestSilent, silent, &ret),
              RPC_S_CALL_FAILED);
    double waited = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_GE(waited, 1.5);
    EXPECT_LT(waited, 8.0);
    // The binding goes on with a new association.
    EXPECT_EQ(c.CheckinWithServer(), 0);
    // A short silence is no failure.
    seconds = 1;
    EXPECT_EQ(NdrClientCallStatus(c.GetBindingHandle(), kRpcTestInterface, kTestSilent, silent, &ret), 0u);
}

// A file of mode 0600 with one line.
std::string WriteSecretFile(const std::string& dir, const char* name, const std::string& line)
{
    std::string path = dir + "/" + name;
    {
        std::ofstream out(path);
        out << line << "\n";
    }
    ::chmod(path.c_str(), 0600);
    return path;
}

class NcacnHttp : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.Create("rpclife_http_"));
        std::string users =
            WriteSecretFile(folder_.path(), "users", "procuser:Proc-Pass-1\npoller:Poller-Pass-2");
        setenv("ORVANTA_RPC_IDENTITY_FILE",
               WriteSecretFile(folder_.path(), "process", "procuser:Proc-Pass-1").c_str(), 1);
        ASSERT_TRUE(server_.Start({"--ncacn-http-port", "0", "--ntlm-credentials", users, "--require-privacy"}));
        ASSERT_GT(server_.ncacnHttpPort, 0);
    }
    void TearDown() override
    {
        TestWireIdentity::Install();  // the identity the other tests have
        unsetenv("ORVANTA_RPC_HTTP_IDENTITY_FILE");
    }
    void Point(CClientRpcConnection& c)
    {
        c.SetProtocol("ncacn_http");
        c.SetNetworkAddress("127.0.0.1");
        c.SetEndpoint(std::to_string(server_.ncacnHttpPort).c_str());
        c.SetRpcExceptionHandler(BareBonesRpcExceptionHandler);
        c.SetRpcRetrySleep(1);
    }
    uint32_t Add(CClientRpcConnection& c, uint32_t* sum)
    {
        uint32_t a = 40, b = 2, ret = 0;
        void* args[] = {&a, &b, sum};
        return NdrClientCallStatus(c.GetBindingHandle(), kRpcTestInterface, kTestAdd, args, &ret);
    }
    TestRegistryFolder folder_;
    DrainedTestServer server_;
};

TEST_F(NcacnHttp, tevraPollerBindsThroughTheRunTimeWithItsIdentityAtPacketPrivacy)
{
    setenv("ORVANTA_RPC_HTTP_IDENTITY_FILE",
           WriteSecretFile(folder_.path(), "poller", "poller:Poller-Pass-2").c_str(), 1);
    CClientRpcConnection c(CClientRpcConnection::CLIENT_TYPE_TEVRA_POLLER, "ncacn_http", nullptr, nullptr);
    EXPECT_STREQ(c.GetEndpoint(), "80");
    Point(c);
    ASSERT_EQ(c.CreateBinding(), 0);
    EXPECT_FALSE(c.HoldsTunnelBinding()) << "never through the tunnel";
    EXPECT_EQ(c.GetNumberInterfaces() > 0, true);
    uint32_t sum = 0;
    EXPECT_EQ(Add(c, &sum), 0u);
    EXPECT_EQ(sum, 42u);
    EXPECT_EQ(c.IsServerListening(), 0);
    EXPECT_EQ(c.FreeBinding(), 0);  // the run time's release
}

TEST_F(NcacnHttp, theExplicitIdentityIsTheOneTheCallsUse)
{
    // The poller's own identity carries every call from the binding's
    // first on, not the process's: a wrong password is refused at once.
    setenv("ORVANTA_RPC_HTTP_IDENTITY_FILE",
           WriteSecretFile(folder_.path(), "poller", "poller:wrong").c_str(), 1);
    CClientRpcConnection c(CClientRpcConnection::CLIENT_TYPE_TEVRA_POLLER, "ncacn_http", nullptr, nullptr);
    Point(c);
    EXPECT_EQ(c.CreateBinding(), long(ERROR_ACCESS_DENIED));
    EXPECT_NE(std::string(c.GetPrivacyProblem()).find("did not accept an encrypted"), std::string::npos);
    uint32_t sum = 0;
    EXPECT_EQ(Add(c, &sum), uint32_t(ERROR_ACCESS_DENIED));
}

TEST_F(NcacnHttp, impacketTalksToTheServersRpcOverHttpPort)
{
    std::string output;
    ASSERT_EQ(RunProgram({"/usr/bin/python3", "-B", std::string(ZAV_TEST_SOURCE_DIR) + "/tests/rpclife/impacket_ncacn_http.py",
                          std::to_string(server_.ncacnHttpPort), "poller", "Poller-Pass-2"},
                         60000, &output),
              0)
        << output;
    EXPECT_NE(output.find("upper OVER HTTP\n"), std::string::npos) << output;
    EXPECT_NE(output.find("length 9\n"), std::string::npos) << output;
}

TEST_F(NcacnHttp, otherClientTypesStillTakeTheTunnel)
{
    TestWireIdentity::AllowPlain(true);  // the tunnel without TLS
    CServerRpcConnection c;
    Point(c);
    c.SetHttpAddress("127.0.0.1");
    c.SetRpcRetryCount(1);
    // The tunnel's web extension is on the server's HTTP port, not here.
    ASSERT_EQ(c.CreateBinding(), 0);
    EXPECT_TRUE(c.HoldsTunnelBinding());
    EXPECT_EQ(c.FreeBinding(), 0);
}

}  // namespace

namespace {

TEST(Wire, rpcOverHttpPreamblesAreReadToTheirEndAndNoFurther)
{
    using dcerpc::HttpPreamble;
    struct Case {
        const char* name;
        bool client;  // the server's answer as the client reads it, else RPC_CONNECT
        std::string bytes;
        HttpPreamble result;
        size_t consumed;
    } cases[] = {
        {"banner", true, "ncacn_http/1.0\x05", HttpPreamble::kDone, 14},
        {"bannerBegun", true, "ncacn_ht", HttpPreamble::kMore, 0},
        {"proxyThenBanner", true, "HTTP/1.0 200 Success\r\n\r\nncacn_http/1.0", HttpPreamble::kDone, 38},
        {"proxyRefuses", true, "HTTP/1.0 503 Service Unavailable\r\n\r\n", HttpPreamble::kBad, 0},
        {"proxyHeadersBegun", true, "HTTP/1.0 200 OK\r\nServer: x\r\n", HttpPreamble::kMore, 0},
        {"somethingElse", true, "SSH-2.0-OpenSSH", HttpPreamble::kBad, 0},
        {"connect", false, "RPC_CONNECT host:80 HTTP/1.0\r\n\r\n\x05", HttpPreamble::kDone, 32},
        {"connectBegun", false, "RPC_CONN", HttpPreamble::kMore, 0},
        {"otherMethod", false, "GET / HTTP/1.0\r\n\r\n", HttpPreamble::kBad, 0},
        {"endless", false, "RPC_CONNECT " + std::string(5000, 'a'), HttpPreamble::kBad, 0},
    };
    for (const Case& c : cases) {
        size_t consumed = 0;
        auto parse = c.client ? dcerpc::ParseHttpChannelAnswer : dcerpc::ParseRpcConnectRequest;
        EXPECT_EQ(parse(c.bytes.data(), c.bytes.size(), &consumed), c.result) << c.name;
        EXPECT_EQ(consumed, c.consumed) << c.name;
    }
}

}  // namespace
