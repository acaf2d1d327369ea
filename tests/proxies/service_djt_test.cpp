// The job-transfer and transfer-target proxies against the testserver
// program, over TCP and through the HTTP tunnel: whole control blocks, the
// transfer-target token from registration to logoff, a transfer session
// block by block, the transcribed-check's text kept inside the caller's
// buffer, and the users one by one.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "common/records.h"
#include "proxies/service_fixture.h"
#include "rpc/djt_rpc_connection.h"
#include "rpc/djt_target_rpc_connection.h"
#include "testserver/service_handlers.h"

namespace {

// Checks two proxies against a server whose answers are mostly computed from what it receives, so
// an altered argument shows up as a wrong result. The parameterised tests run once over TCP and
// once through the tunnel, each with a fresh server and binding. The transfer-target calls also
// depend on a token held by the connection: RegisterClient has to come first, and
// LogoffAndShutdownClient ends its use. The plain tests need no server or start their own for one
// transport.
std::string Slot(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

class DJTProxy : public ServiceProxyTest<CDJTRpcConnection> {};

TEST_P(DJTProxy, controlBlockTravelsWhole)
{
    // Members not set below stay zero, because the digest covers the whole structure and not just
    // the sample values.
    _DJTControlBlock block{};
    std::strcpy(block.Text0, "\\\\source\\jobs");
    std::strcpy(block.Text605, "SITE-9");
    block.Value272 = -5;
    block.Short374 = 0x1234;
    block.Char604 = 'Y';
    // Six characters without a terminator, so a transfer that treated the field as text would
    // change the digest.
    std::memcpy(block.Chars594, "ABCDEF", 6);
    block.Value600 = 0x7F00FF01;
    // The server answers the digest plus 0, 1 or 2, which tells the three procedures apart. The
    // answer is a signed 32-bit number: a digest of 0x80000001 has to become -2147483647, and
    // widening it straight to a 64-bit long would give 2147483649 instead.
    const uint32_t digest = ServiceSampleDigest(&block, sizeof block);
    EXPECT_EQ(c_.ExecuteDigitalJobTransfer(&block), long(int32_t(digest)));
    EXPECT_EQ(c_.StartValidation(&block), long(int32_t(digest + 1)));
    EXPECT_EQ(c_.SynchronizeUsers(&block), long(int32_t(digest + 2)));
}

TEST_P(DJTProxy, channelSinkAndTrace)
{
    EXPECT_EQ(c_.DisconnectChannel(41), 42);
    // The channel counts thousands and the text's length is added: 3 * 1000 + 12. With -1 and an
    // empty text that leaves -1000.
    EXPECT_EQ(c_.SendSinkInformation(3, "udp:10.0.0.9"), 3012);
    EXPECT_EQ(c_.SendSinkInformation(-1, ""), -1000);
    EXPECT_EQ(c_.ForceTraceDump(), 0);
}

// Bool() yields false and true, which the generator turns into the suffixes "tcp" and "tunnel".
INSTANTIATE_TEST_SUITE_P(Transports, DJTProxy, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return TransportName(i.param); });

TEST(DJTProxyObject, typeEndpointAndRuntimeClass)
{
    CDJTRpcConnection c;
    EXPECT_EQ(c.GetClientType(), CClientRpcConnection::CLIENT_TYPE_DJT);
    c.SetProtocol("ncacn_ip_tcp");
    c.SetEndpointByClientType(c.GetClientType());
    EXPECT_STREQ(c.GetEndpoint(), "4025");
    EXPECT_STREQ(c.GetRuntimeClass()->m_lpszClassName, "CDJTRpcConnection");
    // This object was never bound, so the call ends in -9 without reaching a server.
    EXPECT_EQ(c.ForceTraceDump(), -9);
    CDJTTargetServerRpcConnection t;
    EXPECT_EQ(t.GetClientType(), CClientRpcConnection::CLIENT_TYPE_DJT_TARGET);
    t.SetProtocol("ncacn_np");
    t.SetEndpointByClientType(t.GetClientType());
    EXPECT_STREQ(t.GetEndpoint(), "\\pipe\\svsvrdjtif");
    // Starts nonzero so that the 0 below proves the proxy clears the out value even when no call
    // is made.
    DWORD job = 0xDEAD;
    EXPECT_EQ(t.GetNewJobNumber(&job), -9);
    EXPECT_EQ(job, 0u);
}

class DJTTargetProxy : public ServiceProxyTest<CDJTTargetServerRpcConnection> {
protected:
    // Precondition of the tests that call it. A failed ASSERT returns from this function only, so
    // the calling test still goes on.
    void Register()
    {
        DWORD token = 0;
        ASSERT_EQ(c_.RegisterClient("station-djt", "HOST", &token), 0);
        ASSERT_EQ(c_.GetToken(), token);
    }
};

TEST_P(DJTTargetProxy, registrationGivesTheTokenThatLaterCallsCarry)
{
    DWORD job = 0;
    EXPECT_EQ(c_.GetNewJobNumber(&job), 5);  // no token yet
    DWORD token = 0;
    ASSERT_EQ(c_.RegisterClient("station-djt", "HOST", &token), 0);
    EXPECT_GE(token, 0x30001u);
    EXPECT_EQ(c_.GetToken(), token);
    ASSERT_EQ(c_.GetNewJobNumber(&job), 0);
    EXPECT_GT(job, 7000u);

    // A refused registration keeps the token in place.
    DWORD other = 0;
    // A text of the form "status:N" makes the server answer N, which gives a refusal on demand.
    EXPECT_EQ(c_.RegisterClient("status:-263", "HOST", &other), -263);
    EXPECT_EQ(c_.GetToken(), token);
    EXPECT_EQ(c_.GetNewJobNumber(&job), 0);

    EXPECT_EQ(c_.LogonVoiceUser("jdoe", "Secret1"), 0);
    EXPECT_EQ(c_.LogonVoiceUser("jdoe", "wrong"), -263);
    EXPECT_EQ(c_.LogoffAndShutdownClient("station-djt"), 0);
    job = 0xDEAD;
    EXPECT_EQ(c_.GetNewJobNumber(&job), 5);  // the server forgot the token
    EXPECT_EQ(job, 0u);
}

TEST_P(DJTTargetProxy, transferSessionBlockByBlock)
{
    Register();
    DWORD session = 0;
    ASSERT_EQ(c_.InitiateDJTTransferSession(12, &session), 0);
    EXPECT_EQ(session, 121u);
    unsigned char bytes[3000];
    // Since 31 is odd, the pattern takes all 256 byte values before it repeats: 7, 38, and so on
    // to 255 at index 8, then 30. Lost or shifted bytes therefore alter the content.
    for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = uint8_t(i * 31 + 7);
    // A long block, a single byte and an empty one. With n = 0 the call is still made, and its
    // answer is the digest of no bytes plus 121 + 2 + 3.
    for (DWORD n : {DWORD(sizeof bytes), DWORD(1), DWORD(0)}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(c_.AcceptDJTTransferBlock(session, 2, 3, bytes, n),
                  long(int32_t(ServiceSampleDigest(bytes, n) + session + 2 + 3)));
    }
    // Characters without a terminator, and the byte that travels with an 'a'.
    const char name[] = {'j', 'o', 'b', '-', '1', '2'};
    // 0xC4 has to be added as 196; taken as a signed character it would count as -60.
    EXPECT_EQ(c_.CompleteDJTTransferSession(session, name, sizeof name, 0xC4),
              long(int32_t(ServiceSampleDigest(name, sizeof name) + session + 0xC4)));
}

TEST_P(DJTTargetProxy, transcribedTextStaysInsideTheCallersBuffer)
{
    Register();
    char buffer[40];
    // The fill marks what must not be written: only 32 of the 40 bytes are offered, so the last
    // eight have to survive.
    std::memset(buffer, '#', sizeof buffer);
    ASSERT_EQ(c_.CheckIfDJTJobHasBeenTranscribed(4, 5, buffer, 32), 0);
    EXPECT_STREQ(buffer, "transcribed 4/5");
    EXPECT_EQ(std::string(buffer + 32, 8), "########");

    // Cut to the caller's length, whatever the server sends.
    struct {
        DWORD a, n;
        const char* expected;
    } cases[] = {{4, 8, "transcr"}, {99, 8, "xxxxxxx"}, {99, 1, ""}};
    for (const auto& t : cases) {
        SCOPED_TRACE(std::to_string(t.a) + "/" + std::to_string(t.n));
        std::memset(buffer, '#', sizeof buffer);
        ASSERT_EQ(c_.CheckIfDJTJobHasBeenTranscribed(t.a, 1, buffer, t.n), 0);
        EXPECT_STREQ(buffer, t.expected);
        // The terminator counts within n: for n = 8, seven characters and the zero fill indexes 0
        // to 7, and index 8 keeps its mark. For n = 1 only the zero is written.
        EXPECT_EQ(buffer[t.n], '#');
    }
}

TEST_P(DJTTargetProxy, usersOneByOne)
{
    Register();
    ZAV_USERBLOCK user;
    std::memset(&user, 0x5A, sizeof user);
    ASSERT_EQ(c_.UserGetFirst(3, "", &user), 0);
    EXPECT_EQ(Slot(user.Text[0], sizeof user.Text[0]), "jdoe");
    EXPECT_EQ(Slot(user.Text[1], sizeof user.Text[1]), "Jane Doe");
    EXPECT_EQ(user.Flag, 3);
    // Continues from the position set by UserGetFirst. The list holds two users, so the call after
    // this one answers 18, the same status as for an unknown login.
    ASSERT_EQ(c_.UserGetNext(&user), 0);
    EXPECT_EQ(Slot(user.Text[0], sizeof user.Text[0]), "asmith");
    std::memset(&user, 0x5A, sizeof user);
    EXPECT_EQ(c_.UserGetNext(&user), 18);
    // Nothing of the failed call's record is left undefined.
    const ZAV_USERBLOCK zero{};
    // Compares every byte, so clearing just the start of each text would not be enough to remove
    // the 0x5A fill.
    EXPECT_EQ(std::memcmp(&user, &zero, sizeof user), 0);
    ASSERT_EQ(c_.UserGetFirst(0, "asmith", &user), 0);
    EXPECT_EQ(Slot(user.Text[0], sizeof user.Text[0]), "asmith");
    EXPECT_EQ(c_.UserGetFirst(0, "nobody", &user), 18);
}

TEST(DJTTargetTunnel, requestsCarryTheTriplesInTheirOrder)
{
    ServiceServer server;
    ASSERT_TRUE(server.Start());
    CDJTTargetServerRpcConnection c;
    ASSERT_EQ(ConnectService(c, server, true), 0);
    DWORD token = 0;
    ASSERT_EQ(c.RegisterClient("station-djt", "HOST", &token), 0);
    struct Case {
        const char* procedure;
        std::function<long()> call;
        // Numbers travel with the low byte first. The strings below are built with explicit
        // lengths because they contain zeros; without the 19, the first one would end after its
        // first byte.
        std::string inBytes;
    } cases[] = {
        // The byte count first, then the three numbers and the bytes.
        {"_DJTTARGET_AcceptDJTTransferBlock",
         [&c] { return c.AcceptDJTTransferBlock(0x79, 2, 3, reinterpret_cast<const unsigned char*>("abc"), 3); },
         std::string("\x03\0\0\0\x79\0\0\0\x02\0\0\0\x03\0\0\0abc", 19)},
        // The length first; the byte goes with an 'a'.
        {"_DJTTARGET_CompleteDJTTransferSession", [&c] { return c.CompleteDJTTransferSession(0x79, "job-12", 6, 0xC4); },
         std::string("\x06\0\0\0\x79\0\0\0job-12\xc4" "a", 16)},
        // The answer's room is not sent; the size follows the two numbers.
        {"_DJTTARGET_CheckIfDJTJobHasBeenTranscribed",
         [&c] {
             char text[16];
             return c.CheckIfDJTJobHasBeenTranscribed(4, 5, text, sizeof text);
         },
         std::string("\x04\0\0\0\x05\0\0\0\x10\0\0\0", 12)},
        {"_DJTTARGET_LogonVoiceUser", [&c] { return c.LogonVoiceUser("jdoe", "Secret1"); },
         std::string("jdoe\0Secret1\0", 13)},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.procedure);
        t.call();
        std::string line = server.WaitForLine(HexBytes(t.procedure));
        // Only the end of the line is compared, since other logged data comes before the
        // arguments.
        EXPECT_TRUE(EndsWith(line, HexBytes(t.inBytes))) << line;
    }
    c.FreeBinding();
}

INSTANTIATE_TEST_SUITE_P(Transports, DJTTargetProxy, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return TransportName(i.param); });

TEST(DJTTargetProxyRpc, noLoginMeansTheFirstUser)
{
    ServiceServer server;
    ASSERT_TRUE(server.Start());
    CDJTTargetServerRpcConnection c;
    ASSERT_EQ(ConnectService(c, server, false), 0);
    DWORD token = 0;
    ASSERT_EQ(c.RegisterClient("station-djt", "HOST", &token), 0);
    ZAV_USERBLOCK user{};
    ASSERT_EQ(c.UserGetFirst(1, nullptr, &user), 0);  // a unique text: none
    EXPECT_EQ(Slot(user.Text[0], sizeof user.Text[0]), "jdoe");
    c.FreeBinding();
}

}  // namespace
