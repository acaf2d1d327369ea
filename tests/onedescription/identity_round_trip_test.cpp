// The interfaces' identities as the descriptions give them (interface,
// endpoint and clienttype statements through the generator): each record's
// name, UUID, version and procedure count, each service table's selector
// and rows, and the remote database interface's endpoints, against the
// values that were written by hand before the descriptions stated them.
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

struct Identity {
    const NdrInterface* record;
    const char* name;
    dcerpc::SyntaxId syntax;
    uint16_t procedureCount;
};

bool SameSyntax(const dcerpc::SyntaxId& a, const dcerpc::SyntaxId& b)
{
    return a.uuid.Data1 == b.uuid.Data1 && a.uuid.Data2 == b.uuid.Data2 && a.uuid.Data3 == b.uuid.Data3 &&
           std::memcmp(a.uuid.Data4, b.uuid.Data4, 8) == 0 && a.major == b.major && a.minor == b.minor;
}

TEST(InterfaceIdentity, generatedRecordsEqualTheHandWrittenOnes)
{
    const Identity cases[] = {
        {&ServerMainRpcInterface, "ServerMainRpcInterface",
         {{0x7b71cd10, 0x8e5d, 0x11cf, {0xbe, 0xce, 0x00, 0x20, 0xaf, 0xd0, 0x1d, 0x51}}, 95, 1}, 186},
        {&VRRpcInterface, "VRRpcInterface",
         {{0x221f8f50, 0x8f17, 0x11cf, {0xbe, 0xce, 0x00, 0x20, 0xaf, 0xd0, 0x1d, 0x51}}, 3, 5}, 19},
        {&CommanderRpcInterface, "CommanderRpcInterface",
         {{0x5e3c8a71, 0x2d94, 0x4b6f, {0xa1, 0xc8, 0x39, 0xf0, 0xd7, 0xe2, 0xb6, 0x4a}}, 1, 0}, 1},
        {&TranscoderRpcInterface, "TranscoderRpcInterface",
         {{0xd10b2c40, 0x63e8, 0x11d4, {0xa9, 0x5a, 0x20, 0x4c, 0x4f, 0x4f, 0x50, 0x20}}, 1, 0}, 6},
        {&DJTRpcInterface, "DJTRpcInterface",
         {{0xfd432370, 0xbce0, 0x11d0, {0x81, 0xc2, 0x00, 0xa0, 0x24, 0x56, 0xc7, 0x9d}}, 2, 0}, 10},
        {&DJTTargetRpcInterface, "DJTTargetRpcInterface",
         {{0x93096610, 0xc6e0, 0x11d4, {0xa9, 0xa2, 0x20, 0x4c, 0x4f, 0x4f, 0x50, 0x20}}, 1, 0}, 10},
        {&RemoteDBRpcInterface, "RemoteDBRpcInterface",
         {{0x644912c7, 0x1d8e, 0x4880, {0x81, 0xb3, 0x7f, 0xa9, 0x9d, 0x67, 0x6a, 0xdf}}, 1, 0}, 21},
        {&AutoUpgradeRpcInterface, "AUIF",
         {{0x03434f7c, 0x1e87, 0x11d3, {0x8b, 0xf3, 0x00, 0x60, 0x08, 0xa9, 0x67, 0x10}}, 1, 2}, 14},
        {&kRpcTestInterface, "RpcTest",
         {{0x5c2e7a1e, 0x3b6f, 0x4d0a, {0x9c, 0x1e, 0x7e, 0x57, 0xed, 0x00, 0x00, 0x01}}, 1, 0}, 8},
        {&kRpcTestSecondInterface, "RpcTestSecond",
         {{0x5c2e7a1e, 0x3b6f, 0x4d0a, {0x9c, 0x1e, 0x7e, 0x57, 0xed, 0x00, 0x00, 0x02}}, 1, 0}, 1},
    };
    for (const Identity& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(c.record->name, c.name);
        EXPECT_TRUE(SameSyntax(c.record->syntax, c.syntax));
        ASSERT_EQ(c.record->procedureCount, c.procedureCount);
        // The procedures are indexed by number.
        for (uint16_t i = 0; i < c.record->procedureCount; ++i) EXPECT_EQ(c.record->procedures[i].opnum, i);
    }
}

TEST(InterfaceIdentity, serviceTablesNameTheirRecordSelectorAndRows)
{
    using CT = CClientRpcConnection;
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
        EXPECT_EQ(c.table->ndr, c.record);
        EXPECT_EQ(c.table->selector, c.selector);
        ASSERT_GT(c.table->rowCount, 0u);
        // Every row is its record's procedure of that number.
        for (size_t i = 0; i < c.table->rowCount; ++i) {
            const ZavServiceProcedure& r = c.table->rows[i];
            ASSERT_LT(r.opnum, c.record->procedureCount);
            EXPECT_EQ(c.record->procedures[r.opnum].params, r.params) << r.name;
            EXPECT_STREQ(c.record->procedures[r.opnum].name, r.name);
        }
    }
}

TEST(InterfaceIdentity, remoteDatabaseEndpointsAreThoseOfItsClientType)
{
    const std::pair<std::string, std::string> expected[] = {
        {"ncacn_np", "\\pipe\\zavmediacomm"}, {"ncacn_ip_tcp", "4060"}, {"ncacn_spx", "4060"}};
    ASSERT_EQ(std::size(RemoteDBRpcEndpoints), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(RemoteDBRpcEndpoints[i].protocol, expected[i].first);
        EXPECT_EQ(RemoteDBRpcEndpoints[i].endpoint, expected[i].second);
    }
    // The client's endpoint table says the same of client type 14.
    const ClientEndpointRow& row = g_clientEndpoints[CClientRpcConnection::CLIENT_TYPE_MEDIA];
    EXPECT_STREQ(RemoteDBRpcEndpoints[0].endpoint, row.pipe);
    EXPECT_STREQ(RemoteDBRpcEndpoints[1].endpoint, row.tcpPort);
    EXPECT_STREQ(RemoteDBRpcEndpoints[2].endpoint, row.spxPort);
}

}  // namespace
