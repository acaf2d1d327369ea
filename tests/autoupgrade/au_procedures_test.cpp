// The fourteen procedures of the auto-upgrade interface against the test
// server's package store, over TCP and through the HTTP tunnel, the session
// rules of Connect and Disconnect, and the stop event.
#include <chrono>
#include <cstring>
#include <thread>

#include "support/au_fixture.h"
#include "common/registry.h"
#include "support/wait_until.h"

namespace {

// These tests call the interface's procedures one by one and check each answer; the parameter runs
// the same calls over TCP and through the tunnel. Connect yields a token, the package calls work
// within that session, and Disconnect clears the token, after which opening the package fails. The
// server keeps a current item for the session: GetSize, GetDate and TransferBuffer refer to it,
// and NextPackageItem moves it on. The last two tests look at the client side, namely the wait
// between attempts and the settings read from the registry.
class AutoUpgradeProcedures : public AutoUpgradeFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(AutoUpgradeProcedures, answerEveryProcedureOfAPackageSession)
{
    const std::string data = TestBytes(40000);
    AddItem("ZAV", "Clients", "QUILLET.EXE", "1.2.3.4", true, data, "2026-03-04 05:06:07");
    AddItem("ZAV", "Clients", "notes.txt", "0.0.0.1", false, "hello");
    ASSERT_TRUE(StartServer());
    CAutoUpgradeRpcConnection c("unit-client");
    Bind(c, GetParam());

    EXPECT_EQ(c.HelloProc(), 0);
    EXPECT_EQ(c.RedirectSinkTo("status:17"), 17);
    unsigned long token = 0;
    ASSERT_EQ(c.Connect("unit-client", "ZAV", "Clients", 0ul, 0ul, &token), 0);
    EXPECT_NE(token, 0u);
    EXPECT_EQ(c.GetToken(), token);
    EXPECT_TRUE(c.IsConnected());

    // On the heap because the block is over 18000 bytes; it is used again after the disconnect.
    auto block = std::make_unique<_AutoUpgradePackageBlock>();
    ASSERT_EQ(c.OpenPackage2(block.get()), 0);
    ASSERT_EQ(block->count, 2u);
    EXPECT_STREQ(block->items[0].name, "REQUIRED!QUILLET.EXE");
    EXPECT_STREQ(block->items[0].version, "1.2.3.4");
    EXPECT_EQ(block->items[0].size, 40000u);
    EXPECT_EQ(block->items[0].modified.year, 2026);
    EXPECT_EQ(block->items[0].modified.second, 7);
    EXPECT_STREQ(block->items[1].name, "notes.txt");

    EXPECT_EQ(c.OpenPackage(), 0);
    unsigned long size = 0;
    EXPECT_EQ(c.GetSize(&size), 0);
    EXPECT_EQ(size, 40000u);
    _qdTIMESTAMP_STRUCT date{};
    EXPECT_EQ(c.GetDate(&date), 0);
    EXPECT_EQ(date.hour, 5);
    _AutoUpgradePackageItem record{};
    // Asking for an item by name does not move the current one: the transfer below still reads
    // QUILLET.EXE.
    EXPECT_EQ(c.GetItemData("notes.txt", reinterpret_cast<unsigned char*>(&record), sizeof record), 0);
    EXPECT_EQ(record.size, 5u);
    char version[32] = {};
    EXPECT_EQ(c.GetVersionBlockInfo("QUILLET.EXE", reinterpret_cast<unsigned char*>(version), sizeof version), 0);
    EXPECT_STREQ(version, "1.2.3.4");
    EXPECT_EQ(c.RetrieveFileBlock(), 0);

    // TransferBuffer reads the current item, TransferBuffer2 a named one.
    std::string got;
    unsigned char buffer[ZAV_AU_TRANSFER_BLOCK];
    unsigned long count = 0;
    // A block that is not full ends the file. 40000 bytes come as 32768 and then 7232; a file of
    // exact blocks would end with an empty one.
    do {
        ASSERT_EQ(c.TransferBuffer(buffer, sizeof buffer, &count), 0);
        got.append(reinterpret_cast<char*>(buffer), count);
    } while (count == sizeof buffer);
    EXPECT_EQ(got, data);
    EXPECT_EQ(c.NextPackageItem(), 0);
    EXPECT_EQ(c.GetSize(&size), 0);
    EXPECT_EQ(size, 5u);
    // The package has two items, so a second step runs off its end and must be reported.
    EXPECT_NE(c.NextPackageItem(), 0);
    ASSERT_EQ(c.TransferBuffer2("notes.txt", buffer, sizeof buffer, &count), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), count), "hello");

    EXPECT_EQ(c.Disconnect(), 0);
    EXPECT_FALSE(c.IsConnected());
    EXPECT_EQ(c.GetToken(), 0u);
    // The session is gone on the server.
    EXPECT_NE(c.OpenPackage2(block.get()), 0);
}

TEST_P(AutoUpgradeProcedures, refusedConnectLeavesNoSession)
{
    ASSERT_TRUE(StartServer({"--au-connect-status", "-54"}));
    CAutoUpgradeRpcConnection c("unit-client");
    Bind(c, GetParam());
    // Preset to a nonzero value, to show that a refused Connect writes 0 itself.
    unsigned long token = 99;
    EXPECT_EQ(c.Connect("unit-client", "ZAV", "Clients", 0ul, 0ul, &token), -54);
    EXPECT_EQ(token, 0u);
    EXPECT_FALSE(c.IsConnected());
    // Disconnect without a session answers 0 and leaves the token 0.
    EXPECT_EQ(c.Disconnect(), 0);
    EXPECT_EQ(c.GetToken(), 0u);
}

TEST_P(AutoUpgradeProcedures, blockHoldsAtMost75Items)
{
    for (int i = 0; i < 80; ++i)
        AddItem("ZAV", "Many", "item" + std::to_string(i) + ".dat", "1.0.0.0", false, "x");
    ASSERT_TRUE(StartServer());
    CAutoUpgradeRpcConnection c("unit-client");
    Bind(c, GetParam());
    // The short arguments choose the Connect overload that takes no token pointer; the session is
    // opened all the same.
    ASSERT_EQ(c.Connect("unit-client", "ZAV", "Many", (unsigned short)0, (unsigned short)0), 0);
    auto block = std::make_unique<_AutoUpgradePackageBlock>();
    ASSERT_EQ(c.OpenPackage2(block.get()), 0);
    EXPECT_EQ(block->count, 75u);
    // Items count from 0, so item74.dat is the 75th and last that fits; the other five of the 80
    // are cut off.
    EXPECT_STREQ(block->items[74].name, "item74.dat");
}

INSTANTIATE_TEST_SUITE_P(Transports, AutoUpgradeProcedures, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "tunnel" : "tcp"; });

// Gives the same answer for every failure, so the retry count and the stop event are what can end
// the attempts.
long AlwaysRetry(unsigned long, int, int, int) { return -309; }

TEST_F(AutoUpgradeFixture, stopEventCutsARetryWaitShort)
{
    // Procedure 0 answers a fault: the handler asks for another attempt
    // after a wait of a minute, which the stop event ends.
    ASSERT_TRUE(StartServer({"--fault-opnum", "0"}));
    CAutoUpgradeRpcConnection c("unit-client");
    Bind(c, false, AlwaysRetry);
    c.SetRpcRetrySleep(60000);
    c.SetRpcRetryCount(5);
    // Stopped once the call has had its fault and this thread waits.
    const int caller = CurrentThreadId();
    std::thread stopper([&] {
        // Both conditions are needed: a request seen by the server shows that the call went out,
        // and a blocked thread that it is waiting. If they are not met within 10 seconds, the stop
        // comes too late for the time limit below.
        WaitUntil([&] { return server.Requests() >= 1 && ThreadBlocked(caller); }, 10000, 5);
        c.StopCommunications();
    });
    const auto start = std::chrono::steady_clock::now();
    long result = c.HelloProc();
    const auto took = std::chrono::steady_clock::now() - start;
    stopper.join();
    EXPECT_LT(took, std::chrono::seconds(10));
    // The caller gets the handler's own code back when the wait is cut short.
    EXPECT_EQ(result, -309);
}

TEST_F(AutoUpgradeFixture, registrySettingsSetAddressProtocolAndEndpoint)
{
    CAutoUpgradeRpcConnection c("unit-client");
    // Nothing has been written to the key yet, so loading reports -1.
    EXPECT_EQ(c.LoadSonvaleClientRegistrySettings(), -1);
    CRegistry key("SOFTWARE\\Orvanta\\Sonvale\\Client", HKEY_LOCAL_MACHINE, 1, 0);
    ASSERT_TRUE(key.SetValue("ServerRpcAddress", "upgrade.example.org.with.a.long.name", REG_SZ));
    ASSERT_TRUE(key.SetValue("RpcProtocol", "ncacn_ip_tcp", REG_SZ));
    EXPECT_EQ(c.LoadSonvaleClientRegistrySettings(), 0);
    // The name has 36 characters and 31 are kept, which leaves "upgrade.example.org.with.a.long".
    EXPECT_STREQ(c.GetNetworkAddress(), std::string("upgrade.example.org.with.a.long.name").substr(0, 31).c_str());
    EXPECT_STREQ(c.GetProtocol(), "ncacn_ip_tcp");
    // No endpoint was written to the key, so this is the value used without one.
    EXPECT_STREQ(c.GetEndpoint(), "4052");
}

}  // namespace
