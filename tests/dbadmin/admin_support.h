// Test equipment of the administration tests: the pool tests' server, pool
// and statement log (one path: the main interface over TCP), the texts of
// the statements the server executed, and the version texts of the two
// server generations.
#pragma once

#include <string>
#include <vector>

#include "dbclient/db_handlers.h"
#include "dbclient/tmv_database.h"
#include "support/pool_support.h"
#include "platform/message_box.h"

constexpr const char* kVersion65 = "Microsoft SQL Server  6.50 - 6.50.416 (Intel X86)";
constexpr const char* kVersion70 = "Microsoft SQL Server  7.00 - 7.00.1063 (Intel X86)";

class AdminTest : public PoolTest {
protected:
    // The server answering as the given version, with the extra switches.
    void StartAs(const char* version, std::vector<std::string> extra = {})
    {
        extra.insert(extra.begin(), {"--db-server-version", version});
        Start(extra);
        // The program's own handler keeps the server's error on the
        // connection; no message box is shown.
        pool_->SetMessageHandler(ClientMessageHandler);
        pool_->SetErrorHandler(ClientErrorHandler);
        seen_ = 0;
    }
    // The texts of the statements executed since the last call.
    std::vector<std::string> Executed()
    {
        std::vector<std::string> out;
        std::vector<LoggedOperation> log = Log();
        for (size_t i = seen_; i < log.size(); ++i)
            if (log[i].operation == "Exec" || log[i].operation == "DoSERB") out.push_back(log[i].text);
        seen_ = log.size();
        return out;
    }
    // Runs a batch that must succeed, and forgets it in the log.
    void Sql(CDBConnection& c, const std::string& sql)
    {
        ASSERT_EQ(Run(c, sql), 1) << sql << ": " << c.GetLastConnectionErrorText();
        while (c.Results() == 1) {
        }
        Executed();
    }

private:
    ScopedMessageBoxRecorder boxes_;
    size_t seen_ = 0;
};
