// Test equipment of the job list run tests: the testserver program with the
// demonstration world and its statement log (once per suite), a pool and a
// registered server connection per test, and a host that records what the
// run shows instead of a window.
#pragma once

#include "support/exec_support.h"
#include "joblist/job_column_format.h"
#include "joblist/job_list_run.h"
#include "joblist/quillet_captions.h"
#include "platform/message_box.h"
#include "rpc/server_rpc_connection.h"
#include "support/exec_server_test.h"
#include "support/select_number.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

// Lets a job list run be tested against a real server without a window. RecordingHost takes the
// run's callbacks, keeps what would have been shown and answers date prompts from a prepared
// queue. JobListRunTest supplies the other side: a registered connection and a pool, joined in a
// Context, and afterwards the server's statements and audit entries. The server is shared by a
// suite, so a test takes LogMark or LastAuditId before its run and passes it on to see only what
// came later.
struct RecordingHost : JobListRunHost {
    struct Row {
        uint32_t jobId = 0;
        int locked = 0;
        int lockKind = 0;
        std::vector<std::string> cells;  // of `tokens`
    };
    // Set these before the run: cells[i] of a row is the text of column tokens[i], formatted when
    // the row arrives.
    std::vector<int> tokens = {0, 1, 19};
    std::vector<std::string> statuses;
    std::vector<std::string> progress;
    std::vector<Row> rows;
    std::vector<std::string> prompts;
    std::deque<std::pair<int, std::string>> answers;  // the prompts' results in turn
    std::vector<long> errors;
    std::vector<std::string> messages;
    int cancelAtRow = -1;  // FetchPump answers "cancelled" before this row (1-based)
    int pumps = 0;

    void SetStatusText(const CString& text) override { statuses.emplace_back(text.GetString()); }
    // With cancelAtRow 3 the first two calls return false and the third true. The count starts at
    // 1, so -1 never matches, and calls after the matching one return false again.
    bool FetchPump() override { return ++pumps == cancelAtRow; }
    void ShowProgress(int fetched, uint64_t matched) override
    {
        progress.emplace_back(JobListProgressText(fetched, matched).GetString());
    }
    void AddJobRow(ResultRow& row) override
    {
        Row r;
        r.jobId = row.job.JobId;
        r.locked = row.locked;
        r.lockKind = row.lockKind;
        for (int token : tokens) r.cells.emplace_back(FormatJobColumn(token, row, JobDateDisplay{0, 0}).GetString());
        rows.push_back(std::move(r));
    }
    void EnableList(bool) override {}
    int AskDateRange(const char* caption, CString& range) override
    {
        prompts.emplace_back(caption);
        // The caption is recorded first, so a prompt the test did not expect still shows in
        // prompts. It gets -1 and leaves range as it was.
        if (answers.empty()) return -1;
        // This copies the pair, so text stays valid after pop_front.
        auto [code, text] = answers.front();
        answers.pop_front();
        range = text.c_str();
        return code;
    }
    void ErrorBox(long status) override { errors.push_back(status); }
    void MessageBox(const CString& text, UINT, UINT) override { messages.emplace_back(text.GetString()); }
};

template <size_t N>
void SetText(char (&field)[N], const char* text)
{
    // N comes from the array itself, so a longer text is cut to N - 1 characters and still ends in
    // a NUL.
    std::snprintf(field, N, "%s", text);
}

inline _ReportFixedRecord OneTimeReport(int32_t mask, const char* display = "0,10,1,10,19,10")
{
    _ReportFixedRecord r;
    // Fields not set below are zero or empty text, not stack contents.
    std::memset(&r, 0, sizeof r);
    SetText(r.Name, "Quick");
    r.DatabaseMask = mask;
    r.P_Site = 1;
    // The default text has 0, 1 and 19 at every other place, the same numbers as RecordingHost's
    // default tokens.
    SetText(r.DisplayInformation, display);
    return r;
}

class JobListRunTest : public ExecServerTest {
protected:
    // A derived fixture that needs faults declares its own SetUpTestSuite, which hides this one,
    // and calls StartWorld with the further switches.
    static void SetUpTestSuite() { StartWorld("zav-jlv-", {}); }
    // The demonstration world with further testserver options (faults).
    static void StartWorld(const char* prefix, const std::vector<std::string>& extra)
    {
        SetSuiteTimeZone("EST5EDT");
        FillCriteriaCaptions();
        ExecServerOptions options;
        options.extra = {"--seed", "demo"};
        options.extra.insert(options.extra.end(), extra.begin(), extra.end());
        ASSERT_TRUE(StartServer(prefix, options));
    }
    void SetUp() override
    {
        ExecServerTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so without this check
        // the lines below would go on with a server or pool that may not be there.
        if (HasFatalFailure()) return;
        ASSERT_EQ(ConnectToTestServer(rpc_, server_->process(), false), 0);
        DWORD token = 0;
        ASSERT_EQ(rpc_.RegisterClient("", "station-view", "HOST", "demo", 3, 1, &token), 0);
    }
    void TearDown() override
    {
        // The binding goes first, while the base fixture is still set up.
        rpc_.FreeBinding();
        ExecServerTest::TearDown();
    }
    // For fixtures of their own SetUp: the database connection, and the RPC
    // connection registered from `station` and logged on as `login`.
    void ConnectAs(const char* station, const char* login, const char* password)
    {
        ExecServerTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(ConnectToTestServer(rpc_, server_->process(), false), 0);
        DWORD token = 0;
        ASSERT_EQ(rpc_.RegisterClient("", station, "HOST", login, 3, 1, &token), 0);
        ASSERT_EQ(rpc_.VerifyLogonClientUser(login, password), 0);
    }

    // The context refers to this fixture's rpc_, so it must not outlive the test. The report
    // should stay alive as long as the context too.
    JobListRunContext Context(const _ReportFixedRecord* report, int oneTime)
    {
        JobListRunContext context;
        context.rpc = &rpc_;
        context.pool = pool();
        context.userName = "demo";
        context.document = report;
        context.oneTime = oneTime;
        return context;
    }

    // A one-column number from a statement; -1 on failure.
    long CountOf(const std::string& sql) { return SelectNumber(pool(), sql); }

    static std::vector<std::string> Statements(size_t from) { return server_->Operations(from); }
    static size_t LogMark() { return server_->LogLines(); }
    // Counts statements, not occurrences: one that holds part twice adds one.
    static size_t CountWith(size_t from, const std::string& part)
    {
        size_t n = 0;
        for (const std::string& s : Statements(from))
            if (s.find(part) != std::string::npos) ++n;
        return n;
    }

    // The run audit entries (events 300005 and 300006) the test server
    // wrote to its audit table after entry `afterId`, in order.
    struct AuditRow {
        int32_t id;
        int32_t event;
        std::string who, first, second;
    };
    std::vector<AuditRow> RunAudits(int32_t afterId = 0)
    {
        std::vector<AuditRow> rows;
        CDBConnection c(pool());
        CAuditEntriesTable t;
        _AuditEntriesFixedRecord r;
        std::memset(&r, 0, sizeof r);
        // The columns are bound to the fields of r, which each SelectNext fills anew. That is why
        // every row is copied into rows before the next fetch.
        t.SetSelect(0, AuditEntriesCol::UniqueId, &r.UniqueId);
        t.SetSelect(0, AuditEntriesCol::Event, &r.Event);
        t.SetSelect(0, AuditEntriesCol::Who, r.Who);
        t.SetSelect(0, AuditEntriesCol::String1, r.String1);
        t.SetSelect(0, AuditEntriesCol::String2, r.String2);
        // The conditions take addresses, so these are named variables that live until the select
        // has run.
        const int32_t first = 300005, last = 300006;
        t.AddToWhere(0, AuditEntriesCol::Event, ">=", &first);
        t.AddToWhere("AND");
        t.AddToWhere(0, AuditEntriesCol::Event, "<=", &last);
        t.AddToWhere("AND");
        t.AddToWhere(0, AuditEntriesCol::UniqueId, ">", &afterId);
        // LastAuditId relies on this order when it takes the last row as the newest.
        t.AddToOrderBy(AuditEntriesCol::UniqueId);
        // A failed select gives an empty list, which a caller cannot tell from no entries.
        if (t.ExecuteSelect(&c) != 1) return rows;
        while (t.SelectNext(&c) == -1) rows.push_back({r.UniqueId, r.Event, r.Who, r.String1, r.String2});
        t.SelectDone(&c);
        return rows;
    }
    int32_t LastAuditId()
    {
        const std::vector<AuditRow> rows = RunAudits();
        // With no entries 0 is also RunAudits' default start, so passing it on selects everything
        // written later.
        return rows.empty() ? 0 : rows.back().id;
    }

    // The temporary table was dropped after the run's select into it.
    static bool DroppedAfterSelect(size_t from)
    {
        const std::vector<std::string> ops = Statements(from);
        // Starting at the end makes a log without a select into a temporary table answer false,
        // since the second loop then has nothing to visit. The last such select counts: with
        // selects at 2 and 5, a drop at 3 is not enough and one at 6 is.
        size_t into = ops.size();
        for (size_t i = 0; i < ops.size(); ++i)
            if (ops[i].find("INTO #") != std::string::npos) into = i;
        for (size_t i = into; i < ops.size(); ++i)
            if (ops[i].find("DROP TABLE #") != std::string::npos) return true;
        return false;
    }

    CServerRpcConnection rpc_;
    ScopedMessageBoxRecorder boxes_;
};
