// Test equipment of the wire-safety tests: a server on loopback that
// answers every connection with a few bytes at once and then one byte at a
// time, slowly, without end; and a relay on loopback that forwards every
// connection to a server and records the bytes of both directions (and
// can change one byte of the server's on the way).
#pragma once

#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <thread>

#include "rpcrt/dcerpc_transport.h"

class TrickleServer {
public:
    // `head` goes out once the client's first bytes have arrived; then one
    // byte every `everyMs`.
    explicit TrickleServer(std::string head = {}, int everyMs = 1000) : head_(std::move(head)), everyMs_(everyMs) {}
    bool Start()
    {
        if (dcerpc::ListenTcp("127.0.0.1", 0, &listener_, &port_) != 0) return false;
        thread_ = std::thread([this] { Run(); });
        return true;
    }
    ~TrickleServer()
    {
        stop_ = true;
        listener_.Shutdown();
        if (thread_.joinable()) thread_.join();
    }
    int port() const { return port_; }
    int connections() const { return connections_; }

private:
    void Run()
    {
        while (!stop_) {
            pollfd p{listener_.fd(), POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            int fd = ::accept4(listener_.fd(), nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            ++connections_;
            dcerpc::Socket s(fd);
            // Whatever the client sends first (a request, a bind).
            pollfd in{fd, POLLIN, 0};
            if (::poll(&in, 1, 5000) <= 0) continue;
            char buffer[65536];
            (void)::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (!head_.empty() && !s.SendAll(head_.data(), head_.size())) continue;
            while (!stop_) {
                for (int waited = 0; waited < everyMs_ && !stop_; waited += 20)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                (void)::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);  // what else comes is read away
                // A byte of a PDU header, or of an HTTP body: never the end of one.
                if (::send(fd, "\x05", 1, MSG_NOSIGNAL) != 1) break;
            }
        }
    }

    std::string head_;
    int everyMs_;
    dcerpc::Socket listener_;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
};

class RecordingRelay {
public:
    explicit RecordingRelay(int targetPort) : target_(targetPort) {}
    bool Start()
    {
        if (dcerpc::ListenTcp("127.0.0.1", 0, &listener_, &port_) != 0) return false;
        accept_ = std::thread([this] { Accept(); });
        return true;
    }
    ~RecordingRelay()
    {
        stop_ = true;
        listener_.Shutdown();
        if (accept_.joinable()) accept_.join();
        for (std::thread& t : pipes_) t.join();
    }
    int port() const { return port_; }
    int connections() const { return connections_; }
    // Every byte that crossed so far, both directions, in arrival order.
    std::string Recorded()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return recorded_;
    }
    // The bytes from the client to the server only.
    std::string FromClient()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return fromClient_;
    }
    // The bytes from the server to the client only, as they left the server.
    std::string FromServer()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return fromServer_;
    }
    // Flips the bits of the byte at `offset` of what the server sends (its
    // whole stream, all connections counted one after the other) on its
    // way to the client, as a machine in the middle would.
    void ChangeFromServer(size_t offset, uint8_t mask = 0x40)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        changeAt_ = offset;
        changeMask_ = mask;
    }

private:
    void Accept()
    {
        while (!stop_) {
            pollfd p{listener_.fd(), POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            int fd = ::accept4(listener_.fd(), nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            ++connections_;
            pipes_.emplace_back([this, fd] { Pipe(fd); });
        }
    }
    void Pipe(int clientFd)
    {
        dcerpc::Socket client(clientFd), server;
        if (dcerpc::ConnectTcp("127.0.0.1", uint16_t(target_), 5000, &server) != 0) return;
        char buffer[65536];
        while (!stop_) {
            pollfd p[2] = {{client.fd(), POLLIN, 0}, {server.fd(), POLLIN, 0}};
            if (::poll(p, 2, 100) <= 0) continue;
            for (int i = 0; i < 2; ++i) {
                if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                ssize_t n = ::recv(p[i].fd, buffer, sizeof buffer, 0);
                if (n <= 0) return;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    recorded_.append(buffer, size_t(n));
                    if (i == 0) fromClient_.append(buffer, size_t(n));
                    if (i == 1) {
                        const size_t from = fromServer_.size();
                        fromServer_.append(buffer, size_t(n));
                        if (changeAt_ >= from && changeAt_ < from + size_t(n))
                            buffer[changeAt_ - from] = char(buffer[changeAt_ - from] ^ changeMask_);
                    }
                }
                if (!(i == 0 ? server : client).SendAll(buffer, size_t(n))) return;
            }
        }
    }

    int target_;
    dcerpc::Socket listener_;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::thread accept_;
    std::list<std::thread> pipes_;  // touched by the accepting thread only, joined at the end
    std::mutex mutex_;
    std::string recorded_, fromClient_, fromServer_;
    size_t changeAt_ = SIZE_MAX;
    uint8_t changeMask_ = 0;
};
