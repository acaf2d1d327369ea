// The server side of the connection-oriented protocol: listens on TCP ports
// and local pipes, answers bind and alter_context for the interfaces
// registered with it, reassembles requests, unmarshals them by the
// interface's table, runs the handler and sends the response (fragmented
// to what the client accepts) or a fault.  The management interface is
// answered for every server.  One thread per connection.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "rpcrt/dcerpc_transport.h"
#include "platform/export.h"
#include "rpcrt/ndr_engine.h"
#include "rpcrt/ntlm.h"

namespace dcerpc {

// A procedure's implementation: reads its in arguments from frame.args(),
// writes the out ones, returns the procedure's return value.  A failure
// raised inside (RaiseException) becomes a fault with that code.
using RpcHandler = std::function<uint32_t(NdrServerFrame& frame)>;

// Thrown by a handler (test equipment): the call is lost with its
// connection, as when the network fails mid-call; no answer is sent.
struct ConnectionLost {};

// Faults to inject, for tests.
struct FaultInjection {
    bool refuse = false;          // every connection is reset as soon as it is accepted
    uint64_t dropAfter = 0;       // when non-zero, requests after the first dropAfter lose their connection
    int faultOpnum = -1;          // that opnum of any interface but management answers a fault
    uint32_t faultStatus = RPC_S_CALL_FAILED;
    bool dropAlterContext = false;  // an alter_context loses its connection
};

// What one server holds at most, so that no client can exhaust it: open
// connections (one thread each), how long a connection may stay silent or
// take to deliver a PDU it has begun, how long an answer may wait for a
// client that does not read, and the bytes held at once for requests being
// reassembled and answers being sent.
struct ServerLimits {
    size_t maxConnections = 256;
    int idleTimeoutMs = 300000;
    int pduTimeoutMs = 30000;
    int sendTimeoutMs = 30000;
    uint64_t maxBufferedBytes = 128u << 20;
};

class ZAV_API RpcServer {
public:
    RpcServer();
    ~RpcServer();
    RpcServer(const RpcServer&) = delete;
    RpcServer& operator=(const RpcServer&) = delete;

    // handlers[i] serves the table's procedure i; missing ones answer
    // "operation out of range".  Register before Start.
    void RegisterInterface(const NdrInterface& table, std::vector<RpcHandler> handlers);
    uint32_t ListenTcp(const std::string& address, uint16_t port, uint16_t* boundPort);
    uint32_t ListenPipe(const std::string& pipeName);
    // RPC over HTTP in its first form on a TCP port: the server announces
    // "ncacn_http/1.0" and takes a client's optional RPC_CONNECT request
    // before the usual PDUs.
    uint32_t ListenHttp(const std::string& address, uint16_t port, uint16_t* boundPort);
    void SetFaults(const FaultInjection& faults) { faults_ = faults; }
    void SetLimits(const ServerLimits& limits) { limits_ = limits; }
    void SetMaxFragment(uint16_t bytes) { maxFrag_ = bytes < kMinMaxFrag ? kMinMaxFrag : bytes; }
    // NTLM at packet privacy for the users of `store`.  With requirePrivacy
    // every call without it answers RPC_S_UNKNOWN_AUTHN_SERVICE.  A failed
    // authentication answers ERROR_ACCESS_DENIED; a sealed PDU with a bad
    // signature is refused and its connection closed.
    void SetAuthentication(std::shared_ptr<const ntlm::CredentialStore> store, bool requirePrivacy)
    {
        credentials_ = std::move(store);
        requirePrivacy_ = requirePrivacy;
    }

    void Start();
    // Sends shutdown to idle clients, closes every connection, joins the threads.
    void Stop();
    uint64_t requestCount() const { return requests_.load(); }
    uint64_t connectionCount() const { return accepted_.load(); }
    // Connections open now, and the bytes held for requests being
    // reassembled and answers not yet taken by their clients.
    size_t openConnections();
    uint64_t bufferedBytes() const { return buffered_.load(); }
    // The same budget for what else the process holds on a client's word
    // (the HTTP tunnel's bodies and answers): takes `bytes`, false when
    // they would overflow it; GiveBackBuffered returns what was taken.
    bool TakeBuffered(uint64_t bytes);
    void GiveBackBuffered(uint64_t bytes) { buffered_ -= bytes; }

    struct Registered {
        const NdrInterface* table;
        std::vector<RpcHandler> handlers;
    };
    // The interfaces registered so far (the management interface once started).
    std::vector<const Registered*> Interfaces() const
    {
        std::vector<const Registered*> out;
        for (const auto& r : interfaces_) out.push_back(r.get());
        return out;
    }

private:
    struct Listener {
        Socket socket;
        std::string endpoint;  // the secondary address told in bind_ack
        std::string pipePath;
        bool http = false;  // ncacn_http: banner and RPC_CONNECT first
        std::thread thread;
    };
    struct Connection;
    // One connection's association and calls (dcerpc_server.cpp).
    class Session;

    void AcceptLoop(Listener* listener);
    void Serve(Connection* c, const std::string& endpoint);
    void Reap(bool all);
    // Ends the connections whose deadline has passed.
    void Expire();
    std::vector<std::unique_ptr<Registered>> interfaces_;
    std::vector<std::unique_ptr<Listener>> listeners_;
    std::mutex mutex_;
    std::list<std::unique_ptr<Connection>> connections_;
    FaultInjection faults_;
    ServerLimits limits_;
    std::atomic<uint64_t> buffered_{0};
    uint16_t maxFrag_ = kDefaultMaxFrag;
    std::shared_ptr<const ntlm::CredentialStore> credentials_;
    bool requirePrivacy_ = false;
    std::atomic<bool> stopping_{false};
    std::atomic<uint64_t> requests_{0};
    std::atomic<uint64_t> accepted_{0};
    std::atomic<uint32_t> nextGroup_{0x1000};
    int wake_[2] = {-1, -1};
    bool started_ = false;
};

}  // namespace dcerpc
