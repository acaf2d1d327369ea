// The server connection's call pattern against the testserver program: the
// retry policy of the framework's handlers counted at the server, the
// server's own statuses, the token, -9 and -415, the pauses, the registry
// loaders and the class record.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "common/registry.h"
#include "platform/registry_api.h"
#include "rpcrt/rpc_runtime.h"
#include "rpc/server_rpc_connection.h"
#include "support/registry_folder.h"
#include "support/testserver_process.h"

namespace {

// What the connection's handler was asked, in order.
struct HandlerCall {
    unsigned long code;
    int attempt;
    int maxAttempts;
    int pauseMs;
};
// The handlers are plain functions with no object to write to, so what they see goes into this
// shared list. PointAt empties it; a test that uses one connection for several calls sees the
// entries add up.
std::vector<HandlerCall> g_calls;

// The call is noted before the framework's handler decides, so the last attempt is in the list
// too. Returning that handler's own answer keeps the real retry policy under test.
long RecordingDefault(unsigned long code, int attempt, int maxAttempts, int pauseMs)
{
    g_calls.push_back({code, attempt, maxAttempts, pauseMs});
    return DefaultRpcExceptionHandler(code, attempt, maxAttempts, pauseMs);
}
// Same recording around the other framework handler. The tables below expect it to end a call
// after one attempt even for 1726 and 1727, which the default handler lets run again.
long RecordingBareBones(unsigned long code, int attempt, int maxAttempts, int pauseMs)
{
    g_calls.push_back({code, attempt, maxAttempts, pauseMs});
    return BareBonesRpcExceptionHandler(code, attempt, maxAttempts, pauseMs);
}

// Sets up a direct TCP connection but does not bind; the tests call CreateBinding themselves. The
// retry count is left alone, so a test that needs a certain number sets it afterwards. A handler
// is always set here, and a test that wants none has to remove it after this call.
void PointAt(CServerRpcConnection& c, int port, RPCEXCEPTIONHANDLER handler, int sleepMs)
{
    c.SetProtocol("ncacn_ip_tcp");
    c.SetNetworkAddress("127.0.0.1");
    c.SetEndpoint(std::to_string(port).c_str());
    c.SetRpcExceptionHandler(handler);
    c.SetRpcRetrySleep(sleepMs);
    g_calls.clear();
}

// Measured on the steady clock, so a change of the system time cannot bend it. The cast cuts to
// whole milliseconds, which only shortens the value: 200.7 becomes 200 and still meets a lower
// bound of 200.
long Milliseconds(std::chrono::steady_clock::time_point since)
{
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since)
                    .count());
}

// A loopback port on which nothing listens.
int ClosedPort()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = -1;
    // The port in the address is still zero, so bind lets the system choose a free one and
    // getsockname reads the choice back. There is no listen, and the socket is closed before the
    // return. If either call fails the port stays -1, which the caller's check for a positive port
    // catches.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

TEST(ServerRpcConnection, failuresAreAttemptedAsTheHandlerAllows)
{
    constexpr int kSleep = 10;
    struct {
        const char* fault;
        RPCEXCEPTIONHANDLER handler;
        // The count is the total of attempts, not the repeats after the first: 10 gives ten
        // requests at the server and 1 gives a single one.
        int retryCount;
        long result;
        // Counted twice below, as requests the server saw and as calls of the handler. The two
        // agree because each attempt here reaches the server and fails there.
        int attempts;
        int pausesPerAttempt;  // the handler's own pause plus the interrupt check's
    } cases[] = {
        {"1726", RecordingDefault, 10, 1726, 10, 2},
        {"1726", RecordingDefault, 1, 1726, 1, 2},
        {"1727", RecordingDefault, 3, 1727, 3, 2},
        {"1723", RecordingDefault, 4, 1723, 4, 2},
        {"5", RecordingDefault, 10, 5, 1, 2},
        {"0xC0000005", RecordingDefault, 10, long(int32_t(0xC0000005u)), 1, 2},
        {"1726", RecordingBareBones, 10, 1726, 1, 1},
    };
    // The fault is an argument of the server's start, so each case needs a server of its own.
    for (const auto& t : cases) {
        SCOPED_TRACE(std::string(t.fault) + " retry count " + std::to_string(t.retryCount));
        TestServerProcess server;
        // 36 is the number of CheckinWithServer, the call made below; the fault is set for that
        // procedure alone.
        ASSERT_TRUE(server.Start({"--fault-opnum", "36", "--fault-status", t.fault}, false));
        CServerRpcConnection c;
        PointAt(c, server.rpcPort, t.handler, kSleep);
        c.SetRpcRetryCount(t.retryCount);
        ASSERT_EQ(c.CreateBinding(), 0);
        // Taken after CreateBinding, so requests made for the binding itself do not count as
        // attempts.
        long before = server.Requests();
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(c.CheckinWithServer(), t.result);
        long elapsed = Milliseconds(start);
        EXPECT_EQ(server.Requests() - before, t.attempts);
        ASSERT_EQ(g_calls.size(), size_t(t.attempts));
        for (int i = 0; i < t.attempts; ++i) {
            // The handler gets the code unsigned while the call returns it as a signed 32-bit
            // value. Going through int32_t makes them comparable: 0xC0000005 becomes -1073741819
            // on both sides.
            EXPECT_EQ(long(int32_t(g_calls[i].code)), t.result);
            EXPECT_EQ(g_calls[i].attempt, i + 1);
            EXPECT_EQ(g_calls[i].maxAttempts, t.retryCount);
            EXPECT_EQ(g_calls[i].pauseMs, kSleep);
        }
        // Sleeps last at least what they were asked for.
        EXPECT_GE(elapsed, long(t.attempts * t.pausesPerAttempt * kSleep));
    }
}

TEST(ServerRpcConnection, successAfterAFailedAttemptGivesTheProceduresStatus)
{
    TestServerProcess server;
    ASSERT_TRUE(server.Start({}, false));
    struct {
        const char* name;
        RPCEXCEPTIONHANDLER handler;
        long result;
        int attempts;
    } cases[] = {
        {"fail-once:1727", RecordingDefault, 0, 2},
        {"fail-once:1726", RecordingDefault, 0, 2},
        {"fail-once:1722", RecordingDefault, 1722, 1},
        {"fail-once:1727", RecordingBareBones, 1727, 1},
    };
    // The loop variable has to stay a reference: the name below takes the case's index from its
    // address, and a copy would not lie in the array.
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        CServerRpcConnection c;
        PointAt(c, server.rpcPort, t.handler, 1);
        ASSERT_EQ(c.CreateBinding(), 0);
        // One server runs through the whole table, so its counter keeps growing and only the
        // difference belongs to this case.
        long before = server.Requests();
        // Each name fails once at the server: a fresh one per case.
        std::string name = std::string(t.name) + ":" + std::to_string(&t - cases);
        // The name steers the server. "fail-once:1727" stands in the table twice, and the index
        // makes it "fail-once:1727:0" and "fail-once:1727:3"; without it the last case would meet
        // a name that has already failed and would succeed.
        EXPECT_EQ(c.ShutdownClient(name.c_str()), t.result);
        EXPECT_EQ(server.Requests() - before, t.attempts);
        // One entry in each case, also where two attempts were made: the handler is asked about
        // the failed attempt, not about the one that succeeds.
        EXPECT_EQ(g_calls.size(), 1u);
    }
}

TEST(ServerRpcConnection, unreachableServerEndsAfterOneAttempt)
{
    int port = ClosedPort();
    ASSERT_GT(port, 0);
    CServerRpcConnection c;
    PointAt(c, port, RecordingDefault, 1);
    c.CreateBinding();  // the binding is made; the server's interface list cannot be read
    ASSERT_NE(c.GetBindingHandle(), nullptr);
    // Trying to read the interface list may already have asked the handler, so the list is emptied
    // again to hold the next call alone.
    g_calls.clear();
    EXPECT_EQ(c.ExecuteBareRPCCall(), long(RPC_S_SERVER_UNAVAILABLE));  // the code, not the handler's -310
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].code, RPC_S_SERVER_UNAVAILABLE);
    EXPECT_EQ(g_calls[0].attempt, 1);
    // No retry count was set in this test, so 10 is the connection's default. The handler was
    // offered ten attempts and still ended the call after the first.
    EXPECT_EQ(g_calls[0].maxAttempts, 10);
}

TEST(ServerRpcConnection, statusesOfTheServerEndTheCallAtOnce)
{
    TestServerProcess server;
    ASSERT_TRUE(server.Start({}, false));
    CServerRpcConnection c;
    PointAt(c, server.rpcPort, RecordingDefault, 1);
    ASSERT_EQ(c.CreateBinding(), 0);
    // Statuses that equal retryable codes are results, not failures.
    for (long status : {0L, -309L, -310L, 1726L, 1727L, 12029L, -1L}) {
        SCOPED_TRACE(status);
        long before = server.Requests();
        std::string name = "status:" + std::to_string(status);
        EXPECT_EQ(c.ShutdownClient(name.c_str()), status);
        EXPECT_EQ(server.Requests() - before, 1);
        // The list is not emptied between statuses, so this holds for all statuses tried so far,
        // not just the current one.
        EXPECT_TRUE(g_calls.empty());
    }
}

TEST(ServerRpcConnection, tokenComesFromRegistrationAndTravelsWithCalls)
{
    TestServerProcess server;
    ASSERT_TRUE(server.Start({}, false));
    CServerRpcConnection c;
    PointAt(c, server.rpcPort, RecordingDefault, 1);
    ASSERT_EQ(c.CreateBinding(), 0);

    DWORD token = 0;
    EXPECT_EQ(c.RegisterClient("", "station-1", "HOST", "user", 3, 1, &token), 0);
    EXPECT_GE(token, 0x10001u);
    EXPECT_EQ(c.GetToken(), token);
    LONG echoed = 0;
    // The server answers with the difference of the two arguments, 7 - 3 = 4, so swapped arguments
    // would give -4. The count parameter brings back the token that came with the call.
    EXPECT_EQ(c.GetUserCountBySiteUniqueIdandClientType(7, 3, &echoed), 4);  // p1 - p2: arguments in order
    EXPECT_EQ(DWORD(echoed), token);

    DWORD again = 0;
    EXPECT_EQ(c.RegisterClient("", "station-1", "HOST", "user", 3, 1, &again), 0);
    // The same client data gives a new token, and the next call shows that the connection sends
    // the new one in place of the old.
    EXPECT_NE(again, token);
    EXPECT_EQ(c.GetUserCountBySiteUniqueIdandClientType(0, 0, &echoed), 0);
    EXPECT_EQ(DWORD(echoed), again);

    // A status of the server: the token it sent back (0) becomes the connection's.
    DWORD refused = 55;
    // The call itself went through and only its status is an error, so the out value counts:
    // neither the preset 55 nor the earlier token survives.
    EXPECT_EQ(c.RegisterClient("", "status:-353", "HOST", "user", 3, 1, &refused), -353);
    EXPECT_EQ(c.GetToken(), 0u);

    unsigned char log[] = {1, 2, 3, 4, 5};
    EXPECT_EQ(c.UploadMSINFOLog(log, 5, "client.log"), 5);
    EXPECT_EQ(c.UploadEnvironmentData(nullptr), 0);
    // Eight-byte elements give the buffer the alignment a record may need, and the vector zeroes
    // it. The division covers the whole record only while its size is a multiple of eight.
    std::vector<uint64_t> record(ZAV_ENVIRONMENT_RECORD_SIZE / 8);
    EXPECT_EQ(c.UploadEnvironmentData(reinterpret_cast<_RPCEnvironmentDataRecord*>(record.data())), 1);
    // The refused registration left no session: the check-in is refused
    // until a registration hands one out.
    EXPECT_EQ(c.CheckinWithServerWithActivity(), -9);
    ASSERT_EQ(c.RegisterClient("", "station-1", "HOST", "user", 3, 1, &again), 0);
    EXPECT_EQ(c.CheckinWithServerWithActivity(), 0);
    EXPECT_EQ(c.ExecuteBareRPCCall(), 0);
}

TEST(ServerRpcConnection, failedRegistrationKeepsTheCallersTokenValue)
{
    TestServerProcess server;
    // 1 is the number of RegisterClient, so the registration itself is what fails.
    ASSERT_TRUE(server.Start({"--fault-opnum", "1", "--fault-status", "1726"}, false));
    CServerRpcConnection c;
    PointAt(c, server.rpcPort, RecordingDefault, 1);
    c.SetRpcRetryCount(2);
    ASSERT_EQ(c.CreateBinding(), 0);
    DWORD token = 77;
    EXPECT_EQ(c.RegisterClient("", "station-1", "HOST", "user", 3, 1, &token), 1726);
    EXPECT_EQ(g_calls.size(), 2u);
    // Unlike a status from the server, a failed call brings no token back. The variable keeps its
    // preset 77, and the connection takes that value over as its token.
    EXPECT_EQ(c.GetToken(), 77u);
    // No place for the token: nothing is called and the connection stays unregistered.
    EXPECT_EQ(c.RegisterClient("", "station-1", "HOST", "user", 3, 1, nullptr), long(RPC_X_NULL_REF_POINTER));
    EXPECT_EQ(c.GetToken(), 0u);
}

TEST(ServerRpcConnection, withoutBindingOrHandlerNothingIsCalled)
{
    TestServerProcess server;
    ASSERT_TRUE(server.Start({}, false));
    struct {
        const char* what;
        bool handler;
        bool bind;
    } cases[] = {{"nothing", false, false}, {"handler only", true, false}, {"bound without handler", false, true}};
    // The call needs both a binding and a handler. The cases leave out both, then the binding,
    // then the handler, and each has to end in -9 without a request.
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        CServerRpcConnection c;
        PointAt(c, server.rpcPort, RecordingDefault, 1);
        if (t.bind) {
            ASSERT_EQ(c.CreateBinding(), 0);
        }
        // Removed only after the binding is made, because PointAt has set one.
        if (!t.handler) c.SetRpcExceptionHandler(nullptr);
        long before = server.Requests();
        EXPECT_EQ(c.CheckinWithServer(), -9);
        EXPECT_EQ(c.ExecuteBareRPCCall(), -9);
        EXPECT_EQ(c.ShutdownClient("x"), -9);
        LONG count = 0;
        EXPECT_EQ(c.GetUserCountBySiteUniqueIdandClientType(1, 2, &count), -9);
        DWORD token = 42;
        EXPECT_EQ(c.RegisterClient("", "a", "b", "c", 1, 1, &token), -9);
        // Even with nothing sent, the connection takes the caller's preset as its token.
        EXPECT_EQ(c.GetToken(), 42u);
        EXPECT_EQ(server.Requests() - before, 0);
        EXPECT_TRUE(g_calls.empty());
    }
}

TEST(ServerRpcConnection, tunnelRefusesWhatItDoesNotOffer)
{
    CServerRpcConnection c;  // no handler, no binding: the tunnel path checks neither
    c.SetProtocol("ncacn_http");
    LONG count = 0;
    unsigned char log[] = {1};
    // The calls refused with -415 include numbers 181 and 185, which the table test below shows
    // without a tunnel name.
    EXPECT_EQ(c.GetUserCountBySiteUniqueIdandClientType(1, 2, &count), -415);
    EXPECT_EQ(c.UploadMSINFOLog(log, 1, "client.log"), -415);
    EXPECT_EQ(c.UploadEnvironmentData(nullptr), -415);
    EXPECT_EQ(c.CheckinWithServerWithActivity(), -415);
    // This one has a tunnel name, so it gets past the refusal. No address is set and the outcome
    // is left open; it only must not be one of the two refusal codes.
    EXPECT_NE(c.CheckinWithServer(), -9);
    EXPECT_NE(c.CheckinWithServer(), -415);
}

TEST(ServerRpcConnection, tableGivesTokensAndTunnelNames)
{
    struct {
        uint16_t opnum;
        const char* name;
        bool token;
        const char* tunnel;
    } cases[] = {
        {1, "RegisterClient", false, "_CS_RegisterClient"},
        {11, "ShutdownClient", false, "_CS_ShutdownClient"},
        {31, "ExecuteBareRPCCall", false, "_CS_ExecuteBareRPCCall"},
        {36, "CheckinWithServer", true, "_CS_CheckinWithServer"},
        {181, "GetUserCountBySiteUniqueIdandClientType", true, nullptr},
        {185, "CheckinWithServerWithActivity", true, nullptr},
    };
    // Numbers run from 0, so 185, the last one in the cases, is also the highest.
    EXPECT_EQ(ServerMainRpcInterface.procedureCount, 186);
    EXPECT_EQ(ServerMainRpcInterface.syntax.major, 95);
    EXPECT_EQ(ServerMainRpcInterface.syntax.minor, 1);
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        const ZavMainProcedure* row = FindMainProcedure(t.opnum);
        ASSERT_NE(row, nullptr);
        // The array is indexed by procedure number, so an entry added or dropped in the middle
        // would shift the ones after it. Name and number are both compared to catch that.
        EXPECT_STREQ(ServerMainRpcInterface.procedures[t.opnum].name, t.name);
        EXPECT_EQ(ServerMainRpcInterface.procedures[t.opnum].opnum, t.opnum);
        EXPECT_EQ(row->hasToken, t.token);
        if (t.tunnel) {
            EXPECT_STREQ(row->tunnelName, t.tunnel);
            // Looking up by tunnel name has to lead to the very same row, not to an equal one.
            EXPECT_EQ(FindMainProcedureByTunnelName(t.tunnel), row);
        } else {
            EXPECT_EQ(row->tunnelName, nullptr);
        }
        // Every tunnel descriptor names a parameter, never the token.
        for (uint8_t i = 0; i < row->tunnelCount; ++i) {
            EXPECT_LT(row->tunnel[i].param, ServerMainRpcInterface.procedures[t.opnum].paramCount);
            // In a procedure with a token, parameter 0 is the token, so no tunnel descriptor may
            // point there.
            EXPECT_FALSE(row->hasToken && row->tunnel[i].param == 0);
        }
    }
    EXPECT_EQ(FindMainProcedure(54), nullptr);  // a number that no row describes
}

TEST(ServerRpcConnection, classRecord)
{
    CServerRpcConnection c;
    const CRuntimeClass* cls = c.GetRuntimeClass();
    EXPECT_STREQ(cls->m_lpszClassName, "CServerRpcConnection");
    EXPECT_EQ(cls->m_pBaseClass, RUNTIME_CLASS(CClientRpcConnection));
    EXPECT_EQ(cls->m_wSchema, 0xFFFFu);
    // Schema 0xFFFF and no create function mark a class that has run-time type information but
    // cannot be created by name.
    EXPECT_EQ(cls->m_pfnCreateObject, nullptr);
    EXPECT_TRUE(c.IsKindOf(RUNTIME_CLASS(CClientRpcConnection)));
    EXPECT_EQ(c.GetClientType(), CClientRpcConnection::CLIENT_TYPE_MAIN_SERVER);
    EXPECT_STREQ(c.GetProtocol(), "");
    EXPECT_EQ(c.GetToken(), 0u);
    void* block = MIDL_user_allocate(64);
    ASSERT_NE(block, nullptr);
    MIDL_user_free(block);
}

using ServiceRegistry = RegistryFolder;

TEST_F(ServiceRegistry, loadersNeedAddressAndProtocol)
{
    struct {
        const char* key;
        int (CServerRpcConnection::*load)();
    } cases[] = {{"VR", &CServerRpcConnection::LoadVRRegistrySettings},
                 {"DJT", &CServerRpcConnection::LoadDJTRegistrySettings}};
    for (const auto& t : cases) {
        SCOPED_TRACE(t.key);
        std::string path = std::string("SOFTWARE\\Orvanta\\Sonvale\\") + t.key;
        CServerRpcConnection c;
        // Old values that differ from those written below, so a load that took over only the
        // address would show.
        c.SetNetworkAddress("old-host");
        c.SetProtocol("ncacn_np");
        // Nothing has been written yet, so the load reports 0; its side effect, the key, is
        // checked next.
        EXPECT_EQ((c.*t.load)(), 0);
        {
            CRegistry key(path.c_str(), HKEY_LOCAL_MACHINE, 0, 1);
            EXPECT_TRUE(key.GetOpened());  // the loader made the key
            CRegistry write(path.c_str(), HKEY_LOCAL_MACHINE, 1, 0);
            write.SetValue("ZAVServerAddress", (std::string(t.key) + "-host").c_str(), REG_SZ);
        }
        EXPECT_EQ((c.*t.load)(), 0);  // the protocol is missing: nothing changes
        EXPECT_STREQ(c.GetNetworkAddress(), "old-host");
        EXPECT_STREQ(c.GetProtocol(), "ncacn_np");
        {
            CRegistry write(path.c_str(), HKEY_LOCAL_MACHINE, 1, 0);
            write.SetValue("ZAVServerProtocol", "ncacn_ip_tcp", REG_SZ);
        }
        // Only now are both values present, and they are taken over together. The host name
        // carries the key's name, so a loader that read the other key would not match.
        EXPECT_EQ((c.*t.load)(), 1);
        EXPECT_EQ(std::string(c.GetNetworkAddress()), std::string(t.key) + "-host");
        EXPECT_STREQ(c.GetProtocol(), "ncacn_ip_tcp");
        EXPECT_EQ(c.GetBindingHandle(), nullptr);  // loading never binds
    }
}

}  // namespace
