// The rule by which the server connection hands a call's out values to the
// caller, against a server that answers each case with fixed stub bytes:
// a success delivers, a failure leaves what the caller preset (or zero
// where the procedure's family says so), arrays filled in place are zeroed
// after a failure, and a count the server answers is held to the caller's
// room.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/records.h"
#include "rpcrt/dcerpc_transport.h"
#include "rpc/server_rpc_connection.h"
#include "support/fixed_answer_binding.h"
#include "support/fixed_answer_server.h"
#include "support/testserver_process.h"

namespace {

// Stub bytes in NDR order, each value aligned to its size.
struct Stub {
    std::vector<uint8_t> bytes;
    Stub& Align(size_t n)
    {
        while (bytes.size() % n) bytes.push_back(0);
        return *this;
    }
    Stub& U8(uint8_t v)
    {
        bytes.push_back(v);
        return *this;
    }
    Stub& U16(uint16_t v)
    {
        Align(2);
        for (int i = 0; i < 2; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    Stub& U32(uint32_t v)
    {
        Align(4);
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    Stub& Fill(size_t n, uint8_t v)
    {
        bytes.insert(bytes.end(), n, v);
        return *this;
    }
};

constexpr uint32_t kFail = uint32_t(-5);

bool AllBytes(const void* p, size_t n, uint8_t v)
{
    const auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i] != v) return false;
    return true;
}

// Each call tells its result and what the caller holds afterwards, from
// presets the caller chose.
std::string Said(long result, const std::string& outs) { return "result " + std::to_string(result) + ": " + outs; }

std::string VoicePathId(CServerRpcConnection& c)
{
    DWORD id = 7;
    long r = c.GetVoicePathIdForProfile(1, &id);
    return Said(r, std::to_string(id));
}

// The password rules' callers preset 5 and 1 and keep them on failure.
std::string PasswordRules(CServerRpcConnection& c)
{
    LONG length = 5, mix = 1;
    long r = c.GetAdminGroupPasswordRules(-1, "jdoe", &length, &mix);
    return Said(r, std::to_string(length) + " " + std::to_string(mix));
}

std::string JobNumber(CServerRpcConnection& c)
{
    DWORD job = 1234;
    long r = c.GetJobNumber(1, &job);
    return Said(r, std::to_string(job));
}

std::string NextJob(CServerRpcConnection& c)
{
    DWORD job = 77;
    long r = c.FRGetNextJob(1, &job);
    return Said(r, std::to_string(job));
}

std::string Settings(CServerRpcConnection& c)
{
    DWORD settings[2] = {9, 9};
    long r = c.FRGetSettings(2, settings);
    return Said(r, std::to_string(settings[0]) + " " + std::to_string(settings[1]));
}

std::string LibraryBlock(CServerRpcConnection& c)
{
    unsigned char block[4] = {9, 9, 9, 9};
    LONG delivered = 8;
    long r = c.TransferLibraryBlock(1, 4, block, &delivered);
    const char* bytes = AllBytes(block, 4, 0x61) ? " filled" : AllBytes(block, 4, 0) ? " zeroed" : " other";
    return Said(r, std::to_string(delivered) + bytes);
}

std::string ClientList(CServerRpcConnection& c)
{
    std::vector<_ClientInfoBlock> rows(1);
    DWORD filled = 99;
    long r = c.GetClientList(0, 1, rows.data(), &filled);
    return Said(r, std::to_string(filled));
}

std::string ThreadList(CServerRpcConnection& c)
{
    _ExportableThreadInfo none{};
    DWORD count = 0;
    long r = c.RetrieveThreadList(&none, 0, &count);
    return Said(r, std::to_string(count));
}

// The voice-path ids: the caller's count is the room both ways.
std::string PathCount(CServerRpcConnection& c)
{
    unsigned char count = 2;
    DWORD ids[2] = {1, 1};
    long r = c.GetVoicePathCount(&count, ids);
    return Said(r, std::to_string(count) + " " + std::to_string(ids[0]) + " " + std::to_string(ids[1]));
}

std::string ClientCount(CServerRpcConnection& c)
{
    unsigned char count = 0;
    DWORD clients[32] = {};
    long r = c.GetVRClientCount(&count, clients);
    return Said(r, std::to_string(count));
}

std::string AudioBlock(CServerRpcConnection& c)
{
    unsigned char block[4] = {};
    LONG delivered = 3;
    long r = c.GetVariableSizeAudioFileBlock(1, 4, block, &delivered);
    return Said(r, std::to_string(delivered));
}

struct Case {
    const char* name;
    std::vector<uint8_t> answer;
    std::string (*call)(CServerRpcConnection&);
    std::string expected;
};

std::vector<Case> Cases()
{
    return {
        // A scalar out: delivered after success, the caller's preset after a failure.
        {"scalarDelivered", Stub().U32(85).U32(0).bytes, VoicePathId, "result 0: 85"},
        {"scalarPresetKept", Stub().U32(85).U32(kFail).bytes, VoicePathId, "result -5: 7"},
        {"passwordRulesDelivered", Stub().U32(12).U32(0).U32(0).bytes, PasswordRules, "result 0: 12 0"},
        {"presetsOfThePasswordRulesKept", Stub().U32(12).U32(0).U32(kFail).bytes, PasswordRules, "result -5: 5 1"},
        // The jobs and transfer families leave no stale number after a failure.
        {"jobNumberDelivered", Stub().U32(2001).U32(0).bytes, JobNumber, "result 0: 2001"},
        {"jobNumberZeroedOnFailure", Stub().U32(2001).U32(kFail).bytes, JobNumber, "result -5: 0"},
        {"nextJobZeroedOnFailure", Stub().U32(2001).U32(kFail).bytes, NextJob, "result -5: 0"},
        // Arrays received in place: filled after success, zeroed after a failure.
        {"arrayFilled", Stub().U32(2).U32(3).U32(4).U32(0).bytes, Settings, "result 0: 3 4"},
        {"arrayZeroedOnFailure", Stub().U32(2).U32(3).U32(4).U32(kFail).bytes, Settings, "result -5: 0 0"},
        // Counts the server answers are held to the caller's room.
        {"blockCountClamped", Stub().U32(4).Fill(4, 0x61).U32(9).U32(0).bytes, LibraryBlock, "result 0: 4 filled"},
        {"blockZeroedOnFailure", Stub().U32(4).Fill(4, 0x61).U32(3).U32(kFail).bytes, LibraryBlock,
         "result -5: 0 zeroed"},
        {"rowCountClamped", Stub().U32(1).Fill(sizeof(_ClientInfoBlock), 0x41).U32(6).U32(0).bytes, ClientList,
         "result 0: 1"},
        {"rowCountZeroOnFailure", Stub().U32(1).Fill(sizeof(_ClientInfoBlock), 0x41).U32(1).U32(kFail).bytes,
         ClientList, "result -5: 0"},
        // A growing list's -41 carries the count the server needs, capped at
        // what one answer can carry.
        {"neededCountAnswered", Stub().U32(0).U32(23).U32(uint32_t(kListTooSmall)).bytes, ThreadList,
         "result -41: 23"},
        {"neededCountCapped", Stub().U32(0).U32(0xFFFFFFF0u).U32(uint32_t(kListTooSmall)).bytes, ThreadList,
         "result -41: " + std::to_string(dcerpc::kMaxStubSize / sizeof(_ExportableThreadInfo))},
        {"pathCountClamped", Stub().U8(9).U32(2).U32(5).U32(6).U32(0).bytes, PathCount, "result 0: 2 5 6"},
        {"pathCountZeroOnFailure", Stub().U8(2).U32(2).U32(5).U32(6).U32(kFail).bytes, PathCount,
         "result -5: 0 0 0"},
        // Procedure 64's count is held to its 32 slots.
        {"clientCountHeldToItsSlots", Stub().U8(40).U32(0).Fill(31 * 4, 0).U32(0).bytes, ClientCount,
         "result 0: 32"},
        // A block longer than the buffer it landed in is a broken answer.
        {"audioBlockLongerThanItsBuffer", Stub().U32(4).Fill(4, 0x61).U32(5).U32(0).bytes, AudioBlock,
         "result " + std::to_string(long(RPC_X_BAD_STUB_DATA)) + ": 0"},
    };
}

TEST(DeliveryRule, outValuesReachTheCallerAsTheTableSays)
{
    TestRegistryFolder folder;
    ASSERT_TRUE(folder.Create("sayonce_delivery_"));
    for (const Case& k : Cases()) {
        SCOPED_TRACE(k.name);
        FixedAnswerServer server(k.answer);
        CServerRpcConnection c;
        // The server's interface list is read from the same answer, which
        // it cannot parse: the binding is made all the same.
        BindToFixedAnswers(c, server.port(), folder.path());
        ASSERT_NE(c.GetBindingHandle(), nullptr);
        EXPECT_EQ(k.call(c), k.expected);
    }
}

// Out pointers the call would write through are checked before anything
// is sent.
TEST(DeliveryRule, missingOutPointersAreRefusedBeforeTheCall)
{
    CServerRpcConnection c;
    const long nullRef = long(RPC_X_NULL_REF_POINTER);
    unsigned char count = 1;
    LONG value = 0;
    EXPECT_EQ(c.GetVoicePathIdForProfile(1, nullptr), nullRef);
    EXPECT_EQ(c.GetJobNumber(1, nullptr), nullRef);
    EXPECT_EQ(c.GetAdminGroupPasswordRules(1, "x", &value, nullptr), nullRef);
    EXPECT_EQ(c.GetVoicePathCount(&count, nullptr), nullRef);
    EXPECT_EQ(c.TransferLibraryBlock(1, 4, nullptr, &value), nullRef);
    EXPECT_EQ(c.GetClientList(0, 1, nullptr, nullptr), nullRef);
}

}  // namespace
