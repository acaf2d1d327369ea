// The audio download against a server that answers block after block with
// no bytes: the download ends with an error after a bound instead of
// running for ever, and leaves no file behind.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>

#include "support/temp_folder.h"
#include "rpc/audio_download.h"
#include "rpc/server_rpc_connection.h"
#include "support/fixed_answer_binding.h"
#include "support/fixed_answer_server.h"
#include "support/testserver_process.h"

namespace {

TEST(DownloadBound, endlessEmptyBlocksEndTheDownloadWithAnError)
{
    // Each procedure of the download answered as a server with nothing to
    // give answers it: no interfaces listed at the binding, the lock and
    // the session succeed, each block is the caller's room in full with
    // 0 bytes delivered.
    FixedAnswerServer server([](uint16_t opnum) {
        switch (opnum) {
        case kOpLockAudioJobOnly: return std::vector<uint8_t>(4, 0);  // the status
        case kOpInitiateAudioFileDownloadSessionSpecifyingEncoding: return std::vector<uint8_t>(12, 0);
        case kOpGetVariableSizeAudioFileBlock: {
            std::vector<uint8_t> block(4 + ZAV_AUDIO_BLOCK_SIZE + 8, 0);  // count, bytes, delivered, status
            const uint32_t room = ZAV_AUDIO_BLOCK_SIZE;
            std::memcpy(block.data(), &room, 4);
            return block;
        }
        default: return std::vector<uint8_t>(8, 0);  // the interface list (none) or one out value, and the status
        }
    }, dcerpc::kDefaultMaxFrag - dcerpc::kResponseHeaderSize);
    TestRegistryFolder folder;
    ASSERT_TRUE(folder.Create("rpclife_download_"));
    CServerRpcConnection c;
    ASSERT_EQ(BindToFixedAnswers(c, server.port(), folder.path()), 0);
    std::string dir = TempFolderPattern("rpclife_download_");
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    std::string path = std::string(dir) + "/job.wav";
    EXPECT_EQ(DownloadJobAudio(c, 1, 5, 0, path.c_str()), long(RPC_X_BAD_STUB_DATA));
    EXPECT_NE(::access(path.c_str(), F_OK), 0) << "no file of a failed download";
    EXPECT_LT(server.requests(), 200);
    ::rmdir(dir.c_str());
}

}  // namespace
