// The test server's buffer budget under 100 clients that ask for answers of
// 8,000,000 bytes and never read them: the bytes it reserves never pass the
// budget, the calls past it are refused with the server-too-busy fault
// before their buffers are allocated, and its resident memory stays within
// the budget plus a bound and falls back once the clients have gone.
//
// The server runs with the sanitizer's quarantine off, so that the memory
// measured is what the server holds, not freed blocks the sanitizer keeps.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "rpcrt/dcerpc_pdu.h"
#include "rpcrt/dcerpc_transport.h"
#include "rpcrt/ndr_engine.h"
#include "support/robust_support.h"
#include "support/testserver_process.h"
#include "support/wait_until.h"
#include "testserver/test_interfaces.h"

namespace {

constexpr uint64_t kBudget = 128u << 20;
// What the server may hold beyond the budget while the clients wait: its
// threads' stacks, the sanitizer's shadow of the buffers, the answers'
// headers and the faults.
constexpr long kBoundKb = 64L * 1024;

class ServerBudget : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_GE(robust::RaiseFileLimit(), 400);
        ASSERT_TRUE(registry_.Create("zav-budget-"));
        ASSERT_TRUE(robust::StartMeasuredServer(server_, kBudget, {"--send-timeout", "4000", "--idle-timeout", "20000"},
                                                false));
    }
    void TearDown() override
    {
        clients_.CloseAll();
        server_.child.Stop(SIGTERM);
    }

    int Open() { return clients_.Open(server_.rpcPort); }

    // Reads exactly n bytes within ms; false when they do not come.
    static bool ReadSome(int fd, uint8_t* to, size_t n, int ms)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        size_t got = 0;
        while (got < n) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, int(left.count())) <= 0) continue;
            ssize_t r = ::recv(fd, to + got, n - got, 0);
            if (r <= 0) return false;
            got += size_t(r);
        }
        return true;
    }

    long Resident() const { return robust::ProcStatus(server_.child.pid(), "VmRSS"); }

    TestRegistryFolder registry_;
    TestServerProcess server_;
    robust::Connections clients_;
};

TEST_F(ServerBudget, unreadAnswersNeverTakeTheServerPastItsBudget)
{
    using namespace dcerpc;
    uint32_t n = 8000000;
    std::vector<uint8_t> block(1);
    void* args[] = {&n, block.data()};
    std::vector<uint8_t> stub;
    ASSERT_EQ(NdrMarshalRequest(kRpcTestInterface.procedures[kTestFetchBlock], args, &stub), 0u);
    BindBody bind;
    ContextElement e;
    e.abstract = kRpcTestInterface.syntax;
    e.transfers.push_back(kNdr20Syntax);
    bind.contexts.push_back(e);
    const std::vector<uint8_t> bindPdu = EncodeBind(kBind, 1, bind);
    std::vector<uint8_t> request;
    AppendRequestFragment(&request, 2, kFlagFirstFrag | kFlagLastFrag, uint32_t(stub.size()), 0, kTestFetchBlock,
                          stub.data(), stub.size());

    uint32_t open = 0, buffered = 0;
    ASSERT_TRUE(robust::Load(server_, &open, &buffered));
    const long before = Resident();
    ASSERT_GT(before, 0);
    // Every client binds first; then all calls go out at once, so that the
    // server meets them together.
    for (int i = 0; i < 100; ++i) {
        int fd = Open();
        ASSERT_GE(fd, 0);
        int small = 4096;  // a small receive window: the answers stay with the server
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        ASSERT_EQ(::send(fd, bindPdu.data(), bindPdu.size(), MSG_NOSIGNAL), ssize_t(bindPdu.size()));
    }
    for (int fd : clients_.fds()) {
        uint8_t header[kHeaderSize];
        ASSERT_TRUE(ReadSome(fd, header, kHeaderSize, 10000)) << "no bind answer";
        ASSERT_EQ(header[2], kBindAck);
        const uint16_t length = uint16_t(header[8] | (header[9] << 8));
        std::vector<uint8_t> rest(length - kHeaderSize);
        ASSERT_TRUE(ReadSome(fd, rest.data(), rest.size(), 5000));
    }
    for (int fd : clients_.fds())
        ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), ssize_t(request.size()));
    // Each gets the first bytes of its call's answer: a response being
    // sent, or a fault.
    int answered = 0, busy = 0;
    uint32_t most = 0;
    long mostResident = 0;
    for (int fd : clients_.fds()) {
        uint8_t call[28];
        ASSERT_TRUE(ReadSome(fd, call, sizeof call, 10000)) << "no answer to the call";
        if (call[2] == kFault) {
            const uint32_t status = uint32_t(call[24]) | uint32_t(call[25]) << 8 | uint32_t(call[26]) << 16 |
                                    uint32_t(call[27]) << 24;
            EXPECT_EQ(status, RPC_S_SERVER_TOO_BUSY);
            ++busy;
        } else {
            EXPECT_EQ(call[2], kResponse);
            ++answered;
        }
        if (robust::Load(server_, &open, &buffered)) most = std::max(most, buffered);
    }
    // The peak of the server's resident memory so far, the refused calls'
    // moments included.
    mostResident = robust::ProcStatus(server_.child.pid(), "VmHWM");
    EXPECT_GT(answered, 0);
    EXPECT_LE(uint64_t(answered) * 8000000u, kBudget) << "answers held at once stay within the budget";
    EXPECT_EQ(answered + busy, 100);
    EXPECT_LE(most, kBudget) << "the bytes the server reserves";
    RecordProperty("answers_sent", answered);
    RecordProperty("server_resident_before_kb", int(before));
    RecordProperty("server_resident_most_kb", int(mostResident));
    EXPECT_LE(mostResident, before + long(kBudget >> 10) + kBoundKb) << "resident memory while the clients wait";

    // Once the clients have gone, the server gives its memory back.
    clients_.CloseAll();
    const bool drained =
        WaitUntil([&] { return robust::Load(server_, &open, &buffered) && open <= 1 && buffered == 0; }, 15000, 100);
    EXPECT_TRUE(drained) << open << " connections, " << buffered << " bytes held";
    const long after = Resident();
    RecordProperty("server_resident_after_kb", int(after));
    EXPECT_LE(after, before + 32L * 1024) << "resident memory after the clients closed";
    robust::ExpectServed(server_, false);
}

}  // namespace
