// Binding, calls and release through the tunnel against the testserver
// over HTTP and HTTPS: the framing on the wire, "NonSSL" and the ports, the
// attempt loop with its renewal of the session, long lines and cut
// replies, and the certificate-error answers.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "rpc/http_tunnel.h"
#include "platform/message_box.h"
#include "rpc/http_tunnel_exchange.h"
#include "rpcrt/uuid_util.h"
#include "testserver/test_interfaces.h"
#include "support/tunnel_support.h"

namespace {

using CT = CClientRpcConnection;

// Fields of one request-log line: path, status, body bytes.
struct Logged {
    std::string path;
    int status = 0;
    std::string body;
};

// Skips the 7 characters of the line's prefix, then takes path and status up to the next spaces
// and decodes the rest as pairs of hex digits. After the prefix, "/x 200 310a" gives path "/x",
// status 200 and the body "1" with a line feed. The status must be followed by a space.
Logged Parse(const std::string& line)
{
    Logged l;
    size_t a = line.find(' ', 7);
    size_t b = line.find(' ', a + 1);
    l.path = line.substr(7, a - 7);
    l.status = std::stoi(line.substr(a + 1, b - a - 1));
    for (size_t i = b + 1; i + 1 < line.size(); i += 2) l.body.push_back(char(std::stoi(line.substr(i, 2), nullptr, 16)));
    return l;
}

// Splits off at most count lines, because binary parameter data may follow the text lines of a
// body. A last piece without a line feed is left out: "0\n7\nab" with a count of 5 gives "0" and
// "7". Callers check the size before they index.
std::vector<std::string> Lines(const std::string& body, size_t count)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (lines.size() < count) {
        size_t lf = body.find('\n', pos);
        if (lf == std::string::npos) break;
        lines.push_back(body.substr(pos, lf - pos));
        pos = lf + 1;
    }
    return lines;
}

void Configure(CT& c, bool secure)
{
    c.SetProtocol(secure ? "ncacn_https" : "ncacn_http");
    c.SetHttpAddress("127.0.0.1");
    c.SetNetworkAddress("127.0.0.1");
}

// After the parameter count come triples of direction, address and size, where 0 sends and 1
// receives: two numbers go out and the sum comes back.
long Add(CT& c, uint32_t a, uint32_t b, uint32_t* sum)
{
    return c.DoHttpRpc("_CS_TestAdd", CT::CLIENT_TYPE_MAIN_SERVER, 3, 0, &a, 4, 0, &b, 4, 1, sum, 4);
}

class TunnelExchange : public TunnelFolder, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        TunnelFolder::SetUp();
        // Certificates are needed for the HTTPS runs alone.
        if (GetParam()) MakeCertificates();
    }
    bool Secure() const { return GetParam(); }
    bool StartServer(std::vector<std::string> extra = {})
    {
        // An empty certificate name starts the server for plain HTTP; extra holds further
        // command-line options, such as a forced status.
        return server.Start(dir, Secure() ? "good" : "", std::move(extra));
    }
    TunnelServer server;
};

}  // namespace

TEST_P(TunnelExchange, bindCallAndReleaseWithTheirFraming)
{
    ASSERT_TRUE(StartServer());
    CT c(CT::CLIENT_TYPE_MAIN_SERVER, nullptr, nullptr, nullptr);
    Configure(c, Secure());
    ASSERT_EQ(c.CreateBinding(), 0);
    EXPECT_NE(c.GetBindingHandle(), nullptr);
    ASSERT_EQ(c.GetNumberInterfaces(), 3);
    unsigned short major = 0, minor = 0;
    CString uuid, name;
    c.GetInterfaceInformation(1, major, minor, uuid, name);
    EXPECT_EQ(major, 1);
    EXPECT_STREQ(uuid, FormatUuid(kRpcTestInterface.syntax.uuid).c_str());
    EXPECT_STREQ(name, "RpcTest");

    // Plain requests end in "NonSSL", secure ones do not; the server checks it too.
    Logged bind = Parse(server.Log(1).at(0));
    // The log lines are taken in turn, one after each exchange, so this one belongs to the binding
    // and the next to the call.
    EXPECT_EQ(bind.path, std::string("/tmv/isapi/ZavIsapi.dll?ServerBinding2") + (Secure() ? "" : "NonSSL"));
    std::vector<std::string> lines = Lines(bind.body, 6);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "ncacn_ip_tcp");
    EXPECT_EQ(lines[1], "0");
    EXPECT_EQ(lines[2], "127.0.0.1");
    EXPECT_EQ(lines[3], "4022");

    uint32_t sum = 0;
    EXPECT_EQ(Add(c, 40, 2, &sum), 0);
    EXPECT_EQ(sum, 42u);
    Logged call = Parse(server.Log(1).at(0));
    lines = Lines(call.body, 8);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "0");
    EXPECT_EQ(lines[3], "_CS_TestAdd");
    EXPECT_EQ(lines[4], "8");
    EXPECT_EQ(lines[5], "4");

    // A single byte travels as the byte and 'a' and counts 2.
    uint32_t n = 1;
    uint8_t data = 0x5a, echoed = 0;
    // The echo returns the sum of its bytes, which for a single byte is the byte itself.
    EXPECT_EQ(c.DoHttpRpc("_CS_TestEchoBlock", CT::CLIENT_TYPE_MAIN_SERVER, 3, 0, &n, 4, 0, &data, 1, 1, &echoed, 1),
              0x5a);
    EXPECT_EQ(echoed, 0x5a);
    call = Parse(server.Log(1).at(0));
    // 4 bytes for n and 2 for the single byte.
    EXPECT_EQ(Lines(call.body, 8).at(4), "6");
    // The explicit length keeps the NULs of the little-endian n in the string. The literal is
    // split because the hex escape would otherwise take the 'a' as another digit.
    EXPECT_EQ(call.body.substr(call.body.size() - 6), std::string("\1\0\0\0\x5a" "a", 6));

    // Texts through the table: an empty text is one NUL; the out text reads
    // its bytes and drops the terminator.
    for (const char* text : {"", "dictation"}) {
        uint32_t cap = 16;
        char upper[16];
        // Filled with 'x', so that a missing terminator would show in the comparison below.
        std::memset(upper, 'x', sizeof upper);
        void* args[] = {const_cast<char*>(text), &cap, upper};
        EXPECT_EQ(CHttpTunnelExchange::CallByTable(c, "_CS_TestEchoText", 0, kRpcTestInterface.procedures[kTestEchoText],
                                                   args),
                  long(std::strlen(text)));
        EXPECT_STREQ(upper, std::string(text).empty() ? "" : "DICTATION");
        call = Parse(server.Log(1).at(0));
        // The text, its NUL and the 4 bytes of cap: 5 for the empty text, 14 for "dictation".
        EXPECT_EQ(Lines(call.body, 8).at(4), std::to_string(std::strlen(text) + 1 + 4));
        // The out text is announced with its whole capacity, whatever the length of the answer.
        EXPECT_EQ(Lines(call.body, 8).at(5), "16");
    }

    EXPECT_EQ(c.FreeBinding(), 0);
    EXPECT_EQ(c.GetBindingHandle(), nullptr);
    Logged freed = Parse(server.Log(1).at(0));
    EXPECT_EQ(freed.path, std::string("/tmv/isapi/ZavIsapi.dll?ServerFree2") + (Secure() ? "" : "NonSSL"));
    EXPECT_EQ(Lines(freed.body, 3).size(), 3u);
}

TEST_P(TunnelExchange, repeated503IsTriedTenTimesWithOneNewSession)
{
    ASSERT_TRUE(StartServer({"--http-status", "503"}));
    CT c(CT::CLIENT_TYPE_MAIN_SERVER, nullptr, nullptr, nullptr);
    Configure(c, Secure());
    // Kept to see that the session was replaced somewhere in the ten attempts.
    CRpcInternetSession* before = c.GetInternetSession();
    uint32_t sum = 0;
    // No binding is made first: the forced status answers whatever request arrives.
    EXPECT_EQ(Add(c, 1, 2, &sum), -433);
    EXPECT_EQ(CHttpTunnelExchange::LastAttempts(), 10);
    EXPECT_EQ(c.GetLastInternetError(), 503u);
    EXPECT_NE(c.GetInternetSession(), before);
    // The server's own count agrees with the client's, so each attempt really went over the wire.
    EXPECT_EQ(server.Log(10).size(), 10u);
}

TEST_P(TunnelExchange, httpStatusesGiveTheirCodesAndAreTriedAgain)
{
    const struct {
        const char* status;
        long code;
    } cases[] = {{"400", -437}, {"404", -436}, {"405", -435}, {"500", -434}};
    for (const auto& k : cases) {
        // The forced status is a start option, so each case needs a server of its own.
        TunnelServer s;
        ASSERT_TRUE(s.Start(dir, Secure() ? "good" : "", {"--http-status", k.status}));
        CT c(CT::CLIENT_TYPE_MAIN_SERVER, nullptr, nullptr, nullptr);
        Configure(c, Secure());
        // Three attempts instead of the ten seen without a setting; the count below proves that
        // the setting is followed.
        c.SetRpcRetryCount(3);
        EXPECT_EQ(c.CreateBinding(), k.code) << k.status;
        EXPECT_EQ(CHttpTunnelExchange::LastAttempts(), 3) << k.status;
        EXPECT_EQ(c.GetBindingHandle(), nullptr);
    }
}

TEST_P(TunnelExchange, failuresThenSuccessBindsOnALaterAttempt)
{
    ASSERT_TRUE(StartServer({"--http-status", "503", "--http-status-count", "2"}));
    CT c(CT::CLIENT_TYPE_MAIN_SERVER, nullptr, nullptr, nullptr);
    Configure(c, Secure());
    EXPECT_EQ(c.CreateBinding(), 0);
    // Two refusals and the success that follows them.
    EXPECT_EQ(CHttpTunnelExchange::LastAttempts(), 3);
    EXPECT_NE(c.GetBindingHandle(), nullptr);
}

TEST_P(TunnelExchange, aServerResultEqualToAnInternetCodeIsNotRunAgain)
{
    ASSERT_TRUE(StartServer());
    CT c(CT::CLIENT_TYPE_MAIN_SERVER, nullptr, nullptr, nullptr);
    Configure(c, Secure());
    ASSERT_EQ(c.CreateBinding(), 0);
    // Takes the binding's line out of the log.
    server.Log(1);
    // 47 bytes of 255 and one of 44: the echo answers their sum, 12029.
    uint8_t data[48], echoed[48];
    std::memset(data, 255, sizeof data);
    data[47] = 44;
    uint32_t n = 48;
    EXPECT_EQ(c.DoHttpRpc("_CS_TestEchoBlock", CT::CLIENT_TYPE_MAIN_SERVER, 3, 0, &n, 4, 0, data, 48, 1, echoed, 48),
              12029);
    // 12029 lies in the range that is tried again when the transport reports it. Here it is the
    // procedure's own result, and a repeat would run the procedure twice, so the attempt loop must
    // tell the two apart.
    EXPECT_EQ(CHttpTunnelExchange::LastAttempts(), 1);
    EXPECT_EQ(std::memcmp(data, echoed, 48), 0);
}

TEST_P(TunnelExchange, replyLinesOf255AreReadAndLongerOnesFail)
{
    const struct {
        const char* width;
        long result;
    } cases[] = {{"255", 0}, {"256", 12004}};
    for (const auto& k : cases) {
        TunnelServer s;
        ASSERT_TRUE(s.Start(dir, Secure() ? "good" : "", {"--result-line-width", k.width}));
        CT c(CT::CLIENT_TYPE_MAIN_SERVER, nullptr, nullptr, nullptr);
        Configure(c, Secure());
        c.SetRpcRetryCount(2);
        EXPECT_EQ(c.CreateBinding(), k.result) << k.width;
        uint32_t sum = 0;
        EXPECT_EQ(Add(c, 2, 3, &sum), k.result) << k.width;
        // A failed call leaves the caller's sum at 0.
        EXPECT_EQ(sum, k.result ? 0u : 5u);
        if (k.result) {
            // A line that is too long counts as a failure worth repeating, so both allowed
            // attempts are used.
            EXPECT_EQ(CHttpTunnelExchange::LastAttempts(), 2);
            EXPECT_EQ(c.GetLastInternetError(), 12004u);
        }
    }
}

TEST_P(TunnelExchange, aCutReplyFailsWithoutOverrunningTheCallersBuffer)
{
    ASSERT_TRUE(StartServer({"--truncate-reply", "20"}));
    CT c(CT::CLIENT_TYPE_MAIN_SERVER, nullptr, nullptr, nullptr);
    Configure(c, Secure());
    c.SetRpcRetryCount(1);
    uint32_t n = 64;
    // The 4 bytes past the 64 asked for are a guard: the reply is cut short, and filling the block
    // must not run beyond its declared size.
    uint8_t block[64 + 4];
    std::memset(block, 0xEE, sizeof block);
    EXPECT_EQ(c.DoHttpRpc("_CS_TestFetchBlock", CT::CLIENT_TYPE_MAIN_SERVER, 2, 0, &n, 4, 1, block, 64), 12004);
    // The guard alone is compared; what the first 64 bytes hold after a failure is left open.
    for (int i = 64; i < 68; ++i) EXPECT_EQ(block[i], 0xEE);
}

TEST_P(TunnelExchange, noServerGivesCannotConnect)
{
    // A port that was just free: nothing listens there.
    ASSERT_TRUE(StartServer());
    int port = Secure() ? server.httpsPort : server.httpPort;
    // The server has to be up first to learn a port, and stopped before the client is pointed at
    // it.
    server.child.Stop(SIGTERM);
    // Both ports are set to the same value, so either transport meets the closed one.
    SetHttpTunnelPorts(port, port);
    CT c(CT::CLIENT_TYPE_MAIN_SERVER, nullptr, nullptr, nullptr);
    Configure(c, Secure());
    c.SetRpcRetryCount(2);
    EXPECT_EQ(c.CreateBinding(), -427);
    EXPECT_EQ(CHttpTunnelExchange::LastAttempts(), 2);
    // The connection keeps the internet error 12029, while the caller gets the code it maps to,
    // -427.
    EXPECT_EQ(c.GetLastInternetError(), 12029u);
}

TEST_P(TunnelExchange, threadsOnOneConnectionTakeTurns)
{
    ASSERT_TRUE(StartServer());
    CT c(CT::CLIENT_TYPE_MAIN_SERVER, nullptr, nullptr, nullptr);
    Configure(c, Secure());
    ASSERT_EQ(c.CreateBinding(), 0);
    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    for (uint32_t t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // The threads share one connection and use different numbers, so a reply handed to the
            // wrong thread would usually show as a wrong sum. They count successes in an atomic
            // and leave the check to the main thread: 4 threads of 5 calls make 20.
            for (uint32_t i = 0; i < 5; ++i) {
                uint32_t sum = 0;
                if (Add(c, t, i, &sum) == 0 && sum == t + i) ++good;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(good, 20);
}

// Runs each test of the suite once per transport, including those defined further down.
INSTANTIATE_TEST_SUITE_P(Transports, TunnelExchange, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "https" : "http"; });

// The general-purpose POST: the body as given, the reply terminated after
// its bytes; a failing server is tried ten times.
TEST_P(TunnelExchange, generalPostSendsItsDataAndTerminatesTheReply)
{
    ASSERT_TRUE(StartServer());
    // Starts out null: DoHttp creates the session and hands it back through this variable, and the
    // caller deletes it.
    CRpcInternetSession* session = nullptr;
    const char body[] = "77\nclient\n1\n";
    char reply[64];
    // The fill makes the comparison below fail unless the reply was terminated.
    std::memset(reply, 'x', sizeof reply);
    std::string path = std::string("/tmv/isapi/ZavIsapi.dll?ServerFree2") + (Secure() ? "" : "NonSSL");
    EXPECT_EQ(DoHttp(session, body, int(std::strlen(body)), reply, 32, "127.0.0.1", path.c_str(), 0, Secure(),
                     server.httpPort),
              0u);
    ASSERT_NE(session, nullptr);
    EXPECT_STREQ(reply, "1702\r\n");  // no such binding
    // The body arrives byte for byte, without any framing added.
    EXPECT_EQ(Parse(server.Log(1).at(0)).body, body);
    delete session;
    // Set to null again, so that the next request opens a new session instead of using the deleted
    // one.
    session = nullptr;

    TunnelServer failing;
    ASSERT_TRUE(failing.Start(dir, Secure() ? "good" : "", {"--http-status", "500"}));
    EXPECT_EQ(long(DoHttp(session, "127.0.0.1", path.c_str(), 0, Secure(), failing.httpPort)), -434);
    EXPECT_EQ(failing.Log(10).size(), 10u);
    delete session;
}

// With the verbose flag an internet failure is shown once, on the last
// attempt; a cannot-connect at a secure binding is never shown.
TEST_P(TunnelExchange, verboseFailuresAreShownOnTheLastAttemptOnly)
{
    ASSERT_TRUE(StartServer({"--truncate-reply", "3"}));
    // Records the message boxes while it is in scope, so that they can be counted.
    ScopedMessageBoxRecorder boxes;
    CT c(CT::CLIENT_TYPE_MAIN_SERVER, nullptr, nullptr, nullptr);
    Configure(c, Secure());
    c.SetRpcRetryCount(3);
    c.SetVerbose(TRUE);
    EXPECT_EQ(c.CreateBinding(), 12004);
    EXPECT_EQ(CHttpTunnelExchange::LastAttempts(), 3);
    // Three failed attempts, one box.
    EXPECT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(c.GetVerbose(), TRUE);  // the caller's flag comes back

    int port = Secure() ? server.httpsPort : server.httpPort;
    server.child.Stop(SIGTERM);
    SetHttpTunnelPorts(port, port);
    EXPECT_EQ(c.CreateBinding(), -427);
    // The count carries on from the binding above: over plain HTTP the refused connection adds a
    // second box, over HTTPS it stays at one.
    EXPECT_EQ(boxes.Calls().size(), Secure() ? 1u : 2u);
}
