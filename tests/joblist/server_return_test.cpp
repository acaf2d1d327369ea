// The job-list program's database pool after the server went away and came
// back on the same address, a server that lost its sessions: the check-in
// of the old session is refused (however many sessions were opened since:
// the restarted server hands out other tokens), the client reconnects as
// the check-in thread then does (bind, register, log on again with what
// it holds), the new token is copied into the pool's channel as the
// program's ResetDependentConnections does, and the next query through
// the pool answers again, with no new logon prompt.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dbclient/db_connection.h"
#include "dbclient/db_rpc_pool.h"
#include "dbclient/schema_records.h"
#include "joblist/quillet_db_pool.h"
#include "joblist/quillet_sites.h"
#include "platform/message_box.h"
#include "rpc/remote_db_connection.h"
#include "rpc/server_rpc_connection.h"
#include "support/logged_on_demo.h"

namespace {

// The sites the main site may see, through the global pool; none when the
// query failed.
long SiteCount()
{
    _SiteFixedRecord main{};
    main.UniqueId = 1;
    main.VisibilityFlag = 2;
    return long(LoadSiteComboEntries(main, GetGlobalPool()).size());
}

// The restarted server knows none of the sessions before.
class ServerReturn : public LoggedOnDemo {};

TEST_F(ServerReturn, theNextQueryAfterTheReconnectionAnswersWithoutANewLogon)
{
    ScopedMessageBoxRecorder boxes;
    ASSERT_TRUE(pool_.Create(client_->GetRpc()));
    const long sites = SiteCount();
    ASSERT_GT(sites, 0);
    const DWORD before = client_->GetRpc()->GetToken();

    ASSERT_TRUE(server_.Restart());
    // As many sessions as the server had handed out before are opened
    // again (more, to be sure): the old session stays gone.  Its check-in
    // is refused, and a query with the old token fails (and says so
    // through the pool's handlers).
    std::vector<std::unique_ptr<TestClient>> others;
    for (int i = 0; i < 3; ++i) {
        others.push_back(std::make_unique<TestClient>());
        others.back()->script.push_back({"demo", kDemoPassword});
        ASSERT_EQ(others.back()->Init(), 0);
        EXPECT_NE(others.back()->GetRpc()->GetToken(), before);
    }
    EXPECT_EQ(client_->CheckinWithServer(), -9);
    EXPECT_EQ(SiteCount(), 0);
    EXPECT_FALSE(boxes.Calls().empty());

    ASSERT_EQ(client_->Reconnect(), 0) << ::testing::PrintToString(client_->errors);
    EXPECT_EQ(client_->CheckinWithServer(), 0);
    const DWORD after = client_->GetRpc()->GetToken();
    EXPECT_NE(after, before);
    EXPECT_EQ(pool_.CopyServerToken(after), 1);
    EXPECT_EQ(pool_.Get()->GetRPCConnection()->GetToken(), after);
    boxes.Clear();
    EXPECT_EQ(SiteCount(), sites);
    EXPECT_TRUE(boxes.Calls().empty());
    EXPECT_EQ(client_->prompts, 1);
}

}  // namespace
