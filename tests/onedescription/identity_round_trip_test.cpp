// The interfaces' identities as the descriptions give them (interface,
// endpoint and clienttype statements through the generator): each record's
// name and procedure count, each service table's selector and rows, and the
// remote database interface's endpoints.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "autoupgrade/au_interface.h"
#include "rpc/client_tables.h"
#include "rpc/commander_procedures.h"
#include "rpc/djt_procedures.h"
#include "rpc/djt_target_procedures.h"
#include "rpc/remote_db_procedures.h"
#include "rpc/server_main_procedures.h"
#include "rpc/transcoder_procedures.h"
#include "rpc/vr_procedures.h"
#include "testserver/test_interfaces.h"

namespace {

// What one interface record must say; the record itself is only pointed to.
struct Identity {
    const NdrInterface* record;
    const char* name;
    uint16_t procedureCount;
};

TEST(InterfaceIdentity, generatedRecordsEqualTheHandWrittenOnes)
{
    // The name is the text inside the record and need not match the variable:
    // AutoUpgradeRpcInterface calls itself "AUIF". A procedure added to or taken from a
    // description changes the count expected here.
    const Identity cases[] = {
        {&ServerMainRpcInterface, "ServerMainRpcInterface", 186},
        {&VRRpcInterface, "VRRpcInterface", 19},
        {&CommanderRpcInterface, "CommanderRpcInterface", 1},
        {&TranscoderRpcInterface, "TranscoderRpcInterface", 6},
        {&DJTRpcInterface, "DJTRpcInterface", 10},
        {&DJTTargetRpcInterface, "DJTTargetRpcInterface", 10},
        {&RemoteDBRpcInterface, "RemoteDBRpcInterface", 21},
        {&AutoUpgradeRpcInterface, "AUIF", 14},
        {&kRpcTestInterface, "RpcTest", 8},
        {&kRpcTestSecondInterface, "RpcTestSecond", 1},
    };
    for (const Identity& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(c.record->name, c.name);
        // A wrong count ends the whole test, so the cases after it are not checked in that run.
        ASSERT_EQ(c.record->procedureCount, c.procedureCount);
        // The procedures are indexed by number.
        for (uint16_t i = 0; i < c.record->procedureCount; ++i) EXPECT_EQ(c.record->procedures[i].opnum, i);
    }
}

TEST(InterfaceIdentity, serviceTablesNameTheirRecordSelectorAndRows)
{
    using CT = CClientRpcConnection;
    // The selector is the client type where the table has one. The transcoder's table holds -1,
    // and the upgrade table's 7 is written as a plain number.
    const struct {
        const ZavServiceTable* table;
        const NdrInterface* record;
        int selector;
    } cases[] = {
        {&VRServiceTable, &VRRpcInterface, CT::CLIENT_TYPE_VR_SERVER},
        {&CommanderServiceTable, &CommanderRpcInterface, CT::CLIENT_TYPE_COMMANDER},
        {&TranscoderServiceTable, &TranscoderRpcInterface, -1},
        {&DJTServiceTable, &DJTRpcInterface, CT::CLIENT_TYPE_DJT},
        {&DJTTargetServiceTable, &DJTTargetRpcInterface, CT::CLIENT_TYPE_DJT_TARGET},
        {&AutoUpgradeServiceTable, &AutoUpgradeRpcInterface, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record->name);
        // Compares addresses: the table must point at this very record, not at an equal copy.
        EXPECT_EQ(c.table->ndr, c.record);
        EXPECT_EQ(c.table->selector, c.selector);
        // Without this an empty table would pass, as the loop below would check nothing.
        ASSERT_GT(c.table->rowCount, 0u);
        // Every row is its record's procedure of that number.
        for (size_t i = 0; i < c.table->rowCount; ++i) {
            const ZavServiceProcedure& r = c.table->rows[i];
            // Keeps the lookups below inside the record's procedures. A table may list fewer rows
            // than the record has procedures, so rows are matched by opnum and not by position.
            ASSERT_LT(r.opnum, c.record->procedureCount);
            // The parameter lists are compared by address, so row and record must share one list;
            // the names are compared as text.
            EXPECT_EQ(c.record->procedures[r.opnum].params, r.params) << r.name;
            EXPECT_STREQ(c.record->procedures[r.opnum].name, r.name);
        }
    }
}

TEST(InterfaceIdentity, remoteDatabaseEndpointsAreThoseOfItsClientType)
{
    // Held as std::string, so the comparisons below are by content. In the compiled text the pipe
    // name has single backslashes: \pipe\zavmediacomm.
    const std::pair<std::string, std::string> expected[] = {
        {"ncacn_np", "\\pipe\\zavmediacomm"}, {"ncacn_ip_tcp", "4060"}, {"ncacn_spx", "4060"}};
    // Both lists must be equally long before they are indexed together; the fixed indexes 0 to 2
    // further down rely on it too.
    ASSERT_EQ(std::size(RemoteDBRpcEndpoints), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(RemoteDBRpcEndpoints[i].protocol, expected[i].first);
        EXPECT_EQ(RemoteDBRpcEndpoints[i].endpoint, expected[i].second);
    }
    // The client's endpoint table says the same of client type 14.
    const ClientEndpointRow& row = g_clientEndpoints[CClientRpcConnection::CLIENT_TYPE_MEDIA];
    // Position matters here: 0 is the named pipe, 1 is TCP and 2 is SPX, each held against its own
    // column of the client's row. Ports are text, so "4060" is compared as a string.
    EXPECT_STREQ(RemoteDBRpcEndpoints[0].endpoint, row.pipe);
    EXPECT_STREQ(RemoteDBRpcEndpoints[1].endpoint, row.tcpPort);
    EXPECT_STREQ(RemoteDBRpcEndpoints[2].endpoint, row.spxPort);
}

}  // namespace
