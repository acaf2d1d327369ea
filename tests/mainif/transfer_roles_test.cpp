// Provider roles (the procedures and CProviderRoles) and profile items
// against the testserver program, over TCP and through the HTTP tunnel;
// the bounds of a role list that grows between its two calls; and the
// procedure numbers that have a stub but no method of the connection.
#include <cstring>
#include <string>
#include <vector>

#include "rpc/provider_roles.h"
#include "transfer_fixture.h"

namespace {

class ProviderRoles : public TransferServer {
protected:
    // Profile item (9000, 1) switches the test server's role faults.
    void Fault(const char* which) { ASSERT_EQ(c_.SetProfileItem(9000, 1, which), 0); }
};

std::string Str(const CString& s) { return std::string(static_cast<const char*>(s), size_t(s.GetLength())); }

TEST_P(ProviderRoles, rolesAreReadIntoTheObject)
{
    CProviderRoles roles(&c_, 0);
    ASSERT_EQ(roles.GetProviderRoles(), 0);
    ASSERT_EQ(roles.GetCount(), 3u);
    EXPECT_EQ(roles.GetId(0), 11);
    EXPECT_EQ(Str(roles.GetName(0)), "Attending Physician");
    EXPECT_EQ(roles.GetId(1), 12);
    EXPECT_EQ(Str(roles.GetName(1)), "Resident");
    // A name that fills its 40-byte slot has no terminator of its own.
    EXPECT_EQ(Str(roles.GetName(2)), "Consulting Radiologist (Interventional).");
    // Past the count: nothing rather than memory that is not a role.
    EXPECT_EQ(roles.GetId(3), 0);
    EXPECT_EQ(Str(roles.GetName(3)), "");
    EXPECT_EQ(roles.GetId(-1), 0);

    // A copy has arrays of its own and outlives nothing of its source.
    {
        CProviderRoles copy(roles);
        CProviderRoles assigned(nullptr, 1);
        assigned = roles;
        EXPECT_EQ(Str(copy.GetName(1)), "Resident");
        EXPECT_EQ(assigned.GetId(2), 13);
    }
    EXPECT_EQ(Str(roles.GetName(0)), "Attending Physician");
}

TEST_P(ProviderRoles, aListThatGrewIsReadAgainWithTheSizeAsked)
{
    // With the flag the server has one role more than it counts: it answers
    // -41 with the size needed and the object asks once more.
    CProviderRoles roles(&c_, 5);
    ASSERT_EQ(roles.GetProviderRoles(), 0);
    ASSERT_EQ(roles.GetCount(), 4u);
    EXPECT_EQ(roles.GetId(3), 14);
    EXPECT_EQ(Str(roles.GetName(3)), "Retired Reviewer");
}

TEST_P(ProviderRoles, failuresLeaveNoRolesToCount)
{
    CProviderRoles roles(&c_, 0);
    ASSERT_EQ(roles.GetProviderRoles(), 0);
    ASSERT_EQ(roles.GetCount(), 3u);

    struct {
        const char* fault;
        long result;
        bool emptied;  // false: the roles read before are kept
    } cases[] = {
        {"grow", -41, true},                        // keeps growing: bounded attempts, then the status
        {"fail", 87, true},                         // the read of the roles fails
        {"huge", long(RPC_X_BAD_STUB_DATA), false}, // a count no answer can carry is refused
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.fault);
        Fault(t.fault);
        EXPECT_EQ(roles.GetProviderRoles(), t.result);
        EXPECT_EQ(roles.GetCount(), t.emptied ? 0u : 3u);
        EXPECT_EQ(roles.GetId(0), t.emptied ? 0 : 11);
        EXPECT_EQ(Str(roles.GetName(0)), t.emptied ? "" : "Attending Physician");
        Fault("");
        ASSERT_EQ(roles.GetProviderRoles(), 0);
    }
}

TEST_P(ProviderRoles, noRolesAreReadWithEmptyArrays)
{
    Fault("empty");
    CProviderRoles roles(&c_, 0);
    ASSERT_EQ(roles.GetProviderRoles(), 0);
    EXPECT_EQ(roles.GetCount(), 0u);
    EXPECT_EQ(Str(roles.GetName(0)), "");
}

TEST_P(ProviderRoles, roleProcedureHoldsCountsToTheCaller)
{
    DWORD n = 9;
    ASSERT_EQ(c_.GetFoliantProviderRoleCount(&n), 0);
    EXPECT_EQ(n, 3u);

    // Too small: -41 with the count needed, and the buffers zeroed.
    DWORD count = 2;
    LONG ids[2] = {7, 7};
    unsigned char names[80];
    std::memset(names, 0x55, sizeof names);
    EXPECT_EQ(c_.GetFoliantProviderRoles(0, &count, 40, ids, names, sizeof names), -41);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(ids[0], 0);
    EXPECT_EQ(names[0], 0);

    // A server that asks for every count there is: the count is capped at
    // what one answer of 40-byte names can carry.
    Fault("needs-all");
    count = 0;
    EXPECT_EQ(c_.GetFoliantProviderRoles(0, &count, 40, nullptr, nullptr, 0), -41);
    EXPECT_EQ(count, CProviderRoles::kMaxRoles);
    Fault("");
    count = 2;
    EXPECT_EQ(c_.GetFoliantProviderRoles(0, &count, 40, nullptr, nullptr, 0), long(RPC_X_NULL_REF_POINTER));

    // Room for more than there are: the count delivered.
    count = 6;
    LONG six[6] = {};
    std::vector<unsigned char> slots(6 * 40, 0xEE);
    ASSERT_EQ(c_.GetFoliantProviderRoles(1, &count, 40, six, slots.data(), DWORD(slots.size())), 0);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(six[3], 14);
}

TEST_P(ProviderRoles, profileItemsAreCutToTheCallersBuffer)
{
    char text[64];
    ASSERT_EQ(c_.GetProfileItem(1, 1, text, LONG(sizeof text)), 0);
    EXPECT_STREQ(text, "Dictation Pool A");

    // 100 characters into 10 bytes: 9 and the terminator, on both paths.
    char small[10];
    std::memset(small, 'X', sizeof small);
    ASSERT_EQ(c_.GetProfileItem(1, 2, small, LONG(sizeof small)), 0);
    EXPECT_EQ(std::string(small), std::string(9, 'p'));

    ASSERT_EQ(c_.SetProfileItem(4, 2, "Night shift"), 0);
    ASSERT_EQ(c_.GetProfileItem(4, 2, text, LONG(sizeof text)), 0);
    EXPECT_STREQ(text, "Night shift");
    ASSERT_EQ(c_.SetProfileItem(4, 2, ""), 0);
    std::memset(text, 'Y', sizeof text);
    EXPECT_EQ(c_.GetProfileItem(4, 2, text, LONG(sizeof text)), 2);
    EXPECT_EQ(text[0], '\0');  // nothing of the failed answer is left

    EXPECT_EQ(c_.GetProfileItem(1, 1, text, 0), long(RPC_X_BAD_STUB_DATA));
    EXPECT_EQ(c_.GetProfileItem(1, 1, nullptr, 8), long(RPC_X_NULL_REF_POINTER));
}

INSTANTIATE_TEST_SUITE_P(Transports, ProviderRoles, ::testing::Values(false, true), TransportName);

TEST(ProviderRolesOffline, unboundConnectionLeavesTheObjectEmpty)
{
    CServerRpcConnection unbound;
    CProviderRoles roles(&unbound, 0);
    EXPECT_EQ(roles.GetProviderRoles(), -9);
    EXPECT_EQ(roles.GetCount(), 0u);
    CProviderRoles none(nullptr, 0);
    EXPECT_EQ(none.GetProviderRoles(), long(RPC_X_NULL_REF_POINTER));
}

// The procedures with a stub and no method are described by the table:
// their parameters and no tunnel form.
TEST(StubOnlyProcedures, tableDescribesThem)
{
    struct {
        uint16_t opnum;
        uint16_t params;
    } rows[] = {{0, 0},   {109, 2}, {110, 2}, {111, 3}, {112, 2}, {113, 6}, {114, 4}, {115, 6},
                {116, 4}, {117, 2}, {118, 3}, {133, 5}, {175, 10}, {177, 4}, {179, 2}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.opnum);
        const NdrProcedure& p = ServerMainRpcInterface.procedures[r.opnum];
        ASSERT_NE(p.name, nullptr);
        EXPECT_EQ(p.paramCount, r.params);
        const ZavMainProcedure* facts = FindMainProcedure(r.opnum);
        ASSERT_NE(facts, nullptr);
        EXPECT_EQ(facts->tunnelName, nullptr);
        EXPECT_FALSE(facts->hasToken);
    }
}

class StubOnlyRoundTrip : public TransferServer {};

TEST_P(StubOnlyRoundTrip, conformantArraysReachTheServer)
{
    // Procedure 113: three longs, then three arrays of p3 longs each.
    uint32_t a = 1, b = 2, n = 3;
    uint32_t x[3] = {1, 2, 3}, y[3] = {10, 20, 30}, z[3] = {100, 200, 300};
    void* args[] = {&a, &b, &n, x, y, z};
    EXPECT_EQ(NdrClientCall(c_.GetBindingHandle(), ServerMainRpcInterface, 113, args), 666u);
}

INSTANTIATE_TEST_SUITE_P(Rpc, StubOnlyRoundTrip, ::testing::Values(false), TransportName);

}  // namespace
