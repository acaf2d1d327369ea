// Test equipment: a fixture whose suite shares one testserver program and
// whose tests each get a client connection with a database pool over it.
// A suite's SetUpTestSuite starts the server with StartServer and its
// options (seed, faults...); it is stopped after the suite's last test.
#pragma once

#include "support/exec_support.h"

#include <string>

class ExecServerTest : public ::testing::Test {
protected:
    // Starts the suite's server; true when it runs.
    static bool StartServer(const std::string& prefix, const ExecServerOptions& options)
    {
        server_ = new ExecServer;
        return server_->Start(prefix, options);
    }
    static void TearDownTestSuite()
    {
        if (server_) server_->Stop();
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(server_, nullptr);
        ASSERT_TRUE(client_.Connect(*server_, false));
    }
    void TearDown() override { client_.Disconnect(); }

    CDBPool* pool() { return client_.pool(); }

    static inline ExecServer* server_ = nullptr;
    ExecClient client_;
};
