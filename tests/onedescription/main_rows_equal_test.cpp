// The main interface's rows generated from its description against the
// table the client and the test server use.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "rpc/main_interface_rows.h"
#include "rpc/server_main_procedures.h"

namespace {

// All six fields as one string, so that a mismatch shows the complete parameter on both sides.
std::string Describe(const NdrParam& p)
{
    return std::to_string(p.kind) + "," + std::to_string(p.flags) + "," + std::to_string(p.size) + "," +
           std::to_string(p.align) + "," + std::to_string(p.sizeIs) + "," + std::to_string(p.lengthIs);
}

std::string Describe(const ZavTunnelDescriptor& t)
{
    return std::to_string(t.direction) + "," + std::to_string(t.param) + "," + std::to_string(t.bytes) + "," +
           std::to_string(t.countParam);
}

// Checks both directions: each generated row is looked up by number in the tables in use, and the
// final count catches a named procedure that has no row.
TEST(MainDescription, generatedRowsEqualTheTable)
{
    size_t rows = 0;
    for (const zav_main_rows::Row& r : zav_generated_rows::kRows) {
        SCOPED_TRACE(r.name);
        ++rows;
        // The number must be in range before it indexes the procedures.
        ASSERT_LT(r.opnum, ServerMainRpcInterface.procedureCount);
        const NdrProcedure& p = ServerMainRpcInterface.procedures[r.opnum];
        // A number without a procedure has a null name, so a row pointing at one stops here.
        ASSERT_NE(p.name, nullptr);
        EXPECT_STREQ(p.name, r.name);
        ASSERT_EQ(p.paramCount, r.paramCount);
        for (uint16_t i = 0; i < r.paramCount; ++i) EXPECT_EQ(Describe(p.params[i]), Describe(r.params[i])) << i;
        const ZavMainProcedure* f = FindMainProcedure(r.opnum);
        // The lookup may find nothing; the test has to end before f is read.
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->hasToken, r.hasToken);
        EXPECT_STREQ(f->tunnelName ? f->tunnelName : "-", r.tunnelName ? r.tunnelName : "-");
        ASSERT_EQ(f->tunnelCount, r.tunnelCount);
        for (uint8_t i = 0; i < r.tunnelCount; ++i) EXPECT_EQ(Describe(f->tunnel[i]), Describe(r.tunnel[i])) << i;
        EXPECT_EQ(f->delivery.flags, r.delivery.flags);
        EXPECT_EQ(f->delivery.count, r.delivery.count);
        EXPECT_EQ(f->delivery.room, r.delivery.room);
        EXPECT_EQ(f->delivery.fixedRoom, r.delivery.fixedRoom);
    }
    // Counts only the named entries, because procedureCount includes the unused numbers as well.
    size_t described = 0;
    for (uint16_t op = 0; op < ServerMainRpcInterface.procedureCount; ++op)
        if (ServerMainRpcInterface.procedures[op].name) ++described;
    EXPECT_EQ(rows, described);
}

}  // namespace
