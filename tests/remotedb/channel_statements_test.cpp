// The remote database channel against the testserver program on each of
// its three paths (the main interface over TCP, the remote database
// interface of client type 14, the HTTP tunnel): statements, row blocks,
// dates, the server's failure texts, text columns and the borrowed binding.
#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/channel_support.h"

namespace {

// Runs every test once per ChannelPath against a fresh server, with one bound source connection
// and one CRemoteDBConnection that borrows it. Statement handles start at 0, are filled in by the
// first call and are passed by pointer from then on. A select goes through Statements::Select,
// which reports into outs, and its rows are then fetched in blocks with SelectNextNRows, where -1
// means rows were delivered and -2 that none are left. Tests ask GetParam where the paths differ:
// the unused end of a block, the text calls, and a call without a binding.
class Channel : public TunnelFolder, public ::testing::WithParamInterface<ChannelPath> {
protected:
    void SetUp() override
    {
        TunnelFolder::SetUp();
        ASSERT_TRUE(server_.Start(dir, false));
        // The tunnel uses the main server's client type as well; ConfigureSource makes the
        // difference between those two paths.
        auto type = GetParam() == ChannelPath::Media ? CClientRpcConnection::CLIENT_TYPE_MEDIA
                                                     : CClientRpcConnection::CLIENT_TYPE_MAIN_SERVER;
        source_ = std::make_unique<CClientRpcConnection>(type, nullptr, nullptr, "0");
        ConfigureSource(*source_, GetParam(), server_);
        ASSERT_EQ(source_->CreateBinding(), 0);
        db_ = std::make_unique<CRemoteDBConnection>(source_.get());
    }
    void TearDown() override
    {
        // The channel points into source_, so it goes first. source_ can still be null here if
        // SetUp stopped at a failed assertion.
        db_.reset();
        if (source_) source_->FreeBinding();
        source_.reset();
        server_.child.Stop(SIGTERM);
        TunnelFolder::TearDown();
    }

    std::string Trimmed(const unsigned char* p)
    {
        // Reads up to the terminating zero, so the field must hold one: a char(20) column is bound
        // at 21 bytes to leave room for it. The blanks that pad the value are then removed.
        std::string s(reinterpret_cast<const char*>(p));
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }

    ChannelServer server_;
    std::unique_ptr<CClientRpcConnection> source_;
    std::unique_ptr<CRemoteDBConnection> db_;
};

TEST_P(Channel, fetchesTwentyThreeRowsAsTenTenAndThreeThenTheEnd)
{
    Statements st(*db_);
    DWORD h = 0;
    ASSERT_EQ(st.Run(h, "CREATE TABLE Patients (Id int NOT NULL, Name char(20) NULL, Admitted datetime NULL)"), 0)
        << st.Message(h);
    EXPECT_NE(h, 0u) << "the server assigns the handle";
    std::string inserts;
    for (int i = 1; i <= 23; ++i)
        inserts += "INSERT INTO Patients (Id, Name, Admitted) VALUES (" + std::to_string(i) + ", 'Patient " +
                   std::to_string(i) + "', '01/02/1900 00:00:00')\n";
    ASSERT_EQ(st.Run(h, inserts), 0) << st.Message(h);

    LONG outs[4];
    // In each bind entry the first number is the column's position in the select list and the last
    // the bytes it takes in a row, which fixes the offsets used below: Id at 0, Name at 4,
    // Admitted at 25.
    ASSERT_EQ(st.Select(h, "SELECT Id, Name, Admitted FROM Patients ORDER BY Id", {{1, 3, 4}, {2, 11, 21}, {3, 7, 16}},
                        outs),
              0);
    EXPECT_EQ(outs[0], 0);
    EXPECT_EQ(outs[2], 1) << st.Message(h);
    EXPECT_EQ(outs[3], 1);
    // 41 bytes a row, so a block of ten is 410.
    const LONG rowSize = 4 + 21 + 16;
    int next = 1;
    for (LONG expected : {10, 10, 3}) {
        SCOPED_TRACE(next);
        // The filler makes bytes that the call did not write recognisable.
        std::vector<unsigned char> block(size_t(10 * rowSize), 0xEE);
        // The size goes in as the capacity and comes back as the bytes filled: 410 in, and 123 out
        // for the last three rows.
        LONG bytes = 10 * rowSize, rows = -1;
        // The short block still answers -1; the end shows only in the next call.
        ASSERT_EQ(db_->SelectNextNRows(&h, &bytes, 10, block.data(), &rows), -1);
        ASSERT_EQ(rows, expected);
        EXPECT_EQ(bytes, expected * rowSize);
        for (LONG r = 0; r < rows; ++r, ++next) {
            size_t at = size_t(r * rowSize);
            EXPECT_EQ(I32At(block, at), next);
            EXPECT_EQ(Trimmed(&block[at + 4]), "Patient " + std::to_string(next));
            // The date takes 16 bytes, of which the first four hold the days since 1900-01-01 and
            // the next four the time of day.
            EXPECT_EQ(I32At(block, at + 25), 1);  // 1900-01-02
            EXPECT_EQ(I32At(block, at + 29), 0);
        }
        // The tunnel carries the whole capacity whatever the rows; RPC only
        // the bytes filled.
        unsigned char past = GetParam() == ChannelPath::Tunnel ? 0x00 : 0xEE;
        // Nothing is left over in a full block; after the three rows this checks bytes 123 to 409.
        for (size_t at = size_t(rows * rowSize); at < block.size(); ++at) ASSERT_EQ(block[at], past) << at;
    }
    std::vector<unsigned char> block(size_t(10 * rowSize));
    // The start value 77 shows that the call sets rows to 0 at the end.
    LONG bytes = 10 * rowSize, rows = 77;
    EXPECT_EQ(db_->SelectNextNRows(&h, &bytes, 10, block.data(), &rows), -2);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(next, 24);
}

TEST_P(Channel, datesArriveAsDaysAndTicksExactly)
{
    using namespace std::chrono;
    // Computed by the calendar library, so the expected value does not rest on the code under
    // test.
    const int32_t day2026 = int32_t((sys_days{2026y / March / 14} - sys_days{1900y / January / 1}).count());
    struct Case {
        const char* literal;
        int32_t days;
        // Ticks are 1/300 of a second since midnight: 23:59:59 is 86399 seconds, times 300 gives
        // 25919700.
        uint32_t ticks;
    } cases[] = {
        {"01/01/1900 00:00:00", 0, 0},
        {"01/01/1900 23:59:59", 0, 25919700},
        {"01/02/1900 00:00:00", 1, 0},
        {"01/02/1900 00:00:01", 1, 300},
        {"12/31/1999 23:59:59", 36523, 25919700},
        {"01/01/2000 00:00:00", 36524, 0},
        {"03/14/2026 10:15:09", day2026, 11072700},
    };
    Statements st(*db_);
    DWORD h = 0;
    ASSERT_EQ(st.Run(h, "CREATE TABLE Stamps (Id int NOT NULL, Stamp datetime NULL)"), 0) << st.Message(h);
    std::string inserts;
    int id = 0;
    for (const Case& c : cases)
        inserts += "INSERT INTO Stamps (Id, Stamp) VALUES (" + std::to_string(++id) + ", '" + c.literal + "')\n";
    ASSERT_EQ(st.Run(h, inserts), 0) << st.Message(h);
    LONG outs[4];
    ASSERT_EQ(st.Select(h, "SELECT Id, Stamp FROM Stamps ORDER BY Id", {{1, 3, 4}, {2, 7, 16}}, outs), 0);
    ASSERT_EQ(outs[2], 1) << st.Message(h);
    // Room for 20 rows of 4 + 16 bytes; the seven cases fill 140 of the 400.
    std::vector<unsigned char> block(20 * 20);
    LONG bytes = LONG(block.size()), rows = 0;
    ASSERT_EQ(db_->SelectNextNRows(&h, &bytes, 20, block.data(), &rows), -1);
    ASSERT_EQ(rows, LONG(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].literal);
        // Ids were given out in the order of the cases and the select sorts by them, so row i
        // belongs to case i.
        EXPECT_EQ(I32At(block, i * 20), int32_t(i + 1));
        EXPECT_EQ(I32At(block, i * 20 + 4), cases[i].days);
        EXPECT_EQ(uint32_t(I32At(block, i * 20 + 8)), cases[i].ticks);
    }
}

TEST_P(Channel, aFailedStatementAnswersItsNumberAndText)
{
    Statements st(*db_);
    DWORD h = 0;
    long status = st.Run(h, "SELECT Id FROM NoSuchTable");
    EXPECT_GT(status, 0);
    LONG bias = 0;
    std::string text = st.Message(h, &bias);
    EXPECT_NE(text.find("NoSuchTable"), std::string::npos) << text;
    EXPECT_EQ(bias, 300) << "the server's time conversion bias";

    LONG outs[4];
    // The call itself succeeds although the statement fails: the failure arrives in outs[0], with
    // the same number as above, and outs[2] stays 0 because there is nothing to fetch.
    ASSERT_EQ(st.Select(h, "SELECT Id FROM NoSuchTable", {{1, 3, 4}}, outs), 0);
    EXPECT_EQ(outs[0], status);
    EXPECT_EQ(outs[2], 0);
    EXPECT_NE(st.Message(h).find("NoSuchTable"), std::string::npos);

    // A statement that runs leaves no message behind.
    ASSERT_EQ(st.Run(h, "CREATE TABLE Fine (Id int NULL)"), 0);
    EXPECT_EQ(st.Message(h), "");
}

TEST_P(Channel, aTextColumnIsWrittenAndReadBack)
{
    // hs holds the selected row and hw does the writing; WriteText takes both.
    DWORD hs = 0, hw = 0;
    if (GetParam() != ChannelPath::Main) {
        // Not offered: nothing is sent.
        long before = server_.Requests();
        EXPECT_EQ(db_->WriteText(&hw, &hs, "Notes.Body", 1, 16, 1, 1, 3, "abc"), -334);
        EXPECT_EQ(db_->MoreText(&hw, 3, "abc"), -334);
        EXPECT_EQ(db_->SQLok(&hw), -334);
        EXPECT_EQ(server_.Requests(), before);
        return;
    }
    Statements st(*db_);
    ASSERT_EQ(st.Run(hs, "CREATE TABLE Notes (Id int NOT NULL, Body text NULL)"), 0) << st.Message(hs);
    ASSERT_EQ(st.Run(hs, "INSERT INTO Notes (Id, Body) VALUES (1, 'old note')"), 0) << st.Message(hs);

    auto selectRow = [&] {
        LONG outs[4];
        ASSERT_EQ(st.Select(hs, "SELECT Body FROM Notes WHERE Id = 1", {}, outs), 0);
        ASSERT_EQ(outs[2], 1) << st.Message(hs);
        // With no columns bound a row takes no bytes, so an empty block is enough; the fetch just
        // moves hs onto the row before the write.
        LONG bytes = 0, rows = 0;
        ASSERT_EQ(db_->SelectNextNRows(&hs, &bytes, 1, nullptr, &rows), -1);
        ASSERT_EQ(rows, 1);
    };
    // Reads on a handle of its own, leaving hs where it is, and closes it at the end. The
    // expectations are the non-fatal kind because a fatal one cannot be used in a function that
    // returns a value.
    auto readBack = [&] {
        DWORD hr = 0;
        std::string value;
        EXPECT_EQ(db_->SetCommand(&hr, "SELECT Body FROM Notes WHERE Id = 1"), 0);
        EXPECT_EQ(db_->Exec(&hr), 0) << st.Message(hr);
        EXPECT_EQ(db_->Results(&hr), 1);
        // A result of 0 or less ends the value; the bound keeps a server that goes on answering
        // from looping forever.
        for (int guard = 0; guard < 10000; ++guard) {
            unsigned char piece[700];
            LONG size = sizeof piece;
            long n = db_->ReadText(&hr, &size, piece);
            if (n <= 0) break;
            EXPECT_EQ(n, size);
            value.append(reinterpret_cast<char*>(piece), size_t(size));
        }
        EXPECT_EQ(db_->CloseConnection(&hr), 0);
        return value;
    };

    std::string text;
    // Builds 8690 bytes, so reading back in pieces of 700 takes at least 13 calls and tests how
    // they join.
    for (int i = 0; i < 400; ++i) text += "line " + std::to_string(i) + " of the note\r\n";
    selectRow();
    ASSERT_EQ(db_->WriteText(&hw, &hs, "Notes.Body", 1, 16, 1, 1, LONG(text.size()), text.c_str()), 0)
        << st.Message(hw);
    EXPECT_EQ(readBack(), text);

    // The data travels by reference: a size without data cannot be sent.
    selectRow();
    EXPECT_EQ(db_->WriteText(&hw, &hs, "Notes.Body", 1, 16, 1, 1, 2500, nullptr), long(RPC_X_NULL_REF_POINTER));
    EXPECT_EQ(readBack(), text) << "nothing was written";
}

TEST_P(Channel, aSelectIntoKeepsTheBindListOfTheStatementBefore)
{
    Statements st(*db_);
    DWORD h = 0;
    ASSERT_EQ(st.Run(h, "CREATE TABLE Src (Id int NOT NULL, Name char(10) NULL)\n"
                        "INSERT INTO Src (Id, Name) VALUES (1, 'one')\n"
                        "INSERT INTO Src (Id, Name) VALUES (2, 'two')"),
              0)
        << st.Message(h);
    LONG outs[4];
    ASSERT_EQ(st.Select(h, "SELECT Id FROM Src ORDER BY Id", {{1, 3, 4}}, outs), 0);
    ASSERT_EQ(outs[2], 1) << st.Message(h);
    // Its own columns do not replace the list: it returns no rows.
    ASSERT_EQ(st.Select(h, "SELECT Id, Name INTO #4711 FROM Src", {{2, 11, 11}}, outs), 0);
    ASSERT_EQ(outs[2], 1) << st.Message(h);
    // Sent without a new bind list on purpose: the fetch below has to work with the Id binding of
    // the first select.
    ASSERT_EQ(db_->SetCommand(&h, "SELECT Id FROM #4711 ORDER BY Id"), 0);
    ASSERT_EQ(db_->Exec(&h), 0) << st.Message(h);
    ASSERT_EQ(db_->Results(&h), 1);
    // Exactly two rows of one 4-byte int. Had the 11-byte Name binding taken over, the values at 0
    // and 4 would not be the two Ids.
    std::vector<unsigned char> block(8);
    LONG bytes = 8, rows = 0;
    ASSERT_EQ(db_->SelectNextNRows(&h, &bytes, 2, block.data(), &rows), -1);
    ASSERT_EQ(rows, 2);
    EXPECT_EQ(I32At(block, 0), 1);
    EXPECT_EQ(I32At(block, 4), 2);
}

TEST_P(Channel, closingEndsTheSessionAndItsHandle)
{
    Statements st(*db_);
    DWORD h = 0;
    ASSERT_EQ(st.Run(h, "CREATE TABLE Once (Id int NULL)"), 0);
    // Closing sets h to 0, so the old value is kept to show that the server no longer accepts it.
    DWORD old = h;
    EXPECT_EQ(db_->Cancel(&h), 0);
    EXPECT_EQ(db_->CloseConnection(&h), 0);
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(db_->Exec(&old), 6) << "a closed handle is no session";
}

TEST_P(Channel, aBorrowedCopyLeavesTheSourceBound)
{
    void* binding = source_->GetBindingHandle();
    {
        CRemoteDBConnection copy(source_.get());
        EXPECT_TRUE(copy.IsBorrowed());
        EXPECT_EQ(copy.RegisterClient("", "station", "HOST", "user", 3, 1), 0) << "no registration of its own";
        DWORD h = 0;
        EXPECT_EQ(Statements(copy).Run(h, "CREATE TABLE Copied (Id int NULL)"), 0);
    }
    EXPECT_EQ(source_->GetBindingHandle(), binding);
    DWORD h = 0;
    // The table made through the copy is used through the first channel after the copy is gone, so
    // the shared binding still works.
    EXPECT_EQ(Statements(*db_).Run(h, "INSERT INTO Copied (Id) VALUES (1)"), 0);
}

TEST_P(Channel, followsTheSourceToItsNewBinding)
{
    DWORD h = 0;
    Statements st(*db_);
    ASSERT_EQ(st.Run(h, "CREATE TABLE Before (Id int NULL)"), 0);
    // A reconnection: the old binding is released, a new one made.
    ASSERT_EQ(source_->FreeBinding(), 0);
    ASSERT_EQ(source_->CreateBinding(), 0);
    // The handle from before the reconnection is used again, so the session does not depend on the
    // binding it was opened through.
    ASSERT_EQ(st.Run(h, "INSERT INTO Before (Id) VALUES (1)"), 0) << st.Message(h);
    EXPECT_EQ(db_->GetBindingHandle(), source_->GetBindingHandle());
    // Without a binding the channel answers -9 rather than use the old one.
    ASSERT_EQ(source_->FreeBinding(), 0);
    if (GetParam() != ChannelPath::Tunnel) {
        EXPECT_EQ(db_->Exec(&h), -9);
    }
    // Bound again so that TearDown has a binding to release.
    ASSERT_EQ(source_->CreateBinding(), 0);
}

TEST_P(Channel, itemNumbersAndTheBareCallsAnswer)
{
    DWORD first = 0, second = 0;
    EXPECT_EQ(db_->RegisterItem(&first), 0);
    EXPECT_EQ(db_->RegisterItem(&second), 0);
    // Consecutive numbers can be expected because SetUp starts a server for this test alone.
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(db_->ExecuteBareRPCCall(), 0);
    EXPECT_EQ(db_->CheckinWithServer(), 0);
}

// A new ChannelPath value is tested only once it is listed here; PathName supplies the suffix of
// each test's name.
INSTANTIATE_TEST_SUITE_P(Paths, Channel,
                         ::testing::Values(ChannelPath::Main, ChannelPath::Media, ChannelPath::Tunnel), PathName);

}  // namespace
