// The dictation-channel, voice-response and voice-path procedures of the
// server connection against the testserver program, over RPC and over the
// HTTP tunnel: values set are read back through the channel records, arrays
// and counts stay inside the caller's room, and failed calls leave defined
// out values.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/records.h"
#include "common/vocab_records.h"
#include "rpcrt/rpc_runtime.h"
#include "rpc/server_rpc_connection.h"
#include "support/testserver_process.h"

namespace {

// The test server's own refusal, for instance of an unknown channel or voice path. It arrives as
// the method's return value, unlike -9, -41 and the RPC_X codes, which these tests expect for
// calls without a binding, without room or with unusable arguments.
constexpr long kRefused = 87;
// Expected for a negative count. The cast gives it the type the methods return, so it can stand in
// the same result columns as the other codes.
constexpr long kBadStubData = long(RPC_X_BAD_STUB_DATA);

// The record's text fields have a fixed size, and a text that fills its field may have no
// terminator. strnlen stops at the field's size, so the copy never runs into the next field.
std::string Slot(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

// Compares raw bytes, padding included, so it suits memory that was filled with memset or zeroed
// as a whole. With n = 0 the answer is true.
bool AllBytes(const void* p, size_t n, unsigned char value)
{
    const unsigned char* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i] != value) return false;
    return true;
}

// The testserver program on free ports and a registered connection to it,
// over TCP (false) or through the tunnel (true).
class ChannelProcedures : public ::testing::TestWithParam<bool> {
protected:
    // Each step needs the one before it: the connection takes its ports from the started server,
    // and the registration needs the connection. A failed ASSERT here makes gtest skip the test
    // body. The server is a fixture member, so each test gets a fresh one, and clients, logons or
    // routes changed by one test are not seen by the next.
    void SetUp() override
    {
        ASSERT_TRUE(folder_.Create("proxies_channels_"));
        ASSERT_TRUE(server_.Start());
        ASSERT_EQ(ConnectToTestServer(c_, server_, GetParam()), 0);
        DWORD token = 0;
        ASSERT_EQ(c_.RegisterClient("", "station-channels", "HOST", "jdoe", 3, 1, &token), 0);
    }
    // gtest also calls this after a failed SetUp, so FreeBinding can meet a connection that was
    // never bound. It runs before the members are destroyed, while the server object still exists.
    void TearDown() override { c_.FreeBinding(); }

    // The record of channel `number` (1-4) as the server reports it.
    _ExternalChannelData Channel(int number)
    {
        // An empty client name asks for channels regardless of the client they belong to, and four
        // rows are room for all the channels the server has. The row is found by its number, not
        // by its position. The check is an EXPECT because ASSERT cannot be used in a function that
        // returns a value.
        std::vector<_ExternalChannelData> rows(4);
        EXPECT_EQ(c_.GetClientChannelData("", 4, rows.data()), 0);
        for (const _ExternalChannelData& r : rows)
            if (r.Value484 == number) return r;
        // The test is marked as failed but goes on with a zeroed record, so the caller's own
        // checks will probably fail as well; this message names the cause.
        ADD_FAILURE() << "no channel " << number;
        return {};
    }

    TestRegistryFolder folder_;
    TestServerProcess server_;
    CServerRpcConnection c_;
};

// Every setter works on channel 2, and the result is read back with a separate call, so a value
// must reach the server and return in the right field of the record. The cases run in order on one
// server and build on each other: logoff needs the logon before it and the state set earlier.
TEST_P(ChannelProcedures, channelSettersAreReadBackFromTheChannelRecord)
{
    _FieldValueBlock fields{};
    fields.Value0 = 4711;
    std::strcpy(fields.Text4, "DICTATOR-9");
    for (int i = 0; i < 6; ++i) std::strcpy(fields.Field[i], ("field-" + std::to_string(i + 1)).c_str());
    // The block's two numbers land side by side in the record: Value0 becomes Values760[0] and
    // Value188 becomes Values760[1]. The negative value shows that the sign survives the trip.
    // UpdateVRChannel later fills the next two elements of the same array.
    fields.Value188 = -3;

    struct Case {
        const char* what;
        std::function<long(CServerRpcConnection&)> set;
        std::function<void(const _ExternalChannelData&)> check;
    };
    const Case cases[] = {
        {"fields", [&](CServerRpcConnection& c) { return c.SetChannelFields(2, &fields); },
         [](const _ExternalChannelData& r) {
             EXPECT_EQ(Slot(r.Text301, sizeof r.Text301), "DICTATOR-9");
             EXPECT_EQ(Slot(r.Field[0], sizeof r.Field[0]), "field-1");
             EXPECT_EQ(Slot(r.Field[5], sizeof r.Field[5]), "field-6");
             EXPECT_EQ(r.Values760[0], 4711);
             EXPECT_EQ(r.Values760[1], -3);
         }},
        {"last command", [](CServerRpcConnection& c) { return c.SetLastCommand(2, 0x8123, "REWIND"); },
         [](const _ExternalChannelData& r) {
             // 0x8123 has its top bit set and would read as -32477 in a signed 16-bit field. The
             // cast compares the bits, whatever the sign of the field.
             EXPECT_EQ(uint16_t(r.Value204), 0x8123);
             EXPECT_EQ(Slot(r.Text207, sizeof r.Text207), "REWIND");
         }},
        {"state", [](CServerRpcConnection& c) { return c.SetCurrentState(2, "Recording"); },
         [](const _ExternalChannelData& r) { EXPECT_EQ(Slot(r.Text148, sizeof r.Text148), "Recording"); }},
        {"mode", [](CServerRpcConnection& c) { return c.SetChannelMode(2, 0xA5); },
         [](const _ExternalChannelData& r) { EXPECT_EQ(r.Flag206, 0xA5); }},
        {"hook", [](CServerRpcConnection& c) { return c.SetHookState(2, 1); },
         [](const _ExternalChannelData& r) { EXPECT_EQ(r.Flag259, 1); }},
        {"information", [](CServerRpcConnection& c) { return c.SetInformationForChannel(2, "Ward 7 east"); },
         [](const _ExternalChannelData& r) { EXPECT_EQ(Slot(r.Text616, sizeof r.Text616), "Ward 7 east"); }},
        {"profile", [](CServerRpcConnection& c) { return c.LoadUserProfile(2, 500); },
         [](const _ExternalChannelData& r) { EXPECT_EQ(r.Value708, 500); }},
        {"voice-response channel", [](CServerRpcConnection& c) { return c.UpdateVRChannel(2, -2, 123456); },
         [](const _ExternalChannelData& r) {
             EXPECT_EQ(r.Values760[2], -2);
             EXPECT_EQ(r.Values760[3], 123456);
         }},
        {"logon", [](CServerRpcConnection& c) { return c.VerifyLogonLoadUserBio(2, "1001", "4321"); },
         [](const _ExternalChannelData& r) { EXPECT_EQ(Slot(r.Text488, sizeof r.Text488), "1001"); }},
        {"logoff", [](CServerRpcConnection& c) { return c.LogoffUser(2); },
         [](const _ExternalChannelData& r) {
             // The logon case has just put "1001" here, and the state case put "Recording" in
             // Text148. Run alone, this case would find both fields at their starting values and
             // prove nothing.
             EXPECT_EQ(Slot(r.Text488, sizeof r.Text488), "");
             EXPECT_EQ(Slot(r.Text148, sizeof r.Text148), "Idle");
         }},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        // A setter that fails ends the test, because the cases after it may depend on what it set.
        ASSERT_EQ(t.set(c_), 0);
        t.check(Channel(2));
        // The neighbouring channel keeps its own record.
        _ExternalChannelData other = Channel(1);
        EXPECT_EQ(Slot(other.Text148, sizeof other.Text148), "Idle");
        EXPECT_EQ(other.Value708, 0);
    }
    // An unknown channel is the server's to refuse.
    EXPECT_EQ(c_.SetChannelFields(9, &fields), kRefused);
    EXPECT_EQ(c_.SetCurrentState(9, "x"), kRefused);
    // Channel 2 exists, so it is the null block alone that is refused here, with the RPC
    // run-time's code instead of the server's 87.
    EXPECT_EQ(c_.SetChannelFields(2, nullptr), long(RPC_X_NULL_REF_POINTER));
}

TEST_P(ChannelProcedures, logonsAtAChannel)
{
    // Channels 1 and 4 each get a good logon followed by a bad one. Channel 3 belongs to vr-west,
    // so the same user and password are refused when vr-east names that channel.
    struct {
        const char* what;
        std::function<long(CServerRpcConnection&)> call;
        long result;
    } cases[] = {
        {"password", [](CServerRpcConnection& c) { return c.VerifyLogonLoadUserBio(1, "1001", "4321"); }, 0},
        {"wrong password", [](CServerRpcConnection& c) { return c.VerifyLogonLoadUserBio(1, "1001", "1234"); },
         -307},
        {"unknown user", [](CServerRpcConnection& c) { return c.VerifyLogonLoadUserBio(1, "1002", "4321"); }, -262},
        {"client", [](CServerRpcConnection& c) { return c.VerifyLogonLoadUserBioForClient(3, "vr-west", "1001", "4321"); },
         0},
        {"other client's channel",
         [](CServerRpcConnection& c) { return c.VerifyLogonLoadUserBioForClient(3, "vr-east", "1001", "4321"); },
         kRefused},
        {"by number", [](CServerRpcConnection& c) { return c.VerifyLogonLoadUserBioForClientById(4, 1001); }, 0},
        {"unknown number", [](CServerRpcConnection& c) { return c.VerifyLogonLoadUserBioForClientById(4, 1002); },
         -262},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        EXPECT_EQ(t.call(c_), t.result);
    }
    // The failed attempts came after the good ones, so finding "1001" here also shows that a
    // refused logon leaves the earlier user in place. Channel 4 was logged on with the number
    // 1001, which the record reports as text.
    for (int channel : {1, 3, 4}) {
        _ExternalChannelData r = Channel(channel);
        EXPECT_EQ(Slot(r.Text488, sizeof r.Text488), "1001") << channel;
    }
    // No case logged on at channel 2, so its user must still be empty.
    EXPECT_EQ(Slot(Channel(2).Text488, sizeof(_ExternalChannelData::Text488)), "");
}

TEST_P(ChannelProcedures, channelRecordsStayInsideTheCallersArray)
{
    // The result column mixes three sources: statuses from the server (a client named "status:-5"
    // makes it answer -5), -41 for a count of 0, and the bad-stub code for a negative count.
    struct {
        const char* client;
        short count;
        long result;
        std::vector<int> channels;  // the channels expected in the rows filled
    } cases[] = {
        {"vr-east", 2, 0, {1, 2}},
        {"vr-west", 1, 0, {3}},  // fewer rows than the client has
        {"", 3, 0, {1, 2, 3}},
        {"nobody", 2, 0, {}},
        {"status:-5", 2, -5, {}},  // rows sent with a failure are not kept
        {"vr-east", 0, -41, {}},
        {"vr-east", -1, kBadStubData, {}},  // refused before the call
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(std::string(t.client) + " count " + std::to_string(t.count));
        // A negative count becomes room 0, so the vector holds just the guard row and its size
        // cannot wrap around to a huge number.
        size_t room = t.count > 0 ? size_t(t.count) : 0;
        // One guard row past the caller's count shows that nothing lands there.
        std::vector<_ExternalChannelData> rows(room + 1);
        // The fill is neither 0 nor a likely record value, so a row that was zeroed can be told
        // from one that was never touched.
        std::memset(rows.data(), 0x6B, rows.size() * sizeof rows[0]);
        ASSERT_EQ(c_.GetClientChannelData(t.client, t.count, rows.data()), t.result);
        for (size_t i = 0; i < t.channels.size(); ++i) {
            EXPECT_EQ(rows[i].Value484, t.channels[i]);
            EXPECT_EQ(Slot(rows[i].Text0, sizeof rows[i].Text0), "Line " + std::to_string(t.channels[i]));
        }
        // After a failure the rows inside the caller's room must be zeroed and not left with their
        // old fill. For "status:-5" that is both rows; for counts of 0 and -1 the loop has nothing
        // to check.
        if (t.result != 0) {
            for (size_t i = 0; i < room; ++i) EXPECT_TRUE(AllBytes(&rows[i], sizeof rows[i], 0)) << i;
        }
        EXPECT_TRUE(AllBytes(&rows[room], sizeof rows[room], 0x6B));
    }
}

TEST_P(ChannelProcedures, customerChannelCountIsClampedToTheCallersArray)
{
    // The number of rows filled is the smaller of the caller's count and the server's 4 channels:
    // 2 gives 2, and 6 gives 4.
    struct {
        DWORD count;
        long result;
        DWORD filled;
    } cases[] = {
        {2, 0, 2},  // the server says 4: only 2 fit
        {6, 0, 4},
        {0, -41, 0},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.count);
        std::vector<_ExternalChannelData> rows(t.count + 1);
        std::memset(rows.data(), 0x6B, rows.size() * sizeof rows[0]);
        // Starts at a value no case expects, so the 0 in the last case proves that the call wrote
        // it even though it failed.
        DWORD filled = 77;
        ASSERT_EQ(c_.GetClientChannelDataForCustomer(t.count, rows.data(), &filled), t.result);
        EXPECT_EQ(filled, t.filled);
        for (DWORD i = 0; i < t.filled; ++i) EXPECT_EQ(rows[i].Value484, int32_t(i + 1));
        EXPECT_TRUE(AllBytes(&rows[t.count], sizeof rows[0], 0x6B));
    }
}

TEST_P(ChannelProcedures, commandBlockSetsEveryChannelOrNone)
{
    // The two arrays are paired by index: channel 1 gets command 7 and channel 3 gets command 9.
    // Channel 2, which is not listed, must stay at 0.
    const LONG channels[] = {1, 3};
    const DWORD commands[] = {7, 9};
    ASSERT_EQ(c_.SetLastCommandBlock(2, channels, commands), 0);
    EXPECT_EQ(Channel(1).Value204, 7);
    EXPECT_EQ(Channel(3).Value204, 9);
    EXPECT_EQ(Channel(2).Value204, 0);

    // The known channel comes first on purpose. If the server applied the entries one by one until
    // it met channel 8, channel 2 would already hold command 7; the 0 read back shows that the
    // block is refused as a whole.
    const LONG withUnknown[] = {2, 8};
    EXPECT_EQ(c_.SetLastCommandBlock(2, withUnknown, commands), kRefused);
    EXPECT_EQ(Channel(2).Value204, 0);
    // An empty block is a valid call that succeeds, while a negative count is rejected with the
    // bad-stub code.
    EXPECT_EQ(c_.SetLastCommandBlock(0, channels, commands), 0);
    EXPECT_EQ(c_.SetLastCommandBlock(-1, channels, commands), kBadStubData);
}

TEST_P(ChannelProcedures, voicePathCountIsClampedToTheCallersArray)
{
    struct {
        unsigned char room;
        long result;
        unsigned char count;
    } cases[] = {
        {2, 0, 2},  // the server has 3 paths
        {3, 0, 3},
        {5, 0, 3},
        {0, -41, 0},
    };
    for (const auto& t : cases) {
        // Without the cast the trace would print an unsigned char as a character and not as a
        // number.
        SCOPED_TRACE(int(t.room));
        std::vector<DWORD> ids(t.room + 1u, 0x6B6B6B6Bu);
        // The count is both input and output: it goes in as the room in the array and comes back
        // as the number of ids filled. With room 2 the server's 3 paths are cut to 2; with room 5
        // it comes back as 3.
        unsigned char count = t.room;
        ASSERT_EQ(c_.GetVoicePathCount(&count, ids.data()), t.result);
        EXPECT_EQ(count, t.count);
        for (unsigned i = 0; i < t.count; ++i) EXPECT_EQ(ids[i], 11 + i);
        EXPECT_EQ(ids[t.room], 0x6B6B6B6Bu);
    }
}

TEST_P(ChannelProcedures, voicePathsAndTheirStatistics)
{
    _RPC_VoicePathFixedRecord path;
    // Filled beforehand so that the zero expected in Steps[3] must come from the answer and not
    // from a record that was zero already.
    std::memset(&path, 0x33, sizeof path);
    ASSERT_EQ(c_.GetVoicePathRecord(12, &path), 0);
    EXPECT_EQ(path.Value0, 12);
    EXPECT_EQ(Slot(path.Text4, sizeof path.Text4), "Path 12");
    EXPECT_EQ(path.Flag25, 2);
    EXPECT_EQ(Slot(path.Steps[2].Text, sizeof path.Steps[2].Text), "Step 3");
    EXPECT_DOUBLE_EQ(path.Steps[2].Value, 5.5);
    EXPECT_DOUBLE_EQ(path.Steps[3].Value, 0.0);
    EXPECT_EQ(path.Value592, 3);

    // An unknown path: the server's status, the caller's record as it was.
    _RPC_VoicePathFixedRecord untouched;
    std::memset(&untouched, 0x33, sizeof untouched);
    EXPECT_EQ(c_.GetVoicePathRecord(99, &untouched), kRefused);
    EXPECT_TRUE(AllBytes(&untouched, sizeof untouched, 0x33));

    // These start with values because the block travels both ways: third goes from 10 to 15 (the
    // argument 5 added) and fourth from 2.25 to 4.5. The path's three steps hold 2.5, 4.0 and 5.5,
    // so first is their sum, 12, and second is the largest.
    _VoicePathStats stats{};
    stats.third = 10;
    stats.fourth = 2.25;
    ASSERT_EQ(c_.CalculateVoicePathStats(&path, 5, &stats), 0);
    EXPECT_DOUBLE_EQ(stats.first, 2.5 + 4.0 + 5.5);
    EXPECT_DOUBLE_EQ(stats.second, 5.5);
    EXPECT_DOUBLE_EQ(stats.third, 15);
    EXPECT_DOUBLE_EQ(stats.fourth, 4.5);
    EXPECT_EQ(stats.flag, 2);
    _VoicePathStats before = stats;
    // A refused calculation must not touch the block, so the results of the previous call have to
    // survive byte for byte.
    EXPECT_EQ(c_.CalculateVoicePathStats(&path, 0, &stats), kRefused);
    EXPECT_EQ(std::memcmp(&before, &stats, sizeof stats), 0);

    DWORD id = 0;
    ASSERT_EQ(c_.GetVoicePathIdForProfile(500, &id), 0);
    EXPECT_EQ(id, 12u);
    // The route of profile 500 is changed from path 12 to 13 and read back. The two refused
    // changes after it differ in their cause: the first has a kind the server does not accept, the
    // second a path it does not have.
    EXPECT_EQ(c_.ChangeRoutingScriptForProfile(1, 500, 13, 0), 0);
    ASSERT_EQ(c_.GetVoicePathIdForProfile(500, &id), 0);
    EXPECT_EQ(id, 13u);
    EXPECT_EQ(c_.ChangeRoutingScriptForProfile(2, 500, 11, 0), kRefused);  // kind refused
    EXPECT_EQ(c_.ChangeRoutingScriptForProfile(0, 501, 99, 0), kRefused);  // no such path
    id = 5;
    // Profile 501 still has no path, so the refused change above did not leave one behind. The 5
    // set before the call must remain, since a failed call keeps the caller's scalar.
    EXPECT_EQ(c_.GetVoicePathIdForProfile(501, &id), kRefused);
    EXPECT_EQ(id, 5u);
}

TEST_P(ChannelProcedures, voiceResponseClientsAndTheirChannels)
{
    unsigned char count = 0;
    // The method takes no room argument: the caller must provide 32 numbers. On success the slots
    // after the last client are zeroed, which the check of the 30 remaining ones relies on.
    DWORD clients[32];
    std::memset(clients, 0x6B, sizeof clients);
    ASSERT_EQ(c_.GetVRClientCount(&count, clients), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(clients[0], 1u);
    EXPECT_EQ(clients[1], 2u);
    EXPECT_TRUE(AllBytes(clients + 2, 30 * sizeof(DWORD), 0));

    // The result here is an answer and not a status: 1 while the name is free, 0 once a client has
    // connected under it. The refused connection with an empty name adds no client, so the count
    // rises from 2 to 3 only.
    EXPECT_EQ(c_.CanCustomerConnectVRChannel("vr-north"), 1);
    EXPECT_EQ(c_.InitializeVRRpcConnection("vr-north", "10.0.0.9"), 0);
    EXPECT_EQ(c_.InitializeVRRpcConnection("", "10.0.0.9"), kRefused);
    EXPECT_EQ(c_.CanCustomerConnectVRChannel("vr-north"), 0);
    ASSERT_EQ(c_.GetVRClientCount(&count, clients), 0);
    EXPECT_EQ(count, 3);

    // With 33 clients the count still names no more numbers than the 32 slots.
    for (int i = 0; i < 30; ++i)
        ASSERT_EQ(c_.InitializeVRRpcConnection(("vr-extra-" + std::to_string(i)).c_str(), "10.0.1.1"), 0);
    ASSERT_EQ(c_.GetVRClientCount(&count, clients), 0);
    EXPECT_EQ(count, 32);

    // Sets up what the summary must show for client 1: its channel 1 gets state 1 and its channel
    // 2 gets state 3.
    EXPECT_EQ(c_.SetVRChannelBusyState("vr-east", 1, 1), 0);
    EXPECT_EQ(c_.UseVRChannel(1, 2, 3), 0);
    EXPECT_EQ(c_.UseVRChannel(77, 2, 3), kRefused);
    _VRClientSummaryBlock summary;
    std::memset(&summary, 0x6B, sizeof summary);
    ASSERT_EQ(c_.GetVRClientSummaryData(1, &summary), 0);
    EXPECT_EQ(summary.Value0, 1);
    EXPECT_EQ(summary.Value244, 2);
    // Values4 lists the client's channels and Values124 their states at the same index, so channel
    // 2 with state 3 is found at index 1 in both.
    EXPECT_EQ(summary.Values4[0], 1);
    EXPECT_EQ(summary.Values4[1], 2);
    EXPECT_EQ(summary.Values124[0], 1);
    EXPECT_EQ(summary.Values124[1], 3);

    // Disconnecting shows in two places: the text in the channel's own record and the state in the
    // client's summary, which falls back to 0.
    EXPECT_EQ(c_.DisconnectVRChannel("vr-east", 1), 0);
    EXPECT_EQ(Slot(Channel(1).Text148, sizeof(_ExternalChannelData::Text148)), "Disconnected");
    ASSERT_EQ(c_.GetVRClientSummaryData(1, &summary), 0);
    EXPECT_EQ(summary.Values124[0], 0);
    _VRClientSummaryBlock kept;
    std::memset(&kept, 0x2C, sizeof kept);
    EXPECT_EQ(c_.GetVRClientSummaryData(99, &kept), kRefused);
    EXPECT_TRUE(AllBytes(&kept, sizeof kept, 0x2C));
}

TEST_P(ChannelProcedures, countersUserCountsAndBacklog)
{
    _CounterCollectionBlock counters;
    std::memset(&counters, 0x6B, sizeof counters);
    ASSERT_EQ(c_.CollectPerformanceData(&counters), 0);
    // The arrays are checked at their last elements, so a wrong length or offset in the record's
    // layout shows up as a wrong value there.
    EXPECT_EQ(counters.Counts[0], 1);
    EXPECT_EQ(counters.Counts[26], 27);
    EXPECT_EQ(counters.Flag168, 1);
    EXPECT_EQ(Slot(counters.Text244, sizeof counters.Text244), "Sonvale counters");
    EXPECT_EQ(Slot(counters.Text279, sizeof counters.Text279), "since start");
    EXPECT_EQ(counters.Series508[23], 508);
    EXPECT_EQ(counters.Times604[11].year, 2026);
    EXPECT_EQ(counters.Times604[11].day, 14u);

    // The five results are the argument 10 plus 1 to 5, all different, so out parameters passed in
    // the wrong order would be noticed. The second call uses 9s to show that a refusal leaves all
    // five alone.
    unsigned short s[5] = {1, 1, 1, 1, 1};
    ASSERT_EQ(c_.RetrieveGlobalUserStati(10, &s[0], &s[1], &s[2], &s[3], &s[4]), 0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(s[i], 11 + i);
    unsigned short kept[5] = {9, 9, 9, 9, 9};
    EXPECT_EQ(c_.RetrieveGlobalUserStati(-1, &kept[0], &kept[1], &kept[2], &kept[3], &kept[4]), kRefused);
    for (unsigned short v : kept) EXPECT_EQ(v, 9);

    DWORD jobs = 0, seconds = 0;
    ASSERT_EQ(c_.CalculateSystemBacklog(&jobs, &seconds), 0);
    EXPECT_EQ(jobs, 17u);
    EXPECT_EQ(seconds, 3600u);
}

TEST_P(ChannelProcedures, schedulesRefreshesAndMessages)
{
    // The order matters for the schedule entries: entry 5 can be completed only once, and entry 6
    // must survive the refusal on channel 9 to be completed on channel 1. The larger results carry
    // the arguments as decimal digits, so each must arrive in its own place: 1, 2, 3 gives 10203,
    // and 8, 9 gives 809.
    struct {
        const char* what;
        std::function<long(CServerRpcConnection&)> call;
        long result;
    } cases[] = {
        {"entry 5", [](CServerRpcConnection& c) { return c.CompleteScheduleEntry(5); }, 0},
        {"entry 5 again", [](CServerRpcConnection& c) { return c.CompleteScheduleEntry(5); }, kRefused},
        {"entry 6 on channel 9", [](CServerRpcConnection& c) { return c.CompleteScheduleEntryForChannel(6, 9); },
         kRefused},
        {"entry 6 on channel 1", [](CServerRpcConnection& c) { return c.CompleteScheduleEntryForChannel(6, 1); }, 0},
        {"age-critical list", [](CServerRpcConnection& c) { return c.RefreshAgeCriticalList(); }, 0},
        {"share lists", [](CServerRpcConnection& c) { return c.RefreshAllVRRemoteShareLists(); }, 0},
        {"call-alert scripts", [](CServerRpcConnection& c) { return c.RefreshCallAlertScriptList(); }, 0},
        {"transaction", [](CServerRpcConnection& c) { return c.FireKorTransaction("kor", 1, 2, 3); }, 10203},
        {"transaction status", [](CServerRpcConnection& c) { return c.FireKorTransaction("status:-7", 1, 2, 3); },
         -7},
        {"empty transaction", [](CServerRpcConnection& c) { return c.FireKorTransaction("", 1, 2, 3); }, kRefused},
        {"prompts", [](CServerRpcConnection& c) { return c.PromptMaintenance(4, 5, 6, "lib", "prompt"); }, 40506},
        {"prompts without a text", [](CServerRpcConnection& c) { return c.PromptMaintenance(4, 5, 6, "lib", ""); },
         kRefused},
        {"link message", [](CServerRpcConnection& c) { return c.MISLinkMessage(8, 9, "ADT^A01"); }, 809},
        {"prompt library 2", [](CServerRpcConnection& c) { return c.TellVRsToUpdatePromptLibrary(2); }, 0},
        {"prompt library 4", [](CServerRpcConnection& c) { return c.TellVRsToUpdatePromptLibrary(4); }, kRefused},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        EXPECT_EQ(t.call(c_), t.result);
    }
}

TEST_P(ChannelProcedures, downloadsAreCutToTheCallersBuffer)
{
    // The text expected is what fits with its terminator. A buffer of 8 holds "field:3" and a
    // zero, a buffer of 10 holds "Library 2" and a zero, and cutting the text is still a success.
    struct {
        const char* what;
        std::function<long(CServerRpcConnection&, unsigned char*, DWORD)> call;
        DWORD size;
        long result;
        const char* text;
    } cases[] = {
        {"profile fields",
         [](CServerRpcConnection& c, unsigned char* b, DWORD n) {
             const DWORD fields[] = {3, 14};
             return c.DownloadProfileFields(fields, 2, b, n);
         },
         64, 0, "field:3;field:14;"},
        {"profile fields, small buffer",
         [](CServerRpcConnection& c, unsigned char* b, DWORD n) {
             const DWORD fields[] = {3, 14};
             return c.DownloadProfileFields(fields, 2, b, n);
         },
         8, 0, "field:3"},
        {"selections", [](CServerRpcConnection& c, unsigned char* b, DWORD n) {
             return c.DownloadVoiceFormLibrarySelections(b, n);
         },
         64, 0, "Radiology;Cardiology;Orthopedics"},
        {"library strings", [](CServerRpcConnection& c, unsigned char* b, DWORD n) {
             return c.DownloadVoiceFormLibraryStrings(2, b, n);
         },
         64, 0, "Library 2: Findings|Impression|Plan"},
        {"library strings, small buffer", [](CServerRpcConnection& c, unsigned char* b, DWORD n) {
             return c.DownloadVoiceFormLibraryStrings(2, b, n);
         },
         10, 0, "Library 2"},
        {"unknown library", [](CServerRpcConnection& c, unsigned char* b, DWORD n) {
             return c.DownloadVoiceFormLibraryStrings(9, b, n);
         },
         16, kRefused, ""},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        // Eight guard bytes follow the room that the call is told about. They must keep their fill
        // after every case, whether the text was cut or the call failed.
        std::vector<unsigned char> buffer(t.size + 8, 0x7E);
        ASSERT_EQ(t.call(c_, buffer.data(), t.size), t.result);
        EXPECT_STREQ(reinterpret_cast<const char*>(buffer.data()), t.text);
        if (t.result != 0) {
            EXPECT_TRUE(AllBytes(buffer.data(), t.size, 0));
        }
        EXPECT_TRUE(AllBytes(buffer.data() + t.size, 8, 0x7E));
    }
}

// The tunnel's requests as the test server logged them: the procedure
// name, the in and out totals and the in bytes, sized by the caller's
// counts whatever the server answers.
TEST_P(ChannelProcedures, tunnelRequestsCarryTheCallersSizes)
{
    if (!GetParam()) GTEST_SKIP() << "tunnel requests only";
    std::vector<unsigned char> buffer(64);
    std::vector<_ExternalChannelData> rows(2);
    DWORD ids[4];
    _RPC_VoicePathFixedRecord path{};
    // Four different bytes make the byte order visible: the request must start with 04030201, the
    // least significant byte first.
    path.Value0 = 0x01020304;
    _VoicePathStats stats{};
    struct {
        std::function<void(CServerRpcConnection&)> call;
        const char* name;
        // The spaces only group the digits and are dropped before comparing. Where the string is
        // shorter than the request, as for the 644 bytes of the statistics call, inTotal covers
        // the rest.
        std::string in;  // hex of the in bytes (all of them, or their start)
        long inTotal;
        long outTotal;
    } cases[] = {
        {[&](CServerRpcConnection& c) {
             unsigned char count = 4;
             c.GetVoicePathCount(&count, ids);
         },
         "_CS_GetVoicePathCount", "0461", 2, 1 + 16},
        {[&](CServerRpcConnection& c) { c.GetClientChannelData("vr-east", 2, rows.data()); },
         "_CS_GetClientChannelData", "76722d656173740002 00", 8 + 2, 1576},
        {[&](CServerRpcConnection& c) { c.CalculateVoicePathStats(&path, 5, &stats); },
         "_CS_CalculateVoicePathStats", "04030201", 600 + 4 + 40, 40},
        {[&](CServerRpcConnection& c) {
             const DWORD fields[] = {3, 14};
             c.DownloadProfileFields(fields, 2, buffer.data(), 64);
         },
         "_CS_DownloadProfileFields", "02000000 03000000 0e000000 40000000", 16, 64},
        {[](CServerRpcConnection& c) { c.SetChannelMode(2, 0xA5); }, "_CS_SetChannelMode", "02000000 a5 61", 6, 0},
        {[](CServerRpcConnection& c) { c.RefreshCallAlertScriptList(); }, "_CS_RefreshCallAlertScriptList", "", 0,
         0},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        t.call(c_);
        // The request lines of this call: earlier requests (the registration)
        // may still be unread.
        const std::string mark = "tunnel /tmv/isapi/ZavIsapi.dll?ServerRpc2NonSSL 200 ";
        std::vector<std::string> lines;
        std::string body;
        size_t pos = 0;
        // Reads logged requests until one carries this procedure's name, at most five. The size
        // test comes first because lines is empty on the first round.
        for (int attempt = 0; attempt < 5 && (lines.size() < 4 || lines[3] != t.name); ++attempt) {
            std::string seen;
            ASSERT_TRUE(server_.child.WaitFor(mark, 20000, false, &seen));
            // Takes the text after the last marker up to the end of that log line: the request
            // body as hex, turned back into bytes below, two digits at a time.
            std::string hex = seen.substr(seen.rfind(mark) + mark.size());
            hex = hex.substr(0, hex.find('\n'));
            body.clear();
            for (size_t i = 0; i + 1 < hex.size(); i += 2)
                body.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
            lines.clear();
            pos = 0;
            // The body opens with eight text lines, of which index 3 is the procedure name and 4
            // and 5 are the totals. Afterwards pos stands on the first byte of the in data, which
            // may itself contain line feeds and so must not be split.
            for (int i = 0; i < 8; ++i) {
                size_t lf = body.find('\n', pos);
                ASSERT_NE(lf, std::string::npos);
                std::string l = body.substr(pos, lf - pos);
                if (!l.empty() && l.back() == '\r') l.pop_back();
                lines.push_back(l);
                pos = lf + 1;
            }
        }
        EXPECT_EQ(lines[3], t.name);
        EXPECT_EQ(std::stol(lines[4]), t.inTotal);
        EXPECT_EQ(std::stol(lines[5]), t.outTotal);
        std::string in = body.substr(pos), want;
        for (char ch : t.in)
            if (ch != ' ') want.push_back(ch);
        std::string got;
        static const char digits[] = "0123456789abcdef";
        // Stops once as many digits are made as the case expects, so only the start is compared.
        // The casts keep bytes from 0x80 up from becoming negative indexes where char is signed.
        for (size_t i = 0; i < in.size() && got.size() < want.size(); ++i) {
            got.push_back(digits[uint8_t(in[i]) >> 4]);
            got.push_back(digits[uint8_t(in[i]) & 15]);
        }
        EXPECT_EQ(got, want);
        EXPECT_EQ(long(in.size()), t.inTotal);
    }
}

// Runs every ChannelProcedures test twice, once for each transport, and names the runs Rpc and
// Tunnel in place of 0 and 1.
INSTANTIATE_TEST_SUITE_P(Transports, ChannelProcedures, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Tunnel" : "Rpc"; });

// Without a binding and handler every method answers -9 without a call; out
// values are still defined: scalars and records as the caller had them,
// arrays zeroed, counts 0.
TEST(ChannelProceduresUnbound, failedCallsLeaveDefinedOutValues)
{
    CServerRpcConnection c;
    // The 4 is the room on the way in. On failure it must become 0, so that a caller looping up to
    // the count reads no ids.
    unsigned char count = 4;
    DWORD ids[4] = {1, 2, 3, 4};
    EXPECT_EQ(c.GetVoicePathCount(&count, ids), -9);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(AllBytes(ids, sizeof ids, 0));

    DWORD filled = 77;
    std::vector<_ExternalChannelData> rows(2);
    std::memset(rows.data(), 0x6B, 2 * sizeof rows[0]);
    EXPECT_EQ(c.GetClientChannelDataForCustomer(2, rows.data(), &filled), -9);
    EXPECT_EQ(filled, 0u);
    EXPECT_TRUE(AllBytes(rows.data(), 2 * sizeof rows[0], 0));

    // Unlike the arrays above, this count and its 32 numbers stay as the caller had them when the
    // call fails.
    unsigned char clients = 5;
    DWORD numbers[32];
    std::memset(numbers, 0x6B, sizeof numbers);
    EXPECT_EQ(c.GetVRClientCount(&clients, numbers), -9);
    EXPECT_EQ(clients, 5);
    EXPECT_TRUE(AllBytes(numbers, sizeof numbers, 0x6B));

    DWORD jobs = 3, seconds = 4;
    EXPECT_EQ(c.CalculateSystemBacklog(&jobs, &seconds), -9);
    EXPECT_EQ(jobs, 3u);
    EXPECT_EQ(seconds, 4u);
    EXPECT_EQ(c.RefreshAgeCriticalList(), -9);
    // The null check comes before the check for a binding: the connection is still unbound, yet
    // the answer is the null-pointer code and not -9.
    EXPECT_EQ(c.GetVoicePathCount(nullptr, ids), long(RPC_X_NULL_REF_POINTER));
}

}  // namespace
