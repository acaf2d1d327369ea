// The test server with the demonstration seed on a database folder of the
// test's own, and a client of the job-list program logged on to it as the
// demonstration user.  The database pool over the client's connection is
// made here when asked for, else by the test; it goes first at the end,
// then the client, the server and the folder.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "joblist/quillet_db_pool.h"
#include "support/session_fixture.h"
#include "support/temp_folder.h"

class LoggedOnDemo : public ::testing::Test {
protected:
    // The demonstration user's password the server is started with.
    static constexpr const char* kDemoPassword = "Demo-Pass-7";

    void SetUp() override { StartLoggedOn(); }
    void TearDown() override
    {
        pool_.Destroy();
        client_.reset();
        server_.Stop();
        std::error_code ec;
        if (!dbDir_.empty()) std::filesystem::remove_all(dbDir_, ec);
    }

    // The server started with the seed and the `extra` switches, the client
    // logged on; with `withPool` the pool made over its connection.  Call it
    // under ASSERT_NO_FATAL_FAILURE where more set-up follows.
    void StartLoggedOn(const std::vector<std::string>& extra = {}, bool withPool = false)
    {
        setenv("ZAV_TESTSERVER_DEMO_PASSWORD", kDemoPassword, 1);
        std::string dir = TempFolderPattern("zav-demo-db-");
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        dbDir_ = dir;
        std::vector<std::string> args = {"--db-dir", dbDir_, "--seed", "demo"};
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_TRUE(server_.Start(args));
        client_ = std::make_unique<TestClient>();
        client_->script.push_back({"demo", kDemoPassword});
        ASSERT_EQ(client_->Init(), 0);
        if (withPool) {
            ASSERT_TRUE(pool_.Create(client_->GetRpc()));
        }
    }

    std::string dbDir_;
    SessionServer server_;
    std::unique_ptr<TestClient> client_;
    CQuilletDBPool pool_;
};
