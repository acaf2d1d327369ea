// The auto-upgrade interface's wire format checked by an independent peer:
// impacket (Debian's python3-impacket) opens a session, opens the package
// and reads a block by its own NDR encoding, and the test server answers
// by our table.
#include "support/au_fixture.h"
#include "support/child_process.h"

namespace {

TEST_F(AutoUpgradeFixture, impacketOpensASessionAndThePackage)
{
    AddItem("ZAV", "Clients", "QUILLET.EXE", "1.2.3.4", true, TestBytes(40000), "2026-03-04 05:06:07");
    AddItem("ZAV", "Clients", "notes.txt", "0.0.0.1", false, "hello", "2025-12-31 23:59:58");
    ASSERT_TRUE(StartServer());
    std::string output;
    int code = RunProgram({"/usr/bin/python3", std::string(ZAV_TEST_SOURCE_DIR) + "/tests/autoupgrade/au_impacket_client.py",
                           std::to_string(server.rpcPort)},
                          60000, &output);
    ASSERT_EQ(code, 0) << output;
    for (const char* line : {
             "connect 0 token-set 1\n",                                      // three strings and two longs in
             "open 0 count 2\n",                                             // the 18304-byte block out
             "item0 REQUIRED!QUILLET.EXE 1.2.3.4 40000 2026-03-04 05:06:07\n",  // fields at their offsets
             "item1 notes.txt 0.0.0.1 5 2025-12-31 23:59:58\n",
             "transfer 0 count 5 array 32768 hello\n",                       // a conformant array and its count
             "disconnect 0\n",
             "done\n",
         })
        EXPECT_NE(output.find(line), std::string::npos) << line << output;
}

}  // namespace
