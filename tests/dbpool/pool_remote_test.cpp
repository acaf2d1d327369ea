// The remote pool, its connections and the default message handler against
// the testserver program on each of the channel's three paths (the main
// interface over TCP, the remote database interface of client type 14, the
// HTTP tunnel): lending, row blocks, server faults with their messages, the
// bind list of INTO statements, cancels, row counts, channel failures and a
// pool destroyed under a live handle.  The server's statement log shows
// what the library sent.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "dbclient/db_callbacks.h"
#include "dbclient/db_handlers.h"
#include "support/pool_support.h"
#include "platform/message_box.h"

namespace {

// Character columns may come back padded with blanks, so they are cut before the comparison. The
// argument must be a terminated string.
std::string Trimmed(const char* p)
{
    std::string s(p);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Loads the same string resource that the handlers show, so the expectations do not depend on its
// wording.
std::string Text(int id)
{
    CString s;
    s.LoadString(UINT(id));
    return s.GetString();
}

// The log holds the operations of all sessions of the server, so the count is limited to one
// session's handle.
int Count(const std::vector<LoggedOperation>& log, const std::string& operation, unsigned long handle)
{
    int n = 0;
    for (const LoggedOperation& op : log) n += op.operation == operation && op.handle == handle;
    return n;
}

// What the SQL error callback received last.
std::atomic<int> g_callbackCalls{0};
// Written before the counter goes up. The tests read it after the call that triggers the callback
// has returned.
std::string g_callbackModule;
void RecordSQLError(const char*, const char* module, unsigned long)
{
    g_callbackModule = module;
    ++g_callbackCalls;
}

// Follows sessions from borrowing to release. A connection is created when a handle asks for one,
// and its server session opens only with the first statement, so a handle that sends nothing costs
// no server call.
TEST_P(PoolTest, startsEmptyAndLendsEveryHandleANewSessionThatItsReleaseCloses)
{
    Start();
    EXPECT_EQ(pool_->GetInitialized(), 1);
    EXPECT_EQ(pool_->GetTotalConnections(), 0);
    EXPECT_EQ(pool_->GetCount(), 0);
    EXPECT_EQ(pool_->GetLoginTimeout(), 15);
    ASSERT_NE(pool_->GetRPCConnection(), nullptr);
    EXPECT_TRUE(pool_->GetRPCConnection()->IsBorrowed());

    // Kept outside the block because the log is searched by this number after the handle is gone.
    unsigned long used = 0;
    {
        // Both handles live in this block, so their destructors have given the connections back
        // before the checks below it.
        CDBConnection a(pool_.get());
        CDBConnection b(pool_.get());
        ASSERT_NE(a.GetProxyConnection(), nullptr);
        ASSERT_NE(b.GetProxyConnection(), nullptr);
        EXPECT_NE(a.GetProxyConnection(), b.GetProxyConnection());
        EXPECT_STREQ(a.GetWhom(), "Unidentified");
        EXPECT_EQ(a.GetInUse(), 1);
        EXPECT_EQ(a.IsConnected(), 0) << "a new connection has no server session yet";
        EXPECT_EQ(a.GetDBPool(), pool_.get());
        EXPECT_EQ(pool_->GetInUseCount(), 2);
        EXPECT_EQ(pool_->GetMaxUseCount(), 2);
        EXPECT_TRUE(Log().empty()) << "borrowing costs no server call";

        ASSERT_EQ(Run(a, "CREATE TABLE Wards (Id int NOT NULL)"), 1);
        // Read while the handle is alive, and after its first statement, because there is no
        // session before that.
        used = ServerHandle(a);
        EXPECT_NE(used, 0u);
    }
    EXPECT_EQ(pool_->GetInUseCount(), 0);
    // The highest use is a peak value and does not fall when the connections come back.
    EXPECT_EQ(pool_->GetMaxUseCount(), 2);
    // The list is compared whole and in order, so an additional round trip to the server would
    // fail the test as much as a missing one. The session ends with a Cancel before its
    // CloseConnection.
    EXPECT_EQ(Operations(used), (std::vector<std::string>{"SetCommand CREATE TABLE Wards (Id int NOT NULL)",
                                                           "Exec CREATE TABLE Wards (Id int NOT NULL)", "Results",
                                                           "Cancel", "CloseConnection"}));
    for (const LoggedOperation& op : Log())
        EXPECT_EQ(op.handle, used) << "the handle that sent nothing opened no session: " << op.operation;

    // A heap handle with a borrower's name, cut to 79 characters.
    const std::string longName(100, 'n');
    // Unlike the local handles above, this one is not released by leaving a scope: the caller must
    // hand it back through FreeDBConnection.
    CDBConnection* heap = pool_->RequestNewDBConnection(longName.c_str());
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ(std::string(heap->GetWhom()), longName.substr(0, 79));
    EXPECT_EQ(pool_->FreeDBConnection(heap), 1);
    EXPECT_EQ(pool_->GetInUseCount(), 0);
}

// Rows reach the caller one at a time but travel in blocks of the row cache size, 10 unless
// changed. GetNextRow gives -1 for a row and -2 at the end.
TEST_P(PoolTest, fetchesTwentyThreeRowsInBlocksOfTenTenAndThreeThenTheEnd)
{
    Start();
    CDBConnection c(pool_.get());
    MakePatients(c);
    // These variables are bound to the statement: each successful GetNextRow writes its row into
    // them, so they must live as long as rows are fetched.
    int32_t id = 0;
    char name[21] = {};
    dbdatetime admitted{};
    // The lengths array is both input and output: DoSERB replaces a 0 by the size of the bind
    // type, which the checks after the call read back.
    unsigned int columns[] = {1, 2, 3}, types[] = {3, 11, 7}, lengths[] = {0, 21, 0};
    unsigned char* buffers[] = {reinterpret_cast<unsigned char*>(&id), reinterpret_cast<unsigned char*>(name),
                                reinterpret_cast<unsigned char*>(&admitted)};
    ASSERT_EQ(c.DoSERB("SELECT Id, Name, Admitted FROM Patients ORDER BY Id", 3, columns, types, lengths, buffers), 1);
    EXPECT_EQ(lengths[0], 4u) << "a length of 0 takes the bind type's";
    EXPECT_EQ(lengths[2], 8u);
    for (int i = 1; i <= 23; ++i) {
        ASSERT_EQ(c.GetNextRow(), -1) << i;
        EXPECT_EQ(id, i);
        EXPECT_EQ(Trimmed(name), "Patient " + std::to_string(i));
    }
    EXPECT_EQ(c.GetNextRow(), -2);
    dbdaterec date{};
    // The call that found the end delivered no row, so the buffer still holds the date of the last
    // one, row 23.
    ASSERT_EQ(c.DateCrack(&date, &admitted), 1);
    EXPECT_EQ(date.year, 2026);
    EXPECT_EQ(date.month, 12);
    EXPECT_EQ(date.day, 19);
    EXPECT_EQ(date.hour, 8);
    EXPECT_EQ(date.minute, 30);

    std::vector<std::string> fetches;
    for (const LoggedOperation& op : Log())
        if (op.operation == "SelectNextNRows") fetches.push_back(op.notes);
    EXPECT_EQ(fetches, (std::vector<std::string>{"rows=10", "rows=10", "rows=10", "rows=10"}))
        << "three blocks of 10, 10 and 3 rows, then the call that finds the end";

    // A varying-character bind of length 0 is recorded with 258 bytes.
    unsigned char varying[258] = {};
    unsigned int vc[] = {1}, vt[] = {12}, vl[] = {0};
    unsigned char* vb[] = {varying};
    ASSERT_EQ(c.DoSERB("SELECT Name FROM Patients WHERE Id = 7", 1, vc, vt, vl, vb), 1);
    EXPECT_EQ(vl[0], 258u);
    EXPECT_EQ(c.GetNextRow(), -1);
    // The whole buffer is searched, length included, because the test does not assume where in it
    // the text begins.
    EXPECT_NE(std::string(reinterpret_cast<const char*>(varying), sizeof varying).find("Patient 7"), std::string::npos);
    for (const LoggedOperation& op : Log())
        if (op.operation == "DoSERB" && op.text.find("Id = 7") != std::string::npos) {
            // The notes list column, type and length, so this shows that the replaced length was
            // sent and not the 0.
            EXPECT_EQ(op.notes, "binds=1/12/258");
        }
}

// Pairs a statement that trips a fault in the server with what the client must make of the
// message: the procedure, the text, and whether it is shown and logged.
struct ServerMessageCase {
    const char* statement;
    long number;
    long procedure;       // expected; -1 the one set before (7)
    int readable;         // string id of the readable message, 0 none
    const char* quoted;   // the name that fills the readable message
    bool shown;
    bool logged;
};

TEST_P(PoolTest, serverMessagesSetTheProcedureShowTheirTextAndLogIt)
{
    // A fault fires for statements that contain the given text; the options after it belong to
    // that fault. The count of 1 lets the deadlock strike once, which the repeat at the end of the
    // test relies on.
    Start({"--db-fault", "Id = 1205", "--db-fault-error", "1205", "--db-fault-count", "1",                    //
           "--db-fault", "Id = 2627", "--db-fault-error", "2627", "--db-fault-names", "PK_Patients,Patients",  //
           "--db-fault", "Id = 3621", "--db-fault-error", "3621",                                             //
           "--db-fault", "Id = 4035", "--db-fault-error", "4035",                                             //
           "--db-fault", "Id = 1105", "--db-fault-error", "1105",                                             //
           "--db-fault", "Id = 9999", "--db-fault-error", "8152"});
    pool_->SetMessageHandler(ClientMessageHandler);
    pool_->SetErrorHandler(ClientErrorHandler);
    pool_->SetErrorOptions(CDBPool::DBPOOL_SHOW_ALL);
    CDBConnection c(pool_.get());
    MakePatients(c);
    // Begins with a blank of its own, so two blanks separate it from the server text in the
    // expected message.
    const std::string caller = " Execute called from module <report_list.cpp>, line 412.";

    // The INSERT carries its trigger text in a trailing SQL comment, because the statement itself
    // has no such condition. Number 3621 changes the procedure without being shown or logged, 4035
    // is shown but leaves the procedure alone, and 8152 gets the general message.
    const ServerMessageCase cases[] = {
        {"UPDATE Patients SET Name = 'x' WHERE Id = 1205", 1205, DBPROC_REPEAT, 25914, nullptr, true, true},
        {"INSERT INTO Patients (Id) VALUES (1) -- Id = 2627", 2627, DBPROC_USER_TOLD, 25915, "PK_Patients", true,
         true},
        {"DELETE FROM Patients WHERE Id = 3621", 3621, DBPROC_USER_TOLD, 0, nullptr, false, false},
        {"UPDATE Patients SET Name = 'y' WHERE Id = 4035", 4035, -1, 0, nullptr, true, true},
        {"UPDATE Patients SET Name = 'z' WHERE Id = 1105", 1105, DBPROC_GIVE_UP, 25916, nullptr, true, true},
        {"UPDATE Patients SET Name = 'w' WHERE Id = 9999", 8152, DBPROC_GIVE_UP, 26188, nullptr, true, true},
    };
    for (const ServerMessageCase& k : cases) {
        SCOPED_TRACE(k.statement);
        ScopedMessageBoxRecorder boxes;
        const std::string logBefore = ClientLogText();
        // None of the rules in this table sets 7, so finding it afterwards proves that the message
        // left the procedure untouched.
        c.SetLastConnectionProcedure(7);
        // The caller's file and line are cleared once a message has used them, so they have to be
        // set again for each statement.
        c.SetFileExecuteCalledFrom("report_list.cpp");
        c.SetLineExecuteCalledFrom(412);
        EXPECT_EQ(Run(c, k.statement), 0);
        EXPECT_EQ(c.GetLastConnectionError(), k.number);
        EXPECT_EQ(c.GetLastConnectionProcedure(), k.procedure < 0 ? 7 : k.procedure);
        EXPECT_EQ(c.GetLineExecuteCalledFrom(), 0u) << "the caller's place is used once";
        EXPECT_STREQ(c.GetFileExecuteCalledFrom(), "");

        // The server's own text, as its statement log's session knows it.
        const std::string serverText = c.GetLastConnectionErrorText();
        EXPECT_FALSE(serverText.empty());
        std::string expected;
        if (k.readable) {
            // A message with a readable text is that text, the server's own text and the caller's
            // place, in this order. Without a readable text the server's text stands alone.
            expected = Text(k.readable);
            // Relies on the string resource containing %s; without it, find would give npos and
            // replace would throw.
            if (k.quoted) expected.replace(expected.find("%s"), 2, k.quoted);
            expected += " " + serverText + " " + caller;
        } else {
            expected = serverText;
        }
        const std::vector<MessageBoxCall> calls = boxes.Calls();
        if (k.shown) {
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(std::string(calls[0].text.GetString()), expected);
            EXPECT_EQ(std::string(calls[0].caption.GetString()), "Error");
            EXPECT_EQ(calls[0].style, 0x30u);
        } else {
            EXPECT_TRUE(calls.empty());
        }
        // Only what this case added is examined, since the log keeps growing over the loop.
        const std::string logAdded = ClientLogText().substr(logBefore.size());
        if (k.logged) {
            EXPECT_NE(logAdded.find(k.readable ? expected : serverText), std::string::npos) << logAdded;
        } else {
            EXPECT_EQ(logAdded, "");
        }
    }

    // The deadlock was the server's only one: the repeat runs, and the log
    // shows both attempts exactly as sent.
    c.SetLastConnectionProcedure(0);
    EXPECT_EQ(Run(c, cases[0].statement), 1);
    std::vector<std::string> attempts;
    for (const LoggedOperation& op : Log())
        if (op.operation == "Exec" && op.text == cases[0].statement) attempts.push_back(op.notes);
    // One entry for each of the two Run calls: the library does not repeat a deadlocked statement
    // itself but leaves that to its caller, who sees DBPROC_REPEAT.
    EXPECT_EQ(attempts, (std::vector<std::string>{"error=1205", ""}));
    for (const LoggedOperation& op : Log())
        if (op.operation == "Exec" && op.text.find("Id = 1205") != std::string::npos) {
            // Both attempts ran on one session, so the deadlock cost the connection neither its
            // session nor its handle.
            EXPECT_EQ(op.handle, ServerHandle(c));
        }
}

// The same deadlock as above, but met by DoSERB: the call itself returns 0, before a row is asked
// for, and the connection carries the error and the procedure.
TEST_P(PoolTest, aRefusedSelectFailsAndReachesTheMessageHandler)
{
    Start({"--db-fault", "Name = 'deadlock'", "--db-fault-error", "1205"});
    pool_->SetMessageHandler(ClientMessageHandler);
    pool_->SetErrorOptions(0);
    CDBConnection c(pool_.get());
    MakePatients(c);
    ScopedMessageBoxRecorder boxes;
    int32_t id = -1;
    unsigned int columns[] = {1}, types[] = {3}, lengths[] = {4};
    unsigned char* buffers[] = {reinterpret_cast<unsigned char*>(&id)};
    EXPECT_EQ(c.DoSERB("SELECT Id FROM Patients WHERE Name = 'deadlock'", 1, columns, types, lengths, buffers), 0);
    EXPECT_EQ(c.GetLastConnectionError(), 1205);
    EXPECT_EQ(c.GetLastConnectionProcedure(), DBPROC_REPEAT);
    EXPECT_NE(std::string(c.GetLastConnectionErrorText()).find("deadlocked"), std::string::npos);
    EXPECT_TRUE(boxes.Calls().empty()) << "error options 0 show no box";
    // The options govern the box only; the readable text is still logged.
    EXPECT_NE(ClientLogText().find(Text(25914)), std::string::npos);
}

// A statement with a real INTO clause keeps the bind list of the one before, and others replace
// it. If the literal ' INTO ' were taken for a clause, the second SELECT would deliver its name
// into the integer bound by the first.
TEST_P(PoolTest, anIntoInsideALiteralStillBindsTheNewColumnsWhileASelectIntoKeepsThem)
{
    Start();
    CDBConnection c(pool_.get());
    MakePatients(c);
    int32_t id = -1;
    unsigned int c1[] = {1}, t1[] = {3}, l1[] = {4};
    unsigned char* b1[] = {reinterpret_cast<unsigned char*>(&id)};
    ASSERT_EQ(c.DoSERB("SELECT Id FROM Patients WHERE Id = 1", 1, c1, t1, l1, b1), 1);
    ASSERT_EQ(c.GetNextRow(), -1);
    EXPECT_EQ(id, 1);

    // Set back to a value that no row has, so a write through the old binding would show.
    id = -1;
    char name[21] = {};
    unsigned int c2[] = {1}, t2[] = {11}, l2[] = {21};
    unsigned char* b2[] = {reinterpret_cast<unsigned char*>(name)};
    ASSERT_EQ(c.DoSERB("SELECT Name FROM Patients WHERE Name <> ' INTO ' AND Id = 2", 1, c2, t2, l2, b2), 1);
    ASSERT_EQ(c.GetNextRow(), -1);
    EXPECT_EQ(Trimmed(name), "Patient 2") << "the row goes to the statement's own buffer";
    EXPECT_EQ(id, -1) << "the previous statement's buffer is left alone";

    // A select into a table returns no rows and keeps the list.
    std::memset(name, 0, sizeof name);
    ASSERT_EQ(c.DoSERB("select Id, Name into #Copy from Patients", 0, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(c.GetNextRow(), -2);
    EXPECT_EQ(name[0], 0);
    int32_t copied = 0;
    unsigned int c3[] = {1}, t3[] = {3}, l3[] = {4};
    unsigned char* b3[] = {reinterpret_cast<unsigned char*>(&copied)};
    // Uses the same handle because #Copy is a temporary table, visible only to the session that
    // made it.
    ASSERT_EQ(c.DoSERB("SELECT COUNT(*) FROM #Copy", 1, c3, t3, l3, b3), 1);
    ASSERT_EQ(c.GetNextRow(), -1);
    EXPECT_EQ(copied, 23);

    for (const LoggedOperation& op : Log())
        if (op.operation == "DoSERB" && op.text.find("' INTO '") != std::string::npos) {
            EXPECT_EQ(op.notes, "binds=1/11/21");
        }
}

// Whether Cancel reaches the server depends on pending results: DoSERB alone leaves none, a fetch
// does. A Cancel that is sent also puts the row cache back to 10.
TEST_P(PoolTest, cancelSendsNothingUntilResultsArePendingAndThenRestoresTheRowCache)
{
    Start();
    {
        // The table is made through another handle, so the session examined below has no earlier
        // Cancel in its log.
        CDBConnection maker(pool_.get());
        MakePatients(maker);
    }
    CDBConnection c(pool_.get());
    // The row cache size and the pending state are read from the connection itself. The cast holds
    // because the remote pool lends CDBRPCConnection objects.
    auto* rpc = static_cast<CDBRPCConnection*>(c.GetProxyConnection());
    int32_t id = 0;
    unsigned int columns[] = {1}, types[] = {3}, lengths[] = {4};
    unsigned char* buffers[] = {reinterpret_cast<unsigned char*>(&id)};
    ASSERT_EQ(c.DoSERB("SELECT Id FROM Patients ORDER BY Id", 1, columns, types, lengths, buffers), 1);
    const unsigned long h = ServerHandle(c);
    // This Cancel does not drop the result either: the loop below still reads it from row 1.
    c.Cancel();
    EXPECT_EQ(Count(Log(), "Cancel", h), 0) << "a DoSERB leaves nothing pending";

    // With blocks of 3, rows 1 to 3 come from the first fetch and row 4 from a second, so four
    // rows take two fetches.
    c.SetRowCacheSize(3);
    for (int i = 1; i <= 4; ++i) {
        ASSERT_EQ(c.GetNextRow(), -1);
        EXPECT_EQ(id, i);
    }
    std::vector<std::string> fetches;
    for (const LoggedOperation& op : Log())
        if (op.operation == "SelectNextNRows" && op.handle == h) fetches.push_back(op.notes);
    EXPECT_EQ(fetches, (std::vector<std::string>{"rows=3", "rows=3"}));
    c.Cancel();
    EXPECT_EQ(Count(Log(), "Cancel", h), 1);
    EXPECT_EQ(rpc->GetRowCacheSize(), 10);
    EXPECT_EQ(rpc->GetPending(), 0);
    c.SetRowCacheSize(0);
    // A size of 0 is raised to 1, since a fetch has to ask for at least one row.
    EXPECT_EQ(rpc->GetRowCacheSize(), 1);
}

// SET ROWCOUNT lasts for the whole session, so a limit that is still set when the handle goes has
// to be taken back. Both sessions end with the same two commands: the first sends its reset on
// release, the second on request.
TEST_P(PoolTest, aRowCountSetThroughTheHandleIsResetWhenTheHandleGoes)
{
    Start();
    unsigned long first = 0, second = 0;
    {
        CDBConnection c(pool_.get());
        EXPECT_EQ(c.SetRowCount(25), 1);
        first = ServerHandle(c);
    }
    {
        CDBConnection c(pool_.get());
        EXPECT_EQ(c.SetRowCount(25), 1);
        EXPECT_EQ(c.SetRowCount(0), 1);
        second = ServerHandle(c);
    }
    // Reads the log only when called, after both handles are gone, so commands sent by their
    // destructors are included.
    auto commands = [&](unsigned long h) {
        std::vector<std::string> out;
        for (const LoggedOperation& op : Log())
            if (op.handle == h && op.operation == "SetCommand") out.push_back(op.text);
        return out;
    };
    EXPECT_EQ(commands(first), (std::vector<std::string>{"SET ROWCOUNT 25", "SET ROWCOUNT 0"}));
    EXPECT_EQ(commands(second), (std::vector<std::string>{"SET ROWCOUNT 25", "SET ROWCOUNT 0"}))
        << "a handle whose last row count was 0 sends nothing more";
}

// The server is stopped after a first successful statement, so the failure meets a session that is
// already open.
TEST_P(PoolTest, aChannelFailureFailsTheStatementWithTheDisconnectedMessage)
{
    Start();
    pool_->SetMessageHandler(ClientMessageHandler);
    pool_->SetErrorOptions(CDBPool::DBPOOL_SHOW_ALL);
    CDBConnection c(pool_.get());
    ASSERT_EQ(Run(c, "CREATE TABLE Wards (Id int NOT NULL)"), 1);
    server_.child.Stop(SIGTERM);

    // Cleared before the failing calls, so the count of 1 further down also shows that Cmd and
    // SQLExec did not go to the callback. Their failure goes to the message handler instead.
    g_callbackCalls = 0;
    SetSQLErrorCallbackFunction(RecordSQLError);
    ScopedMessageBoxRecorder boxes;
    EXPECT_EQ(c.Cmd("SELECT Id FROM Wards"), 0);
    EXPECT_EQ(c.SQLExec(), 0) << "a statement that never reached the server did not run";
    EXPECT_NE(c.GetLastConnectionError(), 0);
    EXPECT_EQ(c.GetLastConnectionProcedure(), DBPROC_GIVE_UP);
    const std::vector<MessageBoxCall> calls = boxes.Calls();
    // Two calls failed, yet the user sees a single box.
    ASSERT_EQ(calls.size(), 1u);
    // A search from the end limited to position 0 finds the text only at the start: the box opens
    // with the readable message, and more may follow.
    EXPECT_EQ(std::string(calls[0].text.GetString()).rfind(Text(26188), 0), 0u);
    // The failed cancel of the pending results goes to the callback.
    c.Cancel();
    EXPECT_EQ(g_callbackCalls.load(), 1);
    EXPECT_EQ(g_callbackModule, "DBRPCConnection");
    // The callback is global and would otherwise stay in place for the following tests.
    SetSQLErrorCallbackFunction(nullptr);
}

// Sizes are checked on the client, at two points: the length of a row in DoSERB, the length of a
// block in GetNextRow. Both refusals show as a missing entry in the server's log.
TEST_P(PoolTest, aRowBlockThatCannotFitOneFetchIsRefusedBeforeAnythingIsSent)
{
    Start();
    CDBConnection c(pool_.get());
    MakePatients(c);
    const unsigned long h = ServerHandle(c);
    // Rows of 256 MiB: one row fits a fetch, ten do not.
    static unsigned char big[1];
    // 0x10000000 is 268435456 bytes. Ten such rows are 2684354560, more than a signed 32-bit
    // number holds (2147483647). The bound buffer is a single byte, so the test depends on no row
    // being delivered.
    unsigned int columns[] = {1}, types[] = {5}, lengths[] = {0x10000000};
    unsigned char* buffers[] = {big};
    ASSERT_EQ(c.DoSERB("SELECT Name FROM Patients", 1, columns, types, lengths, buffers), 1);
    // The statement was accepted because a single row is within the limit; only the block of ten
    // that this size asks for is too large.
    c.SetRowCacheSize(10);
    EXPECT_EQ(c.GetNextRow(), 0);
    EXPECT_EQ(Count(Log(), "SelectNextNRows", h), 0);

    // Two columns whose lengths add up past what a row may hold.
    unsigned int c2[] = {1, 2}, t2[] = {5, 5}, l2[] = {0x7FFFFFFF, 0x7FFFFFFF};
    unsigned char* b2[] = {big, big};
    // The first statement is already in the log, so the refusal is shown by an unchanged count and
    // not by 0.
    const int before = Count(Log(), "DoSERB", h);
    EXPECT_EQ(c.DoSERB("SELECT Name, Name FROM Patients", 2, c2, t2, l2, b2), 0);
    EXPECT_EQ(Count(Log(), "DoSERB", h), before);
}

// One handle selects the row, another writes its text column. On the main path the server takes
// the text pointer from the selecting session; the other two paths refuse the write with status
// -334, and the test ends there.
TEST_P(PoolTest, aTextColumnIsWrittenThroughTheRowThatAnotherHandleSelected)
{
    Start();
    CDBConnection selecting(pool_.get()), writing(pool_.get());
    ASSERT_EQ(Run(selecting, "CREATE TABLE Notes (Id int NOT NULL, Body text NULL)"), 1);
    ASSERT_EQ(Run(selecting, "INSERT INTO Notes (Id, Body) VALUES (1, 'old note')"), 1);
    auto selectRow = [&] {
        // A cache of 1 makes the fetch ask for the one row whose text is to be written. The row is
        // selected afresh before each write.
        selecting.SetRowCacheSize(1);
        ASSERT_EQ(selecting.DoSERB("SELECT Body FROM Notes WHERE Id = 1", 0, nullptr, nullptr, nullptr, nullptr), 1);
        ASSERT_EQ(selecting.GetNextRow(), -1);
    };
    unsigned char abc[] = "abc";
    if (Path() != ChannelPath::Main) {
        // Refused by the channel; the status says why.
        selectRow();
        EXPECT_EQ(writing.WriteText(&selecting, "Notes.Body", 1, 16, 1, 1, 3, abc), 0);
        EXPECT_EQ(writing.GetLastConnectionError(), -334);
        // The refusal is not limited to the first call: sending data and asking for the outcome
        // fail as well, with the same status.
        EXPECT_EQ(writing.MoreText(3, abc), 0);
        EXPECT_EQ(writing.SQLok(), 0);
        EXPECT_EQ(writing.GetLastConnectionError(), -334);
        return;
    }
    // Reads the column on a handle of its own, so neither the selecting nor the writing session is
    // disturbed. Pieces are appended by their returned length, as they need not be terminated, and
    // 0 or less ends the reading. The guard keeps the loop finite if that never comes.
    auto readBack = [&] {
        CDBConnection reader(pool_.get());
        std::string value;
        EXPECT_EQ(reader.Cmd("SELECT Body FROM Notes WHERE Id = 1"), 1);
        EXPECT_EQ(reader.SQLExec(), 1);
        EXPECT_EQ(reader.Results(), 1);
        for (int guard = 0; guard < 10000; ++guard) {
            char piece[700];
            const long n = reader.ReadText(piece, sizeof piece);
            if (n <= 0) break;
            value.append(piece, size_t(n));
        }
        return value;
    };
    std::string text;
    // The 200 lines come to 4290 bytes, so reading them back in pieces of 700 takes at least seven
    // calls.
    for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i) + " of the note\r\n";
    selectRow();
    EXPECT_EQ(writing.WriteText(&selecting, "Notes.Body", 1, 16, 1, 1, long(text.size()),
                                reinterpret_cast<unsigned char*>(text.data())),
              1);
    EXPECT_EQ(readBack(), text);
    bool throughSelecting = false;
    for (const LoggedOperation& op : Log())
        if (op.operation == "WriteText" && op.handle == ServerHandle(writing))
            throughSelecting = op.notes == "other=" + std::to_string(ServerHandle(selecting)) + " size=" +
                                               std::to_string(text.size());
    EXPECT_TRUE(throughSelecting) << "the text pointer is the selecting session's";

    // In pieces: the size first, the data after it.
    std::string second(2500, 'q');
    selectRow();
    // Null data announces only the size. SQLok must confirm it before the first piece and again
    // after the last, once the announced number of bytes has been sent.
    EXPECT_EQ(writing.WriteText(&selecting, "Notes.Body", 1, 16, 1, 1, long(second.size()), nullptr), 1);
    EXPECT_EQ(writing.SQLok(), 1);
    // 2500 bytes go out as 1000, 1000 and 500; the minimum keeps the last piece inside the string.
    for (size_t at = 0; at < second.size(); at += 1000)
        ASSERT_EQ(writing.MoreText(long(std::min<size_t>(1000, second.size() - at)),
                                   reinterpret_cast<unsigned char*>(second.data() + at)),
                  1);
    EXPECT_EQ(writing.SQLok(), 1);
    EXPECT_EQ(readBack(), second);
}

// Destroying the pool cuts the lent connection off from pool and channel but does not delete it.
// The handle stays usable: its operations fail with their usual values until its destructor
// removes the connection.
TEST_P(PoolTest, aPoolDestroyedUnderALiveHandleLeavesTheHandleSafe)
{
    Start();
    CDBConnection c(pool_.get());
    MakePatients(c);
    int32_t id = 0;
    unsigned int columns[] = {1}, types[] = {3}, lengths[] = {4};
    unsigned char* buffers[] = {reinterpret_cast<unsigned char*>(&id)};
    ASSERT_EQ(c.DoSERB("SELECT Id FROM Patients ORDER BY Id", 1, columns, types, lengths, buffers), 1);
    // One row of 23 has been read, so the pool goes while the result is still open.
    ASSERT_EQ(c.GetNextRow(), -1);
    // Registered as the global pool so that the test can see the pool's destructor take it out
    // again; a pointer left there would dangle.
    SetGlobalPool(pool_.get());

    pool_.reset();  // as a reconnection during the fetch would
    EXPECT_EQ(GetGlobalPool(), nullptr) << "a destroyed pool is no longer the global one";
    EXPECT_EQ(c.GetDBPool(), nullptr);
    g_callbackCalls = 0;
    SetSQLErrorCallbackFunction(RecordSQLError);
    // The session no longer reaches the channel, which went with the pool.
    EXPECT_EQ(c.GetNextRow(), 0);
    // Checked before the next statement, so the one report belongs to the failed fetch.
    EXPECT_EQ(g_callbackCalls.load(), 1);
    EXPECT_EQ(Run(c, "SELECT Id FROM Patients"), 0);
    SetSQLErrorCallbackFunction(nullptr);
    // The handle's destructor deletes the connection itself (ASan checks).
}

// Runs each test of the suite once per channel path; PathName supplies the suffix that tells the
// runs apart.
INSTANTIATE_TEST_SUITE_P(Paths, PoolTest,
                         ::testing::Values(ChannelPath::Main, ChannelPath::Media, ChannelPath::Tunnel), PathName);

}  // namespace
