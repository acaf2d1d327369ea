// Test equipment of the execution tests: one testserver with the five
// databases empty (created from the schema), HTTP on for the tunnel, and a
// fault that answers 1205 to every statement naming "Poison1205" and to the
// first two naming "Twice1205".
#pragma once

#include "dbexec/exec_support.h"

class ExecTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server_ = new ExecServer;
        ExecServerOptions options;
        options.http = true;
        options.extra = {"--db-fault", "Poison1205", "--db-fault", "Twice1205", "--db-fault-count", "2"};
        ASSERT_TRUE(server_->Start("zav-dbexec-", options));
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

    // Log lines (operation and text) that contain needle.
    size_t Logged(const std::string& operation, const std::string& needle) const
    {
        size_t n = 0;
        for (const std::string& op : server_->Operations())
            if (op.rfind(operation + " ", 0) == 0 && op.find(needle) != std::string::npos) ++n;
        return n;
    }

    static inline ExecServer* server_ = nullptr;
    ExecClient client_;
};
