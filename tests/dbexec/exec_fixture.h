// Test equipment of the execution tests: one testserver with the five
// databases empty (created from the schema), HTTP on for the tunnel, and a
// fault that answers 1205 to every statement naming "Poison1205" and to the
// first two naming "Twice1205".
#pragma once

#include "support/exec_server_test.h"

class ExecTest : public ExecServerTest {
protected:
    static void SetUpTestSuite()
    {
        ExecServerOptions options;
        options.http = true;
        options.extra = {"--db-fault", "Poison1205", "--db-fault", "Twice1205", "--db-fault-count", "2"};
        ASSERT_TRUE(StartServer("zav-dbexec-", options));
    }

    // Log lines (operation and text) that contain needle.
    size_t Logged(const std::string& operation, const std::string& needle) const
    {
        size_t n = 0;
        for (const std::string& op : server_->Operations())
            if (op.rfind(operation + " ", 0) == 0 && op.find(needle) != std::string::npos) ++n;
        return n;
    }
};
