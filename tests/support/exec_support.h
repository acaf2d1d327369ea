// Test equipment of the statement builder and execution tests: the
// testserver program with the five databases created from the schema (and
// the seed when asked), its statement log and any database faults, started
// once per test suite on free ports; a client connection over TCP (or the
// HTTP tunnel) and a database pool over it with the default message
// handler; and readers of the server's statement log.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dbclient/db_connection.h"
#include "dbclient/db_handlers.h"
#include "dbclient/db_rpc_pool.h"
#include "dbclient/sql_table.h"
#include "dbclient/tables.h"
#include "rpcrt/rpc_runtime.h"
#include "rpc/client_rpc_connection.h"
#include "support/statement_log.h"
#include "support/testserver_process.h"

struct ExecServerOptions {
    bool seed = false;
    bool http = false;
    std::vector<std::string> extra;  // faults and the like
};

// One server for a whole suite.
class ExecServer {
public:
    bool Start(const std::string& prefix, const ExecServerOptions& options)
    {
        if (!registry_.Create(prefix))
            return false;
        dir_ = registry_.path();
        std::filesystem::create_directories(dir_ + "/db");
        std::vector<std::string> args = {"--db-dir", dir_ + "/db", "--schema", "--db-log", LogPath()};
        if (options.seed) {
            args.push_back("--seed");
            args.push_back(ZAV_TEST_SOURCE_DIR "/testserver/seed/sample.sql");
        }
        args.insert(args.end(), options.extra.begin(), options.extra.end());
        setenv("APPDATA", dir_.c_str(), 1);
        setenv("XDG_CACHE_HOME", (dir_ + "/cache").c_str(), 1);
        return server_.Start(args, options.http);
    }
    void Stop()
    {
        server_.child.Stop(SIGTERM);
        unsetenv("APPDATA");
        unsetenv("XDG_CACHE_HOME");
    }
    const std::string& dir() const { return dir_; }
    std::string LogPath() const { return dir_ + "/statements.log"; }
    TestServerProcess& process() { return server_; }

    // The statement texts of the log from line `from` on, of the operations
    // that carry a text (SetCommand, DoSERB...), as "Operation text".
    std::vector<std::string> Operations(size_t from = 0) const
    {
        std::vector<std::string> out;
        for (const LoggedOperation& op : ReadStatementLog(LogPath(), from))
            if (!op.text.empty()) out.push_back(op.operation + " " + op.text);
        return out;
    }
    size_t LogLines() const
    {
        std::ifstream in(LogPath());
        std::string line;
        size_t n = 0;
        while (std::getline(in, line)) ++n;
        return n;
    }

private:
    TestRegistryFolder registry_;
    TestServerProcess server_;
    std::string dir_;
};

// The pool of the tests over a connection: two handles, the default
// message and error handlers (no message boxes).
inline std::unique_ptr<CDBRPCPool> MakeTestPool(CClientRpcConnection* source)
{
    auto pool = std::make_unique<CDBRPCPool>(source, 2, 15);
    pool->SetErrorOptions(0);
    pool->SetMessageHandler(ClientMessageHandler);
    pool->SetErrorHandler(ClientErrorHandler);
    return pool;
}

// A client connection and a pool over it, with the default message handler
// (no message boxes).
class ExecClient {
public:
    bool Connect(ExecServer& server, bool tunnel)
    {
        source_ = std::make_unique<CClientRpcConnection>(CClientRpcConnection::CLIENT_TYPE_MAIN_SERVER, nullptr,
                                                         nullptr, "0");
        PointAtTestServer(*source_, server.process(), tunnel, BareBonesRpcExceptionHandler);
        source_->SetRpcExceptionHandler(BareBonesRpcExceptionHandler);
        source_->SetRpcRetrySleep(1);
        if (source_->CreateBinding() != 0)
            return false;
        // The channel is a registered client's, as in the programs.
        if (RegisterAtTestServer(*source_, server.process()) != 0) return false;
        pool_ = MakeTestPool(source_.get());
        return true;
    }
    void Disconnect()
    {
        pool_.reset();
        if (source_) source_->FreeBinding();
        source_.reset();
    }
    CDBRPCPool* pool() { return pool_.get(); }

private:
    std::unique_ptr<CClientRpcConnection> source_;
    std::unique_ptr<CDBRPCPool> pool_;
};

// Runs a statement text on a handle: 1 when it ran.
inline int RunText(CDBConnection& c, const std::string& sql)
{
    c.Cancel();
    if (!c.Cmd(sql.c_str())) return 0;
    return c.ExecuteAndGetResults();
}
