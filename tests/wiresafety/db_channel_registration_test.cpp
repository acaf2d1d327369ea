// The server's database channel belongs to a registered client: a pool over
// a connection that only bound runs nothing, not even an UPDATE; once the
// client has registered (the token RegisterClient handed out), the same
// statement runs.
#include <gtest/gtest.h>

#include <string>

#include "dbclient/db_connection.h"
#include "dbclient/db_rpc_pool.h"
#include "dbclient/tables.h"
#include "support/select_number.h"
#include "support/testserver_process.h"

namespace {

const std::string kUpdate = "UPDATE SonvOnline.dbo.Aud_Online SET Priority = 77 WHERE JobId = 5001";
const std::string kPriority = "SELECT Priority FROM SonvOnline.dbo.Aud_Online WHERE JobId = 5001";

// 1 when the statement ran.
int RunStatement(CDBPool& pool, const std::string& sql)
{
    CDBConnection c(&pool);
    c.Cancel();
    if (!c.Cmd(sql.c_str())) return 0;
    int ran = c.ExecuteAndGetResults();
    c.Cancel();
    return ran;
}

}  // namespace

TEST(DatabaseChannel, answersOnlyARegisteredClient)
{
    TestRegistryFolder folder;
    ASSERT_TRUE(folder.Create("wiresafety_db_"));
    TestServerProcess server;
    ASSERT_TRUE(server.Start({"--db-dir", folder.path() + "/db", "--seed", "demo"}, false));
    CClientRpcConnection source(CClientRpcConnection::CLIENT_TYPE_MAIN_SERVER, nullptr, nullptr, "0");
    PointAtTestServer(source, server, false, BareBonesRpcExceptionHandler);
    source.SetRpcRetrySleep(1);
    ASSERT_EQ(source.CreateBinding(), 0);
    {
        CDBRPCPool unregistered(&source, 2, 15);
        unregistered.SetErrorOptions(0);
        EXPECT_EQ(RunStatement(unregistered, kUpdate), 0) << "a client that only bound has no database channel";
        EXPECT_EQ(SelectNumber(&unregistered, kPriority), -1);
    }
    ASSERT_EQ(RegisterAtTestServer(source, server), 0);
    CDBRPCPool registered(&source, 2, 15);
    registered.SetErrorOptions(0);
    const long before = SelectNumber(&registered, kPriority);
    ASSERT_GT(before, 0);
    EXPECT_NE(before, 77) << "the refused UPDATE changed nothing";
    EXPECT_EQ(RunStatement(registered, kUpdate), 1);
    EXPECT_EQ(SelectNumber(&registered, kPriority), 77);
}
