// The service interfaces' wire format checked by an independent peer:
// impacket (Debian's python3-impacket) encodes the calls from its own NDR
// types and the test server answers them by our tables.
#include <gtest/gtest.h>

#include <string>

#include "proxies/service_fixture.h"

namespace {

TEST(ServicePeers, impacketCallsTheServicesByItsOwnEncoding)
{
    ServiceServer server;
    ASSERT_TRUE(server.Start());
    std::string output;
    int code = RunProgram({"/usr/bin/python3",
                           std::string(ZAV_TEST_SOURCE_DIR) + "/tests/proxies/service_impacket_client.py",
                           std::to_string(server.rpcPort())},
                          60000, &output);
    ASSERT_EQ(code, 0) << output;
    for (const char* line : {
             "outdial -1655\n",                // short, then longs at their alignment
             "sink 2049\n",                    // short, string, long
             "busy 4254\n",                    // short and one byte
             "block-size 632\n",               // the control block's members where NDR puts them
             "block-digest-equal 1\n",         // ... and read whole by the server
             "register 0 token-set 1\n",       // two strings in, the token out
             "transcribed transcribed 4/5\n",  // a string answered into n bytes
             "user jdoe 3 0\n",                // a unique string left out, a packed record back
             "done\n",
         })
        EXPECT_NE(output.find(line), std::string::npos) << line << output;
}

}  // namespace
