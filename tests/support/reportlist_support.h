// Test equipment of the report list tests: the testserver program with the
// demonstration world (its report, group and site rows) started once per
// suite, with database faults when asked; a connection registered and
// logged on as jdoe (site 1, the physicians' group 7), a database pool over
// it, and a report list context filled for that user; readers of the
// report, privilege and audit rows.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dbclient/db_connection.h"
#include "dbclient/db_handlers.h"
#include "dbclient/db_rpc_pool.h"
#include "dbclient/tables.h"
#include "joblist/report_list_context.h"
#include "joblist/report_list_store.h"
#include "platform/message_box.h"
#include "rpc/server_rpc_connection.h"
#include "support/exec_server_test.h"
#include "support/exec_support.h"
#include "support/testserver_process.h"

// Report ids of the demonstration world.
constexpr int32_t kReportAllReady = 1;
constexpr int32_t kReportHiddenFromTranscription = 6;
constexpr int32_t kReportGroupZero = 12;
constexpr int32_t kReportDefaultZero = 13;
constexpr int32_t kReportExecuteOnly = 14;
constexpr int32_t kReportViewOnly = 15;
constexpr int32_t kReportNoOutput = 16;
constexpr int32_t kReportQuoted = 17;
constexpr int32_t kReportFormatName = 18;
constexpr int32_t kReportOtherSite = 19;
constexpr int32_t kPhysicians = 7;

// The suite's server: the demonstration world, with `extra` switches.
class ReportListServer : public ExecServer {
public:
    bool Start(const std::string& prefix, std::vector<std::string> extra = {})
    {
        ExecServerOptions options;
        options.extra = {"--seed", "demo"};
        options.extra.insert(options.extra.end(), extra.begin(), extra.end());
        return ExecServer::Start(prefix, options);
    }
};

// A logged-on connection and a pool over it.
class ReportListClient {
public:
    bool Connect(ReportListServer& server, const char* login = "jdoe", const char* password = "Secret1")
    {
        rpc_ = std::make_unique<CServerRpcConnection>();
        if (ConnectToTestServer(*rpc_, server.process(), false) != 0)
            return false;
        DWORD token = 0;
        if (rpc_->RegisterClient("", (std::string("station-") + login + std::to_string(++s_station)).c_str(), "HOST",
                                 login, 3, 1, &token) != 0)
            return false;
        if (rpc_->VerifyLogonClientUser(login, password) != 0)
            return false;
        pool_ = MakeTestPool(rpc_.get());
        return true;
    }
    void Disconnect()
    {
        pool_.reset();
        if (rpc_) rpc_->FreeBinding();
        rpc_.reset();
    }
    CServerRpcConnection* rpc() { return rpc_.get(); }
    CDBPool* pool() { return pool_.get(); }

    // The context of jdoe: site 1 as the database holds it, group 7, both
    // report options.
    void FillContext(ReportListContext& ctx)
    {
        ctx.pool = pool();
        ctx.rpc = rpc();
        ctx.userName = "jdoe";
        ReadSiteRecord(pool(), 1, &ctx.site);
        ctx.adminGroupId = kPhysicians;
        ctx.optionAvailable = [](int) { return true; };
        ctx.connectionStatus = [] { return 0L; };
        ctx.listBusy = [] { return false; };
    }

private:
    static inline int s_station = 0;
    std::unique_ptr<CServerRpcConnection> rpc_;
    std::unique_ptr<CDBRPCPool> pool_;
};

// A fixture whose suite shares one server (started by the suite's
// SetUpTestSuite with StartServer, stopped after its last test) and whose
// tests each get jdoe's connection and pool, with message boxes recorded.
class ReportListServerTest : public SuiteServerTest<ReportListServer> {
protected:
    static void StartServer(const char* prefix, std::vector<std::string> extra = {})
    {
        server_ = new ReportListServer;
        ASSERT_TRUE(server_->Start(prefix, std::move(extra)));
    }
    void SetUp() override
    {
        ASSERT_NE(server_, nullptr);
        ASSERT_TRUE(client_.Connect(*server_));
    }
    void TearDown() override { client_.Disconnect(); }
    CDBPool* pool() { return client_.pool(); }

    ReportListClient client_;
    ScopedMessageBoxRecorder boxes_;
};

// Runs a statement text: 1 when it ran.
inline int RunSql(CDBPool* pool, const std::string& sql)
{
    CDBConnection c(pool);
    c.Cancel();
    if (!c.Cmd(sql.c_str())) return 0;
    return c.ExecuteAndGetResults();
}

// The name of a report, or "" when it is gone.
inline std::string ReportName(CDBPool* pool, int32_t id)
{
    _ReportFixedRecord r;
    if (ReadReportRecord(pool, id, &r) != 0) return "";
    return r.Name;
}

// The number of privilege rows of a report.
inline long PrivilegeRowCount(CDBPool* pool, int32_t id)
{
    CDBConnection c(pool);
    CReportPrivilegeMapTable t;
    unsigned long n = 0;
    t.SetSelectToCount(0, ReportPrivilegeMapCol::ReportPointer, &n, nullptr);
    t.AddToWhere(0, ReportPrivilegeMapCol::ReportPointer, "=", &id);
    if (t.ExecuteSelect(&c) != 1) return -1;
    const int r = t.SelectNext(&c);
    t.SelectDone(&c);
    return r == -1 ? long(n) : -1;
}

struct AuditRow {
    int32_t event;
    std::string who;
    std::string name;
    std::string what;
};

// The audit entries of the report list (events 300000 to 300003).
inline std::vector<AuditRow> ReportAudits(CDBPool* pool)
{
    std::vector<AuditRow> rows;
    CDBConnection c(pool);
    CAuditEntriesTable t;
    _AuditEntriesFixedRecord r;
    std::memset(&r, 0, sizeof r);
    t.SetSelect(0, AuditEntriesCol::Event, &r.Event);
    t.SetSelect(0, AuditEntriesCol::Who, r.Who);
    t.SetSelect(0, AuditEntriesCol::String1, r.String1);
    t.SetSelect(0, AuditEntriesCol::String2, r.String2);
    const int32_t first = 300000, last = 300003;
    t.AddToWhere(0, AuditEntriesCol::Event, ">=", &first);
    t.AddToWhere("AND");
    t.AddToWhere(0, AuditEntriesCol::Event, "<=", &last);
    t.AddToOrderBy(AuditEntriesCol::UniqueId);
    if (t.ExecuteSelect(&c) != 1) return rows;
    while (t.SelectNext(&c) == -1) rows.push_back({r.Event, r.Who, r.String1, r.String2});
    t.SelectDone(&c);
    return rows;
}
