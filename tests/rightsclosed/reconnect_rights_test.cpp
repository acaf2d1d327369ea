// A reconnection whose rights fetch fails leaves the session without rights
// (not with a wiped record that later check-ins pass over): the next
// check-ins' reload keeps failing until the server hands the record out
// again, and a session that does not log on has nothing to reload.
#include "support/session_fixture.h"

#include "ui/sonvale_security.h"

#include <gtest/gtest.h>

namespace {

TEST(ReconnectRights, aFailedReloadKeepsTheSessionDownUntilTheRightsLoadAgain)
{
    SessionServer server;
    // The logon's fetch, then the reconnection's and one reload refused.
    ASSERT_TRUE(server.Start({"--rights-script", "0,-263,-263"}));
    TestClient client;
    client.SetUniqueClientIdentifier("station-rights");
    client.script.push_back({"jdoe", "Secret1"});
    ASSERT_EQ(client.Init(), 0);
    CClientSonvaleSecurity* rights = client.GetSecurityObject();
    ASSERT_EQ(rights->UserLoaded(), 1);
    EXPECT_EQ(client.ReloadRightsIfLost(), 0);  // nothing lost

    EXPECT_EQ(client.Reconnect(), -188);
    EXPECT_EQ(rights->UserLoaded(), 0);
    EXPECT_EQ(rights->GetAdminGroupUniqueId(), 0);
    EXPECT_EQ(rights->IsOptionAvailable(0, 0), 0);
    // The check-ins get through again; the rights do not yet.
    EXPECT_EQ(client.CheckinWithServer(), 0);
    EXPECT_EQ(client.ReloadRightsIfLost(), -188);
    EXPECT_EQ(rights->UserLoaded(), 0);
    EXPECT_EQ(client.ReloadRightsIfLost(), 0);
    EXPECT_EQ(rights->UserLoaded(), 1);
    EXPECT_EQ(rights->GetAdminGroupUniqueId(), 7);
    EXPECT_EQ(rights->IsOptionAvailable(0, 0), 1);
    // Nothing was shown while reconnecting.
    EXPECT_TRUE(client.errors.empty());
    EXPECT_EQ(client.prompts, 1);
}

TEST(ReconnectRights, aSessionWithoutLogonHasNoRightsToReload)
{
    SessionServer server;
    ASSERT_TRUE(server.Start({"--rights-script", "-263,-263"}));
    TestClient client;
    client.SetUniqueClientIdentifier("station-nologon");
    client.SetConnectButNoLoginOnInit(1);
    ASSERT_EQ(client.Init(), 0);
    EXPECT_EQ(client.GetSecurityObject()->UserLoaded(), 0);
    EXPECT_EQ(client.ReloadRightsIfLost(), 0);
}

}  // namespace
