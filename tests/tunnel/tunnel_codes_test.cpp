// Status mapping of the tunnel, the browser-version rule and the
// derivation of parameter triples from a procedure table.
#include <gtest/gtest.h>

#include <cstring>

#include "common/registry.h"
#include "rpc/http_tunnel.h"
#include "rpc/tunnel_params.h"
#include "support/tunnel_support.h"

// Checks the rules the tunnel client decides by, most of them on plain values without a server.
// Two tests pin how HTTP and internet errors become status codes and which of these are worth
// another attempt. The browser check reads its version from the registry and keeps the answer, so
// its test resets that answer between steps. The last test follows one procedure table through
// both directions: the client derives its parameter triples from it, and the server frame takes
// the resulting bytes apart again.
TEST(TunnelCodes, httpAndInternetErrorsMapToStatusCodes)
{
    const struct {
        long http;
        long status;
    } http[] = {{400, -437}, {404, -436}, {405, -435}, {500, -434}, {503, -433}, {401, 401}, {302, 302}};
    // A status without a code of its own, such as 401 or 302, comes back unchanged.
    for (const auto& c : http) EXPECT_EQ(HTTPErrorToKVError(c.http), c.status) << c.http;
    const struct {
        unsigned long error;
        long status;
    } internet[] = {{2, -426},         {12002, -465}, {12029, -427}, {12152, -427},
                    {12031, -464},     {12157, -425}, {12045, 12045}, {12004, 12004}};
    // Two errors can share a code, as 12029 and 12152 do with -427, so the mapping cannot be
    // reversed; 12045 and 12004 pass through as they are.
    for (const auto& c : internet) EXPECT_EQ(InternetErrorToKVError(c.error), c.status) << c.error;
}

// The cases sit on both sides of the range edges: 400 to 599 and 12001 to 12174 count as internet
// errors and are tried again, while 399, 600, 12000 and 12175 are neither. Among the negative
// codes the two answers can differ: -424, -425, -426 and -439 are internet errors that are not
// retried. No case is retried without being an internet error.
TEST(TunnelCodes, internetErrorsAndWhichAreTriedAgain)
{
    const struct {
        long status;
        int internet;
        int retry;
    } cases[] = {{399, 0, 0},    {400, 1, 1},    {599, 1, 1},    {600, 0, 0},    {12000, 0, 0}, {12001, 1, 1},
                 {12174, 1, 1},  {12175, 0, 0},  {-420, 1, 1},   {-421, 0, 0},   {-423, 0, 0},  {-424, 1, 0},
                 {-425, 1, 0},   {-426, 1, 0},   {-427, 1, 1},   {-429, 1, 1},   {-430, 0, 0},  {-433, 1, 1},
                 {-439, 1, 0},   {-440, 0, 0},   {-448, 0, 0},   {-464, 1, 1},   {-465, 1, 1},  {0, 0, 0},
                 {-314, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(IsInternetError(c.status), c.internet) << c.status;
        EXPECT_EQ(IsRetryableInternetError(c.status), c.retry) << c.status;
    }
}

TEST(TunnelCodes, browserVersionRule)
{
    const struct {
        const char* text;
        int usable;
    } cases[] = {{"4.72.3110.8", 1}, {"4.70.1300.0", 0}, {"4.71.0.0", 1}, {"5.0", 0},
                 {"6.0.2900.2180", 1}, {"3.99.0.0", 0}, {"", 0}, {"x.1.2.3", 0}};
    for (const auto& c : cases) EXPECT_EQ(IsUsableBrowserVersion(c.text), c.usable) << c.text;
}

class BrowserCheck : public TunnelFolder {};

TEST_F(BrowserCheck, absentValueIsUsableAnOldOneIsNotAndTheAnswerIsKept)
{
    // Nothing has been written to the key yet, so this is the absent value.
    EXPECT_EQ(CheckIEVersion(), 1);
    ResetIEVersionCheck();
    {
        CRegistry key("SOFTWARE\\Microsoft\\Internet Explorer", HKEY_LOCAL_MACHINE, 1, 0);
        ASSERT_TRUE(key.GetOpened());
        ASSERT_TRUE(key.SetValue("Version", "4.70.1300.0", REG_SZ));
    }
    EXPECT_EQ(CheckIEVersion(), 0);
    {
        CRegistry key("SOFTWARE\\Microsoft\\Internet Explorer", HKEY_LOCAL_MACHINE, 1, 0);
        ASSERT_TRUE(key.SetValue("Version", "6.0.2900.2180", REG_SZ));
    }
    EXPECT_EQ(CheckIEVersion(), 0);  // computed once per process
    // Dropping the kept answer makes the next check read the registry again, where 6.0.2900.2180
    // now stands.
    ResetIEVersionCheck();
    EXPECT_EQ(CheckIEVersion(), 1);

    // Without a usable component the binding fails at once.
    ResetIEVersionCheck();
    {
        CRegistry key("SOFTWARE\\Microsoft\\Internet Explorer", HKEY_LOCAL_MACHINE, 1, 0);
        ASSERT_TRUE(key.SetValue("Version", "5.0", REG_SZ));
    }
    CClientRpcConnection c(CClientRpcConnection::CLIENT_TYPE_MAIN_SERVER, "ncacn_http", "127.0.0.1", nullptr);
    c.SetProtocol("ncacn_http");
    c.SetHttpAddress("127.0.0.1");
    EXPECT_EQ(c.CreateBinding(), -439);
    CRpcInternetSession* session = nullptr;
    // The plain request is stopped by the same check; the cast lets its result be compared with a
    // negative code.
    EXPECT_EQ(long(DoHttp(session, "127.0.0.1", "/x", 0, 0, 1)), -439);
    // The answer kept now is 0, from "5.0"; without this reset later tests in the same process
    // would find the tunnel unusable.
    ResetIEVersionCheck();
}

TEST(TunnelParams, tripleSizesAndTableDerivation)
{
    // Bytes counted for the in and out totals.
    const struct {
        HttpTunnelParam p;
        int in, out;
    } sizes[] = {{{HTTP_IN, nullptr, 1}, 2, 0},      {{HTTP_IN, nullptr, 4}, 4, 0},
                 {{HTTP_IN, nullptr, 0}, 0, 0},      {{HTTP_IN, nullptr, -3}, 0, 0},
                 {{HTTP_IN_TEXT, nullptr, 0}, 1, 0}, {{HTTP_IN_TEXT, nullptr, 5}, 6, 0},
                 {{HTTP_OUT, nullptr, 8}, 0, 8},     {{HTTP_OUT_TEXT, nullptr, 7}, 0, 8}};
    // A single byte counts 2 on the way in, because a filler 'a' follows it. Texts count one more
    // than their size for the terminator, so an empty one still takes 1 byte, and zero or negative
    // sizes of plain data count nothing.
    for (const auto& s : sizes) {
        EXPECT_EQ(HttpTunnelInBytes(s.p), s.in);
        EXPECT_EQ(HttpTunnelOutBytes(s.p), s.out);
    }

    // (in string, in u8, in/out u32, in u32 cap, out string[cap], in u32 n, in array[n] of 2)
    const NdrParam params[] = {
        {NDR_STRING, NDR_IN, 0, 0, -1, -1},  {NDR_U8, NDR_IN, 0, 0, -1, -1},
        {NDR_U32, NDR_IN_OUT, 0, 0, -1, -1}, {NDR_U32, NDR_IN, 0, 0, -1, -1},
        {NDR_STRING, NDR_OUT, 0, 0, 3, -1},  {NDR_U32, NDR_IN, 0, 0, -1, -1},
        {NDR_ARRAY, NDR_IN, 2, 2, 5, -1},
    };
    const NdrProcedure proc = {0, "P", params, 7, true};
    char text[] = "abc";
    uint8_t byte = 7;
    uint32_t both = 1, cap = 10, n = 3;
    char out[10];
    uint16_t array[3] = {1, 2, 3};
    // One pointer for each table entry, in table order; numbers are passed by address too.
    void* args[] = {text, &byte, &both, &cap, out, &n, array};
    std::vector<HttpTunnelParam> triples;
    ASSERT_EQ(HttpTunnelParamsFromTable(proc, args, &triples), 0u);
    // Seven parameters give eight triples, because the in/out number appears once in each
    // direction. The out text has size 9: its capacity of 10 less the terminator. The array has 3
    // elements of 2 bytes, so 6.
    const int expect[][2] = {{HTTP_IN_TEXT, 3}, {HTTP_IN, 1}, {HTTP_IN, 4}, {HTTP_OUT, 4},
                             {HTTP_IN, 4},      {HTTP_OUT_TEXT, 9}, {HTTP_IN, 4}, {HTTP_IN, 6}};
    ASSERT_EQ(triples.size(), std::size(expect));
    for (size_t i = 0; i < triples.size(); ++i) {
        EXPECT_EQ(triples[i].direction, expect[i][0]) << i;
        EXPECT_EQ(triples[i].size, expect[i][1]) << i;
    }

    // The server takes the same in bytes apart by the same table.
    std::string in = std::string("abc") + '\0' + "\x07" "a" + std::string("\x01\0\0\0", 4) +
                     std::string("\x0a\0\0\0", 4) + std::string("\x03\0\0\0", 4) + std::string("\1\0\2\0\3\0", 6);
    HttpTunnelServerFrame frame;
    // The bytes add up to 24: 4 for the text with its NUL, 2 for the byte and its 'a', 4 for each
    // of the three numbers and 6 for the array.
    ASSERT_EQ(frame.Unmarshal(proc, reinterpret_cast<const uint8_t*>(in.data()), in.size()), 0u);
    EXPECT_STREQ(static_cast<char*>(frame.args()[0]), "abc");
    EXPECT_EQ(*static_cast<uint8_t*>(frame.args()[1]), 7);
    // The in/out number takes 4 bytes and the out text its full capacity of 10, terminator
    // included.
    EXPECT_EQ(frame.OutBytes(), 4u + 10u);
    // A single byte without its 'a', or bytes left over, do not match.
    std::string bad = in;
    // The text fills positions 0 to 3 and the byte is at 4, so 5 is its 'a'.
    bad[5] = 'b';
    EXPECT_EQ(frame.Unmarshal(proc, reinterpret_cast<const uint8_t*>(bad.data()), bad.size()), 1783u);
    EXPECT_EQ(frame.Unmarshal(proc, reinterpret_cast<const uint8_t*>((in + "x").data()), in.size() + 1), 1783u);
    // A null argument is refused.
    args[2] = nullptr;
    // The entry set to null is the in/out number, which must be readable and writable.
    EXPECT_EQ(HttpTunnelParamsFromTable(proc, args, &triples), 1780u);
}
