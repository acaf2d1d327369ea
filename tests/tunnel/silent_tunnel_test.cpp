// A tunnel server that answers the binding and then falls silent: the call
// ends at its deadline, and the release that follows does not wait a whole
// deadline more.  The peer is a real socket on loopback that reads every
// request and answers only the ones it is told to.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "rpc/http_tunnel.h"
#include "rpc/server_rpc_connection.h"
#include "support/tunnel_support.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Answers "ServerBinding2" (and "ServerFree2" when asked to) with a reply
// of its own; every other request is read and left without an answer, its
// connection held open until the client drops it.
class SilentAfterBindPeer {
public:
    explicit SilentAfterBindPeer(bool answersRelease) : answersRelease_(answersRelease) {}
    ~SilentAfterBindPeer()
    {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        for (auto& [fd, pending] : connections_) ::close(fd);
        if (listener_ >= 0) ::close(listener_);
    }
    bool Start()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener_ < 0) return false;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length) != 0)
            return false;
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Run(); });
        return true;
    }
    int port() const { return port_; }
    // The queries read so far, in order ("ServerBinding2", ...).
    std::vector<std::string> Queries() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return queries_;
    }

private:
    void Run()
    {
        while (!stop_) {
            std::vector<pollfd> polled{{listener_, POLLIN, 0}};
            for (auto& [fd, pending] : connections_) polled.push_back({fd, POLLIN, 0});
            if (::poll(polled.data(), polled.size(), 50) <= 0) continue;
            if (polled[0].revents & POLLIN) {
                int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) connections_[fd];
            }
            for (size_t i = 1; i < polled.size(); ++i) {
                if (!(polled[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                const int fd = polled[i].fd;
                char buffer[16384];
                ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    ::close(fd);
                    connections_.erase(fd);
                    silent_.erase(fd);
                    continue;
                }
                // A request left unanswered: what else comes is read away.
                if (silent_.count(fd)) continue;
                std::string& pending = connections_[fd];
                pending.append(buffer, size_t(n));
                if (Serve(fd, pending)) {
                    ::close(fd);
                    connections_.erase(fd);
                }
            }
        }
    }
    // Once the request on fd is whole: its answer, if it gets one.  True
    // when the connection is done with.
    bool Serve(int fd, std::string& pending)
    {
        const size_t head = pending.find("\r\n\r\n");
        if (head == std::string::npos) return false;
        size_t bodyLength = 0;
        const size_t field = pending.find("Content-Length: ");
        if (field != std::string::npos && field < head) bodyLength = std::stoul(pending.substr(field + 16));
        if (pending.size() < head + 4 + bodyLength) return false;
        const size_t query = pending.find('?');
        const size_t space = pending.find(' ', query);
        std::string name = query < head && space < head ? pending.substr(query + 1, space - query - 1) : "";
        if (name.size() > 6 && name.compare(name.size() - 6, 6, "NonSSL") == 0) name.resize(name.size() - 6);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queries_.push_back(name);
        }
        pending.clear();
        std::string body;
        if (name == "ServerBinding2") body = "0\r\n7\r\n4022\r\n0\r\n";
        else if (name == "ServerFree2" && answersRelease_) body = "0\r\n";
        else {
            silent_.insert(fd);
            return false;
        }
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: application/vorrin\r\nContent-Length: " +
                                  std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        (void)::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
        return true;
    }

    const bool answersRelease_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    // The peer's thread only: the open connections with what they sent of
    // their request, and those left without an answer.
    std::map<int, std::string> connections_;
    std::set<int> silent_;
    mutable std::mutex mutex_;
    std::vector<std::string> queries_;
};

struct SilentCase {
    const char* name;
    bool answersRelease;
    long released;  // FreeBinding's status
};

void PrintTo(const SilentCase& c, std::ostream* os) { *os << c.name; }

class SilentTunnel : public TunnelFolder, public ::testing::WithParamInterface<SilentCase> {};

}  // namespace

TEST_P(SilentTunnel, bindCallAndReleaseEndWithinTheCallsDeadlineAndTwoSeconds)
{
    const SilentCase& t = GetParam();
    SilentAfterBindPeer peer(t.answersRelease);
    ASSERT_TRUE(peer.Start());
    SetHttpTunnelPorts(peer.port(), 443);
    CServerRpcConnection c;
    c.SetProtocol("ncacn_http");
    c.SetHttpAddress("127.0.0.1");
    c.SetNetworkAddress("127.0.0.1");
    c.SetRpcRetrySleep(1);
    // Level 1: 5 s a call.
    ASSERT_EQ(c.SetComTimeout(1), 0);
    constexpr double kCallDeadline = 5.0;

    const auto start = Clock::now();
    ASSERT_EQ(c.CreateBinding(), 0);
    EXPECT_NE(c.GetBindingHandle(), nullptr);
    const auto called = Clock::now();
    uint32_t a = 40, b = 2, sum = 0;
    EXPECT_EQ(c.DoHttpRpc("_CS_TestAdd", CServerRpcConnection::CLIENT_TYPE_MAIN_SERVER, 3, 0, &a, 4, 0, &b, 4, 1,
                          &sum, 4),
              -465);  // "The request has timed out."
    EXPECT_GE(SecondsSince(called), kCallDeadline - 0.2) << "the call waits its deadline";
    const long released = c.FreeBinding();
    const double took = SecondsSince(start);
    EXPECT_EQ(released, t.released);
    EXPECT_EQ(c.GetBindingHandle() == nullptr, t.released == 0);
    EXPECT_LT(took, kCallDeadline + 2.0) << "the release waited as long as a call";

    // The release went out after the call: a server that answers it frees
    // the binding.
    const std::vector<std::string> queries = peer.Queries();
    ASSERT_GE(queries.size(), 3u);
    EXPECT_EQ(queries[0], "ServerBinding2");
    EXPECT_EQ(queries[1], "ServerRpc2");
    EXPECT_EQ(queries.back(), "ServerFree2");
}

INSTANTIATE_TEST_SUITE_P(Peers, SilentTunnel,
                         ::testing::Values(SilentCase{"silentToTheEnd", false, -465},
                                           SilentCase{"answeringTheRelease", true, 0}),
                         [](const auto& p) { return std::string(p.param.name); });
