// The transcoder proxy: its endpoints, round trips against the testserver
// program over TCP, the -415 answer of a connection configured for the
// tunnel (the service has no tunnel path), and the caller's buffer kept
// safe from a server that answers more bytes than were sent.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "rpcrt/dcerpc_pdu.h"
#include "rpcrt/dcerpc_transport.h"
#include "rpcrt/rpc_runtime.h"
#include "proxies/service_fixture.h"
#include "rpc/transcoder_procedures.h"
#include "rpc/transcoder_rpc_connection.h"
#include "support/fixed_answer_server.h"

namespace {

TEST(TranscoderProxy, endpointComesFromTheTableForTheProtocol)
{
    struct {
        const char* protocol;
        const char* endpoint;
    } cases[] = {{"ncacn_ip_tcp", "4054"}, {"ncacn_np", "\\pipe\\tcodercomm"}, {"ncacn_http", "80"}, {"", ""}};
    for (const auto& t : cases) {
        SCOPED_TRACE(t.protocol);
        CTranscoderRpcConnection c("10.1.2.3", t.protocol);
        EXPECT_STREQ(c.GetEndpoint(), t.endpoint);
        EXPECT_STREQ(c.GetNetworkAddress(), "10.1.2.3");
        EXPECT_EQ(c.GetClientType(), CClientRpcConnection::CLIENT_TYPE_TRANSCODER);
    }
    CTranscoderRpcConnection plain;
    EXPECT_STREQ(plain.GetEndpoint(), "");
    EXPECT_EQ(plain.Testit(), -9);
}

TEST(TranscoderProxy, roundTripsOverTcp)
{
    ServiceServer server;
    ASSERT_TRUE(server.Start());
    CTranscoderRpcConnection c("127.0.0.1", "ncacn_ip_tcp");
    ASSERT_EQ(ConnectService(c, server, false), 0);
    EXPECT_EQ(c.Testit(), 0);
    EXPECT_EQ(c.RedirectSinkTo("udp:10.0.0.9"), 0);
    EXPECT_EQ(c.RedirectSinkTo("status:-301"), -301);
    EXPECT_EQ(c.TranscodeFile("/in/a.wav", "/out/b.zav", "gsm"), 9 * 10000 + 10 * 100 + 3);
    EXPECT_EQ(c.TranscodeFileInPlace("/in/a.wav", "pcm"), 903);

    unsigned char buffer[300], original[300];
    for (size_t i = 0; i < sizeof buffer; ++i) original[i] = buffer[i] = uint8_t(i * 3);
    EXPECT_EQ(c.EncryptFileA("/in/a.wav", buffer, 256), 256);
    for (size_t i = 0; i < 256; ++i) ASSERT_EQ(buffer[i], uint8_t(original[i] + 7)) << i;
    EXPECT_EQ(std::memcmp(buffer + 256, original + 256, 44), 0);  // past n: untouched
    EXPECT_EQ(c.DecryptFileA("/in/a.wav", buffer, 256), 256);
    EXPECT_EQ(std::memcmp(buffer, original, sizeof buffer), 0);
    // The service's refusal leaves the bytes as they were.
    EXPECT_EQ(c.EncryptFileA("status:-5", buffer, 256), -5);
    EXPECT_EQ(std::memcmp(buffer, original, sizeof buffer), 0);
    c.FreeBinding();
}

TEST(TranscoderProxy, tunnelConfigurationAnswersUnsupportedWithoutCalling)
{
    ServiceServer server;
    ASSERT_TRUE(server.Start());
    CTranscoderRpcConnection c("127.0.0.1", "ncacn_http");
    ASSERT_EQ(ConnectService(c, server, true), 0);  // the tunnel gives a binding id
    ASSERT_NE(c.GetBindingHandle(), nullptr);
    unsigned char buffer[16] = {1, 2, 3};
    const long unsupported = -415;
    EXPECT_EQ(c.Testit(), unsupported);
    EXPECT_EQ(c.RedirectSinkTo("udp:10.0.0.9"), unsupported);
    EXPECT_EQ(c.TranscodeFile("a", "b", "c"), unsupported);
    EXPECT_EQ(c.EncryptFileA("a", buffer, 16), unsupported);
    EXPECT_EQ(c.DecryptFileA("a", buffer, 16), unsupported);
    EXPECT_EQ(c.TranscodeFileInPlace("a", "b"), unsupported);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[2], 3);
    // Even with a handler set, the binding id is never used as a handle.
    c.SetRpcExceptionHandler(DefaultRpcExceptionHandler);
    EXPECT_EQ(c.Testit(), unsupported);
    EXPECT_EQ(c.FreeBinding(), 0);
}

void PutU32(std::vector<uint8_t>& v, uint32_t x)
{
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}

TEST(TranscoderProxy, answerLongerThanTheCallersBufferIsRefused)
{
    // The answer of EncryptFileA claims 64 bytes for a buffer of 16.
    std::vector<uint8_t> stub;
    PutU32(stub, 64);
    stub.insert(stub.end(), 64, 0xEE);
    PutU32(stub, 0);
    FixedAnswerServer server(stub);
    CTranscoderRpcConnection c("127.0.0.1", "ncacn_ip_tcp");
    std::string binding = "ncacn_ip_tcp:127.0.0.1[" + std::to_string(server.port()) + "]";
    RPC_BINDING_HANDLE handle = nullptr;
    ASSERT_EQ(RpcBindingFromStringBindingA(reinterpret_cast<const unsigned char*>(binding.c_str()), &handle), 0);
    c.SetBindingHandle(handle);
    c.SetRpcExceptionHandler(DefaultRpcExceptionHandler);
    c.SetRpcRetrySleep(1);
    unsigned char buffer[32];
    std::memset(buffer, 0x11, sizeof buffer);
    EXPECT_EQ(c.EncryptFileA("/in/a.wav", buffer, 16), long(RPC_X_BAD_STUB_DATA));
    for (unsigned char b : buffer) ASSERT_EQ(b, 0x11);  // nothing of the answer landed
    EXPECT_EQ(server.requests(), 1);                    // refused, not tried again
    RpcBindingFree(&handle);
}

}  // namespace
