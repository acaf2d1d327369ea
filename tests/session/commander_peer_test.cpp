// The commander interface's wire format checked by an independent peer:
// impacket (Debian's python3-impacket) encodes the call from its own NDR
// types and the test server answers it by our table.
#include <gtest/gtest.h>

#include <string>

#include "support/session_fixture.h"

namespace {

TEST(CommanderPeer, impacketAsksForServicesByItsOwnEncoding)
{
    SessionServer server;
    ASSERT_TRUE(server.Start({"--commander-answer", "4=10.1.2.3,10.1.2.4"}));
    std::string output;
    int code = RunProgram({"/usr/bin/python3",
                           std::string(ZAV_TEST_SOURCE_DIR) + "/tests/session/commander_impacket_client.py",
                           std::to_string(server.mainPort() + 29)},
                          60000, &output);
    ASSERT_EQ(code, 0) << output;
    for (const char* line : {
             "service 1 size 120 answer <127.0.0.1> status 0\n",
             "service 4 size 120 answer <10.1.2.3,10.1.2.4> status 0\n",
             "service 4 size 8 answer <> status 234\n",  // too long for the buffer: refused, not cut
             "service 9 size 120 answer <> status 87\n",
             "done\n",
         })
        EXPECT_NE(output.find(line), std::string::npos) << line << output;
}

}  // namespace
