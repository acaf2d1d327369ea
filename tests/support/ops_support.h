// Test equipment of the job operations and commands: the testserver program
// with the demonstration world (the demo user's password set, faults on a
// few chosen jobs), started once per suite; per test a pool and a server
// connection logged on as the demo user; a manager set up on them; readers
// of the job rows in the server's SQL tables; and a supply of generated jobs
// of a given status that no other test of the suite has touched.
#pragma once

#include "support/loaded_rights.h"
#include "support/exec_support.h"
#include "dbclient/job_record_ops.h"
#include "joblist/job_list_manager.h"
#include "platform/message_box.h"
#include "rpc/server_rpc_connection.h"
#include "support/exec_server_test.h"
#include "support/select_number.h"

#include <cstring>
#include <set>
#include <string>

// Jobs of the demonstration world (id 20001 + n: status index of n % 7 in
// the cycle Ready, Open, Interrupted, Signed Off, Transferred, Special
// Assigned, Validate; every tenth n a RIS job).
constexpr DWORD kRisOverrideOpenJob = 20051;   // Open, RIS: -86 until overridden
constexpr DWORD kRisOverrideOpenJob2 = 20121;  // the same
constexpr DWORD kFailReadyJob = 20008;          // Ready: every change answers -1
constexpr DWORD kFailOpenJob = 20009;           // Open: the same
constexpr const char* kDemoPassword = "Ops-Demo-38";

class JobOpsTest : public ExecServerTest {
protected:
    static void SetUpTestSuite()
    {
        SetSuiteTimeZone("EST5");
        ExecServerOptions options;
        options.extra = {"--seed", "demo", "--job-fault", "ris-override=" + std::to_string(kRisOverrideOpenJob),
                         "--job-fault", "ris-override=" + std::to_string(kRisOverrideOpenJob2), "--job-fault",
                         "fail=" + std::to_string(kFailReadyJob), "--job-fault",
                         "fail=" + std::to_string(kFailOpenJob)};
        setenv("ZAV_TESTSERVER_DEMO_PASSWORD", kDemoPassword, 1);
        const bool started = StartServer("zav-jops-", options);
        unsetenv("ZAV_TESTSERVER_DEMO_PASSWORD");
        ASSERT_TRUE(started);
    }
    void SetUp() override
    {
        ExecServerTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(ConnectToTestServer(rpc_, server_->process(), false), 0);
        DWORD token = 0;
        ASSERT_EQ(rpc_.RegisterClient("", "station-ops", "HOST", "demo", 3, 1, &token), 0);
        ASSERT_EQ(rpc_.VerifyLogonClientUser("demo", kDemoPassword), 0);
        _ReportFixedRecord report;
        std::memset(&report, 0, sizeof report);
        report.DatabaseMask = 0xdf;
        report.P_Site = 1;
        std::snprintf(report.DisplayInformation, sizeof report.DisplayInformation, "%s", "0,10,1,10,14,10");
        ASSERT_EQ(manager_.SetUpQuery(TRUE, report, &rpc_, &EveryJobListRight(), pool()), 0);
    }
    void TearDown() override
    {
        rpc_.FreeBinding();
        ExecServerTest::TearDown();
    }

    // One integer a select answers; -1 when it fails or finds nothing.
    long Scalar(const std::string& sql) { return SelectNumber(pool(), sql); }
    // The job's row of the on-line table; false when it cannot be read.
    bool ReadJob(DWORD job, _AudioFixedRecord& record)
    {
        CAud_OnlineTable t;
        std::memset(&record, 0, sizeof record);
        return GetAudioFixedRecord(&t, &record, 0, int(job), pool()) == 0;
    }
    long StatusOf(DWORD job)
    {
        return Scalar("SELECT CurrentAudioTableIndex FROM SonvOnline.dbo.Aud_Online WHERE JobId = " +
                      std::to_string(job));
    }
    bool Exists(DWORD job)
    {
        return Scalar("SELECT COUNT(*) FROM SonvOnline.dbo.Aud_Online WHERE JobId = " + std::to_string(job)) == 1;
    }

    // A generated job of the status (and RIS flag) not handed out before
    // and not one of the fault jobs.
    static DWORD TakeJob(int index, bool ris = false, bool reviewed = false)
    {
        for (DWORD n = 1; n < 3000; ++n) {
            const DWORD id = 20001 + n;
            static constexpr int cycle[] = {0, 1, 2, 3, 4, 6, 7};
            if (cycle[n % 7] != index || (n % 10 == 0) != ris || (n % 25 == 0) != reviewed) continue;
            if (id == kRisOverrideOpenJob || id == kRisOverrideOpenJob2 || id == kFailReadyJob ||
                id == kFailOpenJob)
                continue;
            if (!used_.insert(id).second) continue;
            return id;
        }
        return 0;
    }

    static inline std::set<DWORD> used_;
    CServerRpcConnection rpc_;
    CJobListManager manager_;
    ResultRow row_{};
    ScopedMessageBoxRecorder boxes_;
};
