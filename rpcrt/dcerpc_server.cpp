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

const RpcServer::Registered* FindInterface(const std::vector<std::unique_ptr<RpcServer::Registered>>& list,
                                           const SyntaxId& wanted)
{
    for (const auto& r : list)
        if (SameInterface(r->table->syntax, wanted) && r->table->syntax.minor >= wanted.minor) return r.get();
    return nullptr;
}

}  // namespace

// One connection from its first PDU to its last: the association (fragment
// sizes, presentation contexts, NTLM's handshake and keys), the request
// being reassembled, and the buffers kept from one call to the next so that
// large calls do not allocate afresh each time.
class RpcServer::Session {
public:
    Session(RpcServer& server, Connection& c, const std::string& endpoint);
    // Reads and answers PDUs until the connection ends or the server stops.
    void Run();

private:
    // The request being reassembled.
    struct Pending {
        bool active = false;
        uint32_t callId = 0;
        uint16_t contextId = 0;
        uint16_t opnum = 0;
        std::vector<uint8_t> stub;
    };
    // How a call is answered: a fault, or the stub in out_ with the bytes
    // left in the frame.
    struct Answer {
        uint32_t fault = 0;
        uint8_t notExecuted = 0;
        NdrLentBytes lent;
    };

    bool Send(const std::vector<uint8_t>& pdu);
    // Answers a fault for a request it did not run; false, as the
    // connection ends with it.
    bool Refuse(uint32_t callId, uint16_t contextId, uint32_t status);
    bool ReadWholePdu(Header* h);
    bool Bind(const Header& h, const uint8_t* body, size_t bodyLen);
    bool Challenge(const Header& h, std::vector<uint8_t>* challenge);
    ContextResult BindContext(const ContextElement& e);
    void Auth3(const Header& h);
    bool TakeFragment(const Header& h, const uint8_t* body, size_t bodyLen, bool* whole);
    bool Call();
    bool Dispatch(const Pending& call, Answer* a);
    bool RunProcedure(const Registered& reg, const Pending& call, Answer* a);
    bool Reply(const Pending& call, Answer& a);
    bool SendSealed(const Pending& call, const StubView& stub, size_t chunk, size_t frags);
    bool SendPlain(const Pending& call, const StubView& stub, size_t chunk, size_t frags);

    RpcServer& server_;
    Connection& c_;
    Socket& s_;
    const std::string& endpoint_;
    bool bound_ = false;
    uint16_t sendFrag_, recvFrag_;
    std::vector<std::pair<uint16_t, const Registered*>> contexts_;
    Pending pending_;
    std::vector<uint8_t> pdu_, out_, wire_;
    NdrServerFrame frame_;
    // The budget this connection holds: the request being reassembled, and
    // the answer being sent.
    BufferHold reassembly_;
    BufferHold answerHold_;
    // NTLM: the handshake between bind and auth3, then the association's keys.
    std::unique_ptr<ntlm::ServerHandshake> handshake_;
    std::unique_ptr<ntlm::SecurityContext> security_;
    uint32_t authContextId_ = 0;
    bool authFailed_ = false;
};

void RpcServer::Serve(Connection* c, const std::string& endpoint)
{
    Session(*this, *c, endpoint).Run();
}

RpcServer::Session::Session(RpcServer& server, Connection& c, const std::string& endpoint)
    : server_(server),
      c_(c),
      s_(c.socket),
      endpoint_(endpoint),
      sendFrag_(server.maxFrag_),
      recvFrag_(server.maxFrag_),
      reassembly_(server.buffered_, server.limits_.maxBufferedBytes),
      answerHold_(server.buffered_, server.limits_.maxBufferedBytes)
{
    // A connection that stays silent past the idle time ends.
    s_.SetReceiveTimeoutMs(std::max(server.limits_.idleTimeoutMs, 0));
}

void RpcServer::Session::Run()
{
    for (;;) {
        Header h;
        if (!ReadWholePdu(&h) || server_.stopping_) return;
        const uint8_t* body = pdu_.data() + kHeaderSize;
        const size_t bodyLen = h.fragLength - kHeaderSize;

        if (h.type == kAlterContext && server_.faults_.dropAlterContext) return;
        if (h.type == kBind || h.type == kAlterContext) {
            if (!Bind(h, body, bodyLen)) return;
        } else if (h.type == kAuth3) {
            Auth3(h);
        } else if (h.type == kRequest) {  // shutdown, cancel, orphaned: nothing to answer
            if (!bound_) return;
            bool whole = false;
            if (!TakeFragment(h, body, bodyLen, &whole)) return;
            if (whole && !Call()) return;
        }
    }
}

bool RpcServer::Session::Send(const std::vector<uint8_t>& pdu)
{
    std::lock_guard<std::mutex> lock(c_.writeMutex);
    return s_.SendAll(pdu);
}

bool RpcServer::Session::Refuse(uint32_t callId, uint16_t contextId, uint32_t status)
{
    Send(EncodeFault(callId, contextId, status, kFlagDidNotExecute));
    return false;
}

// The wait for the next PDU reads its first bytes as well (none when they
// have been read ahead already); a PDU begun must then arrive whole within
// the PDU time.
bool RpcServer::Session::ReadWholePdu(Header* h)
{
    if (!s_.FillAhead()) return false;
    c_.deadline = NowMs() + server_.limits_.pduTimeoutMs;
    const bool ok = ReadPdu(s_, bound_ ? recvFrag_ : 0xFFFF, h, &pdu_) == ReadResult::kOk;
    c_.deadline = 0;
    return ok;
}

// Bind and alter context: a bind fixes the association's fragment sizes
// and group (and may begin NTLM); both answer every presentation context
// offered.  False when the connection ends.
bool RpcServer::Session::Bind(const Header& h, const uint8_t* body, size_t bodyLen)
{
    const bool isBind = h.type == kBind;
    BindBody bind;
    if (isBind == bound_ || !DecodeBind(body, bodyLen - h.authLength, &bind)) {
        Send(EncodeBindNak(h.callId, 0));
        return false;
    }
    std::vector<uint8_t> challenge;
    if (isBind && h.authLength && server_.credentials_ && !Challenge(h, &challenge)) return false;
    BindAckBody ack;
    if (isBind) {
        if (bind.maxXmit < 256 || bind.maxRecv < 256) {
            Send(EncodeBindNak(h.callId, 0));
            return false;
        }
        sendFrag_ = std::min(bind.maxRecv, server_.maxFrag_);
        recvFrag_ = std::min(bind.maxXmit, server_.maxFrag_);
        ack.secondaryAddress = endpoint_;
        ack.assocGroup = bind.assocGroup ? bind.assocGroup : server_.nextGroup_++;
        bound_ = true;
    }
    ack.maxXmit = sendFrag_;
    ack.maxRecv = recvFrag_;
    for (const ContextElement& e : bind.contexts) ack.results.push_back(BindContext(e));
    std::vector<uint8_t> answer = EncodeBindAck(isBind ? kBindAck : kAlterContextResp, h.callId, ack);
    if (!challenge.empty()) AppendAuthValue(&answer, authContextId_, challenge);
    return Send(answer);
}

// NTLM's first step, from the bind's trailer: the challenge to send back.
// Until auth3 proves the password the association's calls are refused.
bool RpcServer::Session::Challenge(const Header& h, std::vector<uint8_t>* challenge)
{
    AuthTrailer t;
    if (!ParseAuthTrailer(pdu_.data(), h, &t) || t.type != ntlm::kAuthTypeNtlm || t.level != ntlm::kAuthLevelPrivacy) {
        Send(EncodeBindNak(h.callId, 8));  // authentication type or level not taken
        return false;
    }
    handshake_ = std::make_unique<ntlm::ServerHandshake>(server_.credentials_);
    if (handshake_->Challenge(t.value, t.valueLength, challenge) != 0) {
        Send(EncodeBindNak(h.callId, 8));
        return false;
    }
    authContextId_ = t.contextId;
    authFailed_ = true;
    return true;
}

// A presentation context is taken when its interface is registered and NDR
// is among its transfer syntaxes; it replaces one of the same id.
ContextResult RpcServer::Session::BindContext(const ContextElement& e)
{
    ContextResult r;
    const Registered* reg = FindInterface(server_.interfaces_, e.abstract);
    const bool ndr = std::any_of(e.transfers.begin(), e.transfers.end(), [](const SyntaxId& t) {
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
        contexts_.erase(std::remove_if(contexts_.begin(), contexts_.end(),
                                       [&](const auto& p) { return p.first == e.contextId; }),
                        contexts_.end());
        contexts_.emplace_back(e.contextId, reg);
    }
    return r;
}

// NTLM's last step: the association's keys when the client's answer proves
// its password.
void RpcServer::Session::Auth3(const Header& h)
{
    AuthTrailer t;
    if (handshake_ && ParseAuthTrailer(pdu_.data(), h, &t)) {
        auto context = std::make_unique<ntlm::SecurityContext>();
        if (handshake_->Accept(t.value, t.valueLength, context.get(), nullptr) == 0) {
            security_ = std::move(context);
            authFailed_ = false;
        }
    }
    handshake_.reset();
}

// One fragment of a request, checked (its call, its size, its signature
// when sealed) and its stub added to the call being reassembled; *whole
// once the last one is in.  False when the connection ends.
bool RpcServer::Session::TakeFragment(const Header& h, const uint8_t* body, size_t bodyLen, bool* whole)
{
    RequestFields f;
    const size_t trailer = h.authLength ? size_t(h.authLength) + 8 : 0;
    if (trailer > bodyLen || !DecodeRequest(h, body, bodyLen - trailer, &f))
        return Refuse(h.callId, 0, kNcaProtocolError);
    if (h.flags & kFlagFirstFrag) {
        if (pending_.active) return Refuse(h.callId, 0, kNcaProtocolError);
        pending_.active = true;
        pending_.callId = h.callId;
        pending_.contextId = f.contextId;
        pending_.opnum = f.opnum;
        pending_.stub.clear();
        reassembly_.Release();
    } else if (!pending_.active || pending_.callId != h.callId) {
        return Refuse(h.callId, f.contextId, kNcaProtocolError);
    }
    size_t stubLen = bodyLen - trailer - f.stubOffset;
    // Every sealed fragment must carry a good signature.
    if (security_ && !UnsealFragment(pdu_.data(), h, kHeaderSize + f.stubOffset, security_.get(), &stubLen))
        return Refuse(h.callId, f.contextId, ERROR_ACCESS_DENIED);
    if (pending_.stub.size() + stubLen > kMaxStubSize) return Refuse(h.callId, f.contextId, kNcaProtocolError);
    if (!reassembly_.Take(stubLen)) return Refuse(h.callId, f.contextId, RPC_S_SERVER_TOO_BUSY);
    pending_.stub.insert(pending_.stub.end(), body + f.stubOffset, body + f.stubOffset + stubLen);
    *whole = (h.flags & kFlagLastFrag) != 0;
    return true;
}

// A request whose stub is whole: run, answered, and what it held given back
// or scrubbed.  False when the connection ends with it.
bool RpcServer::Session::Call()
{
    Pending call;
    std::swap(call, pending_);
    pending_.active = false;
    pending_.stub.clear();
    const uint64_t number = ++server_.requests_;
    if (server_.faults_.dropAfter && number > server_.faults_.dropAfter) return false;  // dropped with its connection
    c_.busy = true;
    out_.clear();
    Answer answer;
    if (!Dispatch(call, &answer)) {
        c_.busy = false;
        return false;
    }
    // The request's bytes are no longer needed.
    std::vector<uint8_t>().swap(call.stub);
    reassembly_.Release();
    const bool ok = Reply(call, answer);
    if (answer.lent.length) frame_.GiveBackStorage(kKeptBuffer);
    frame_.Scrub();  // while the client takes its answer
    GiveBackIfLarge(out_);
    GiveBackIfLarge(wire_);
    GiveBackIfLarge(pdu_);
    answerHold_.Release();
    c_.busy = false;
    return ok;
}

// The fault that answers a call instead of its procedure, if any; else the
// procedure runs.  False when its handler loses the connection.
bool RpcServer::Session::Dispatch(const Pending& call, Answer* a)
{
    const Registered* reg = nullptr;
    for (const auto& p : contexts_)
        if (p.first == call.contextId) reg = p.second;
    const FaultInjection& faults = server_.faults_;
    if (!security_ && (authFailed_ || server_.requirePrivacy_)) {
        a->fault = authFailed_ ? ERROR_ACCESS_DENIED : RPC_S_UNKNOWN_AUTHN_SERVICE;
    } else if (!reg) {
        a->fault = kNcaUnknownInterface;
    } else if (faults.faultOpnum == int(call.opnum) && reg->table != &kMgmtInterface) {
        a->fault = faults.faultStatus;
    } else if (call.opnum >= reg->table->procedureCount || !reg->table->procedures[call.opnum].name ||
               call.opnum >= reg->handlers.size() || !reg->handlers[call.opnum]) {
        a->fault = kNcaOpRangeError;
    } else {
        return RunProcedure(*reg, call, a);
    }
    return true;
}

// Unmarshals the in arguments, runs the handler and marshals the answer
// into out_ (a large out array stays in the frame's buffer, lent).  The
// buffers of the call's arguments are taken from the budget before they are
// allocated and held while its handler runs and its answer goes out; a call
// they would overflow is not run.
bool RpcServer::Session::RunProcedure(const Registered& reg, const Pending& call, Answer* a)
{
    const NdrProcedure& proc = reg.table->procedures[call.opnum];
    a->fault = frame_.Unmarshal(proc, call.stub.data(), call.stub.size(),
                                [&](size_t bytes) { return answerHold_.Take(bytes); });
    if (a->fault == RPC_S_SERVER_TOO_BUSY) a->notExecuted = kFlagDidNotExecute;
    if (a->fault) return true;
    try {
        const uint32_t result = reg.handlers[call.opnum](frame_);
        // What the handler added (pointer vectors) counts too.
        const size_t storage = frame_.StorageBytes();
        if (storage > answerHold_.held() && !answerHold_.Take(storage - answerHold_.held()))
            a->fault = RPC_S_SERVER_TOO_BUSY;
        if (!a->fault) a->fault = frame_.Marshal(proc, result, &out_, &a->lent);
        // The bytes of the answer that are not sent from the frame.
        if (!a->fault && !answerHold_.Take(out_.capacity())) a->fault = RPC_S_SERVER_TOO_BUSY;
    } catch (const StructuredException& e) {
        a->fault = e.code ? e.code : RPC_S_CALL_FAILED;
    } catch (const ConnectionLost&) {
        return false;
    } catch (...) {
        a->fault = RPC_S_CALL_FAILED;
    }
    return true;
}

// Gives back what the answer does not need, then sends the fault or the
// answer in fragments of what the client takes.  False when the send fails.
bool RpcServer::Session::Reply(const Pending& call, Answer& a)
{
    if (a.fault) {
        a.lent = NdrLentBytes{};
        out_.clear();
        GiveBackIfLarge(out_);
    }
    // The frame's buffers are given back once the answer is out when it is
    // sent from one of them.
    if (!a.lent.length) {
        const size_t before = frame_.StorageBytes();
        frame_.GiveBackStorage(kKeptBuffer);
        answerHold_.GiveBack(before - frame_.StorageBytes());
    }
    if (a.fault) answerHold_.Release();
    const StubView stub{out_.data(), out_.size(), a.lent};
    const size_t total = stub.size();
    const size_t chunk = security_
                             ? (sendFrag_ - kResponseHeaderSize - kAuthTrailerSize - ntlm::kSignatureSize) & ~size_t(15)
                             : (sendFrag_ - kResponseHeaderSize) & ~size_t(7);
    const size_t frags = total == 0 ? 1 : (total + chunk - 1) / chunk;
    const size_t wireBytes =
        frags * (security_ ? SealedFragmentLength(kResponseHeaderSize, chunk) : kResponseHeaderSize);
    // An answer that the budget cannot hold is not sent: the client may try
    // again once others have taken theirs.
    if (!a.fault && !answerHold_.Take(wireBytes)) {
        a.fault = RPC_S_SERVER_TOO_BUSY;
        answerHold_.Release();
    }
    if (a.fault) return Send(EncodeFault(call.callId, call.contextId, a.fault, a.notExecuted));
    // A client that does not take its answer in time loses the connection.
    c_.deadline = NowMs() + server_.limits_.sendTimeoutMs;
    wire_.resize(wireBytes);
    const bool ok = security_ ? SendSealed(call, stub, chunk, frags) : SendPlain(call, stub, chunk, frags);
    c_.deadline = 0;
    return ok;
}

namespace {

// The header of the response fragment that carries stub bytes
// [sent, sent + n) of `total`.
void PutFragmentHeader(uint8_t* at, uint32_t callId, uint16_t contextId, bool first, size_t sent, size_t n,
                       size_t total, size_t fragLength)
{
    uint8_t flags = 0;
    if (first) flags |= kFlagFirstFrag;
    if (sent + n == total) flags |= kFlagLastFrag;
    PutResponseHeader(at, callId, flags, uint32_t(total - sent), contextId, fragLength);
}

}  // namespace

// A sealed answer is encrypted from where it lies straight into its
// fragments, each sealed where it is sent, and all go out in one write: no
// fragment waits for the peer's acknowledgement of the one before.
// (Sending the first sealed fragments while sealing the rest was measured
// slower on a loaded machine: the client then wakes once per batch.)
bool RpcServer::Session::SendSealed(const Pending& call, const StubView& stub, size_t chunk, size_t frags)
{
    const size_t total = stub.size();
    size_t at = 0, sent = 0;
    for (size_t k = 0; k < frags; ++k) {
        const size_t n = std::min(chunk, total - sent);
        PutFragmentHeader(wire_.data() + at, call.callId, call.contextId, k == 0, sent, n, total, 0);
        iovec parts[3];
        const size_t count = stub.Gather(sent, n, parts);
        at += SealFragment(wire_.data() + at, kResponseHeaderSize, n, authContextId_, security_.get(), parts, count);
        sent += n;
    }
    std::lock_guard<std::mutex> lock(c_.writeMutex);
    return s_.SendAll(wire_.data(), at);
}

// A plain answer goes out from where it lies behind headers of its own, all
// fragments in as few writes as the socket takes.
bool RpcServer::Session::SendPlain(const Pending& call, const StubView& stub, size_t chunk, size_t frags)
{
    const size_t total = stub.size();
    size_t sent = 0;
    for (size_t k = 0; k < frags; ++k) {
        const size_t n = std::min(chunk, total - sent);
        PutFragmentHeader(wire_.data() + k * kResponseHeaderSize, call.callId, call.contextId, k == 0, sent, n, total,
                          kResponseHeaderSize + n);
        sent += n;
    }
    std::lock_guard<std::mutex> lock(c_.writeMutex);
    return SendFragments(s_, wire_.data(), stub, chunk);
}

}  // namespace dcerpc
