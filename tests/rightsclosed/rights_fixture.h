// Test equipment of the rights tests: the testserver program with the
// demonstration world, its statement log and a rights script, one per test;
// a database pool over a connection of its own; the user "rgreen" (group 13,
// whose dictator-site mask "1" restricts every job search to site 1) logged
// on over a second connection with a rights object fetching through it; the
// job list query of a report over every on-line status; and the counts the
// masks must give, read with plain SQL.
#pragma once

#include "joblist/job_list_manager.h"
#include "support/query_support.h"
#include "platform/message_box.h"
#include "rpc/server_rpc_connection.h"
#include "rpcui/sonvale_security_rpc.h"
#include "support/exec_server_test.h"
#include "ui/privilege.h"
#include "ui/sonvale_security.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

constexpr const char* kMaskedLogin = "rgreen";
constexpr const char* kMaskedPassword = "Clerk1Only";

class RightsTest : public ::testing::Test {
protected:
    // Starts the server with the rights script and logs rgreen on.
    void StartWith(const std::string& rightsScript)
    {
        ExecServerOptions options;
        options.extra = {"--seed", "demo", "--rights-script", rightsScript};
        ASSERT_TRUE(server_.Start("zav-rightsclosed-", options));
        ASSERT_TRUE(client_.Connect(server_, false));
        ASSERT_TRUE(LogOn());
        rights_ = std::make_unique<CClientSonvaleSecurity>(&rpc_, CT_DOCKETRY, 2, "", kMaskedLogin,
                                                           kMaskedPassword, nullptr, 3);
    }
    void TearDown() override
    {
        rights_.reset();
        rpc_.FreeBinding();
        client_.Disconnect();
        server_.Stop();
    }
    // Binds the rights connection (again) and registers and logs on.
    bool LogOn()
    {
        rpc_.FreeBinding();
        PointAtTestServer(rpc_, server_.process(), false, BareBonesRpcExceptionHandler);
        rpc_.SetRpcRetrySleep(1);
        rpc_.SetRpcRetryCount(2);
        if (rpc_.CreateBinding() != 0) return false;
        DWORD token = 0;
        if (rpc_.RegisterClient("", "station-rights", "HOST", kMaskedLogin, 3, 1, &token) != 0) return false;
        return rpc_.VerifyLogonClientUser(kMaskedLogin, kMaskedPassword) == 0;
    }

    // The jobs of every on-line status that the query counts with the
    // rights as they are now; -1 when the count was refused or failed.
    long QueryCount(const SonvaleSecurity* rights)
    {
        CJobListManager m;
        if (m.SetUpQuery(TRUE, MakeReport(), static_cast<CServerRpcConnection*>(nullptr), rights, client_.pool()) != 0)
            return -1;
        CDBConnection c(client_.pool());
        uint64_t count = 0;
        if (m.CountJobs(c, count) != 0) return -1;
        return long(count);
    }
    // The same count with plain SQL, of site 1 only or of every site.
    long SqlCount(bool siteOneOnly)
    {
        CDBConnection c(client_.pool());
        std::string sql = "SELECT COUNT(*) FROM SonvOnline.dbo.Aud_Online WHERE CurrentAudioTableIndex IN "
                          "(0, 1, 2, 3, 4, 6, 7)";
        if (siteOneOnly) sql += " AND DictatorSite = 1";
        return SelectNumber(c, sql);
    }
    // The job statements the server ran from log line `from` on.
    std::vector<std::string> JobStatements(size_t from) const
    {
        std::vector<std::string> out;
        for (const std::string& s : server_.Operations(from))
            if (s.find("Aud_Online") != std::string::npos && s.find("COUNT(*)") == std::string::npos)
                out.push_back(s);
        return out;
    }
    // How many boxes showed the refusal of a query without masks.
    int RefusalBoxes() const
    {
        int n = 0;
        for (const auto& call : boxes_.Calls())
            if (call.text.str() == kNoPermissionMasksText) ++n;
        return n;
    }

    ExecServer server_;
    ExecClient client_;
    CServerRpcConnection rpc_;
    std::unique_ptr<CClientSonvaleSecurity> rights_;
    ScopedMessageBoxRecorder boxes_;
};
