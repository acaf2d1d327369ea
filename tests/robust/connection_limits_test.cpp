// The RPC server's limits: clients that send half a PDU and stop, and
// clients that ask for large answers and never read them.  The server keeps
// to its connection cap and its buffer budget, ends such connections at its
// deadlines, and then serves a valid client with its memory given back.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "rpcrt/dcerpc_pdu.h"
#include "rpcrt/dcerpc_transport.h"
#include "rpcrt/ndr_engine.h"
#include "support/robust_support.h"
#include "support/testserver_process.h"
#include "support/wait_until.h"
#include "testserver/test_interfaces.h"

namespace {

constexpr int kMaxConnections = 150;

class ConnectionLimits : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_GE(robust::RaiseFileLimit(), 2200) << "the test needs room for its connections";
        ASSERT_TRUE(registry_.Create("zav-limits-"));
        // The limits hold for clients in clear text (the plain form): the
        // server's answers, not its refusals, fill the budget.
        TestWireIdentity::AllowPlain(true);
        // The server inherits the raised open-file limit.
        ASSERT_TRUE(server_.Start({"--plain-server", "--max-connections", std::to_string(kMaxConnections), "--pdu-timeout", "1000",
                                   "--idle-timeout", "4000", "--send-timeout", "2000", "--max-buffered",
                                   std::to_string(64u << 20)},
                                  false));
    }
    void TearDown() override
    {
        for (int fd : clients_) ::close(fd);
        server_.child.Stop(SIGTERM);
    }

    int Open()
    {
        dcerpc::Socket s;
        if (dcerpc::ConnectTcp("127.0.0.1", uint16_t(server_.rpcPort), 5000, &s) != 0) return -1;
        int fd = ::dup(s.fd());
        clients_.push_back(fd);
        return fd;
    }
    // Waits up to `ms` for the server's open connections to drop to at most
    // `most` (the probe's own connection counts); the last count seen.
    uint32_t WaitForConnections(uint32_t most, int ms, uint32_t* buffered)
    {
        uint32_t open = ~0u;
        WaitUntil([&] { return robust::Load(server_, &open, buffered) && open <= most; }, ms, 100);
        return open;
    }
    // The clients whose connection the server has ended.
    size_t Ended() const
    {
        size_t n = 0;
        for (int fd : clients_) n += PeerEnded(fd);
        return n;
    }
    // The clients that got more than the bind's answer (the call's answer
    // or fault has begun), or whose connection the server has ended.
    size_t Answered() const
    {
        size_t n = 0;
        for (int fd : clients_) {
            uint8_t header[16];
            int waiting = 0;
            if (PeerEnded(fd) ||
                (::recv(fd, header, sizeof header, MSG_PEEK | MSG_DONTWAIT) == ssize_t(sizeof header) &&
                 ::ioctl(fd, FIONREAD, &waiting) == 0 && waiting > int(header[8] | header[9] << 8)))
                ++n;
        }
        return n;
    }
    static bool PeerEnded(int fd)
    {
        pollfd p{fd, POLLRDHUP, 0};
        return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
    }
    // The most threads the server had, looked at until `done` holds or `ms`
    // passed.
    long PeakThreadsUntil(const std::function<bool()>& done, int ms)
    {
        long peak = 0;
        WaitUntil(
            [&] {
                peak = std::max(peak, robust::ProcStatus(server_.child.pid(), "Threads"));
                return done();
            },
            ms, 5);
        return peak;
    }

    TestRegistryFolder registry_;
    TestServerProcess server_;
    std::vector<int> clients_;
};

TEST_F(ConnectionLimits, halfSentPdusHoldNoMoreThanTheCapAndEndAtTheDeadline)
{
    dcerpc::BindBody bind;
    dcerpc::ContextElement e;
    e.abstract = kRpcTestInterface.syntax;
    e.transfers.push_back(dcerpc::kNdr20Syntax);
    bind.contexts.push_back(e);
    const std::vector<uint8_t> pdu = dcerpc::EncodeBind(dcerpc::kBind, 1, bind);
    const long threadsBefore = robust::ProcStatus(server_.child.pid(), "Threads");
    int opened = 0;
    for (int i = 0; i < 1000; ++i) {
        int fd = Open();
        if (fd < 0) continue;
        ++opened;
        (void)!::send(fd, pdu.data(), pdu.size() / 2, MSG_NOSIGNAL);
    }
    EXPECT_GT(opened, 900);
    // The server closes the connections past its cap as it takes them in,
    // and its PDU deadline ends the others: its threads are looked at all
    // the while, until every client has seen its connection end.
    const size_t clients = clients_.size();
    const long threads = PeakThreadsUntil([&] { return Ended() == clients; }, 20000);
    EXPECT_EQ(Ended(), clients) << "every connection ended";
    EXPECT_LE(threads, threadsBefore + kMaxConnections + 4) << "one thread per connection, at most the cap";

    // Then a valid client is served.
    uint32_t buffered = ~0u;
    EXPECT_LE(WaitForConnections(1, 6000, &buffered), 1u);
    EXPECT_EQ(buffered, 0u);
    robust::ExpectServed(server_, false);
    EXPECT_LE(robust::ProcStatus(server_.child.pid(), "Threads"), threadsBefore + 4);
}

TEST_F(ConnectionLimits, unreadAnswersStayWithinTheBudgetAndAreDropped)
{
    using namespace dcerpc;
    // 100 clients each ask for 8,000,000 bytes and read nothing.
    uint32_t n = 8000000;
    void* args[] = {&n, nullptr};
    std::vector<uint8_t> stub;
    ASSERT_EQ(NdrMarshalRequest(kRpcTestInterface.procedures[kTestFetchBlock], args, &stub), RPC_X_NULL_REF_POINTER);
    std::vector<uint8_t> block(1);
    args[1] = block.data();
    ASSERT_EQ(NdrMarshalRequest(kRpcTestInterface.procedures[kTestFetchBlock], args, &stub), 0u);
    BindBody bind;
    ContextElement e;
    e.abstract = kRpcTestInterface.syntax;
    e.transfers.push_back(kNdr20Syntax);
    bind.contexts.push_back(e);
    std::vector<uint8_t> wire = EncodeBind(kBind, 1, bind);
    AppendRequestFragment(&wire, 2, kFlagFirstFrag | kFlagLastFrag, uint32_t(stub.size()), 0, kTestFetchBlock,
                          stub.data(), stub.size());
    for (int i = 0; i < 100; ++i) {
        int fd = Open();
        ASSERT_GE(fd, 0);
        int small = 4096;  // a small receive window: the answers stay with the server
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        ASSERT_EQ(::send(fd, wire.data(), wire.size(), MSG_NOSIGNAL), ssize_t(wire.size()));
    }
    // Every client's request is taken in once its answer has begun to come
    // (or the server has ended its connection); what the server holds is
    // looked at all the while.
    uint32_t open = 0, buffered = 0, peak = 0;
    EXPECT_TRUE(WaitUntil(
        [&] {
            if (robust::Load(server_, &open, &buffered)) peak = std::max(peak, buffered);
            return Answered() == clients_.size();
        },
        20000, 20))
        << Answered() << " of " << clients_.size() << " clients answered";
    ASSERT_TRUE(robust::Load(server_, &open, &buffered));
    peak = std::max(peak, buffered);
    EXPECT_GT(peak, 0u) << "the answers wait with the server";
    EXPECT_LE(peak, 64u << 20) << "what waits for clients stays within the budget";

    // The send deadline drops the clients that do not read.
    EXPECT_LE(WaitForConnections(1, 8000, &buffered), 1u);
    EXPECT_EQ(buffered, 0u) << "every byte held is given back";
    robust::ExpectServed(server_, false);
    const long peakKb = robust::ProcStatus(server_.child.pid(), "VmHWM");
    ASSERT_GT(peakKb, 0);
    RecordProperty("server_peak_resident_kb", int(peakKb));
    EXPECT_LT(peakKb, 1200L * 1024) << "peak resident memory of the server";
}

}  // namespace
