// The independent NDR check of the main interface: real calls of the server
// connection (its own procedure rows, its own run time) go to a peer on
// loopback whose stubs come from python3-impacket's NDR classes.  The peer
// compares the request stub we send with impacket's encoding of the same
// values; the values it answers in impacket's encoding must arrive here
// unchanged.  One procedure for each NDR shape the interface uses: strings,
// a 1-byte value between strings, an in/out text, a record both ways,
// conformant arrays of numbers and of records sized by a count, a record
// behind a unique pointer (fragmented) and a null unique pointer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/records.h"
#include "common/timestamp.h"
#include "support/child_process.h"
#include "rpc/server_rpc_connection.h"
#include "support/testserver_process.h"

namespace {

constexpr DWORD kPeerToken = 0x01234567;

std::string Slot(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

template <typename T>
void Put(std::vector<unsigned char>& record, size_t offset, T value)
{
    std::memcpy(record.data() + offset, &value, sizeof value);
}
void PutText(std::vector<unsigned char>& record, size_t offset, const char* text)
{
    std::memcpy(record.data() + offset, text, std::strlen(text));
}

class NdrImpacket : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.Create("mainif_ndr_"));
        // impacket's server takes no NTLM: the plain form, which the machine allows.
        TestWireIdentity::AllowPlain(true);
        ASSERT_EQ(::access("/usr/bin/python3", X_OK), 0);
        ASSERT_TRUE(peer_.Start({"/usr/bin/python3", "-B",
                                 std::string(ZAV_TEST_SOURCE_DIR) + "/tests/mainif/ndr_impacket_peer.py"}));
        std::string line;
        ASSERT_TRUE(peer_.ReadLine(&line, 30000)) << "the impacket peer did not start";
        ASSERT_EQ(line.rfind("port ", 0), 0u) << line;
        port_ = line.substr(5);
    }

    TestRegistryFolder folder_;
    std::string port_;
    ChildProcess peer_;
};

TEST_F(NdrImpacket, requestsMatchImpacketAndItsResponsesArriveUnchanged)
{
    CServerRpcConnection c;
    c.SetProtocol("ncacn_ip_tcp");
    c.SetNetworkAddress("127.0.0.1");
    c.SetEndpoint(port_.c_str());
    c.SetRpcExceptionHandler(BareBonesRpcExceptionHandler);
    c.SetRpcRetrySleep(1);
    ASSERT_EQ(c.CreateBinding(), 0);

    // Strings and two shorts in; the token out.
    DWORD token = 0;
    EXPECT_EQ(c.RegisterClient("", "station-ndr", "HOST-7", "jdoe", 1001, 1, &token), 0);
    EXPECT_EQ(token, kPeerToken);
    EXPECT_EQ(c.GetToken(), kPeerToken);

    // A 1-byte value between a number and strings.
    EXPECT_EQ(c.AuditLog("jdoe", 300001, 2, "Morning list", "Report", "", "x", "yz", "end", 9), 0);

    // A text both ways: the answer cut to the text sent.
    char name[11 + 4];
    std::memcpy(name, "0123456789\0###", sizeof name);
    EXPECT_EQ(c.GetServerName(name), 0);
    EXPECT_STREQ(name, "ZAV-NDR-SE");
    EXPECT_EQ(std::string(name + 11, 3), "###");

    // A record both ways.
    _LoadRemovableDatabaseData d{};
    std::strcpy(d.Text4, "archive-2025");
    d.Value112 = 5;
    std::strcpy(d.Text116, "D:\\archive");
    d.Value224 = 6;
    std::strcpy(d.Text228, "note");
    d.Value292 = 7;
    EXPECT_EQ(c.LoadRemovableDatabase(&d), 0);
    EXPECT_EQ(d.Value0, 1);
    EXPECT_EQ(Slot(d.Text4, sizeof d.Text4), "archive-2025");
    EXPECT_EQ(Slot(d.Text116, sizeof d.Text116), "D:\\archive");
    EXPECT_EQ(Slot(d.Text228, sizeof d.Text228), "loaded");
    EXPECT_EQ(d.Value292, 296);

    // Conformant arrays of numbers sized by a count, in and out.
    const DWORD features[] = {7, 8, 49};
    int answers[3] = {-1, -1, -1};
    EXPECT_EQ(c.AreServerFeaturesEnabled(3, features, answers), 0);
    EXPECT_EQ(answers[0], 1);
    EXPECT_EQ(answers[1], 0);
    EXPECT_EQ(answers[2], 1);

    // Conformant arrays of records out, with a count.
    _ClientInfoBlock clients[2];
    std::memset(clients, 0x6B, sizeof clients);
    DWORD filled = 0;
    EXPECT_EQ(c.GetClientList(4, 2, clients, &filled), 0);
    EXPECT_EQ(filled, 2u);
    EXPECT_EQ(Slot(clients[1].RegistrationName, sizeof clients[1].RegistrationName), "station-b");
    EXPECT_EQ(clients[1].Token, 0x10002);
    EXPECT_EQ(clients[1].ClientType, 3);
    EXPECT_EQ(clients[1].Status, 3);
    EXPECT_EQ(clients[1].Registered.hour, 10u);
    EXPECT_EQ(clients[1].Registered.fraction, 120u);
    EXPECT_EQ(Slot(clients[1].ComputerName, sizeof clients[1].ComputerName), "HOST-1");
    EXPECT_EQ(Slot(clients[1].LoginName, sizeof clients[1].LoginName), "jdoe");
    EXPECT_EQ(Slot(clients[1].Text164, sizeof clients[1].Text164), "ward 5");
    EXPECT_EQ(clients[1].Value208, 78);

    _ExportableThreadInfo threads[2];
    std::memset(threads, 0x6B, sizeof threads);
    DWORD count = 0;
    EXPECT_EQ(c.RetrieveThreadList(threads, 2, &count), 0);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(threads[1].Value0, 1001);
    EXPECT_EQ(threads[1].Value4, 1);
    EXPECT_EQ(threads[1].Value8, -6);
    EXPECT_EQ(threads[1].Started.year, 2026);
    EXPECT_EQ(threads[1].Started.hour, 9u);
    EXPECT_EQ(Slot(threads[1].Name, sizeof threads[1].Name), "worker-2");

    // Records of 489 bytes packed one after the other, then their count.
    ZAV_USERBLOCK users[2] = {};
    std::strcpy(users[0].Text[0], "jdoe");
    std::strcpy(users[0].Text[1], "Jane");
    std::strcpy(users[0].Text[2], "Doe");
    users[0].Flag = 1;
    std::strcpy(users[1].Text[0], "asmith");
    EXPECT_EQ(c.SyncUsers(users, 2), 2);

    // A record behind a unique pointer (longer than one fragment), then none.
    std::vector<unsigned char> env(ZAV_ENVIRONMENT_RECORD_SIZE, 0);
    PutText(env, 4, "WARD-PC-07");
    Put(env, 40, 8589934592.0);
    Put(env, 48, 2147483648.0);
    Put(env, 56, 512.0);
    Put(env, 64, 64.5);
    for (int32_t i = 0; i < 4; ++i) Put(env, 72 + 4 * size_t(i), i + 1);
    PutText(env, 88, "Quillet 9.5");
    Put(env, 218, int16_t(5));
    Put(env, 220, int16_t(6));
    Put(env, 222, int16_t(7));
    Put(env, 224, uint8_t(8));
    Put(env, 228, int32_t(1001));
    PutText(env, 232, "en");
    PutText(env, 258, "framework");
    _qdTIMESTAMP_STRUCT local{2026, 3, 14, 10, 15, 9, 265};
    Put(env, 320, local);
    EXPECT_EQ(c.UploadEnvironmentData(reinterpret_cast<_RPCEnvironmentDataRecord*>(env.data())), 1);
    EXPECT_EQ(c.UploadEnvironmentData(nullptr), 0);
    c.FreeBinding();

    // The peer's verdicts on our request stubs.
    std::map<std::string, std::string> verdicts;
    std::string line, all;
    while (peer_.ReadLine(&line, 30000)) {
        all += line + "\n";
        if (line == "done") break;
        if (line.rfind("case ", 0) == 0) verdicts[line.substr(5, line.find(' ', 5) - 5)] = line;
    }
    EXPECT_EQ(peer_.Wait(10000), 0) << all;
    for (const char* verdict : {"register-client", "audit-log", "server-name", "removable-database", "features",
                             "client-list", "thread-list", "sync-users", "environment", "environment-null"}) {
        SCOPED_TRACE(verdict);
        ASSERT_TRUE(verdicts.count(verdict)) << all;
        EXPECT_NE(verdicts[verdict].find(" match 1 "), std::string::npos) << all;
    }
}

}  // namespace
