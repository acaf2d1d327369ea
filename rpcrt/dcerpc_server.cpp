// Connection handling of the RPC server: association set-up, request
// reassembly (capped, call id checked), dispatch through the interface
// tables, responses in fragments, faults.
#include "rpcrt/dcerpc_server.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "rpcrt/dcerpc_pdu.h"
#include "rpcrt/ntlm_rpc.h"
#include "rpcrt/rpc_mgmt.h"
#include "platform/seh.h"

namespace dcerpc {

namespace {
bool OpenHttpChannel(Socket& s);

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Buffers above this size are given back after each call rather than kept
// for the connection's next one.
constexpr size_t kKeptBuffer = 256u << 10;

template <typename T>
void GiveBackIfLarge(std::vector<T>& v)
{
    if (v.capacity() * sizeof(T) > kKeptBuffer) std::vector<T>().swap(v);
}

}  // namespace

struct RpcServer::Connection {
    Socket socket;
    std::mutex writeMutex;
    std::atomic<bool> busy{false};
    std::atomic<bool> done{false};
    // When the PDU being read or the answer being sent must be done
    // (steady milliseconds); 0 while the connection waits or works.
    std::atomic<int64_t> deadline{0};
    std::thread thread;
};

// Bytes of the buffer budget held by one connection, given back when it goes.
class BufferHold {
public:
    BufferHold(std::atomic<uint64_t>& total, uint64_t limit) : total_(total), limit_(limit) {}
    ~BufferHold() { Release(); }
    BufferHold(const BufferHold&) = delete;
    BufferHold& operator=(const BufferHold&) = delete;
    bool Take(uint64_t bytes)
    {
        uint64_t now = total_.load();
        do {
            if (now + bytes > limit_) return false;
        } while (!total_.compare_exchange_weak(now, now + bytes));
        held_ += bytes;
        return true;
    }
    void Release()
    {
        total_ -= held_;
        held_ = 0;
    }
    // Gives back part of what is held (buffers freed before the rest).
    void GiveBack(uint64_t bytes)
    {
        bytes = std::min(bytes, held_);
        total_ -= bytes;
        held_ -= bytes;
    }
    uint64_t held() const { return held_; }

private:
    std::atomic<uint64_t>& total_;
    uint64_t limit_;
    uint64_t held_ = 0;
};

RpcServer::RpcServer()
{
    if (::pipe2(wake_, O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
}

RpcServer::~RpcServer()
{
    Stop();
    for (int fd : wake_)
        if (fd >= 0) ::close(fd);
}

void RpcServer::RegisterInterface(const NdrInterface& table, std::vector<RpcHandler> handlers)
{
    auto r = std::make_unique<Registered>();
    r->table = &table;
    r->handlers = std::move(handlers);
    interfaces_.push_back(std::move(r));
}

uint32_t RpcServer::ListenTcp(const std::string& address, uint16_t port, uint16_t* boundPort)
{
    auto l = std::make_unique<Listener>();
    uint16_t actual = 0;
    uint32_t status = dcerpc::ListenTcp(address, port, &l->socket, &actual);
    if (status) return status;
    l->endpoint = std::to_string(actual);
    if (boundPort) *boundPort = actual;
    listeners_.push_back(std::move(l));
    return 0;
}

uint32_t RpcServer::ListenHttp(const std::string& address, uint16_t port, uint16_t* boundPort)
{
    uint32_t status = ListenTcp(address, port, boundPort);
    if (status == 0) listeners_.back()->http = true;
    return status;
}

uint32_t RpcServer::ListenPipe(const std::string& pipeName)
{
    auto l = std::make_unique<Listener>();
    uint32_t status = ListenLocalPipe(pipeName, &l->socket);
    if (status) return status;
    l->endpoint = pipeName;
    l->pipePath = LocalPipePath(pipeName);
    listeners_.push_back(std::move(l));
    return 0;
}

void RpcServer::Start()
{
    if (started_) return;
    started_ = true;
    // The management interface answers with the list of the others.
    std::vector<RpcHandler> mgmt(3);
    mgmt[kMgmtInqIfIds] = [this](NdrServerFrame& f) -> uint32_t {
        auto* v = static_cast<std::vector<uint8_t>*>(f.args()[0]);
        for (const auto& r : interfaces_) {
            if (r->table == &kMgmtInterface) continue;
            uint8_t id[20];
            UuidToWire(r->table->syntax.uuid, id);
            id[16] = uint8_t(r->table->syntax.major);
            id[17] = uint8_t(r->table->syntax.major >> 8);
            id[18] = uint8_t(r->table->syntax.minor);
            id[19] = uint8_t(r->table->syntax.minor >> 8);
            v->insert(v->end(), id, id + 20);
        }
        std::memset(f.args()[1], 0, 4);
        return 0;
    };
    mgmt[kMgmtIsServerListening] = [](NdrServerFrame& f) -> uint32_t {
        std::memset(f.args()[0], 0, 4);
        return 1;
    };
    RegisterInterface(kMgmtInterface, std::move(mgmt));
    for (auto& l : listeners_) {
        Listener* raw = l.get();
        l->thread = std::thread([this, raw] { AcceptLoop(raw); });
    }
}

void RpcServer::Stop()
{
    if (stopping_.exchange(true)) return;
    if (wake_[1] >= 0) {
        char c = 1;
        (void)!::write(wake_[1], &c, 1);
    }
    for (auto& l : listeners_) {
        if (l->thread.joinable()) l->thread.join();
        l->socket.Close();
        if (!l->pipePath.empty()) ::unlink(l->pipePath.c_str());
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& c : connections_) {
            std::lock_guard<std::mutex> w(c->writeMutex);
            if (!c->busy && !c->done) c->socket.SendAll(EncodeShutdown(0));
            c->socket.Shutdown();
        }
    }
    Reap(true);
}

void RpcServer::Reap(bool all)
{
    std::list<std::unique_ptr<Connection>> finished;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = connections_.begin(); it != connections_.end();) {
            if (all || (*it)->done) {
                finished.push_back(std::move(*it));
                it = connections_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& c : finished)
        if (c->thread.joinable()) c->thread.join();
}

size_t RpcServer::openConnections()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return size_t(std::count_if(connections_.begin(), connections_.end(), [](const auto& c) { return !c->done; }));
}

bool RpcServer::TakeBuffered(uint64_t bytes)
{
    uint64_t now = buffered_.load();
    do {
        if (now + bytes > limits_.maxBufferedBytes) return false;
    } while (!buffered_.compare_exchange_weak(now, now + bytes));
    return true;
}

void RpcServer::Expire()
{
    int64_t now = NowMs();
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& c : connections_) {
        int64_t d = c->deadline.load();
        // The thread blocked on the socket wakes up and ends the connection.
        if (d && now > d && !c->done) c->socket.Shutdown();
    }
}

void RpcServer::AcceptLoop(Listener* listener)
{
    for (;;) {
        pollfd fds[2] = {{listener->socket.fd(), POLLIN, 0}, {wake_[0], POLLIN, 0}};
        int n = ::poll(fds, 2, 200);
        if (stopping_) return;
        Reap(false);
        Expire();
        if (n <= 0 || !(fds[0].revents & POLLIN)) continue;
        int fd = ::accept4(listener->socket.fd(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ++accepted_;
        if (openConnections() >= limits_.maxConnections) {
            // Full: the client sees the connection end and may try again.
            ::close(fd);
            continue;
        }
        if (faults_.refuse) {
            linger reset{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            ::close(fd);
            continue;
        }
        if (listener->pipePath.empty()) {
            int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        }
        auto c = std::make_unique<Connection>();
        c->socket = Socket(fd);
        Connection* raw = c.get();
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) return;
        connections_.push_back(std::move(c));
        raw->thread = std::thread([this, raw, ep = listener->endpoint, http = listener->http] {
            if (!http || OpenHttpChannel(raw->socket)) Serve(raw, ep);
            // The peer sees the end at once; the descriptor goes when reaped.
            std::lock_guard<std::mutex> w(raw->writeMutex);
            raw->socket.Shutdown();
            raw->done = true;
        });
    }
}

namespace {

// The server's half of RPC over HTTP, first form: the banner, then a
// client's RPC_CONNECT request (its line and headers up to a blank line, at
// most 4 KiB, within 30 seconds) when one comes before the first PDU.
bool OpenHttpChannel(Socket& s)
{
    static constexpr char kBanner[] = "ncacn_http/1.0";
    if (!s.SendAll(kBanner, sizeof kBanner - 1)) return false;
    pollfd p{s.fd(), POLLIN, 0};
    if (::poll(&p, 1, 30000) <= 0) return false;
    char first = 0;
    if (::recv(s.fd(), &first, 1, MSG_PEEK) != 1) return false;
    if (first != 'R') return true;  // a PDU at once
    s.SetTimeoutMs(30000);
    bool ok = ReadHttpPreamble(s, ParseRpcConnectRequest);
    s.SetTimeoutMs(0);
    return ok;
}

// Sends fragments whose headers lie one after another in `headers` and
// whose stub data is `stub` cut into pieces of `chunk` bytes: one system
// call for as many of them as the socket takes, without copying the stub.
// The stub of an answer: `out` with `lent` (bytes left in the call's frame)
// inserted at lent.at, read as one sequence without joining them.
struct StubView {
    const uint8_t* out;
    size_t outLength;
    NdrLentBytes lent;
    size_t size() const { return outLength + lent.length; }
    // Appends iovecs for bytes [from, from + n) of the stub; answers how many.
    size_t Gather(size_t from, size_t n, iovec* v) const
    {
        // Each part: its bytes and where they begin in the stub.
        const struct {
            const uint8_t* data;
            size_t begin, end;
        } parts[3] = {{out, 0, lent.at},
                      {lent.data, lent.at, lent.at + lent.length},
                      {out + lent.at, lent.at + lent.length, size()}};
        size_t count = 0;
        for (const auto& part : parts) {
            size_t b = std::max(from, part.begin), e = std::min(from + n, part.end);
            if (b < e) v[count++] = {const_cast<uint8_t*>(part.data + (b - part.begin)), e - b};
        }
        return count;
    }
};

// Sends the fragments of an answer in as few system calls as it can: the
// headers (kResponseHeaderSize bytes each, one after the other in `headers`)
// and the stub data from where it lies.
bool SendFragments(Socket& s, const uint8_t* headers, const StubView& stub, size_t chunk)
{
    constexpr size_t kVectors = 64;
    iovec v[kVectors];
    const size_t length = stub.size();
    const size_t fragments = length == 0 ? 1 : (length + chunk - 1) / chunk;
    size_t next = 0;
    while (next < fragments) {
        size_t count = 0;
        for (; next < fragments && count + 4 <= kVectors; ++next) {
            v[count++] = {const_cast<uint8_t*>(headers + next * kResponseHeaderSize), kResponseHeaderSize};
            const size_t from = std::min(length, next * chunk);
            count += stub.Gather(from, std::min(chunk, length - from), v + count);
        }
        iovec* at = v;
        size_t left = count;
        while (left) {
            msghdr m{};
            m.msg_iov = at;
            m.msg_iovlen = left;
            ssize_t sent = ::sendmsg(s.fd(), &m, MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR) continue;
            if (sent <= 0) return false;
            size_t done = size_t(sent);
            while (left && done >= at->iov_len) {
                done -= at->iov_len;
                ++at;
                --left;
            }
            if (left) {
                at->iov_base = static_cast<uint8_t*>(at->iov_base) + done;
                at->iov_len -= done;
            }
        }
    }
    return true;
}

struct Pending {
    bool active = false;
    uint32_t callId = 0;
    uint16_t contextId = 0;
    uint16_t opnum = 0;
    std::vector<uint8_t> stub;
};

const RpcServer::Registered* FindInterface(const std::vector<std::unique_ptr<RpcServer::Registered>>& list,
                                           const SyntaxId& wanted)
{
    for (const auto& r : list)
        if (SameInterface(r->table->syntax, wanted) && r->table->syntax.minor >= wanted.minor) return r.get();
    return nullptr;
}

}  // namespace

void RpcServer::Serve(Connection* c, const std::string& endpoint)
{
    Socket& s = c->socket;
    bool bound = false;
    uint16_t sendFrag = maxFrag_, recvFrag = maxFrag_;
    std::vector<std::pair<uint16_t, const Registered*>> contexts;
    Pending pending;
    auto send = [c](const std::vector<uint8_t>& pdu) {
        std::lock_guard<std::mutex> lock(c->writeMutex);
        return c->socket.SendAll(pdu);
    };

    // Buffers live as long as the connection, so that large calls do not
    // allocate afresh each time.
    std::vector<uint8_t> pdu, out, wire;
    NdrServerFrame frame;
    // The budget this connection holds: the request being reassembled, and
    // the answer being sent.
    BufferHold reassembly(buffered_, limits_.maxBufferedBytes);
    BufferHold answerHold(buffered_, limits_.maxBufferedBytes);
    // A connection that stays silent past the idle time ends; a PDU begun
    // must arrive whole within the PDU time.
    // The wait for the next PDU reads its first bytes as well (none when
    // they have been read ahead already).
    s.SetReceiveTimeoutMs(std::max(limits_.idleTimeoutMs, 0));
    auto readPdu = [&](size_t maxFrag, Header* h) {
        if (!s.FillAhead()) return false;
        c->deadline = NowMs() + limits_.pduTimeoutMs;
        bool ok = ReadPdu(s, maxFrag, h, &pdu) == ReadResult::kOk;
        c->deadline = 0;
        return ok;
    };
    // NTLM: the handshake between bind and auth3, then the association's keys.
    std::unique_ptr<ntlm::ServerHandshake> handshake;
    std::unique_ptr<ntlm::SecurityContext> security;
    uint32_t authContextId = 0;
    bool authFailed = false;
    for (;;) {
        Header h;
        if (!readPdu(bound ? recvFrag : 0xFFFF, &h) || stopping_) return;
        const uint8_t* body = pdu.data() + kHeaderSize;
        size_t bodyLen = h.fragLength - kHeaderSize;

        if (h.type == kAlterContext && faults_.dropAlterContext) return;
        if (h.type == kBind || h.type == kAlterContext) {
            BindBody bind;
            if ((h.type == kBind) == bound || !DecodeBind(body, bodyLen - h.authLength, &bind)) {
                send(EncodeBindNak(h.callId, 0));
                return;
            }
            BindAckBody ack;
            std::vector<uint8_t> challenge;
            if (h.type == kBind && h.authLength && credentials_) {
                AuthTrailer t;
                if (!ParseAuthTrailer(pdu.data(), h, &t) || t.type != ntlm::kAuthTypeNtlm ||
                    t.level != ntlm::kAuthLevelPrivacy) {
                    send(EncodeBindNak(h.callId, 8));  // authentication type or level not taken
                    return;
                }
                handshake = std::make_unique<ntlm::ServerHandshake>(credentials_);
                if (handshake->Challenge(t.value, t.valueLength, &challenge) != 0) {
                    send(EncodeBindNak(h.callId, 8));
                    return;
                }
                authContextId = t.contextId;
                authFailed = true;  // until auth3 proves the password
            }
            if (h.type == kBind) {
                if (bind.maxXmit < 256 || bind.maxRecv < 256) {
                    send(EncodeBindNak(h.callId, 0));
                    return;
                }
                sendFrag = std::min(bind.maxRecv, maxFrag_);
                recvFrag = std::min(bind.maxXmit, maxFrag_);
                ack.secondaryAddress = endpoint;
                ack.assocGroup = bind.assocGroup ? bind.assocGroup : nextGroup_++;
                bound = true;
            }
            ack.maxXmit = sendFrag;
            ack.maxRecv = recvFrag;
            for (const ContextElement& e : bind.contexts) {
                ContextResult r;
                const Registered* reg = FindInterface(interfaces_, e.abstract);
                bool ndr = std::any_of(e.transfers.begin(), e.transfers.end(), [](const SyntaxId& t) {
                    return t.uuid == kNdr20Syntax.uuid && t.major == kNdr20Syntax.major;
                });
                if (!reg) {
                    r.result = 2;
                    r.reason = 1;
                } else if (!ndr) {
                    r.result = 2;
                    r.reason = 2;
                } else {
                    r.transfer = kNdr20Syntax;
                    contexts.erase(std::remove_if(contexts.begin(), contexts.end(),
                                                  [&](const auto& p) { return p.first == e.contextId; }),
                                   contexts.end());
                    contexts.emplace_back(e.contextId, reg);
                }
                ack.results.push_back(r);
            }
            std::vector<uint8_t> answer = EncodeBindAck(h.type == kBind ? kBindAck : kAlterContextResp, h.callId, ack);
            if (!challenge.empty()) AppendAuthValue(&answer, authContextId, challenge);
            if (!send(answer)) return;
            continue;
        }
        if (h.type == kAuth3) {
            AuthTrailer t;
            if (handshake && ParseAuthTrailer(pdu.data(), h, &t)) {
                auto context = std::make_unique<ntlm::SecurityContext>();
                if (handshake->Accept(t.value, t.valueLength, context.get(), nullptr) == 0) {
                    security = std::move(context);
                    authFailed = false;
                }
            }
            handshake.reset();
            continue;
        }
        if (h.type != kRequest) continue;  // shutdown, cancel, orphaned, auth3: nothing to answer
        if (!bound) return;

        RequestFields f;
        size_t trailer = h.authLength ? size_t(h.authLength) + 8 : 0;
        if (trailer > bodyLen || !DecodeRequest(h, body, bodyLen - trailer, &f)) {
            send(EncodeFault(h.callId, 0, kNcaProtocolError, kFlagDidNotExecute));
            return;
        }
        if (h.flags & kFlagFirstFrag) {
            if (pending.active) {
                send(EncodeFault(h.callId, 0, kNcaProtocolError, kFlagDidNotExecute));
                return;
            }
            pending.active = true;
            pending.callId = h.callId;
            pending.contextId = f.contextId;
            pending.opnum = f.opnum;
            pending.stub.clear();
            reassembly.Release();
        } else if (!pending.active || pending.callId != h.callId) {
            send(EncodeFault(h.callId, f.contextId, kNcaProtocolError, kFlagDidNotExecute));
            return;
        }
        size_t stubLen = bodyLen - trailer - f.stubOffset;
        if (security) {  // every sealed fragment must carry a good signature
            if (!UnsealFragment(pdu.data(), h, kHeaderSize + f.stubOffset, security.get(), &stubLen)) {
                send(EncodeFault(h.callId, f.contextId, ERROR_ACCESS_DENIED, kFlagDidNotExecute));
                return;
            }
        }
        if (pending.stub.size() + stubLen > kMaxStubSize) {
            send(EncodeFault(h.callId, f.contextId, kNcaProtocolError, kFlagDidNotExecute));
            return;
        }
        if (!reassembly.Take(stubLen)) {
            send(EncodeFault(h.callId, f.contextId, RPC_S_SERVER_TOO_BUSY, kFlagDidNotExecute));
            return;
        }
        pending.stub.insert(pending.stub.end(), body + f.stubOffset, body + f.stubOffset + stubLen);
        if (!(h.flags & kFlagLastFrag)) continue;

        Pending call;
        std::swap(call, pending);
        pending.active = false;
        pending.stub.clear();
        uint64_t number = ++requests_;
        if (faults_.dropAfter && number > faults_.dropAfter) return;  // the call is dropped with its connection
        c->busy = true;
        const Registered* reg = nullptr;
        for (const auto& p : contexts)
            if (p.first == call.contextId) reg = p.second;
        uint32_t fault = 0;
        uint8_t notExecuted = 0;
        out.clear();
        // A large out array is sent from the frame's buffer, not copied.
        NdrLentBytes lent;
        if (!security && (authFailed || requirePrivacy_)) {
            fault = authFailed ? ERROR_ACCESS_DENIED : RPC_S_UNKNOWN_AUTHN_SERVICE;
        } else if (!reg) {
            fault = kNcaUnknownInterface;
        } else if (faults_.faultOpnum == int(call.opnum) && reg->table != &kMgmtInterface) {
            fault = faults_.faultStatus;
        } else if (call.opnum >= reg->table->procedureCount || !reg->table->procedures[call.opnum].name ||
                   call.opnum >= reg->handlers.size() || !reg->handlers[call.opnum]) {
            fault = kNcaOpRangeError;
        } else {
            const NdrProcedure& proc = reg->table->procedures[call.opnum];
            // The buffers of the call's arguments are taken from the budget
            // before they are allocated and held while its handler runs and
            // its answer goes out; a call they would overflow is not run.
            fault = frame.Unmarshal(proc, call.stub.data(), call.stub.size(),
                                    [&](size_t bytes) { return answerHold.Take(bytes); });
            if (fault == RPC_S_SERVER_TOO_BUSY) notExecuted = kFlagDidNotExecute;
            if (!fault) {
                try {
                    uint32_t result = reg->handlers[call.opnum](frame);
                    // What the handler added (pointer vectors) counts too.
                    const size_t storage = frame.StorageBytes();
                    if (storage > answerHold.held() && !answerHold.Take(storage - answerHold.held()))
                        fault = RPC_S_SERVER_TOO_BUSY;
                    if (!fault) fault = frame.Marshal(proc, result, &out, &lent);
                    // The bytes of the answer that are not sent from the frame.
                    if (!fault && !answerHold.Take(out.capacity())) fault = RPC_S_SERVER_TOO_BUSY;
                } catch (const StructuredException& e) {
                    fault = e.code ? e.code : RPC_S_CALL_FAILED;
                } catch (const ConnectionLost&) {
                    c->busy = false;
                    return;
                } catch (...) {
                    fault = RPC_S_CALL_FAILED;
                }
            }
        }
        // The request's bytes are no longer needed.
        std::vector<uint8_t>().swap(call.stub);
        reassembly.Release();
        if (fault) {
            lent = NdrLentBytes{};
            out.clear();
            GiveBackIfLarge(out);
        }
        // The frame's buffers are given back once the answer is out when
        // it is sent from one of them.
        if (!lent.length) {
            const size_t before = frame.StorageBytes();
            frame.GiveBackStorage(kKeptBuffer);
            answerHold.GiveBack(before - frame.StorageBytes());
        }
        if (fault) answerHold.Release();
        const StubView stub{out.data(), out.size(), lent};
        const size_t total = stub.size();
        const size_t chunk =
            security ? (sendFrag - kResponseHeaderSize - kAuthTrailerSize - ntlm::kSignatureSize) & ~size_t(15)
                     : (sendFrag - kResponseHeaderSize) & ~size_t(7);
        const size_t frags = total == 0 ? 1 : (total + chunk - 1) / chunk;
        // A plain answer goes out from where it lies behind headers of its
        // own; a sealed one is encrypted from there straight into its
        // fragments, each sealed where it is sent.  (Sending the first sealed
        // fragments while sealing the rest was measured slower on a loaded
        // machine: the client then wakes once per batch.)
        const size_t wireBytes = frags * (security ? SealedFragmentLength(kResponseHeaderSize, chunk)
                                                   : kResponseHeaderSize);
        // An answer that the budget cannot hold is not sent: the client may
        // try again once others have taken theirs.
        if (!fault && !answerHold.Take(wireBytes)) {
            fault = RPC_S_SERVER_TOO_BUSY;
            answerHold.Release();
        }
        bool ok = true;
        if (fault) {
            ok = send(EncodeFault(call.callId, call.contextId, fault, notExecuted));
        } else {
            // A client that does not take its answer in time loses the connection.
            c->deadline = NowMs() + limits_.sendTimeoutMs;
            wire.resize(wireBytes);
            size_t sent = 0;
            bool firstFragment = true;
            auto header = [&](uint8_t* at, size_t n, size_t fragLength) {
                uint8_t flags = 0;
                if (firstFragment) flags |= kFlagFirstFrag;
                if (sent + n == total) flags |= kFlagLastFrag;
                PutResponseHeader(at, call.callId, flags, uint32_t(total - sent), call.contextId, fragLength);
                firstFragment = false;
            };
            // All fragments go out in one write: no fragment waits for the
            // peer's acknowledgement of the one before.
            if (security) {
                size_t at = 0;
                for (size_t k = 0; k < frags; ++k) {
                    const size_t n = std::min(chunk, total - sent);
                    header(wire.data() + at, n, 0);
                    iovec parts[3];
                    const size_t count = stub.Gather(sent, n, parts);
                    at += SealFragment(wire.data() + at, kResponseHeaderSize, n, authContextId, security.get(), parts,
                                       count);
                    sent += n;
                }
                std::lock_guard<std::mutex> lock(c->writeMutex);
                ok = c->socket.SendAll(wire.data(), at);
            } else {
                for (size_t k = 0; k < frags; ++k) {
                    const size_t n = std::min(chunk, total - sent);
                    header(wire.data() + k * kResponseHeaderSize, n, kResponseHeaderSize + n);
                    sent += n;
                }
                std::lock_guard<std::mutex> lock(c->writeMutex);
                ok = SendFragments(c->socket, wire.data(), stub, chunk);
            }
            c->deadline = 0;
        }
        if (lent.length) frame.GiveBackStorage(kKeptBuffer);
        frame.Scrub();  // while the client takes its answer
        GiveBackIfLarge(out);
        GiveBackIfLarge(wire);
        GiveBackIfLarge(pdu);
        answerHold.Release();
        c->busy = false;
        if (!ok) return;
    }
}

}  // namespace dcerpc
