// NTLM at packet privacy against the testserver program: impacket's client
// (an independent implementation) binds and makes sealed calls, wrong
// passwords and plain calls are refused; our client connection binds the
// way the client programs do (plain first, NTLM after 1747); tshark
// decrypts a captured call with the password.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "ntlm_fixtures.h"
#include "rpcrt/rpc_runtime.h"
#include "rpcrt/uuid_util.h"
#include "platform/wintypes.h"
#include "rpc/client_rpc_connection.h"
#include "support/loopback_capture.h"
#include "testserver/test_interfaces.h"

namespace {

// Starts the testserver as a child process with a credential file and privacy required, then calls
// it from outside. The Python client's printed lines are searched for results or error numbers,
// while our own connection takes its identity from a file named in the environment. That variable
// belongs to the whole process, so it has to be set before the binding is created and put back
// afterwards. The capture test records such a call and reads it back with tshark, once without the
// password and once with it.
const char kPassword[] = "Dict4tion!";

// Googletest builds a new fixture for each test, so each one gets its own folder, credential file
// and server process.
class NtlmServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.path.empty());
        // The two accounts cover both kinds of entry: nurse has no domain and matches any, doctor
        // is valid in WARD only.
        credentials = dir.Write("users", "# who may call\nnurse:" + std::string(kPassword) + "\nWARD\\doctor:other\n");
        ASSERT_TRUE(server.Start({"--ntlm-credentials", credentials, "--require-privacy"}, false));
    }
    std::string Impacket(const std::string& user, const std::string& password, const std::string& domain = "")
    {
        std::string output;
        int code = RunProgram({"/usr/bin/python3",
                               std::string(ZAV_TEST_SOURCE_DIR) + "/tests/ntlm/impacket_ntlm_client.py",
                               std::to_string(server.rpcPort), user, password, domain},
                              60000, &output);
        // The script is expected to exit with 0 even when the server refuses it; a refusal shows
        // as an error line in the output, so callers judge by the text.
        EXPECT_EQ(code, 0) << output;
        return output;
    }
    // Members are destroyed in reverse order, so the server object goes before the folder that
    // holds its credential file.
    TempDir dir;
    std::string credentials;
    TestServerProcess server;
};

TEST_F(NtlmServerTest, impacketBindsWithPacketPrivacyAndMakesSealedCalls)
{
    // The doctor logs on with the domain in lower case, against WARD in the file.
    for (auto who : {std::pair<std::string, std::string>{"nurse", ""}, {"doctor", "ward"}}) {
        std::string out = Impacket(who.first, who.first == "nurse" ? kPassword : "other", who.second);
        EXPECT_NE(out.find("count "), std::string::npos) << out;
        EXPECT_NE(out.find("interface " + FormatUuid(kRpcTestInterface.syntax.uuid) + " 1.0\n"), std::string::npos) << out;
        EXPECT_NE(out.find("upper SEALED DICTATION\n"), std::string::npos) << out;
        // SEALED DICTATION has 16 characters, the space included.
        EXPECT_NE(out.find("length 16\n"), std::string::npos) << out;
        EXPECT_NE(out.find("echo-equal 1\n"), std::string::npos) << out;
        EXPECT_NE(out.find("echo-sum-equal 1\n"), std::string::npos) << out;
        EXPECT_NE(out.find("done\n"), std::string::npos) << out;
    }
}

TEST_F(NtlmServerTest, wrongPasswordsUnknownUsersAndPlainCallsAreRefused)
{
    // The first row differs from the right password only in the case of one letter. Error 5 is
    // ERROR_ACCESS_DENIED, for a logon that was tried and failed; 1747 is
    // RPC_S_UNKNOWN_AUTHN_SERVICE, for a call that brought no authentication.
    struct {
        const char* user;
        const char* password;
        const char* domain;
        const char* expected;
    } cases[] = {
        {"nurse", "dict4tion!", "", "error 5\n"},
        {"intruder", kPassword, "", "error 5\n"},
        {"doctor", "other", "CLINIC", "error 5\n"},  // right password, other domain
        {"-", "", "", "error 1747\n"},               // no authentication at all
    };
    // The rows share one server process, which has to go on answering after each refusal.
    for (const auto& c : cases) {
        std::string out = Impacket(c.user, c.password, c.domain);
        EXPECT_NE(out.find(c.expected), std::string::npos) << c.user << ": " << out;
        EXPECT_EQ(out.find("done\n"), std::string::npos) << out;
    }
}

// A plain TEST, because the fixture would already have started a server with an acceptable file.
TEST(NtlmTestServer, refusesACredentialFileReadableByOthers)
{
    TempDir dir;
    std::string file = dir.Write("users", "nurse:x\n", 0644);
    TestServerProcess server;
    EXPECT_FALSE(server.Start({"--ntlm-credentials", file}, false));
    std::string line;
    EXPECT_TRUE(server.child.WaitFor("readable by its owner only", 10000, true, &line)) << line;
    // The program must also end by itself with exit code 1, not just report the problem and carry
    // on.
    EXPECT_EQ(server.child.Wait(10000), 1);
}

// The client programs' way: NTLM at packet privacy with the process's
// identity from the binding's first call.
class ClientOnIdentity {
public:
    // The variable is set before the connection is used, since the identity file is read when the
    // binding is made. Write's default mode of 0600 keeps the file acceptable; a test that wants
    // it refused changes the mode after construction.
    ClientOnIdentity(const TempDir& dir, int port, const std::string& identity)
    {
        ::setenv("ORVANTA_RPC_IDENTITY_FILE", dir.Write("rpc_identity", identity).c_str(), 1);
        connection.SetProtocol("ncacn_ip_tcp");
        connection.SetNetworkAddress("127.0.0.1");
        connection.SetEndpoint(std::to_string(port).c_str());
        connection.SetRpcExceptionHandler(BareBonesRpcExceptionHandler);
    }
    ~ClientOnIdentity() { TestWireIdentity::Install(); }  // the identity the other tests have
    CClientRpcConnection connection;
};

TEST_F(NtlmServerTest, ourClientConnectionBindsSealedFromTheFirstCall)
{
    ClientOnIdentity client(dir, server.rpcPort, "nurse:" + std::string(kPassword) + "\n");
    ASSERT_EQ(client.connection.CreateBinding(), 0);
    EXPECT_GE(client.connection.GetNumberInterfaces(), 3);

    // The handle belongs to the connection: FreeBinding at the end releases it, so it is not freed
    // here.
    RPC_BINDING_HANDLE h = client.connection.GetBindingHandle();
    char upper[32] = {};
    uint32_t cap = sizeof upper;
    char text[] = "sealed dictation";
    // The arguments are passed as an array of pointers: the text and the buffer are pointers
    // already, the capacity goes by address. The capacity of 32 leaves room for 16 characters and
    // the terminating zero.
    void* echo[] = {text, &cap, upper};
    EXPECT_EQ(NdrClientCall(h, kRpcTestInterface, kTestEchoText, echo), 16u);
    EXPECT_STREQ(upper, "SEALED DICTATION");
    // Fragments both ways, each sealed and signed on its own.
    RpcBindingSetTransport(h, 0, 2048);
    // The null identity stands for the process's own, here nurse from the identity file, so the
    // fragmented call runs at packet privacy too.
    RpcBindingSetAuthInfoA(h, nullptr, RPC_C_AUTHN_LEVEL_PKT_PRIVACY, RPC_C_AUTHN_WINNT, nullptr, RPC_C_AUTHZ_NONE);
    // 9000 bytes cannot fit in four fragments of 2048 (8192), so at least five are needed each
    // way.
    uint32_t n = 9000;
    std::vector<uint8_t> in(n), out(n);
    // The pattern repeats only every 256 bytes, so lost or swapped pieces are likely to show: byte
    // 0 is 7, byte 8 is 255, and byte 9 wraps from 286 to 30.
    for (uint32_t i = 0; i < n; ++i) in[i] = uint8_t(i * 31 + 7);
    void* block[] = {&n, in.data(), out.data()};
    uint32_t sum = 0;
    for (uint8_t b : in) sum += b;
    // The returned sum vouches for the bytes that reached the server, the comparison of in and out
    // for those that came back.
    EXPECT_EQ(NdrClientCall(h, kRpcTestInterface, kTestEchoBlock, block), sum);
    EXPECT_EQ(in, out);
    EXPECT_EQ(client.connection.FreeBinding(), 0);
}

TEST_F(NtlmServerTest, ourClientWithAWrongPasswordIsDenied)
{
    ClientOnIdentity client(dir, server.rpcPort, "nurse:wrong\n");
    // Creating the binding already involves a call to the server, since only the server can tell
    // that the password is wrong.
    EXPECT_EQ(client.connection.CreateBinding(), long(ERROR_ACCESS_DENIED));
    EXPECT_EQ(client.connection.GetNumberInterfaces(), 0);

    // An explicit identity on a fresh binding: refused the same way, and
    // accepted with the right password.
    std::string text = "ncacn_ip_tcp:127.0.0.1[" + std::to_string(server.rpcPort) + "]";
    RPC_BINDING_HANDLE h = nullptr;
    ASSERT_EQ(RpcBindingFromStringBindingA(reinterpret_cast<const unsigned char*>(text.c_str()), &h), 0);
    // Both passwords go through the same handle, so the refused attempt must not keep the later,
    // correct identity from being used.
    for (const char* password : {"wrong", kPassword}) {
        std::string user = "nurse", pw = password;
        // The structure points into user and pw, so both strings have to outlive the inquiry
        // below. The lengths leave out the terminating zero.
        SEC_WINNT_AUTH_IDENTITY_A id{reinterpret_cast<unsigned char*>(user.data()), uint32_t(user.size()), nullptr, 0,
                                     reinterpret_cast<unsigned char*>(pw.data()), uint32_t(pw.size()),
                                     SEC_WINNT_AUTH_IDENTITY_ANSI};
        ASSERT_EQ(RpcBindingSetAuthInfoA(h, nullptr, RPC_C_AUTHN_LEVEL_PKT_PRIVACY, RPC_C_AUTHN_WINNT, &id,
                                         RPC_C_AUTHZ_NONE),
                  0);
        RPC_IF_ID_VECTOR* v = nullptr;
        // Setting the identity succeeds even with the wrong password; the refusal arrives with the
        // first call that needs the server.
        EXPECT_EQ(RpcMgmtInqIfIds(h, &v), std::strcmp(password, "wrong") == 0 ? RPC_STATUS(ERROR_ACCESS_DENIED) : 0)
            << password;
        RpcIfIdVectorFree(&v);
    }
    // An unsupported service and an unsupported level are turned down by the setting call itself,
    // each with its own code.
    EXPECT_EQ(RpcBindingSetAuthInfoA(h, nullptr, RPC_C_AUTHN_LEVEL_PKT_PRIVACY, 9, nullptr, 0),
              RPC_STATUS(RPC_S_UNKNOWN_AUTHN_SERVICE));
    EXPECT_EQ(RpcBindingSetAuthInfoA(h, nullptr, 4, RPC_C_AUTHN_WINNT, nullptr, 0),
              RPC_STATUS(RPC_S_UNKNOWN_AUTHN_LEVEL));
    RpcBindingFree(&h);
}

TEST_F(NtlmServerTest, identityFileReadableByOthersIsNotUsed)
{
    // The password is right, so the mode changed below is the only ground for refusal. The change
    // has to fall between this constructor and CreateBinding.
    ClientOnIdentity client(dir, server.rpcPort, "nurse:" + std::string(kPassword) + "\n");
    ::chmod(std::getenv("ORVANTA_RPC_IDENTITY_FILE"), 0644);
    // No identity: no binding at all, rather than one in clear text.
    EXPECT_EQ(client.connection.CreateBinding(), long(RPC_S_INVALID_AUTH_IDENTITY));
    EXPECT_EQ(client.connection.GetBindingHandle(), nullptr);
}

// Error output is collected apart from the result, so an empty string means that nothing matched
// the filter, even if tshark printed notices.
std::string Tshark(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {"/usr/bin/tshark"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string output, errors;
    RunProgram(argv, 60000, &output, &errors);
    return output;
}

TEST_F(NtlmServerTest, tsharkDecryptsACapturedSealedCallWithThePassword)
{
    if (::geteuid() != 0) GTEST_SKIP() << "capturing on the loopback interface needs root";
    // For root a missing tshark is a failure, whereas a capture that cannot start only skips the
    // test.
    ASSERT_EQ(::access("/usr/bin/tshark", X_OK), 0) << "tshark is not installed";
    std::string file = dir.path + "/capture.pcapng";
    LoopbackCapture capture;
    std::string seen;
    if (!capture.Start(server.rpcPort, file, &seen)) GTEST_SKIP() << "tshark cannot capture here: " << seen;
    ASSERT_TRUE(capture.Running()) << "the capture takes no packets";
    {
        // The block ends the client before the capture is marked, so the closing packets of its
        // connection can be recorded too.
        ClientOnIdentity client(dir, server.rpcPort, "nurse:" + std::string(kPassword) + "\n");
        ASSERT_EQ(client.connection.CreateBinding(), 0);
        char upper[32] = {};
        uint32_t cap = sizeof upper;
        char text[] = "sealed dictation";
        void* echo[] = {text, &cap, upper};
        EXPECT_EQ(NdrClientCall(client.connection.GetBindingHandle(), kRpcTestInterface, kTestEchoText, echo), 16u);
    }
    ASSERT_TRUE(capture.Mark()) << "the capture did not take the last packets";
    capture.Stop();

    // The server listens on a port chosen at run time, so tshark has to be told to read that port
    // as DCE/RPC.
    const std::string port = "tcp.port==" + std::to_string(server.rpcPort) + ",dcerpc";
    const std::string password = std::string("ntlmssp.nt_password:") + kPassword;
    // tshark throws on the decrypted stub of zero bytes of the management
    // inquiry (24 bytes of request header, the trailer and the verifier
    // only); every other frame must dissect cleanly.
    const std::string malformed = "_ws.malformed && !(dcerpc.pkt_type == 0 && dcerpc.cn_frag_len == 48)";
    EXPECT_EQ(Tshark({"-r", file, "-d", port, "-o", password, "-Y", malformed}), "")
        << Tshark({"-r", file, "-d", port, "-o", password, "-V", "-x", "-Y", malformed});
    // No password is given here: the user name in the auth3 travels unencrypted and must be
    // readable without it.
    EXPECT_NE(Tshark({"-r", file, "-d", port, "-Y", "ntlmssp.auth.username == \"nurse\""}), "") << "no auth3 seen";
    // The texts of the call are nowhere in the capture as it is, and tshark
    // shows them after decrypting with the password (the dump prints 16
    // bytes a line, so the texts are matched from their line break on).
    std::string raw = Tshark({"-r", file, "-x"});
    EXPECT_EQ(raw.find("ed dictation"), std::string::npos);
    EXPECT_EQ(raw.find("ED DICTATION"), std::string::npos);
    // Operation 3 is the echo call; the filter lets both its request and its response through, so
    // one dump serves both searches.
    std::string decrypted = Tshark({"-r", file, "-d", port, "-o", password, "-x", "-Y", "dcerpc.opnum == 3"});
    EXPECT_NE(decrypted.find("Decrypted stub data"), std::string::npos) << decrypted;
    EXPECT_NE(decrypted.find("ed dictation"), std::string::npos) << "request not decrypted:\n" << decrypted;
    EXPECT_NE(decrypted.find("ED DICTATION"), std::string::npos) << "response not decrypted:\n" << decrypted;
}

}  // namespace
