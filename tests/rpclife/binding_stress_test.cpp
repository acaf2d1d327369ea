// The server connection as the framework uses it: calls on several threads
// (the window thread, the check-in thread, the database pool's borrowed
// channel) while another thread rebinds, changes the protocol between TCP
// and the tunnel, releases, re-registers and copies the token.  Run in the
// sanitizer build, a binding freed under a running call shows at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "rpc/remote_db_connection.h"
#include "rpc/server_rpc_connection.h"
#include "rpclife/rpclife_support.h"
#include "support/wait_until.h"

namespace {

using Clock = std::chrono::steady_clock;

TEST(BindingStress, callsOnSeveralThreadsSurviveRebindsProtocolChangesAndReleases)
{
    TestRegistryFolder folder;
    ASSERT_TRUE(folder.Create("rpclife_stress_"));
    TestWireIdentity::AllowPlain(true);  // bindings through the tunnel without TLS
    DrainedTestServer server;
    ASSERT_TRUE(server.Start());

    auto source = std::make_unique<CServerRpcConnection>();
    PointAt(*source, server, false);
    ASSERT_EQ(source->CreateBinding(), 0);
    DWORD token = 0;
    ASSERT_EQ(source->RegisterClient("", "station-stress", "HOST", "jdoe", 3, 1, &token), 0);
    CRemoteDBConnection channel(source.get());

    std::atomic<bool> stopSource{false}, stopChannel{false};
    std::atomic<long> sourceAnswers{0}, channelAnswers{0}, calls{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            unsigned short major = 0, minor = 0;
            CString uuid, name;
            while (!stopSource) {
                long r = t == 0 ? source->CheckinWithServer() : source->ExecuteBareRPCCall();
                if (r == 0) ++sourceAnswers;
                ++calls;
                // The framework copies a new token into its database pool.
                if (t == 0 && channel.GetToken() != source->GetToken()) channel.SetToken(source->GetToken());
                source->GetInterfaceInformation(0, major, minor, uuid, name);
                (void)source->GetNumberInterfaces();
                (void)source->IsServerListening();
            }
        });
    std::atomic<long> channelCalls{0};
    std::thread channelThread([&] {
        while (!stopChannel) {
            if (channel.CheckinWithServer() == 0) ++channelAnswers;
            ++calls;
            ++channelCalls;
        }
    });

    const auto end = Clock::now() + std::chrono::seconds(3);
    int cycle = 0;
    while (Clock::now() < end) {
        switch (cycle++ % 5) {
        case 0:  // over TCP, replacing whatever was held
            source->SetProtocol("ncacn_ip_tcp");
            source->SetEndpoint(std::to_string(server.rpcPort).c_str());
            EXPECT_EQ(source->CreateBinding(), 0);
            break;
        case 1:  // the check-in thread's reconnection
            EXPECT_EQ(source->CreateBinding(), 0);
            source->RegisterClient("", "station-stress", "HOST", "jdoe", 3, 1, &token);
            break;
        case 2:  // through the tunnel, replacing the run-time binding
            source->SetProtocol("ncacn_http");
            EXPECT_EQ(source->CreateBinding(), 0);
            break;
        case 3:  // the protocol changes while a tunnel binding is held, then it goes
            source->SetProtocol("ncacn_ip_tcp");
            EXPECT_EQ(source->FreeBinding(), 0);
            break;
        case 4:  // a short pause lets the calling threads run between two changes
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            break;
        }
    }
    source->SetProtocol("ncacn_ip_tcp");
    source->SetEndpoint(std::to_string(server.rpcPort).c_str());
    ASSERT_EQ(source->CreateBinding(), 0);
    EXPECT_EQ(source->CheckinWithServer(), 0);
    EXPECT_EQ(channel.CheckinWithServer(), 0) << "the channel follows the last binding";

    // The source goes while the channel keeps calling: it ends unbound.
    stopSource = true;
    for (auto& t : threads) t.join();
    source.reset();
    // A few of the channel's calls are made with the source gone.
    const long before = channelCalls.load();
    EXPECT_TRUE(WaitUntil([&] { return channelCalls.load() >= before + 3; }, 20000, 1));
    stopChannel = true;
    channelThread.join();
    EXPECT_EQ(channel.CheckinWithServer(), -9);

    EXPECT_GT(sourceAnswers.load(), 0);
    EXPECT_GT(channelAnswers.load(), 0);
    EXPECT_GT(calls.load(), 50);
}

}  // namespace
