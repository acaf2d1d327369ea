// Round trips of the job-transfer and library-transfer procedures of the
// server connection against the testserver program, over TCP and through
// the HTTP tunnel: texts, bytes both ways, records both ways, blocks with
// the count delivered held to the caller's buffer.
#include <cstring>
#include <string>
#include <vector>

#include "common/records.h"
#include "transfer_fixture.h"

namespace {

// The first test sends single calls from a table and compares their result codes. The others
// follow a resource through its life: a validation entry, a prepared source file or a library
// session is created, used and released, and a second release must fail. Variables are often
// preset to odd values, so that a check can tell what the call wrote from what it left alone.
class JobTransfer : public TransferServer {};

TEST_P(JobTransfer, jobTransferCallsReachTheServer)
{
    // The rows run in order on one connection: "target" sends the pair 4711 and 9001 before "ours"
    // asks about that pair and "not ours" about 9002.
    struct Case {
        const char* what;
        long (*call)(CServerRpcConnection&);
        long result;
    } cases[] = {
        {"validate", [](CServerRpcConnection& c) { return c.DJTValidateJob("job 4711", "SOURCE-A"); }, 0},
        {"validate empty", [](CServerRpcConnection& c) { return c.DJTValidateJob("", "SOURCE-A"); }, 87},
        {"disconnect", [](CServerRpcConnection& c) { return c.DisconnectDJTChannel("station", 3); }, 0},
        {"disconnect bad channel", [](CServerRpcConnection& c) { return c.DisconnectDJTChannel("station", 16); },
         87},
        {"target", [](CServerRpcConnection& c) { return c.SendSourceTargetsJobId(4711, 9001); }, 0},
        {"ours", [](CServerRpcConnection& c) { return c.ValidateTransferredJobIdOurs(4711, 9001, "x"); }, 0},
        {"not ours", [](CServerRpcConnection& c) { return c.ValidateTransferredJobIdOurs(4711, 9002, "x"); }, 2},
        {"ready", [](CServerRpcConnection& c) { return c.DJTTransferedToReady(9001, "ready"); }, 0},
        {"ready unknown", [](CServerRpcConnection& c) { return c.DJTTransferedToReady(1234, "ready"); }, 2},
        {"connected", [](CServerRpcConnection& c) { return c.SignalSourceServerConnected(7); }, 0},
        {"result", [](CServerRpcConnection& c) {
             // Size 7 covers the text without its terminator.
             const unsigned char r[] = "JT:done";
             return c.InsertJTResult(r, 7);
         }, 0},
        {"bad result", [](CServerRpcConnection& c) {
             // Has the same length as the accepted result, so only the different prefix can
             // explain the 13.
             const unsigned char r[] = "XX:done";
             return c.InsertJTResult(r, 7);
         }, 13},
        {"negative size", [](CServerRpcConnection& c) {
             const unsigned char r[] = "JT:";
             return c.InsertJTResult(r, -1);
         }, long(RPC_X_BAD_STUB_DATA)},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        EXPECT_EQ(t.call(c_), t.result);
    }
}

TEST_P(JobTransfer, validationEntryComesBackAndIsRemoved)
{
    ASSERT_EQ(c_.DJTValidateJob("job 4711", "SOURCE-A"), 0);
    _RPC_DJTValidationFixedRecord e{};
    // The server answers this value in Value[3], which proves that the record reached it, while
    // Value[0] itself is overwritten with 1.
    e.Value[0] = 77;  // travels in
    ASSERT_EQ(c_.GetDJTValidationEntry(1, &e), 0);
    EXPECT_EQ(e.Value[0], 1);
    EXPECT_EQ(e.Value[1], 8);
    EXPECT_EQ(e.Value[2], 8);
    EXPECT_EQ(e.Value[3], 77);

    ASSERT_EQ(c_.RemoveDJTValidationFixedRecord(1), 0);
    EXPECT_EQ(c_.RemoveDJTValidationFixedRecord(1), 2);
    // A failed call leaves the caller's record as it was.
    _RPC_DJTValidationFixedRecord kept;
    // A filler in every byte makes any write by the failed call show up in the memcmp.
    std::memset(&kept, 0x3C, sizeof kept);
    _RPC_DJTValidationFixedRecord after = kept;
    EXPECT_EQ(c_.GetDJTValidationEntry(1, &after), 2);
    EXPECT_EQ(std::memcmp(&kept, &after, sizeof kept), 0);
    EXPECT_EQ(c_.GetDJTValidationEntry(1, nullptr), long(RPC_X_NULL_REF_POINTER));
}

TEST_P(JobTransfer, sourceFileBytesTravelBothWays)
{
    std::vector<unsigned char> bytes = {0, 1, 2, 0x7F, 0xFE};
    DWORD handle = 5;
    ASSERT_EQ(c_.PrepareSourceFileForDJT(12, bytes.data(), LONG(bytes.size()), &handle), 0);
    // Each byte comes back one higher in the same buffer. 0x7F to 0x80 and 0xFE to 0xFF show that
    // values above 127 pass unchanged in both directions.
    EXPECT_EQ(bytes, (std::vector<unsigned char>{1, 2, 3, 0x80, 0xFF}));
    // For source 12 this is 0x700C, replacing the 5 set before the call.
    EXPECT_EQ(handle, 0x7000u + 12);
    EXPECT_EQ(c_.CompleteDJTFileUsage(handle), 0);
    EXPECT_EQ(c_.CompleteDJTFileUsage(handle), 2);
    EXPECT_EQ(c_.PrepareSourceFileForDJT(12, bytes.data(), -3, &handle), long(RPC_X_BAD_STUB_DATA));
}

TEST_P(JobTransfer, libraryArrivesInBlocks)
{
    DWORD session = 0;
    ASSERT_EQ(c_.PrepareLibraryTransfer(5, &session), 0);
    std::vector<unsigned char> library;
    long result = 0;
    // Ten rounds are more than enough: 1005 bytes in full blocks are 300, 300, 300 and 105, and
    // the fifth call reports the end. The limit keeps a server that never ends from hanging the
    // test.
    for (int blocks = 0; blocks < 10; ++blocks) {
        unsigned char block[300];
        LONG got = -1;
        result = c_.TransferLibraryBlock(session, LONG(sizeof block), block, &got);
        if (result != 0) {
            EXPECT_EQ(got, 0);
            break;
        }
        // Must come before the insert, which would read past the block if the count were larger.
        ASSERT_LE(got, LONG(sizeof block));
        library.insert(library.end(), block, block + got);
    }
    // The same code as kAudioExhausted in the jobs fixture: here it marks the normal end of the
    // data.
    EXPECT_EQ(result, -317);
    ASSERT_EQ(library.size(), 1005u);
    // The expected byte wraps at 256: index 0 gives 5 and index 36 gives 257, stored as 1. The
    // pattern repeats after 256 bytes, not after 300, so blocks in the wrong order are noticed.
    for (size_t i = 0; i < library.size(); ++i) ASSERT_EQ(library[i], uint8_t(7 * i + 5)) << i;
    EXPECT_EQ(c_.CompleteLibraryTransfer(session), 0);
    EXPECT_EQ(c_.CompleteLibraryTransfer(session), 87);

    DWORD none = 9;
    EXPECT_EQ(c_.PrepareLibraryTransfer(500, &none), 2);
    EXPECT_EQ(none, 0u);
}

TEST_P(JobTransfer, reportedBlockSizeIsHeldToTheBuffer)
{
    // Library 99's server reports 50 bytes more than the block it may send.
    DWORD session = 0;
    ASSERT_EQ(c_.PrepareLibraryTransfer(99, &session), 0);
    unsigned char block[64];
    LONG got = 0;
    ASSERT_EQ(c_.TransferLibraryBlock(session, LONG(sizeof block), block, &got), 0);
    // A caller that appends by this count, as the test above does, would otherwise read beyond its
    // 64 bytes.
    EXPECT_EQ(got, LONG(sizeof block));
    EXPECT_EQ(c_.TransferLibraryBlock(session, -1, block, &got), long(RPC_X_BAD_STUB_DATA));

    // A failed block leaves no stale bytes and no count behind.
    std::memset(block, 0xAA, sizeof block);
    got = 17;
    // No session with this number was prepared. Unlike the validation entry, which a failed call
    // leaves untouched, the block and its count must come back as zeros.
    EXPECT_EQ(c_.TransferLibraryBlock(0xDEAD, LONG(sizeof block), block, &got), 87);
    EXPECT_EQ(got, 0);
    for (unsigned char b : block) ASSERT_EQ(b, 0);
}

INSTANTIATE_TEST_SUITE_P(Transports, JobTransfer, ::testing::Values(false, true),
                         TransportName);

}  // namespace
