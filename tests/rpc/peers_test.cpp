// Independent checks of our wire format: impacket (Debian's python3-impacket)
// as a client of the test server, and tshark dissecting a capture of our
// client talking to it.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/temp_folder.h"
#include "support/child_process.h"
#include "rpcrt/rpc_runtime.h"
#include "rpcrt/uuid_util.h"
#include "rpc/server_main_procedures.h"
#include "support/loopback_capture.h"
#include "support/testserver_process.h"
#include "testserver/test_interfaces.h"

namespace {

// The line the impacket client prints for an interface the server lists.
std::string InterfaceLine(const NdrInterface& i)
{
    // For version 95.1 the line ends in " 95.1" and a newline. The newline is part of the match,
    // so a listed version 95.10 would not pass for 95.1.
    return "interface " + FormatUuid(i.syntax.uuid) + " " + std::to_string(i.syntax.major) + "." +
           std::to_string(i.syntax.minor) + "\n";
}

// Owns a scratch folder for the life of the object. `path` is empty when the folder could not be
// created, so users must check it before building file names.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = TempFolderPattern("rpc_peers_");
        // mkdtemp writes the chosen name into the pattern's own buffer, which is why it gets
        // writable data and why `pattern` holds the real path afterwards.
        path = mkdtemp(pattern.data()) ? pattern : "";
    }
    ~TempDir()
    {
        std::error_code ec;
        // The error_code overload reports failure without throwing, as a destructor must not let
        // an exception out.
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

TEST(RpcPeers, impacketBindsListsInterfacesAndCallsInFragments)
{
    TestServerProcess server;
    ASSERT_TRUE(server.Start({}, false));
    std::string output;
    int code = RunProgram({"/usr/bin/python3", std::string(ZAV_TEST_SOURCE_DIR) + "/tests/rpc/impacket_client.py",
                           std::to_string(server.rpcPort)},
                          60000, &output);
    // Stops here on failure, since the searches below mean little if the script broke off; its
    // output is attached to explain why.
    ASSERT_EQ(code, 0) << output;
    EXPECT_NE(output.find("count "), std::string::npos) << output;
    EXPECT_NE(output.find(InterfaceLine(ServerMainRpcInterface)), std::string::npos) << output;
    EXPECT_NE(output.find(InterfaceLine(kRpcTestInterface)), std::string::npos) << output;
    EXPECT_NE(output.find("listening-status 0\n"), std::string::npos) << output;
    EXPECT_NE(output.find("echo-equal 1\n"), std::string::npos) << output;
    EXPECT_NE(output.find("echo-sum-equal 1\n"), std::string::npos) << output;
    EXPECT_NE(output.find("upper DICTATION\n"), std::string::npos) << output;
    EXPECT_NE(output.find("done\n"), std::string::npos) << output;
}

// Our client's traffic: bind, management, fragments both ways, a second
// interface (alter_context) and a fault.
void Converse(int port)
{
    std::string text = "ncacn_ip_tcp:127.0.0.1[" + std::to_string(port) + "]";
    RPC_BINDING_HANDLE h = nullptr;
    // In this helper an ASSERT returns from Converse only, not from the test that called it.
    ASSERT_EQ(RpcBindingFromStringBindingA(reinterpret_cast<const unsigned char*>(text.c_str()), &h), 0);
    // Limits fragments to 2048 bytes, so the 12000-byte block below needs at least six in each
    // direction.
    RpcBindingSetTransport(h, 0, 2048);
    RPC_IF_ID_VECTOR* v = nullptr;
    EXPECT_EQ(RpcMgmtInqIfIds(h, &v), 0);
    RpcIfIdVectorFree(&v);
    uint32_t n = 12000;
    std::vector<uint8_t> in(n, 0x5A), out(n);
    void* args[] = {&n, in.data(), out.data()};
    uint32_t ret = 0;
    EXPECT_EQ(NdrClientCallStatus(h, kRpcTestInterface, kTestEchoBlock, args, &ret), 0u);
    uint32_t x = 4, y = 0;
    void* twice[] = {&x, &y};
    // The handle already has an association from the calls above, so this second interface is
    // added to it by an alter_context instead of a new bind.
    EXPECT_EQ(NdrClientCallStatus(h, kRpcTestSecondInterface, 0, twice, &ret), 0u);
    uint32_t code = RPC_S_SERVER_TOO_BUSY;
    void* raise[] = {&code};
    EXPECT_EQ(NdrClientCallStatus(h, kRpcTestInterface, kTestRaise, raise, &ret), RPC_S_SERVER_TOO_BUSY);
    RpcBindingFree(&h);
}

std::string Dissect(const std::string& file, int port, const std::string& filter)
{
    std::string output, errors;
    // The port is a random one that tshark would not link to DCE/RPC, so -d forces that dissector.
    // The result has text for each frame matching the filter and is empty when none does.
    RunProgram({"/usr/bin/tshark", "-r", file, "-d", "tcp.port==" + std::to_string(port) + ",dcerpc", "-Y", filter},
               60000, &output, &errors);
    return output;
}

TEST(RpcPeers, tsharkFindsNoMalformedFrame)
{
    if (::geteuid() != 0) GTEST_SKIP() << "capturing on the loopback interface needs root";
    ASSERT_EQ(::access("/usr/bin/tshark", X_OK), 0) << "tshark is not installed";
    TestServerProcess server;
    // The run time's PDUs as tshark sees them in clear text (the plain form).
    ASSERT_TRUE(server.Start({"--plain-server"}, false));
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    std::string file = dir.path + "/capture.pcapng";
    LoopbackCapture capture;
    std::string seen;
    if (!capture.Start(server.rpcPort, file, &seen)) GTEST_SKIP() << "tshark cannot capture here: " << seen;
    ASSERT_TRUE(capture.Running()) << "the capture takes no packets";
    // Runs only once the capture is known to be running, because the bind is sent at the start and
    // is looked for below.
    Converse(server.rpcPort);
    // Must come before Stop, so that the final packets are known to be in the file.
    ASSERT_TRUE(capture.Mark()) << "the capture did not take the last packets";
    capture.Stop();

    // Empty output would also result if nothing had been dissected; the checks below that demand
    // output rule that out.
    EXPECT_EQ(Dissect(file, server.rpcPort, "_ws.malformed"), "");
    EXPECT_EQ(Dissect(file, server.rpcPort, "_ws.expert.severity == error"), "");
    EXPECT_NE(Dissect(file, server.rpcPort, "dcerpc.pkt_type == 11"), "") << "no bind seen";
    EXPECT_NE(Dissect(file, server.rpcPort, "dcerpc.pkt_type == 14"), "") << "no alter_context seen";
    EXPECT_NE(Dissect(file, server.rpcPort, "dcerpc.pkt_type == 3"), "") << "no fault seen";
    // A request without the last-fragment flag must be followed by another, so a single match
    // proves fragmentation.
    EXPECT_NE(Dissect(file, server.rpcPort, "dcerpc.pkt_type == 0 && dcerpc.cn_flags.last_frag == 0"), "")
        << "the request was not fragmented";
    EXPECT_NE(Dissect(file, server.rpcPort, "dcerpc.pkt_type == 2 && dcerpc.cn_flags.last_frag == 0"), "")
        << "the response was not fragmented";
    EXPECT_NE(Dissect(file, server.rpcPort, "mgmt"), "") << "the management dissector saw nothing";
}

}  // namespace
