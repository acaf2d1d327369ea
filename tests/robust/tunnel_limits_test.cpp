// The HTTP tunnel's limits: connections that send their request a byte at
// a time are ended at the request deadline while real requests wait their
// turn and are answered, and large answers and bodies stay within the
// server's buffer budget: a call that fails before it runs holds none of
// the out bytes it answers, a body past the budget is refused.
//
// The server runs with the sanitizer's quarantine off, so that the memory
// measured is what the server holds, not freed blocks the sanitizer keeps.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "rpcrt/dcerpc_transport.h"
#include "support/robust_support.h"
#include "support/testserver_process.h"
#include "support/wait_until.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint64_t kBudget = 128u << 20;
// What the server may hold beyond what it counts: its threads' stacks, the
// sanitizer's shadow of the buffers, the heads and replies of requests.
constexpr long kBoundKb = 64L * 1024;
// The request deadline the server is given (its PDU time-out).
constexpr int kDeadlineMs = 3000;
// The tunnel's cap on requests served at once.
constexpr int kTunnelCap = 128;

long MsSince(Clock::time_point t)
{
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

bool PeerEnded(int fd)
{
    pollfd p{fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

std::string Head(size_t length)
{
    return "POST /tmv/isapi/ZavIsapi.dll?ServerRpc2NonSSL HTTP/1.1\r\nHost: 127.0.0.1\r\n"
           "Content-Type: application/vorrin\r\nContent-Length: " +
           std::to_string(length) + "\r\nConnection: close\r\n\r\n";
}

// The body of a call without a binding: its eight lines, then `inBytes`
// bytes of in data.
std::string CallLines(size_t inBytes, size_t outBytes)
{
    return "0\n0\n0\n_CS_ExecuteBareRPCCall\n" + std::to_string(inBytes) + "\n" + std::to_string(outBytes) +
           "\nid\n9\n";
}

// The HTTP status of the reply that comes on fd within 30 s (0: none, the
// connection ended first); its body in *body when given.
int ReadReply(int fd, std::string* body = nullptr)
{
    std::string got;
    char buffer[65536];
    const auto start = Clock::now();
    while (MsSince(start) < 30000) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0) continue;
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        got.append(buffer, size_t(n));
    }
    const size_t end = got.find("\r\n\r\n");
    if (got.rfind("HTTP/1.1 ", 0) != 0 || end == std::string::npos) return 0;
    if (body) *body = got.substr(end + 4);
    return std::atoi(got.c_str() + 9);
}

class TunnelLimits : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_GE(robust::RaiseFileLimit(), 600) << "the test needs room for its connections";
        ASSERT_TRUE(registry_.Create("zav-tunnel-limits-"));
        // The tunnel's bindings in clear text need no identity.
        ASSERT_TRUE(robust::StartMeasuredServer(
            server_, kBudget, {"--pdu-timeout", std::to_string(kDeadlineMs), "--send-timeout", "4000"}, true));
    }
    void TearDown() override
    {
        clients_.CloseAll();
        server_.child.Stop(SIGTERM);
    }

    // A new connection to the tunnel's plain port, closed with the test.
    int Open() { return clients_.Open(server_.httpPort); }
    long Threads() const { return robust::ProcStatus(server_.child.pid(), "Threads"); }
    // What the server holds by its own count, the most seen while `load`
    // runs on threads of its own.
    uint32_t MostBufferedWhile(const std::function<void()>& load)
    {
        std::atomic<bool> done{false};
        std::thread t([&] {
            load();
            done = true;
        });
        uint32_t open = 0, buffered = 0, most = 0;
        WaitUntil(
            [&] {
                if (robust::Load(server_, &open, &buffered)) most = std::max(most, buffered);
                return done.load();
            },
            120000, 20);
        t.join();
        return most;
    }

    TestRegistryFolder registry_;
    TestServerProcess server_;
    robust::Connections clients_;
};

TEST_F(TunnelLimits, slowSendersAreCutAtTheDeadlineWhileRealRequestsAreAnswered)
{
    const long threadsBefore = Threads();
    // As many connections as the tunnel serves at once, each sending its
    // request a byte at a time, well within the silence allowed per read.
    const std::string request = Head(60) + std::string(60, 'x');
    struct Slow {
        int fd;
        Clock::time_point opened;
        size_t sent = 0;
        long lived = -1;  // ms from its connection to its end
    };
    std::vector<Slow> slow;
    for (int i = 0; i < kTunnelCap; ++i) {
        const auto opened = Clock::now();
        int fd = Open();
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::send(fd, request.data(), 1, MSG_NOSIGNAL), 1);
        slow.push_back({fd, opened, 1});
    }
    ASSERT_TRUE(WaitUntil([&] { return Threads() >= threadsBefore + kTunnelCap; }, 10000))
        << "the tunnel serves every slow sender";

    // Real requests, one after another, while the slow ones trickle.
    constexpr int kReal = 6;
    std::atomic<int> answered{0};
    std::atomic<long> slowest{0};
    std::atomic<bool> realDone{false};
    std::thread real([&] {
        for (int i = 0; i < kReal; ++i) {
            const auto start = Clock::now();
            if (robust::TunnelBinding(server_.httpPort) != 0) ++answered;
            slowest = std::max(slowest.load(), MsSince(start));
        }
        realDone = true;
    });
    auto lastByte = Clock::now();
    WaitUntil(
        [&] {
            size_t open = 0;
            for (Slow& s : slow) {
                if (s.lived >= 0) continue;
                if (PeerEnded(s.fd)) {
                    s.lived = MsSince(s.opened);
                    continue;
                }
                ++open;
            }
            if (MsSince(lastByte) >= 250) {
                for (Slow& s : slow)
                    if (s.lived < 0 && s.sent < request.size() &&
                        ::send(s.fd, request.data() + s.sent, 1, MSG_NOSIGNAL) == 1)
                        ++s.sent;
                lastByte = Clock::now();
            }
            return open == 0 && realDone;
        },
        kDeadlineMs + 20000, 20);
    real.join();

    for (const Slow& s : slow) {
        ASSERT_GE(s.lived, 0) << "every slow sender is cut";
        EXPECT_LT(s.sent, request.size()) << "no slow request arrived whole";
        EXPECT_GE(s.lived, kDeadlineMs) << "not before the deadline";
        EXPECT_LE(s.lived, kDeadlineMs + 2500) << "at the deadline, not at the silence time-out";
    }
    EXPECT_EQ(answered, kReal) << "every real request is answered";
    EXPECT_LE(slowest, kDeadlineMs + 5000) << "a real request waits no longer than the slow ones are held";
    robust::ExpectServed(server_, true);
}

// Each load runs against the same server; its memory's peak stays within
// what the case allows beyond the figure before it.
TEST_F(TunnelLimits, largeAnswersAndBodiesStayWithinTheBudget)
{
    struct Case {
        const char* what;
        std::function<void()> load;
        long allowedKb;
    };
    const size_t kOut = 16u << 20;
    const size_t kBody = 64u << 20;
    std::vector<int> statuses;
    const Case cases[] = {
        {"50 calls without a binding that ask an out size of 16 MB and read nothing",
         [&] {
             const long threadsBefore = Threads();
             const std::string body = CallLines(0, kOut);
             const std::string post = Head(body.size()) + body;
             for (int i = 0; i < 50; ++i) {
                 int fd = Open();
                 ASSERT_GE(fd, 0);
                 int small = 4096;  // a small receive window: what is unread stays with the server
                 ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
                 ASSERT_EQ(::send(fd, post.data(), post.size(), MSG_NOSIGNAL), ssize_t(post.size()));
             }
             EXPECT_TRUE(WaitUntil([&] { return Threads() >= threadsBefore + 50; }, 10000))
                 << "the answers wait for their clients";
             // The send deadline ends the requests whose clients do not
             // read: the tunnel's threads are gone.
             EXPECT_TRUE(WaitUntil([&] { return Threads() <= threadsBefore + 2; }, 20000, 50))
                 << "every unread answer is dropped";
         },
         kBoundKb},
        {"20 bodies of 64 MB sent at once",
         [&] {
             // The in size counts the bytes after the lines, whose length
             // depends on its digits.
             std::string start = CallLines(0, 0);
             for (int i = 0; i < 2; ++i) start = CallLines(kBody - start.size(), 0);
             ASSERT_EQ(CallLines(kBody - start.size(), 0), start) << "the in size's digits are stable";
             std::vector<char> chunk(1u << 20, 'b');
             std::vector<std::thread> senders;
             statuses.assign(20, -1);
             for (int i = 0; i < 20; ++i) {
                 int fd = Open();
                 ASSERT_GE(fd, 0);
                 senders.emplace_back([&, fd, i] {
                     timeval tv{20, 0};
                     ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
                     const std::string head = Head(kBody) + start;
                     bool ok = ::send(fd, head.data(), head.size(), MSG_NOSIGNAL) == ssize_t(head.size());
                     for (size_t sent = start.size(); ok && sent < kBody;) {
                         const size_t n = std::min(chunk.size(), kBody - sent);
                         const ssize_t r = ::send(fd, chunk.data(), n, MSG_NOSIGNAL);
                         ok = r > 0;
                         if (ok) sent += size_t(r);
                     }
                     std::string reply;
                     const int status = ReadReply(fd, &reply);
                     statuses[size_t(i)] = status == 200 && reply != "1702\r\n" ? -2 : status;
                 });
             }
             for (std::thread& t : senders) t.join();
         },
         long(kBudget >> 10) + kBoundKb},
    };
    const long before = robust::ProcStatus(server_.child.pid(), "VmHWM");
    ASSERT_GT(before, 0);
    for (const Case& c : cases) {
        const uint32_t most = MostBufferedWhile(c.load);
        EXPECT_LE(most, kBudget) << c.what << ": the bytes the server counts";
        const long peak = robust::ProcStatus(server_.child.pid(), "VmHWM");
        RecordProperty(std::string("server_peak_kb_") + std::to_string(&c - cases), int(peak));
        EXPECT_LE(peak, before + c.allowedKb) << c.what << ": the server's peak resident memory";
        uint32_t open = 0, buffered = 0;
        EXPECT_TRUE(WaitUntil([&] { return robust::Load(server_, &open, &buffered) && buffered == 0; }, 15000, 50))
            << c.what << ": " << buffered << " bytes still held";
        clients_.CloseAll();
    }
    // The bodies the budget held were answered as calls without a binding;
    // the others were refused as the server's service unavailable, or had
    // their connection ended as they were refused.
    const int whole = int(std::count(statuses.begin(), statuses.end(), 200));
    const int refused = int(std::count(statuses.begin(), statuses.end(), 503) +
                            std::count(statuses.begin(), statuses.end(), 0));
    EXPECT_GE(whole, 1) << "a body within the budget is taken";
    EXPECT_EQ(whole + refused, 20) << "every body is answered or refused";

    // The answer of a call that fails before it runs: its result line and
    // the out size the client reads, all zeros.
    const std::string body = CallLines(0, kOut);
    robust::HttpReply r = robust::Post(server_.httpPort, "ServerRpc2", body);
    EXPECT_EQ(r.status, 200);
    ASSERT_EQ(r.body.size(), 6u + kOut);
    EXPECT_EQ(r.body.substr(0, 6), "1702\r\n") << "no such binding";
    EXPECT_TRUE(std::all_of(r.body.begin() + 6, r.body.end(), [](char b) { return b == 0; }));
    robust::ExpectServed(server_, true);
}

}  // namespace
