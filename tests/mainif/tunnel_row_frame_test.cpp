// The test server's tunnel side taking a call apart by its row's
// descriptors: counts before the arrays they size, nothing short or left
// over, out bytes in descriptor order.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/records.h"
#include "rpc/server_main_procedures.h"
#include "testserver/tunnel_row_frame.h"

namespace {

constexpr uint32_t kUserBlock = sizeof(ZAV_USERBLOCK);

std::vector<uint8_t> U32Bytes(uint32_t v)
{
    std::vector<uint8_t> b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
}

TEST(TunnelRowFrame, countsComeBeforeTheArraysTheySize)
{
    const ZavMainProcedure* row = FindMainProcedure(kOpSyncUsers);
    ASSERT_NE(row, nullptr);
    const NdrProcedure& proc = ServerMainRpcInterface.procedures[kOpSyncUsers];
    struct {
        const char* what;
        uint32_t count;
        size_t blockBytes;
        uint32_t result;
    } cases[] = {
        {"two users", 2, 2 * kUserBlock, 0},
        {"none", 0, 0, 0},
        {"count past the bytes sent", 3, 2 * kUserBlock, RPC_X_BAD_STUB_DATA},
        {"bytes left over", 1, 2 * kUserBlock, RPC_X_BAD_STUB_DATA},
        {"a count no request carries", 0xFFFFFFFFu, kUserBlock, RPC_X_BAD_STUB_DATA},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        std::vector<uint8_t> in = U32Bytes(t.count);
        for (size_t i = 0; i < t.blockBytes; ++i) in.push_back(uint8_t('A' + i % kUserBlock % 26));
        TunnelRowFrame frame;
        ASSERT_EQ(frame.Unmarshal(*row, proc, 0x4711, in.data(), in.size()), t.result);
        if (t.result != 0) continue;
        uint32_t token = 0, count = 0;
        std::memcpy(&token, frame.args()[0], 4);
        std::memcpy(&count, frame.args()[2], 4);
        EXPECT_EQ(token, 0x4711u);
        EXPECT_EQ(count, t.count);
        if (t.count) {
            EXPECT_EQ(std::memcmp(frame.args()[1], in.data() + 4, t.blockBytes), 0);
        }
    }

    // A row whose array travels before its count cannot be taken apart.
    const ZavTunnelDescriptor arrayFirst[] = {{0, 1, int32_t(kUserBlock), 2}, {0, 2, 4}};
    ZavMainProcedure reordered = *row;
    reordered.tunnel = arrayFirst;
    std::vector<uint8_t> in(kUserBlock, 'x');
    std::vector<uint8_t> count = U32Bytes(1);
    in.insert(in.end(), count.begin(), count.end());
    TunnelRowFrame frame;
    EXPECT_EQ(frame.Unmarshal(reordered, proc, 0, in.data(), in.size()), uint32_t(RPC_X_BAD_STUB_DATA));
}

TEST(TunnelRowFrame, outBytesFollowTheDescriptors)
{
    // Procedure 169: the version text's buffer is described before the
    // size that gives its length; procedure 89 answers as long as the text sent.
    const ZavMainProcedure* version = FindMainProcedure(kOpGetServerVersionData);
    ASSERT_NE(version, nullptr);
    std::vector<uint8_t> in = U32Bytes(6);
    TunnelRowFrame frame;
    ASSERT_EQ(frame.Unmarshal(*version, ServerMainRpcInterface.procedures[kOpGetServerVersionData], 1, in.data(),
                              in.size()),
              0u);
    std::memcpy(frame.args()[1], "abcdef", 6);
    EXPECT_EQ(frame.Marshal(), "abcdef");

    const ZavMainProcedure* name = FindMainProcedure(kOpGetServerName);
    ASSERT_NE(name, nullptr);
    const char sent[] = "0123456789";
    TunnelRowFrame text;
    ASSERT_EQ(text.Unmarshal(*name, ServerMainRpcInterface.procedures[kOpGetServerName], 1,
                             reinterpret_cast<const uint8_t*>(sent), sizeof sent),
              0u);
    std::strcpy(static_cast<char*>(text.args()[1]), "SRV");
    EXPECT_EQ(text.Marshal(), std::string("SRV\0\0\0\0\0\0\0\0", 11));
}

}  // namespace
