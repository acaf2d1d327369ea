// The audio download against a server that answers block after block with
// no bytes: the download ends with an error after a bound instead of
// running for ever, and leaves no file behind.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "rpc/audio_download.h"
#include "rpc/server_rpc_connection.h"
#include "support/fixed_answer_server.h"
#include "support/testserver_process.h"

namespace {

TEST(DownloadBound, endlessEmptyBlocksEndTheDownloadWithAnError)
{
    // Twelve zero bytes answer every procedure of the download: the lock
    // and the session succeed, each block delivers 0 bytes.
    FixedAnswerServer server(std::vector<uint8_t>(12, 0));
    // The fixed answers take no NTLM and serve one connection: a
    // workstation without an identity, on a machine that allows clear text.
    TestRegistryFolder folder;
    ASSERT_TRUE(folder.Create("rpclife_download_"));
    TestWireIdentity::AllowPlain(true);
    setenv("ORVANTA_RPC_IDENTITY_FILE", (folder.path() + "/none").c_str(), 1);
    CServerRpcConnection c;
    c.SetProtocol("ncacn_ip_tcp");
    c.SetNetworkAddress("127.0.0.1");
    c.SetEndpoint(std::to_string(server.port()).c_str());
    c.SetRpcExceptionHandler(BareBonesRpcExceptionHandler);
    c.SetRpcRetrySleep(1);
    const long bound = c.CreateBinding();
    TestWireIdentity::Install();  // the identity the other tests have
    ASSERT_EQ(bound, 0);
    char dir[] = "/tmp/rpclife_download_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/job.wav";
    EXPECT_EQ(DownloadJobAudio(c, 1, 5, 0, path.c_str()), long(RPC_X_BAD_STUB_DATA));
    EXPECT_NE(::access(path.c_str(), F_OK), 0) << "no file of a failed download";
    EXPECT_LT(server.requests(), 200);
    ::rmdir(dir);
}

}  // namespace
