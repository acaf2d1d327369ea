// What a connection holds and for how long: a release after the protocol
// changed, the management calls on a tunnel binding, the copy that takes
// another's binding, and the borrowed remote database channel after its
// source is reconnected or deleted, over TCP, the tunnel and HTTPS.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "rpcrt/rpc_runtime.h"
#include "rpc/http_tunnel.h"
#include "rpc/remote_db_connection.h"
#include "rpc/server_rpc_connection.h"
#include "rpclife/rpclife_support.h"
#include "support/tunnel_support.h"

namespace {

class BindingLifetime : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.Create("rpclife_life_"));
        TestWireIdentity::AllowPlain(true);  // bindings through the tunnel without TLS
        ASSERT_TRUE(server_.Start());
    }
    TestRegistryFolder folder_;
    DrainedTestServer server_;
};

TEST_F(BindingLifetime, aReleaseAfterAProtocolChangeFreesWhatWasHeld)
{
    struct Case {
        bool tunnelFirst;
        const char* then;
    } cases[] = {{true, "ncacn_ip_tcp"}, {true, "ncacn_np"}, {false, "ncacn_http"}, {false, "ncacn_https"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.tunnelFirst ? "tunnel then " : "tcp then ") + k.then);
        CServerRpcConnection c;
        PointAt(c, server_, k.tunnelFirst);
        ASSERT_EQ(c.CreateBinding(), 0);
        void* held = c.GetBindingHandle();
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(c.HoldsTunnelBinding(), k.tunnelFirst);
        c.SetProtocol(k.then);
        EXPECT_EQ(c.FreeBinding(), 0);
        EXPECT_EQ(c.GetBindingHandle(), nullptr);
        if (!k.tunnelFirst) {
            // The run-time handle is gone, not left behind.
            EXPECT_EQ(RpcMgmtIsServerListening(held), RPC_STATUS(RPC_S_CALL_FAILED_DNE));
        }
    }
    // The destructor releases by the same rule.
    for (bool tunnel : {true, false}) {
        auto c = std::make_unique<CServerRpcConnection>();
        PointAt(*c, server_, tunnel);
        ASSERT_EQ(c->CreateBinding(), 0);
        c->SetProtocol(tunnel ? "ncacn_ip_tcp" : "ncacn_http");
        c.reset();
    }
}

TEST_F(BindingLifetime, aBindingOfTheOtherKindIsReleasedByTheNextBinding)
{
    CServerRpcConnection c;
    PointAt(c, server_, false);
    ASSERT_EQ(c.CreateBinding(), 0);
    // The server takes a check-in only from a session it handed out.
    DWORD token = 0;
    ASSERT_EQ(c.RegisterClient("", "station-kinds", "HOST", "jdoe", 3, 1, &token), 0);
    void* runtime = c.GetBindingHandle();
    c.SetProtocol("ncacn_http");
    ASSERT_EQ(c.CreateBinding(), 0);
    EXPECT_TRUE(c.HoldsTunnelBinding());
    EXPECT_EQ(RpcMgmtIsServerListening(runtime), RPC_STATUS(RPC_S_CALL_FAILED_DNE));
    EXPECT_EQ(c.CheckinWithServer(), 0);
    c.SetProtocol("ncacn_ip_tcp");
    c.SetEndpoint(std::to_string(server_.rpcPort).c_str());
    ASSERT_EQ(c.CreateBinding(), 0);
    EXPECT_FALSE(c.HoldsTunnelBinding());
    EXPECT_EQ(c.CheckinWithServer(), 0);
}

TEST_F(BindingLifetime, managementCallsOnATunnelBindingAnswerInvalidBinding)
{
    CServerRpcConnection c;
    PointAt(c, server_, true);
    ASSERT_EQ(c.CreateBinding(), 0);
    ASSERT_TRUE(c.HoldsTunnelBinding());
    unsigned timeout = 77;
    EXPECT_EQ(c.IsServerListening(), long(RPC_S_INVALID_BINDING));
    EXPECT_EQ(c.GetComTimeout(&timeout), long(RPC_S_INVALID_BINDING));
    EXPECT_EQ(timeout, 77u);
    EXPECT_EQ(c.SetComTimeout(3), long(RPC_S_INVALID_BINDING));
    unsigned short major = 0, minor = 0;
    EXPECT_EQ(c.QueryInterfaceVersion(major, minor), 0);
    // Also when the protocol no longer says tunnel.
    c.SetProtocol("ncacn_ip_tcp");
    EXPECT_EQ(c.IsServerListening(), long(RPC_S_INVALID_BINDING));
    EXPECT_EQ(c.QueryInterfaceVersion(major, minor), 0);
    EXPECT_EQ(c.FreeBinding(), 0);
    // Unbound, the run time answers for itself.
    EXPECT_EQ(c.IsServerListening(), long(RPC_S_INVALID_BINDING));
}

TEST_F(BindingLifetime, aCopyReleasesItsOwnBindingBeforeTakingTheOthers)
{
    CServerRpcConnection a, b;
    PointAt(a, server_, false);
    PointAt(b, server_, false);
    ASSERT_EQ(a.CreateBinding(), 0);
    ASSERT_EQ(b.CreateBinding(), 0);
    // The server takes a check-in only from a session it handed out.
    DWORD token = 0;
    ASSERT_EQ(a.RegisterClient("", "station-copied", "HOST", "jdoe", 3, 1, &token), 0);
    void* own = b.GetBindingHandle();
    b = a;
    EXPECT_EQ(b.GetBindingHandle(), a.GetBindingHandle());
    EXPECT_EQ(RpcMgmtIsServerListening(own), RPC_STATUS(RPC_S_CALL_FAILED_DNE)) << "not leaked";
    EXPECT_EQ(b.CheckinWithServer(), 0);
    EXPECT_EQ(b.FreeBinding(), 0);  // lets go of the shared binding only
    EXPECT_EQ(a.CheckinWithServer(), 0);
}

class BorrowedChannel : public BindingLifetime, public ::testing::WithParamInterface<bool> {};

TEST_P(BorrowedChannel, followsAReconnectionAndAnswersMinusNineOnceItsSourceIsDeleted)
{
    auto source = std::make_unique<CServerRpcConnection>();
    PointAt(*source, server_, GetParam());
    ASSERT_EQ(source->CreateBinding(), 0);
    DWORD token = 0;
    ASSERT_EQ(source->RegisterClient("", "station-borrow", "HOST", "jdoe", 3, 1, &token), 0);
    auto channel = std::make_unique<CRemoteDBConnection>(source.get());
    EXPECT_EQ(channel->CheckinWithServer(), 0);

    ASSERT_EQ(source->FreeBinding(), 0);
    ASSERT_EQ(source->CreateBinding(), 0);
    EXPECT_EQ(channel->GetBindingHandle(), source->GetBindingHandle());
    EXPECT_EQ(channel->CheckinWithServer(), 0);

    source.reset();
    DWORD h = 0;
    EXPECT_EQ(channel->Exec(&h), -9);
    EXPECT_EQ(channel->CheckinWithServer(), -9);
    EXPECT_EQ(channel->GetBindingHandle(), nullptr);
    channel.reset();  // and its own end releases nothing
}

INSTANTIATE_TEST_SUITE_P(Transports, BorrowedChannel, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "tunnel" : "tcp"; });

class HttpsChannel : public TunnelFolder {};

DWORD AcceptOnce(DWORD, const char*, const char*, void* context)
{
    ++*static_cast<int*>(context);
    return kCertificateAnswerAccept;
}

TEST_F(HttpsChannel, aBorrowedChannelPassesWithTheCertificateAcceptedOnItsSource)
{
    MakeCertificates();
    TunnelServer server;
    ASSERT_TRUE(server.Start(dir, "untrusted"));
    int asked = 0;
    SetHttpCertificateErrorHandler(&AcceptOnce, &asked);
    CServerRpcConnection source;
    source.SetProtocol("ncacn_https");
    source.SetHttpAddress("127.0.0.1");
    source.SetNetworkAddress("127.0.0.1");
    source.SetRpcRetrySleep(1);
    source.SetRpcRetryCount(2);
    ASSERT_EQ(source.CreateBinding(), 0);
    EXPECT_EQ(asked, 1);
    SetHttpCertificateErrorHandler(nullptr, nullptr);

    // The server takes a check-in only from a session it handed out.
    DWORD token = 0;
    ASSERT_EQ(source.RegisterClient("", "station-https", "HOST", "jdoe", 3, 1, &token), 0);
    CRemoteDBConnection channel(&source);
    EXPECT_EQ(channel.CheckinWithServer(), 0) << channel.GetLastInternetError();
    EXPECT_EQ(channel.GetLastInternetError(), 0u);
    // Another connection of its own has accepted nothing.
    CServerRpcConnection other;
    other.SetProtocol("ncacn_https");
    other.SetHttpAddress("127.0.0.1");
    other.SetNetworkAddress("127.0.0.1");
    other.SetRpcRetryCount(1);
    EXPECT_NE(other.CreateBinding(), 0);
    EXPECT_EQ(other.GetLastInternetError(), DWORD(ERROR_INTERNET_INVALID_CA));
    EXPECT_EQ(source.FreeBinding(), 0);
}

}  // namespace
