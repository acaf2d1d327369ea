// The job procedures' tunnel requests as the test server received them:
// the in bytes in the order of each procedure's descriptors (an array's
// count before the array where it travels first) and the out total the
// client announced, for the shapes that differ from the parameter order.
#include <cstring>
#include <string>
#include <vector>

#include "common/records.h"
#include "jobs_fixture.h"

namespace {

// Each table row makes one call, and TunnelCall then fetches the request that the server logged
// under that procedure's name. The test compares the in bytes with a string built by hand, and two
// header lines with the in size and the out total. What the call itself returns is ignored,
// because only the request matters here.
class JobTunnelWire : public JobsTest {};

// Lowest byte first: 1000 is 0x3E8 and becomes E8 03 00 00.
std::string Le32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string Le16(uint16_t v) { return std::string{char(v), char(v >> 8)}; }

TEST_P(JobTunnelWire, inBytesFollowTheDescriptorsAndOutTotalsTheCallersBuffers)
{
    // The filler bytes reappear in the expected in bytes of _CS_GetNextJob, which shows that its
    // buffer travels to the server too.
    std::vector<unsigned char> bytes(8, 0x11);
    std::vector<_ExportableLockedJobsInfo> locked(20);
    std::vector<_RPC_NormalMapFixedRecord> normals(2);
    std::memset(normals.data(), 0x22, normals.size() * sizeof normals[0]);
    std::vector<unsigned char> block(1000);
    // Literals holding zero bytes are given with their length, or the string would end at the
    // first zero. The first row adds up to 2 + 4 + 4 + 1 + 2 = 13 in bytes.
    struct {
        const char* name;
        long (*call)(CServerRpcConnection&, void*);
        std::string in;
        long outTotal;
    } cases[] = {
        {"_CS_ChangeJobStatus",
         [](CServerRpcConnection& c, void*) { return c.ChangeJobStatus(4, 1, "JOB", "", 65535); },
         Le16(4) + Le32(1) + std::string("JOB\0", 4) + std::string("\0", 1) + Le16(65535), 0},
        {"_CS_GetNextJob",
         [](CServerRpcConnection& c, void* b) { return c.GetNextJob(1, static_cast<unsigned char*>(b), 8, 0); },
         Le32(8) + Le32(1) + std::string(8, '\x11') + std::string("\0a", 2), 8},
        {"_CS_RetrieveLockedJobsList",
         [](CServerRpcConnection& c, void* r) {
             DWORD n = 0;
             return c.RetrieveLockedJobsList(static_cast<_ExportableLockedJobsInfo*>(r), 20, &n);
         },
         Le32(20) + Le32(0), 20 * 164 + 4},
        {"_CS_LockGenericObject",
         [](CServerRpcConnection& c, void*) { return c.LockGenericObject(0, 77, 2, nullptr, 0); },
         Le32(0) + Le32(77) + std::string("\2a", 2) + Le32(0), 0},
        {"_CS_Normals",
         [](CServerRpcConnection& c, void* r) {
             // The count goes in as 4 after the 32 record bytes, while the capacity 2, the third
             // argument, travels first.
             DWORD n = 4;
             return c.Normals(1, 10, 2, static_cast<_RPC_NormalMapFixedRecord*>(r), &n, 30);
         },
         Le32(2) + Le32(1) + Le32(10) + std::string(32, '\x22') + Le32(4) + Le32(30), 32 + 4},
        {"_CS_GetVariableSizeAudioFileBlock",
         [](CServerRpcConnection& c, void* b) {
             // This count is out only: it is absent from the eight in bytes but adds 4 to the out
             // total, 1004.
             LONG n = 0;
             return c.GetVariableSizeAudioFileBlock(1, 1000, static_cast<unsigned char*>(b), &n);
         },
         Le32(1) + Le32(1000), 1000 + 4},
    };
    void* buffers[] = {nullptr, bytes.data(), locked.data(), nullptr, normals.data(), block.data()};
    // Buffers and cases are paired by index, so a row added to one table alone must not compile.
    static_assert(std::size(buffers) == std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        cases[i].call(c_, buffers[i]);
        std::vector<std::string> header;
        std::string in;
        // Must be an ASSERT: without a logged call the header stays empty, and the lines below
        // index into it.
        ASSERT_TRUE(TunnelCall(cases[i].name, &header, &in));
        EXPECT_EQ(in, cases[i].in);
        EXPECT_EQ(header[4], std::to_string(cases[i].in.size()));
        EXPECT_EQ(header[5], std::to_string(cases[i].outTotal));
    }
}

// The request's form is the tunnel's own: only the tunnel is run.
INSTANTIATE_TEST_SUITE_P(Tunnel, JobTunnelWire, ::testing::Values(true),
                         [](const ::testing::TestParamInfo<bool>&) { return "tunnel"; });

}  // namespace
