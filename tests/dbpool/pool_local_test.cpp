// The parts of the pool that need no server: the base pool's Init, lending,
// waiting and release (over remote connections marked as connected), the
// shutdown event, a handle without a connection, the packed date split, the
// message table and the library error handler.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/timestamp.h"
#include "dbclient/db_connection.h"
#include "dbclient/db_handlers.h"
#include "dbclient/db_rpc_pool.h"
#include "dbclient/remote_db_session.h"
#include "platform/message_box.h"
#include "support/wait_until.h"

namespace {

// A base pool whose connections are remote connections without a channel,
// reporting themselves connected as the test says.
class LocalPool : public CDBPool {
public:
    explicit LocalPool(bool connected) : connected_(connected) {}
    using CDBPool::Init;
    // Counts each call, so a test can tell how many connections Init asked for, including those it
    // gave up again. The test does not delete the returned object; the pool, or the handle that
    // outlives it, does.
    CDBPoolConnection* CreateNewConnection() override
    {
        ++created;
        auto* c = new CDBRPCConnection(nullptr);
        // With no channel behind the connection, this flag alone decides whether the pool takes it
        // for connected.
        c->SetConnected(connected_ ? 1 : 0);
        return c;
    }
    int created = 0;

private:
    bool connected_;
};

// The tests look only at the address of this handler and of the next, to see which one a
// connection holds.
long RecordingHandler(CDBPoolConnection*, long, long, long, const char*, const char*, const char*) { return 0; }
long OtherHandler(CDBPoolConnection*, long, long, long, const char*, const char*, const char*) { return 1; }

// Points APPDATA at a fresh temporary folder, so the client log read by ClientLogText holds only
// what the running test wrote.
class LocalFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X in place, so it needs a writable buffer; afterwards the
        // string holds the real folder name.
        std::string pattern = (std::filesystem::temp_directory_path() / "zav-dbpool-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        setenv("APPDATA", dir_.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("APPDATA");
        // With an error_code, remove_all reports a failure instead of throwing, so a folder that
        // cannot be removed does not fail the test.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // Reads the whole log again on every call. A log that does not exist yet gives an empty text,
    // so sizes taken from it start at 0.
    std::string ClientLogText() const
    {
        std::ifstream in(dir_ + "/Orvanta/ZAVClientLog/GeneralLog.txt", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::string dir_;
};

// Init returns the number of connections made, so 0 is the right answer to a request for none.
// GetInitialized tells this apart from the failed Init in the next test, which also returns 0.
TEST(BasePool, initWithNothingToMakeStaysInitialisedAndCreatesTheShutdownEvent)
{
    LocalPool pool(true);
    EXPECT_EQ(pool.Init(0), 0);
    EXPECT_EQ(pool.GetInitialized(), 1);
    EXPECT_EQ(pool.GetTotalConnections(), 0);
    EXPECT_TRUE(CDBPoolShutdownEvent::IsValid());
    EXPECT_EQ(pool.created, 0);
}

TEST(BasePool, initTriesTenRoundsForConnectionsThatDoNotConnect)
{
    LocalPool pool(false);
    EXPECT_EQ(pool.Init(3), 0);
    EXPECT_EQ(pool.GetInitialized(), 0);
    EXPECT_EQ(pool.GetCount(), 0);
    // 3 connections in 10 rounds make 30 creations, none of which stays in the pool.
    EXPECT_EQ(pool.created, 30);
}

TEST(BasePool, lendsIdleConnectionsNamesTheBorrowerAndTakesThemBack)
{
    // The second pool exists only to be handed a connection that is not its own.
    LocalPool pool(true), other(true);
    ASSERT_EQ(pool.Init(2), 2);
    ASSERT_EQ(other.Init(1), 1);
    // Set after Init, so the check on the first borrowed connection shows that the handler reaches
    // connections that already existed.
    pool.SetMessageHandler(RecordingHandler);
    EXPECT_EQ(pool.GetTotalConnections(), 2);
    EXPECT_EQ(pool.GetFreeConnections(), 2);

    CDBPoolConnection* a = pool.RequestNewDBPoolConnection();
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->GetWhom(), "Unidentified");
    EXPECT_EQ(a->GetInUse(), 1);
    EXPECT_EQ(a->GetMessageHandler(), RecordingHandler);
    // Replaces the handler for this loan only. The release below has to bring back the pool's
    // handler and clear the flags.
    a->SetInUseMessageHandler(OtherHandler);
    a->SetFlags(0x5);
    CDBPoolConnection* b = pool.RequestNewDBPoolConnection("Job list");
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(pool.GetFreeConnections(), 0);
    EXPECT_EQ(pool.GetInUseCount(), 2);
    EXPECT_EQ(pool.GetMaxUseCount(), 2);

    // Both connections are out, so without this option the third request would wait for a release.
    // With it, null comes back at once.
    pool.SetErrorOptions(CDBPool::DBPOOL_DONT_WAIT);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(pool.RequestNewDBPoolConnection("third"), nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500)) << "option 4 does not wait";

    // The wrong pool answers 0 and changes nothing: the connection stays in use and its own pool
    // can still take it back. A null pointer, further down, counts as released and gives 1.
    EXPECT_EQ(other.FreeDBPoolConnection(a), 0) << "a connection of another pool";
    EXPECT_EQ(a->GetInUse(), 1);
    EXPECT_EQ(pool.FreeDBPoolConnection(a), 1);
    EXPECT_EQ(a->GetInUse(), 0);
    EXPECT_STREQ(a->GetWhom(), "");
    EXPECT_EQ(a->GetFlags(), 0u);
    EXPECT_EQ(a->GetIsCriticalExecution(), 1);
    EXPECT_EQ(a->GetMessageHandler(), RecordingHandler) << "the saved handler comes back";
    EXPECT_EQ(pool.FreeDBPoolConnection(nullptr), 1);

    // The other connection is still lent, so the one just released is the only idle one and the
    // same pointer must come back.
    CDBPoolConnection* again = pool.RequestNewDBPoolConnection("again");
    EXPECT_EQ(again, a) << "the idle connection is lent again";
    EXPECT_EQ(again->GetLastConnectionProcedure(), DBPROC_NONE);
    pool.FreeDBPoolConnection(again);
    pool.FreeDBPoolConnection(b);
    EXPECT_EQ(pool.GetInUseCount(), 0);
    EXPECT_EQ(CDBPool::FindPoolByDBPROCESS(nullptr), nullptr);
}

// The shutdown event is shared by the pools: destroying one wakes a request that waits in another.
// The waiting pool itself stays alive throughout.
TEST(BasePool, aWaitingRequestReturnsNullWhenAPoolIsDestroyed)
{
    auto doomed = std::make_unique<LocalPool>(true);
    doomed->Init(0);
    LocalPool empty(true);
    empty.Init(0);
    // A non-null start value, so that null after the join can only come from the request. The
    // variable needs no atomic because it is read only after the join; the thread id does, because
    // the main thread polls it while the waiter runs.
    CDBPoolConnection* got = reinterpret_cast<CDBPoolConnection*>(1);
    std::atomic<int> waiterId{0};
    std::thread waiter([&] {
        waiterId = CurrentThreadId();
        got = empty.RequestNewDBPoolConnection("waiting");
    });
    // The pool is destroyed once the request waits for a connection.
    EXPECT_TRUE(WaitUntil([&] { return waiterId && ThreadBlocked(waiterId); }, 10000, 1));
    // The clock starts only when the waiter is known to be blocked, so the limit of 900 ms covers
    // the wake-up and not the thread's start.
    const auto start = std::chrono::steady_clock::now();
    doomed.reset();
    waiter.join();
    EXPECT_EQ(got, nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    EXPECT_GE(empty.GetWaitCounterTicks(), 1);
    // The event is gone although the second pool still exists: the end of the first pool closes it
    // for both.
    EXPECT_FALSE(CDBPoolShutdownEvent::IsValid());
}

// The handle borrows in its constructor. When the pool goes first, the lent connection is not
// deleted with it but loses its link to the pool, and the handle's Close becomes responsible for
// deleting it.
TEST(BasePool, aLentConnectionOutlivesItsPoolAndItsHandleFreesIt)
{
    // Pool and handle are both on the heap so that the test can end them in this order; as locals
    // the handle would go first.
    auto pool = std::make_unique<LocalPool>(true);
    ASSERT_EQ(pool->Init(1), 1);
    auto handle = std::make_unique<CDBConnection>(pool.get());
    ASSERT_NE(handle->GetProxyConnection(), nullptr);
    pool.reset();
    EXPECT_EQ(handle->GetDBPool(), nullptr);
    EXPECT_EQ(handle->Close(), 1);  // deletes the orphan (ASan checks)
    EXPECT_EQ(handle->GetProxyConnection(), nullptr);
}

// Covers a null pool and the global pool, which must be unset here. Most operations answer 0, but
// DBStrCpy and CrackAndSmashDate answer -1.
TEST(Handle, withoutAConnectionAnswersEveryOperationWithItsFailureValue)
{
    CDBConnection none(static_cast<CDBPool*>(nullptr));
    CDBConnection fromGlobal(GetGlobalPool());
    for (CDBConnection* c : {&none, &fromGlobal}) {
        EXPECT_EQ(c->GetProxyConnection(), nullptr);
        EXPECT_EQ(c->Cmd("SELECT 1"), 0);
        EXPECT_EQ(c->Fcmd("SELECT %d", 1), 0);
        EXPECT_EQ(c->SQLExec(), 0);
        EXPECT_EQ(c->Results(), 0);
        EXPECT_EQ(c->ExecuteAndGetResults(), 0);
        // Starts at 0, so the 1 afterwards shows that the overload blames the execution and not
        // the fetching of results.
        int failedInExec = 0;
        EXPECT_EQ(c->ExecuteAndGetResults(failedInExec), 0);
        EXPECT_EQ(failedInExec, 1);
        EXPECT_EQ(c->DoSERB("SELECT 1", 0, nullptr, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(c->GetNextRow(), 0);
        EXPECT_EQ(c->Bind(1u, 3u, 4u, nullptr), 0);
        EXPECT_EQ(c->ReadText(nullptr, 10), 0);
        char target[4];
        EXPECT_EQ(c->DBStrCpy(0, 2, target), -1);
        EXPECT_EQ(c->TxPtr(1), nullptr);
        EXPECT_EQ(c->SQLok(), 0);
        EXPECT_EQ(c->MoreText(0, nullptr), 0);
        EXPECT_EQ(c->StrLen(), 0);
        EXPECT_EQ(c->SetRowCount(5), 0);
        EXPECT_EQ(c->GetDBPool(), nullptr);
        EXPECT_STREQ(c->GetWhom(), "");
        EXPECT_STREQ(c->GetLastConnectionErrorText(), "");
        EXPECT_EQ(c->GetLastConnectionProcedure(), 0);
        _qdTIMESTAMP_STRUCT t{2026, 12, 19, 0, 0, 0, 0};
        EXPECT_EQ(c->CrackAndSmashDate(&t), -1);
        // On failure the timestamp is left as it was, unlike a successful conversion, which
        // overwrites it.
        EXPECT_EQ(t.year, 2026);
        // These three return nothing to compare; the check is that they get through without a
        // connection.
        c->Cancel();
        c->SetMessageHandler(RecordingHandler);
        c->SetRowCacheSize(0);
        EXPECT_EQ(c->Close(), 1);
    }
}

// The input is a count of days since 1900-01-01 and of ticks since midnight, 300 to the second.
// The expected fields run year, quarter, month, day of year, day, week, weekday (Monday is 1),
// hour, minute, second, millisecond.
struct CrackCase {
    int32_t days;
    uint32_t ticks;
    dbdaterec expected;
};

TEST(DateCrack, splitsThePackedDateIntoCalendarFields)
{
    // Day 0 stands for no date and gives zeros even with ticks set. For 2026-12-19, 46021 days
    // lead to January 1 and 352 more to day 353. The last tick leaves 299 of 300 in its second,
    // 996.67 ms, cut to 996. Weeks are not ISO weeks: 1999-12-31 is in week 53, where ISO has 52.
    const CrackCase cases[] = {
        {0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0, 12345, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // 1900-01-02 was a Tuesday.
        {1, 0, {1900, 1, 1, 2, 2, 1, 2, 0, 0, 0, 0}},
        // 2026-12-19 13:45:30.500, a Saturday, day 353 of the year.
        {46373, (13 * 3600 + 45 * 60 + 30) * 300 + 150, {2026, 4, 12, 353, 19, 51, 6, 13, 45, 30, 500}},
        // 2024-02-29, a leap day (Thursday): day 60, quarter 1, week 9.
        {45349, 0, {2024, 1, 2, 60, 29, 9, 4, 0, 0, 0, 0}},
        // The last tick of 1999-12-31 (a Friday), still in the fourth quarter.
        {36523, 300u * 86400u - 1, {1999, 4, 12, 365, 31, 53, 5, 23, 59, 59, 996}},
    };
    for (const CrackCase& k : cases) {
        SCOPED_TRACE(k.days);
        dbdaterec r;
        // Filled with a pattern first, so a field that the split leaves unwritten shows up in the
        // comparison of the whole structure.
        std::memset(&r, 0x55, sizeof r);
        dbdatetime v{k.days, k.ticks};
        EXPECT_EQ(CrackDBDateTime(&r, &v), 1);
        EXPECT_EQ(std::memcmp(&r, &k.expected, sizeof r), 0)
            << r.year << "-" << r.month << "-" << r.day << " q" << r.quarter << " doy" << r.dayofyear << " w"
            << r.week << " wd" << r.weekday << " " << r.hour << ":" << r.minute << ":" << r.second << "."
            << r.millisecond;
    }
}

TEST(DateCrack, smashingATimestampKeepsTheDateAndClearsTheAbsentOne)
{
    CDBRPCConnection c(nullptr);
    // The packed date lies in the first bytes of the same structure that receives the result, so
    // the conversion must read it before it writes the fields.
    _qdTIMESTAMP_STRUCT t;
    std::memset(&t, 0x77, sizeof t);
    // 8:30 is 30600 seconds, or 9180000 ticks.
    dbdatetime packed{46373, (8 * 3600 + 30 * 60) * 300};
    std::memcpy(&t, &packed, sizeof packed);
    EXPECT_EQ(c.CrackAndSmashDate(&t), 0);
    EXPECT_EQ(t.year, 2026);
    EXPECT_EQ(t.month, 12);
    EXPECT_EQ(t.day, 19);
    EXPECT_EQ(t.hour, 8);
    EXPECT_EQ(t.minute, 30);
    EXPECT_EQ(t.second, 0);
    EXPECT_EQ(t.fraction, 0u);

    // Days 0 to 364 are the whole of 1900, which was no leap year. CrackDBDateTime splits day 1
    // into a real date, but here the entire year counts as absent. The 300 ticks, one second, must
    // vanish too.
    for (int32_t days : {0, 1, 364}) {
        std::memset(&t, 0x77, sizeof t);
        packed = {days, 300};
        std::memcpy(&t, &packed, sizeof packed);
        c.CrackAndSmashDate(&t);
        const _qdTIMESTAMP_STRUCT zero{};
        EXPECT_EQ(std::memcmp(&t, &zero, sizeof t), 0) << "a date in 1900 is no date: " << days;
    }
}

// A message of 0 means that there is no readable text, and a procedure of -1 that the connection
// keeps the one it had. The last two numbers, 208 and 0, share the general message 26188. Showing
// and logging go together in each row.
TEST(MessageTable, classifiesTheServersNumbersAndFindsTheQuotedName)
{
    struct Row {
        long number;
        int32_t message, procedure, show;
    } rows[] = {{21, 0, 2, 1},    {207, 0, 2, 1},     {232, 25917, 2, 1}, {1105, 25916, 2, 1}, {1205, 25914, 1, 1},
                {2601, 0, 2, 1},  {2627, 25915, 3, 1}, {3202, 0, 2, 1},   {3621, 0, 3, 0},     {4035, 0, -1, 1},
                {5702, 0, 2, 1},  {208, 26188, 2, 1}, {0, 26188, 2, 1}};
    for (const Row& r : rows) {
        const DBMessageRule rule = FindDBMessageRule(r.number);
        EXPECT_EQ(rule.messageId, r.message) << r.number;
        EXPECT_EQ(rule.procedure, r.procedure) << r.number;
        EXPECT_EQ(rule.show, r.show) << r.number;
        EXPECT_EQ(rule.log, r.show) << r.number;
    }
    // The first quoted name wins, so the constraint is returned and not the object named after it.
    // A single quote, an empty pair and null give an empty name.
    EXPECT_EQ(FirstQuotedName("Violation of PRIMARY KEY constraint 'PK_Site'. Cannot insert duplicate key in object "
                              "'Site'."),
              "PK_Site");
    EXPECT_EQ(FirstQuotedName("no quotes here"), "");
    EXPECT_EQ(FirstQuotedName("one ' quote"), "");
    EXPECT_EQ(FirstQuotedName("''"), "");
    EXPECT_EQ(FirstQuotedName(nullptr), "");
}

// In these cases the box and the procedure go together: where a box appears the procedure becomes
// 2, otherwise the 7 set beforehand stays. Error 10007 stays quiet even with the option to show
// everything.
TEST_F(LocalFolder, libraryErrorsShowTheQueryMessageUnlessAskedNotToAndAlwaysLogIt)
{
    LocalPool pool(true);
    ASSERT_EQ(pool.Init(1), 1);
    CDBPoolConnection* c = pool.RequestNewDBPoolConnection("errors");
    ASSERT_NE(c, nullptr);
    CString text;
    text.LoadString(26187);
    struct Case {
        int options;
        long error;
        bool box;
        long procedure;
    } cases[] = {{CDBPool::DBPOOL_SHOW_ERRORS, 10005, true, 2}, {CDBPool::DBPOOL_SHOW_ALL, 10025, true, 2},
                 {CDBPool::DBPOOL_SHOW_ALL, 10007, false, 7},  {0, 10001, false, 7},
                 {CDBPool::DBPOOL_DONT_WAIT, 10001, false, 7}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.error);
        ScopedMessageBoxRecorder boxes;
        pool.SetErrorOptions(k.options);
        c->SetLastConnectionProcedure(7);
        // The search below starts at this offset, so the same text logged by an earlier case
        // cannot satisfy it.
        const size_t before = ClientLogText().size();
        // The library text holds %s and %n, so the handler has to pass it on as data and not as a
        // format.
        EXPECT_EQ(ClientErrorHandler(c, 10, k.error, 0, "%s%n library text", ""), 2);
        EXPECT_EQ(c->GetLastConnectionProcedure(), k.procedure);
        ASSERT_EQ(boxes.Calls().size(), k.box ? 1u : 0u);
        if (k.box) {
            EXPECT_EQ(boxes.Calls()[0].text, text);
        }
        EXPECT_NE(ClientLogText().find(text.GetString(), before), std::string::npos);
    }
    EXPECT_EQ(ClientErrorHandler(nullptr, 0, 0, 0, "", ""), 2);
    EXPECT_EQ(ClientMessageHandler(nullptr, 1205, 0, 0, "", "", ""), 2);
    pool.FreeDBPoolConnection(c);
}

// INTO counts only as a whole word outside literals, brackets, double quotes and comments, in
// either case and between any white space. A doubled quote does not end a literal, and an
// unterminated literal runs to the end of the text.
TEST(Session, findsTheStatementsOwnIntoClause)
{
    struct Case {
        const char* text;
        bool into;
    } cases[] = {
        {"SELECT Id INTO #Jobs FROM Aud_Online", true},
        {"select id into #t from x", true},
        {"INSERT INTO Site (Name) VALUES ('a')", true},
        {"SELECT Id\nINTO\t#t FROM x", true},
        {"SELECT Name FROM Site WHERE Name = ' INTO '", false},
        {"SELECT Name FROM Site WHERE Name = 'it''s INTO it'", false},
        {"SELECT [INTO] FROM Site", false},
        {"SELECT \"INTO\" FROM Site", false},
        {"SELECT Name FROM Site -- INTO\n", false},
        {"SELECT Name /* INTO */ FROM Site", false},
        {"SELECT INTOX, XINTO, INTO_1 FROM Site", false},
        {"SELECT Name FROM Site WHERE Name = 'unterminated INTO", false},
        {"", false},
    };
    for (const Case& k : cases) EXPECT_EQ(StatementHasIntoClause(k.text), k.into) << k.text;
    EXPECT_FALSE(StatementHasIntoClause(nullptr));
}

TEST(Session, bindLengthsOfZeroTakeTheBindTypesSize)
{
    // The index is the bind type: type 3 takes 4 bytes, type 7 takes 8 and type 12 takes 258.
    // Types 0, 13 and 21 have no size of their own and give 0.
    const uint32_t expected[] = {0, 1, 2, 4, 1, 1, 1, 8, 8, 8, 1, 1, 258, 0, 4, 4, 4, 19, 19, 19, 19, 0};
    for (uint32_t type = 0; type < sizeof expected / sizeof expected[0]; ++type)
        EXPECT_EQ(DefaultBindLength(type), expected[type]) << type;
}

// Close and ResetHandle succeed because there is no session to end, which the handle number 0
// confirms. Cancel, by contrast, reports failure.
TEST(Session, withoutAChannelEveryOperationFailsAndCloseSucceeds)
{
    CRemoteDBSession s(nullptr);
    EXPECT_EQ(s.SetCommand("SELECT 1"), 0);
    EXPECT_EQ(s.Exec(), 0);
    EXPECT_EQ(s.Results(), 0);
    EXPECT_EQ(s.GetNextRow(10), 0);
    EXPECT_EQ(s.Cancel(), 0);
    EXPECT_EQ(s.Close(), 1);
    EXPECT_EQ(s.ResetHandle(), 1);
    EXPECT_EQ(s.GetHandle(), 0u);
}

}  // namespace
