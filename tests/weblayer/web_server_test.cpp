// The thin client and the server binding against the testserver program:
// a web session logs on silently through the commander of the machine's
// default server, stays valid until the server forgets it, and the client
// types of the burning number log on with the password derived from it.
#include <gtest/gtest.h>

#include <string>

#include "common/registry.h"
#include "framework/web/thin_client.h"
#include "framework/web/web_binding.h"
#include "framework/web/web_sessions.h"
#include "rpc/server_rpc_connection.h"
#include "support/session_fixture.h"
#include "support/jvm_environment.h"

namespace {

class WebServerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Start()); }
    void TearDown() override { RemoveAllClients(); }
    // The machine's default server: the commander that the web layer asks.
    static void SaveDefaultServer()
    {
        CRegistry key("SOFTWARE\\Orvanta\\Sonvale\\Client\\Servers\\Main", HKEY_LOCAL_MACHINE, 1, 0);
        key.SetValue("Protocol", "ncacn_ip_tcp", REG_SZ);
        key.SetValue("Address", "127.0.0.1", REG_SZ);
        key.SetValue("IsDefault", 1ul);
    }
    SessionServer server;
};

}  // namespace

TEST_F(WebServerTest, withoutADefaultServerNothingIsAsked)
{
    CServerRpcConnection connection;
    EXPECT_EQ(GetServerConnection(&connection), ZAV_RESULT_NO_COMMANDER_SOURCE);
    CThinClient client("sess01", "jdoe", "Secret1", 2, 1001);
    EXPECT_EQ(client.Init(), ZAV_RESULT_NO_COMMANDER_SOURCE);
    EXPECT_EQ(server.Requests(), 0);
}

TEST_F(WebServerTest, getServerConnectionBindsThroughTheCommander)
{
    SaveDefaultServer();
    CServerRpcConnection connection;
    ASSERT_EQ(GetServerConnection(&connection), 0);
    EXPECT_EQ(std::string(connection.GetNetworkAddress()), "127.0.0.1");
    EXPECT_EQ(std::string(connection.GetProtocol()), "ncacn_ip_tcp");
    EXPECT_EQ(connection.ExecuteBareRPCCall(), 0);
}

TEST_F(WebServerTest, sessionIsValidUntilTheServerForgetsIt)
{
    SaveDefaultServer();
    JNIEnv* env = TestJavaEnv();
    auto* client = new CThinClient("sess01", "jdoe", "Secret1", 2, 1001);
    ASSERT_EQ(client->Init(), 0);
    EXPECT_TRUE(client->GetClientRegistered());
    EXPECT_EQ(client->GetVerbose(), 0);
    EXPECT_FALSE(client->GetRpc()->GetVerbose());
    EXPECT_EQ(client->IsOptionAvailable(CT_DOCKETRY, 0, 0), 1);
    AddClient("sess01", client);
    CThinClient* found = nullptr;
    jstring id = JavaString("sess01");
    EXPECT_EQ(GetValidClient(env, id, found), 0);
    EXPECT_EQ(found, client);
    EXPECT_EQ(GetValidClient(env, JavaString("sess02"), found), ZAV_WEB_UNKNOWN_SESSION);

    // The server ends the registration (as an administrator would).
    CServerRpcConnection admin;
    ASSERT_EQ(GetServerConnection(&admin), 0);
    ASSERT_EQ(admin.ShutdownClient(client->GetRegistraionName()), 0);
    EXPECT_EQ(GetValidClient(env, id, found), ZAV_WEB_SESSION_DISCONNECTED);
    EXPECT_EQ(found, client);

    EXPECT_EQ(DisconnectClient(client, "sess01", "/nonexistent/"), 0);
    EXPECT_EQ(GetClient("sess01", found), ZAV_WEB_UNKNOWN_SESSION);
}

TEST_F(WebServerTest, rightsComeFromTheLoggedOnUser)
{
    SaveDefaultServer();
    CThinClient guest("sess03", "guest", "Visitor77", 2, 1001);
    ASSERT_EQ(guest.Init(), 0);
    // The guest's group lacks the right to run the job-list program.
    EXPECT_EQ(guest.IsOptionAvailable(CT_DOCKETRY, 0, 0), 0);
}

TEST_F(WebServerTest, burningNumberTypesLogOnWithTheDerivedPassword)
{
    SaveDefaultServer();
    for (int type : {115, 116}) {
        CThinClient client(("burn" + std::to_string(type)).c_str(), "jdoe", "not-the-password", 2, type);
        EXPECT_EQ(client.Init(), 0) << type;
        EXPECT_TRUE(client.GetClientRegistered()) << type;
        CString password;
        EXPECT_EQ(client.GetPassword(password), 1);
        EXPECT_NE(std::string(password), "not-the-password");
    }
    // Any other type gives its own password, which the server refuses.
    CThinClient plain("plain1", "jdoe", "not-the-password", 2, 1001);
    EXPECT_NE(plain.Init(), 0);
    CString password;
    EXPECT_EQ(plain.GetPassword(password), 1);
    EXPECT_EQ(std::string(password), "not-the-password");
}
