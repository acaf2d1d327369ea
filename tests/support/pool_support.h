// Test equipment of the pool tests: the testserver program with its
// databases, statement log and any database faults in the test's folder, a
// source connection on one of the channel's three paths, the pool made from
// it, the client log in the test's own APPDATA folder, and a reader of the
// server's statement log.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dbclient/db_connection.h"
#include "dbclient/db_rpc_pool.h"
#include "dbclient/remote_db_session.h"
#include "support/channel_support.h"
#include "support/statement_log.h"

class PoolTest : public TunnelFolder, public ::testing::WithParamInterface<ChannelPath> {
protected:
    void SetUp() override
    {
        TunnelFolder::SetUp();
        setenv("APPDATA", dir.c_str(), 1);
    }
    void TearDown() override
    {
        pool_.reset();
        if (source_) source_->FreeBinding();
        source_.reset();
        server_.child.Stop(SIGTERM);
        unsetenv("APPDATA");
        TunnelFolder::TearDown();
    }

    ChannelPath Path() const { return GetParam(); }

    // The server with the extra switches (faults), a source connection on
    // the test's path and a pool over it.
    void Start(const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> args = {"--db-log", LogPath()};
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_TRUE(server_.Start(dir, false, args));
        auto type = Path() == ChannelPath::Media ? CClientRpcConnection::CLIENT_TYPE_MEDIA
                                                 : CClientRpcConnection::CLIENT_TYPE_MAIN_SERVER;
        source_ = std::make_unique<CClientRpcConnection>(type, nullptr, nullptr, "0");
        ConfigureSource(*source_, Path(), server_);
        ASSERT_EQ(source_->CreateBinding(), 0);
        pool_ = std::make_unique<CDBRPCPool>(source_.get(), 2, 15);
    }

    std::string LogPath() const { return dir + "/statements.log"; }

    std::vector<LoggedOperation> Log() const { return ReadStatementLog(LogPath()); }
    // The operations of the log on one server handle, as "Operation text".
    std::vector<std::string> Operations(unsigned long handle) const
    {
        std::vector<std::string> out;
        for (const LoggedOperation& op : Log())
            if (op.handle == handle) out.push_back(op.text.empty() ? op.operation : op.operation + " " + op.text);
        return out;
    }

    std::string ClientLogText() const
    {
        std::ifstream in(dir + "/Orvanta/ZAVClientLog/GeneralLog.txt", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // Cmd and ExecuteAndGetResults.
    static int Run(CDBConnection& c, const std::string& sql)
    {
        if (!c.Cmd(sql.c_str())) return 0;
        return c.ExecuteAndGetResults();
    }

    // The server handle of a handle's session.
    static unsigned long ServerHandle(CDBConnection& c)
    {
        auto* rpc = static_cast<CDBRPCConnection*>(c.GetProxyConnection());
        return rpc && rpc->GetSession() ? rpc->GetSession()->GetHandle() : 0;
    }

    // A table of 23 patients.
    void MakePatients(CDBConnection& c)
    {
        ASSERT_EQ(Run(c, "CREATE TABLE Patients (Id int NOT NULL, Name char(20) NULL, Admitted datetime NULL)"), 1);
        std::string inserts;
        for (int i = 1; i <= 23; ++i)
            inserts += "INSERT INTO Patients (Id, Name, Admitted) VALUES (" + std::to_string(i) + ", 'Patient " +
                       std::to_string(i) + "', '12/19/2026 08:30:00')\n";
        ASSERT_EQ(Run(c, inserts), 1);
    }

    ChannelServer server_;
    std::unique_ptr<CClientRpcConnection> source_;
    std::unique_ptr<CDBRPCPool> pool_;
};
