// Test equipment: an RPC server of our own that accepts the binding and
// answers every request with the same stub bytes (in fragments of
// `fragmentStub` bytes when given, else in one), to play a server that
// sends what a real one would not (more than asked, odd fragments); or
// with the stub bytes a function gives for the request's procedure number.
#pragma once

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "rpcrt/dcerpc_pdu.h"
#include "rpcrt/dcerpc_transport.h"

// The constructor opens a listening socket and starts a thread that runs Serve, which takes a
// single connection and answers it until the client leaves or a PDU cannot be read or decoded. The
// destructor wakes that thread and joins it.
class FixedAnswerServer {
public:
    explicit FixedAnswerServer(std::vector<uint8_t> stub, size_t fragmentStub = 0)
        : stub_(std::move(stub)), fragmentStub_(fragmentStub)
    {
        // Port 0 lets the system choose a free port, which port() then reports to the test.
        EXPECT_EQ(dcerpc::ListenTcp("127.0.0.1", 0, &listener_, &port_), 0u);
        // Started last, once all members are initialised and port_ is known, since Serve uses them
        // from the other thread.
        thread_ = std::thread([this] { Serve(); });
    }
    using ByOpnum = std::function<std::vector<uint8_t>(uint16_t opnum)>;
    // The function is called on the server thread, so state it shares with the test needs its own
    // synchronisation.
    explicit FixedAnswerServer(ByOpnum byOpnum, size_t fragmentStub = 0)
        : byOpnum_(std::move(byOpnum)), fragmentStub_(fragmentStub)
    {
        EXPECT_EQ(dcerpc::ListenTcp("127.0.0.1", 0, &listener_, &port_), 0u);
        thread_ = std::thread([this] { Serve(); });
    }
    ~FixedAnswerServer()
    {
        // Serve may be blocked in accept or in reading a PDU. Shutting down both sockets makes
        // either call return; otherwise the join would wait for a client.
        listener_.Shutdown();
        if (connection_ >= 0) ::shutdown(connection_, SHUT_RDWR);
        thread_.join();
    }
    uint16_t port() const { return port_; }
    int requests() const { return requests_; }

private:
    void Serve()
    {
        int fd = ::accept(listener_.fd(), nullptr, nullptr);
        if (fd < 0) return;
        dcerpc::Socket s(fd);
        // Published for the destructor, which needs the descriptor to interrupt a read.
        connection_ = fd;
        dcerpc::Header h;
        std::vector<uint8_t> pdu;
        while (dcerpc::ReadPdu(s, dcerpc::kDefaultMaxFrag, &h, &pdu) == dcerpc::ReadResult::kOk) {
            if (h.type == dcerpc::kBind || h.type == dcerpc::kAlterContext) {
                dcerpc::BindBody bind;
                if (!dcerpc::DecodeBind(pdu.data() + dcerpc::kHeaderSize, pdu.size() - dcerpc::kHeaderSize, &bind))
                    return;
                dcerpc::BindAckBody ack;
                ack.assocGroup = 0x1234;
                // Only the answer to a bind names the port as secondary address; for an altered
                // context it stays empty.
                if (h.type == dcerpc::kBind) ack.secondaryAddress = std::to_string(port_);
                // The client matches results to its offered contexts by position, so there must be
                // one for each, in order.
                for (size_t i = 0; i < bind.contexts.size(); ++i) {
                    dcerpc::ContextResult r;
                    r.transfer = dcerpc::kNdr20Syntax;
                    ack.results.push_back(r);
                }
                auto type = h.type == dcerpc::kBind ? dcerpc::kBindAck : dcerpc::kAlterContextResp;
                if (!s.SendAll(dcerpc::EncodeBindAck(type, h.callId, ack))) return;
            } else if (h.type == dcerpc::kRequest) {
                // Counted before decoding, so a request that gets no answer is included.
                ++requests_;
                dcerpc::RequestFields request;
                if (!dcerpc::DecodeRequest(h, pdu.data() + dcerpc::kHeaderSize, pdu.size() - dcerpc::kHeaderSize,
                                           &request))
                    return;
                const std::vector<uint8_t> stub = byOpnum_ ? byOpnum_(request.opnum) : stub_;
                const size_t piece = fragmentStub_ ? fragmentStub_ : std::max<size_t>(stub.size(), 1);
                std::vector<uint8_t> answer;
                size_t sent = 0;
                // Ten bytes in pieces of 4 go out as 4, 4 and 2, with 10, 6 and 2 as the remaining
                // size; the first carries the first flag, the third the last flag. The body runs
                // at least once, so an empty stub still yields one fragment with both flags.
                do {
                    size_t n = std::min(piece, stub.size() - sent);
                    uint8_t flags = (sent == 0 ? dcerpc::kFlagFirstFrag : 0) |
                                    (sent + n == stub.size() ? dcerpc::kFlagLastFrag : 0);
                    dcerpc::AppendResponseFragment(&answer, h.callId, flags, uint32_t(stub.size() - sent), 0,
                                                   stub.data() + sent, n);
                    sent += n;
                } while (sent < stub.size());
                // All fragments of an answer are gathered first and sent together.
                if (!s.SendAll(answer)) return;
            }
        }
    }

    std::vector<uint8_t> stub_;
    ByOpnum byOpnum_;
    size_t fragmentStub_ = 0;
    dcerpc::Socket listener_;
    std::thread thread_;
    // Atomic, like the request count, because the test's thread reads it while Serve may write; -1
    // means no client has been accepted yet.
    std::atomic<int> connection_{-1};
    std::atomic<int> requests_{0};
    uint16_t port_ = 0;
};

