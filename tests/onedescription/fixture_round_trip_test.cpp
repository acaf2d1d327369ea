// The fixture description (fixture.idl) through the generator: the rows,
// tunnel descriptors, client methods, procedure numbers and handler slots
// it gives are those a hand-written table would state.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "common/records.h"
#include "onedescription/fixture_client.h"
#include "onedescription/fixture_rows.h"
#include "onedescription/fixture_slots.h"
#include "testserver/slot_check.h"

// The one method the fixture marks as written by hand.
long CFixtureClient::AnswerName(char* name) { return Call(kOpAnswerName, name); }

namespace {

using zav_fixture_rows::kRows;

// Joins the six fields into one string, so a single EXPECT_EQ compares them all and a failure
// prints both sides whole; Push's byte array ends in "1,1,2,-1".
std::string Text(const NdrParam& p)
{
    return std::to_string(p.kind) + "," + std::to_string(p.flags) + "," + std::to_string(p.size) + "," +
           std::to_string(p.align) + "," + std::to_string(p.sizeIs) + "," + std::to_string(p.lengthIs);
}

// A descriptor written with three values leaves countParam at its default, and that default is
// compared as well.
std::string Text(const ZavTunnelDescriptor& t)
{
    return std::to_string(t.direction) + "," + std::to_string(t.param) + "," + std::to_string(t.bytes) + "," +
           std::to_string(t.countParam);
}

// One procedure as written by hand. A null tunnelName goes with an empty tunnel list, as in
// ReadBytes.
struct Expected {
    uint16_t opnum;
    const char* name;
    bool hasToken;
    const char* tunnelName;
    std::vector<NdrParam> params;
    std::vector<ZavTunnelDescriptor> tunnel;
    // Rows that give {} here expect the type's default delivery; the four fields are still
    // compared.
    ZavDelivery delivery;
};

// The token comes first in every row whose hasToken is true. It takes parameter number 0 there, so
// the numbers in sizeIs, the tunnel lists and the delivery count from it.
constexpr NdrParam kTok = {NDR_U32, NDR_IN, 0, 0, -1, -1};
constexpr uint32_t kClientRow = sizeof(_ClientInfoBlock);
constexpr uint32_t kLogin = sizeof(_SQLLoginBlock);
constexpr uint32_t kThreadRow = sizeof(_ExportableThreadInfo);

// Built on the first call and returned by reference, so the repeated Table() calls in the loops
// copy nothing. The rows stand in the order of kRows, because the two are compared by position.
const std::vector<Expected>& Table()
{
    // In GetList the array is parameter 3 and its sizeIs 2 points at the DWORD after the 16-bit
    // value. Its tunnel sends parameters 1 and 2 as 2 and 4 bytes (direction 0), then returns the
    // array, counted by parameter 2, and the 4-byte parameter 4 (direction 1). Strings use 2 going
    // in and 3 coming out. An in-out value is listed twice, as parameter 2 of Report is: {0, 2, 4}
    // and {1, 2, 4}.
    static const std::vector<Expected> table = {
        {1, "GetList", true, "_FX_GetList",
         {kTok, {NDR_U16, NDR_IN, 0, 0, -1, -1}, {NDR_U32, NDR_IN, 0, 0, -1, -1},
          {NDR_ARRAY, NDR_OUT, kClientRow, 4, 2, -1}, {NDR_U32, NDR_OUT, 0, 0, -1, -1}},
         {{0, 1, 2}, {0, 2, 4}, {1, 3, int32_t(kClientRow), 2}, {1, 4, 4}},
         {kZeroCountOnFailure, 4, 2, 0}},
        {2, "Report", false, "_FX_Report",
         {{NDR_STRING, NDR_IN, 0, 0, -1, -1}, {NDR_U32, NDR_IN, 0, 0, -1, -1}, {NDR_U32, NDR_IN_OUT, 0, 0, -1, -1}},
         {{2, 0, kTunnelTextLength}, {0, 1, 4}, {0, 2, 4}, {1, 2, 4}},
         {}},
        {3, "AnswerName", true, "_FX_AnswerName",
         {kTok, {NDR_STRING, NDR_IN_OUT, ZAV_TEXT_ANSWER_CAPACITY, 0, -1, -1}},
         {{2, 1, kTunnelTextLength}, {3, 1, kTunnelTextLength}},
         {}},
        {4, "ReadBytes", true, nullptr,
         {kTok, {NDR_U32, NDR_IN, 0, 0, -1, -1}, {NDR_STRING, NDR_OUT, 0, 0, 1, -1},
          {NDR_ARRAY, NDR_IN, 1, 1, 1, -1}, {NDR_RECORD, NDR_OUT, 16, 4, -1, -1}},
         {},
         {}},
        // The count travels first over the tunnel.
        {5, "Push", true, "_FM_Push",
         {kTok, {NDR_ARRAY, NDR_IN, 1, 1, 2, -1}, {NDR_U32, NDR_IN, 0, 0, -1, -1},
          {NDR_RECORD, NDR_IN_OUT, kLogin, 4, -1, -1}},
         {{0, 2, 4}, {0, 1, 1, 2}, {0, 3, int32_t(kLogin)}, {1, 3, int32_t(kLogin)}},
         {kZeroOutsOnFailure | kZeroArraysOnFailure, -1, -1, 0}},
        {6, "None", true, "_FM_None", {kTok}, {}, {kZeroOutsOnFailure | kZeroArraysOnFailure, -1, -1, 0}},
        {7, "Growing", true, "_FM_Growing",
         {kTok, {NDR_ARRAY, NDR_OUT, kThreadRow, 4, 2, -1}, {NDR_U32, NDR_IN, 0, 0, -1, -1},
          {NDR_U32, NDR_IN_OUT, 0, 0, -1, -1}},
         {{1, 1, int32_t(kThreadRow), 2}, {0, 2, 4}, {0, 3, 4}, {1, 3, 4}},
         {kGrowingList | kZeroOutsOnFailure | kZeroArraysOnFailure, 3, 2, 0}},
    };
    return table;
}

TEST(FixtureDescription, rowsAreTheTableAHandWouldWrite)
{
    // Must stop the test on a mismatch, since the loop below indexes both tables by the same i.
    ASSERT_EQ(std::size(kRows), Table().size());
    for (size_t i = 0; i < Table().size(); ++i) {
        const Expected& e = Table()[i];
        const zav_main_rows::Row& r = kRows[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(r.opnum, e.opnum);
        EXPECT_STREQ(r.name, e.name);
        EXPECT_EQ(r.hasToken, e.hasToken);
        // A null name is shown as "-", so a missing tunnel name and a present one differ readably
        // in the failure text.
        EXPECT_STREQ(r.tunnelName ? r.tunnelName : "-", e.tunnelName ? e.tunnelName : "-");
        // The parameter count has to agree before r.params is read up to the expected length; the
        // tunnel count below guards its loop in the same way.
        ASSERT_EQ(r.paramCount, e.params.size());
        for (size_t j = 0; j < e.params.size(); ++j) EXPECT_EQ(Text(r.params[j]), Text(e.params[j])) << j;
        ASSERT_EQ(r.tunnelCount, e.tunnel.size());
        // A row without tunnel descriptors must hold a null pointer, not a pointer to an empty
        // list; ReadBytes and None are such rows.
        EXPECT_EQ(r.tunnel == nullptr, e.tunnel.empty());
        for (size_t j = 0; j < e.tunnel.size(); ++j) EXPECT_EQ(Text(r.tunnel[j]), Text(e.tunnel[j])) << j;
        EXPECT_EQ(r.delivery.flags, e.delivery.flags);
        EXPECT_EQ(r.delivery.count, e.delivery.count);
        EXPECT_EQ(r.delivery.room, e.delivery.room);
        EXPECT_EQ(r.delivery.fixedRoom, e.delivery.fixedRoom);
    }
}

// The methods' parameter types follow from the kinds the description gives.
static_assert(std::is_same_v<decltype(&CFixtureClient::GetList),
                             long (CFixtureClient::*)(unsigned short, DWORD, _ClientInfoBlock*, DWORD*)>);
// An input string becomes const char*, and an in-out number becomes a pointer. The LONG here has
// the same NDR_U32 kind in the row as a DWORD, so only this check sees the sign.
static_assert(std::is_same_v<decltype(&CFixtureClient::Report), long (CFixtureClient::*)(const char*, LONG, DWORD*)>);
static_assert(std::is_same_v<decltype(&CFixtureClient::AnswerName), long (CFixtureClient::*)(char*)>);
// The token is not a parameter of the method: the row has five entries, the method four. The
// 16-byte output record arrives as a DWORD*, and the input bytes are not const here, unlike those
// of Push.
static_assert(std::is_same_v<decltype(&CFixtureClient::ReadBytes),
                             long (CFixtureClient::*)(DWORD, char*, unsigned char*, DWORD*)>);
static_assert(std::is_same_v<decltype(&CFixtureClient::Push),
                             long (CFixtureClient::*)(const unsigned char*, DWORD, _SQLLoginBlock*)>);
static_assert(std::is_same_v<decltype(&CFixtureClient::Growing),
                             long (CFixtureClient::*)(_ExportableThreadInfo*, DWORD, DWORD*)>);

// The count is one more than the highest number, 7, because numbering starts at 0, although no row
// uses 0. Push has the constant kOpPushBlock, so a constant's name need not follow the
// procedure's.
static_assert(FIXTURE_PROCEDURE_COUNT == 8 && kOpGetList == 1 && kOpPushBlock == 5 && kOpGrowing == 7);
static_assert(kFixtureListTooSmall == -41);

TEST(FixtureDescription, oneLineMethodsCallTheirProcedureWithEveryParameter)
{
    CFixtureClient c;
    _ExportableThreadInfo rows[2]{};
    DWORD count = 0;
    // 7 is what the fixture's Call returns, so getting it back shows that the method hands on
    // Call's result.
    EXPECT_EQ(c.Growing(rows, 2, &count), 7);
    EXPECT_EQ(c.lastOpnum, kOpGrowing);
    // Three, not the four of the row: the token is not passed to Call.
    EXPECT_EQ(c.lastArgCount, 3u);
    // Call notes the address only if the first argument is a pointer, so this also shows that the
    // array comes first.
    EXPECT_EQ(c.lastFirstArg, rows);
    unsigned char bytes[3]{};
    _SQLLoginBlock login{};
    c.Push(bytes, 3, &login);
    EXPECT_EQ(c.lastOpnum, kOpPushBlock);
    EXPECT_EQ(c.lastArgCount, 3u);
}

TEST(FixtureDescription, everyProcedureHasASlotAndOnlyTheMarkedOneIsUnanswered)
{
    std::vector<uint16_t> answered, unanswered;
    // Splits the slots by their answered mark, keeping the order of kSlots; the vectors below
    // therefore check order and duplicates too. Number 0 has no slot and appears in neither list.
    for (const auto& slot : zav_fixture_slots::kSlots) (slot.answered ? answered : unanswered).push_back(slot.opnum);
    EXPECT_EQ(answered, (std::vector<uint16_t>{1, 2, 3, 4, 5, 7}));
    EXPECT_EQ(unanswered, (std::vector<uint16_t>{6}));
}

// The test server's start check: a slot filled other than the table says
// is named, with its number and what is wrong.
TEST(FixtureDescription, startCheckNamesEverySlotFilledOtherThanTheTableSays)
{
    // One handler serves for every filled slot, since the cases differ only in which slots are
    // filled and how many there are.
    const dcerpc::RpcHandler answer = [](NdrServerFrame&) { return 0u; };
    // The last case has slots 0 to 4 only. Numbers 5 and 7 lie past the end and count as empty,
    // while 6 is not named, because an unanswered procedure needs no slot.
    struct {
        const char* what;
        std::vector<uint16_t> filled;
        size_t slots;
        std::vector<std::string> named;
    } cases[] = {
        {"as tabled", {1, 2, 3, 4, 5, 7}, FIXTURE_PROCEDURE_COUNT, {}},
        {"an answered slot left empty", {1, 2, 4, 5, 7}, FIXTURE_PROCEDURE_COUNT,
         {"AnswerName (opnum 3): answered but empty"}},
        {"the unanswered slot filled", {1, 2, 3, 4, 5, 6, 7}, FIXTURE_PROCEDURE_COUNT,
         {"None (opnum 6): unanswered but filled"}},
        {"too few slots", {1, 2, 3, 4}, 5,
         {"Push (opnum 5): answered but empty", "Growing (opnum 7): answered but empty"}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        std::vector<dcerpc::RpcHandler> h(t.slots);
        // The index is unchecked, so each number in filled must be below the case's slots.
        for (uint16_t op : t.filled) h[op] = answer;
        // Compares whole lists: an extra message, a missing one or another order fails, and the
        // empty list means no mismatch at all.
        EXPECT_EQ(SlotMismatches(zav_fixture_slots::kSlots, h), t.named);
    }
}

}  // namespace
