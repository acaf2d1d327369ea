// The test server's dictation-channel procedures called by impacket
// (Debian's python3-impacket), an independent DCE/RPC implementation that
// encodes the requests and decodes the answers from its own NDR types: the
// bytes that our procedure table puts on the wire are those a peer expects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/testserver_process.h"

namespace {

TEST(ChannelPeers, impacketCallsTheChannelProcedures)
{
    TestServerProcess server;
    ASSERT_TRUE(server.Start({}, false));
    const int port = server.rpcPort;
    std::string output;
    int code = RunProgram({"/usr/bin/python3",
                           std::string(ZAV_TEST_SOURCE_DIR) + "/tests/proxies/channels_impacket_client.py",
                           std::to_string(port)},
                          60000, &output);
    ASSERT_EQ(code, 0) << output;
    // A count byte both ways, then a conformant array of the server's count.
    EXPECT_NE(output.find("voicepaths 0 3 11 12 13\n"), std::string::npos) << output;
    // A string and a short in; two channel records of 788 bytes out.
    EXPECT_NE(output.find("channels 0 2\nchannel 3 Line 3\nchannel 4 Line 4\n"), std::string::npos) << output;
    // An array of field numbers before its count, then a byte array sized by the last value.
    EXPECT_NE(output.find("fields 0 32 field:3;field:14;\n"), std::string::npos) << output;
    EXPECT_NE(output.find("done\n"), std::string::npos) << output;
}

}  // namespace
