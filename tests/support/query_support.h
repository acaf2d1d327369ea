// Test equipment of the job list query tests: the testserver program with
// the demonstration world (started once per suite, with a database fault
// on statements holding the marker FAILINTO), a pool and a registered server
// connection per test, report records, a whole run of the query, and the
// server's statement log.
#pragma once

#include "support/loaded_rights.h"
#include "support/exec_server_test.h"
#include "support/select_number.h"
#include "joblist/job_list_manager.h"
#include "platform/message_box.h"
#include "rpc/server_rpc_connection.h"

#include <cstring>
#include <string>
#include <vector>

// Every on-line status bit.
constexpr int32_t kAllOnline = 1 | 2 | 4 | 8 | 16 | 64 | 128;

inline _ReportFixedRecord MakeReport(int32_t mask = kAllOnline, const char* display = "0,10,1,10")
{
    _ReportFixedRecord r;
    std::memset(&r, 0, sizeof r);
    r.UniqueId = 0;
    std::snprintf(r.Name, sizeof r.Name, "%s", "Query test");
    r.DatabaseMask = mask;
    r.P_Site = 1;  // MAIN sees every site
    std::snprintf(r.DisplayInformation, sizeof r.DisplayInformation, "%s", display);
    return r;
}

template <size_t N>
void Set(char (&field)[N], const char* text)
{
    std::snprintf(field, N, "%s", text);
}

struct QueryRun {
    uint64_t count = 0;
    int countResult = -1;
    int selectInto = -1;
    int execute = -1;
    int drop = -1;
    std::vector<ResultRow> rows;
};

class JobListQueryTest : public ExecServerTest {
protected:
    static void SetUpTestSuite()
    {
        // Local time five hours behind GMT, all year.
        SetSuiteTimeZone("EST5");
        ExecServerOptions options;
        options.extra = {"--seed", "demo", "--db-fault", "FAILINTO", "--db-fault-error", "207"};
        ASSERT_TRUE(StartServer("zav-jlq-", options));
    }
    void SetUp() override
    {
        ExecServerTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(ConnectToTestServer(rpc_, server_->process(), false), 0);
        DWORD token = 0;
        ASSERT_EQ(rpc_.RegisterClient("", "station-query", "HOST", "demo", 3, 1, &token), 0);
        ASSERT_NE(rpc_.GetToken(), 0u);
    }
    void TearDown() override
    {
        rpc_.FreeBinding();
        ExecServerTest::TearDown();
    }

    // The manager over a given report, set up as the run sets it up.
    int Prepare(CJobListManager& m, const _ReportFixedRecord& r, const SonvaleSecurity* rights = &EveryJobListRight())
    {
        return m.SetUpQuery(TRUE, r, &rpc_, rights, pool());
    }

    // The run's steps on one connection: count, select into the temporary
    // table, reset the row count, the second select, every row, the drop.
    static QueryRun Run(CJobListManager& m, CDBConnection& c)
    {
        QueryRun out;
        m.ResetQuery();
        out.countResult = m.CountJobs(c, out.count);
        c.Cancel();
        out.selectInto = m.SelectIntoTempTable(c);
        m.SetRowLimit(c);
        m.BuildResultSelect();
        out.execute = m.ExecuteQuery(c);
        c.SetRowCacheSize(50);
        if (out.execute == 1)
            while (m.FetchNextJob(c) == KPXSQL_ROW) out.rows.push_back(*m.GetResultRecord());
        c.Cancel();
        out.drop = m.DropTempResultTable(c);
        m.ResetQuery();
        return out;
    }

    // The number a one-column count statement answers; -1 on failure.
    static long CountOf(CDBConnection& c, const std::string& sql) { return SelectNumber(c, sql); }
    long CountOf(const std::string& sql)
    {
        CDBConnection c(pool());
        return CountOf(c, sql);
    }

    // Whether the session of c still holds the table.
    static bool TableExists(CDBConnection& c, const CString& name)
    {
        return CountOf(c, "SELECT COUNT(*) FROM " + std::string(name.GetString())) >= 0;
    }

    // The rows a plain select of the sample's 99 jobs below 5100 returns on
    // c: fewer when a row limit is still set on the session.
    static int PlainRows(CDBConnection& c)
    {
        CAud_OnlineTable t;
        int32_t id = 0;
        t.SetSelect(0, AudioCol::JobId, &id);
        t.AddToWhere("JobId < 5100");
        if (t.ExecuteSelect(c) != 1) return -1;
        int n = 0;
        while (t.SelectNext(c) == KPXSQL_ROW) ++n;
        c.Cancel();
        return n;
    }

    // The statement texts logged from line `from` on.
    static std::vector<std::string> Statements(size_t from) { return server_->Operations(from); }
    static size_t LogMark() { return server_->LogLines(); }
    // The first logged statement from `from` on that holds `part`.
    static std::string StatementWith(size_t from, const std::string& part)
    {
        for (const std::string& s : Statements(from))
            if (s.find(part) != std::string::npos) return s;
        return {};
    }

    CServerRpcConnection rpc_;
    ScopedMessageBoxRecorder boxes_;
};
