// Client associations and the pool per binding.  An association is used by
// one call at a time; a call takes an idle association (or connects a new
// one), adds a presentation context for its interface when the association
// has none yet (bind on a new association, alter_context on a used one),
// sends the request in fragments and reassembles the response.
#include "rpcrt/dcerpc_client.h"

#include "rpcrt/ntlm_rpc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string.h>

namespace dcerpc {

class Association {
public:
    Socket sock;
    bool broken = false;

    uint32_t EnsureContext(const SyntaxId& iface, uint16_t offeredFrag, uint16_t* contextId,
                           const ntlm::Credentials* credentials = nullptr);
    // The response's stub data goes to the first *length bytes of *out.
    // With `direct`, the data of the response's out array goes straight to
    // the caller's buffer (its place in *out keeps no bytes).
    uint32_t Request(uint16_t contextId, uint16_t opnum, const std::vector<uint8_t>& in, std::vector<uint8_t>* out,
                     size_t* length, NdrDirectOut* direct);
    // Whether the association was set up at packet privacy.
    bool sealed() const { return security_ != nullptr; }
    // Request on an association authenticated at packet privacy.
    uint32_t SealedRequest(uint16_t contextId, uint16_t opnum, const std::vector<uint8_t>& in,
                           std::vector<uint8_t>* out, size_t* length, NdrDirectOut* direct);

private:
    // Where receiving a response straight into place left off: the stub
    // bytes placed, and what is left of the fragment the last of them came in.
    struct PlacedPosition {
        size_t filled = 0;
        size_t left = 0;
        bool last = false;
        uint32_t allocHint = 0;
    };
    enum class Placed { kNotTried, kDone, kFailed };
    Placed ReceivePlaced(uint32_t callId, std::vector<uint8_t>* out, NdrDirectOut* direct, PlacedPosition* at);

    struct Context {
        SyntaxId iface;
        uint16_t id;
    };
    bool bound_ = false;
    uint16_t sendFrag_ = kDefaultMaxFrag;
    uint16_t recvFrag_ = kDefaultMaxFrag;
    uint32_t assocGroup_ = 0;
    uint16_t nextContext_ = 0;
    uint32_t nextCallId_ = 1;
    std::vector<Context> contexts_;
    std::vector<uint8_t> buffer_;  // faults and security trailers, kept between calls
    std::vector<uint8_t> wire_;    // a request's fragments, kept between calls up to kKeptWire
    static constexpr size_t kKeptWire = 256u << 10;
    uint16_t serverFrag_ = 0;      // the fragment size the server sends (its bind_ack)
    std::vector<uint8_t> heads_;   // fragment headers of a response received in place
    std::vector<iovec> plan_, work_;
    std::unique_ptr<ntlm::SecurityContext> security_;
    static constexpr uint32_t kAuthContextId = 1;
};

namespace {

// Where the stub's bytes of a response go as they arrive: to *out, but for
// the data of a direct out array, which goes to the caller's buffer once its
// count (the 4 bytes before it) has arrived and fits there.  *out grows only
// when a response is longer than any before it.
class StubPlacement {
public:
    StubPlacement(std::vector<uint8_t>* out, NdrDirectOut* direct) : out_(out), direct_(direct) {}
    // The next n bytes of the stub, handed to sink(to, k) piece by piece;
    // false when the sink fails.
    template <typename Sink>
    bool Place(size_t n, Sink sink)
    {
        while (n) {
            size_t take = n;
            uint8_t* to;
            if (direct_ && regionKnown_ && filled >= direct_->offset && filled < regionEnd_) {
                take = std::min(n, regionEnd_ - filled);
                to = direct_->dst + (filled - direct_->offset);
                direct_->touched = true;
            } else {
                if (direct_ && !regionKnown_) take = std::min(n, direct_->offset - filled);
                if (out_->size() < filled + take) out_->resize(filled + take);
                to = out_->data() + filled;
            }
            if (!sink(to, take)) return false;
            filled += take;
            n -= take;
            if (direct_ && !regionKnown_ && filled == direct_->offset) {
                regionKnown_ = true;
                const uint8_t* c = out_->data() + direct_->offset - 4;
                uint64_t count = uint64_t(c[0]) | uint64_t(c[1]) << 8 | uint64_t(c[2]) << 16 | uint64_t(c[3]) << 24;
                uint64_t bytes = count * direct_->elementSize;
                // A count that does not fit the buffer is the unmarshaller's to refuse.
                regionEnd_ = direct_->offset + (bytes <= direct_->capacity ? size_t(bytes) : 0);
                direct_->placed = regionEnd_ - direct_->offset;
            }
        }
        return true;
    }
    // The first `end` bytes arrived in place already, the array whole.
    void PlacedWhole(size_t end)
    {
        filled = end;
        regionKnown_ = true;
        regionEnd_ = end;
        direct_->placed = direct_->capacity;
    }
    size_t filled = 0;

private:
    std::vector<uint8_t>* out_;
    NdrDirectOut* direct_;
    bool regionKnown_ = false;
    size_t regionEnd_ = 0;  // the array's data: [direct->offset, regionEnd_) of the stub
};

bool IsLocalHost(const std::string& host)
{
    return host.empty() || host == "." || host == "localhost" || host == "127.0.0.1" || host == "::1";
}

// RPC over HTTP, first form: the client asks for the server's port with
// RPC_CONNECT; a proxy in between answers with an HTTP status line and
// headers first; the RPC server itself announces "ncacn_http/1.0".  Then
// the stream carries the usual PDUs.
uint32_t OpenHttpChannel(Socket& sock, const std::string& host, uint16_t port, int timeoutMs)
{
    sock.SetTimeoutMs(timeoutMs);
    const std::string request =
        "RPC_CONNECT " + (host.empty() ? std::string("127.0.0.1") : host) + ":" + std::to_string(port) +
        " HTTP/1.0\r\nUser-Agent: ZavRpc\r\nContent-Length: 0\r\n\r\n";
    if (!sock.SendAll(request.data(), request.size())) return RPC_S_SERVER_UNAVAILABLE;
    return ReadHttpPreamble(sock, ParseHttpChannelAnswer) ? 0 : RPC_S_SERVER_UNAVAILABLE;
}

}  // namespace

uint32_t Association::EnsureContext(const SyntaxId& iface, uint16_t offeredFrag, uint16_t* contextId,
                                    const ntlm::Credentials* credentials)
{
    for (const Context& c : contexts_)
        if (SameInterface(c.iface, iface) && c.iface.minor == iface.minor) {
            *contextId = c.id;
            return 0;
        }
    BindBody body;
    body.maxXmit = offeredFrag;
    body.maxRecv = offeredFrag;
    body.assocGroup = assocGroup_;
    ContextElement element;
    element.contextId = nextContext_;
    element.abstract = iface;
    element.transfers.push_back(kNdr20Syntax);
    body.contexts.push_back(element);
    uint32_t callId = nextCallId_++;
    // A new association that cannot be set up means the server is not
    // there for us; losing a used one means the call did not execute.
    const uint32_t lost = bound_ ? RPC_S_CALL_FAILED_DNE : RPC_S_SERVER_UNAVAILABLE;
    std::vector<uint8_t> bindPdu = EncodeBind(bound_ ? kAlterContext : kBind, callId, body);
    std::unique_ptr<ntlm::ClientHandshake> handshake;
    if (!bound_ && credentials) {  // NTLM's negotiate rides on the bind
        handshake = std::make_unique<ntlm::ClientHandshake>(*credentials);
        AppendAuthValue(&bindPdu, kAuthContextId, handshake->Negotiate());
    }
    if (!sock.SendAll(bindPdu)) {
        broken = true;
        return lost;
    }
    Header h;
    std::vector<uint8_t> pdu;
    ReadResult rr = ReadPdu(sock, 0xFFFF, &h, &pdu);
    if (rr != ReadResult::kOk) {
        broken = true;
        return rr == ReadResult::kClosed ? lost : RPC_S_PROTOCOL_ERROR;
    }
    if (h.callId != callId) {
        broken = true;
        return RPC_S_PROTOCOL_ERROR;
    }
    if (h.type == kBindNak) {
        broken = true;
        uint16_t reason = pdu.size() >= kHeaderSize + 2 ? uint16_t(pdu[16] | pdu[17] << 8) : 0;
        // 8 and 9: the server does not take the authentication offered.
        if (handshake && (reason == 8 || reason == 9)) return RPC_S_UNKNOWN_AUTHN_SERVICE;
        return reason == 1 || reason == 2 ? RPC_S_SERVER_TOO_BUSY : RPC_S_SERVER_UNAVAILABLE;
    }
    if (h.type == kFault) {  // some servers fault an alter_context they do not take
        ResponseFields f;
        broken = !bound_;
        if (DecodeResponse(h, pdu.data() + kHeaderSize, pdu.size() - kHeaderSize, &f))
            return WindowsCodeFromFault(f.status);
        return RPC_S_PROTOCOL_ERROR;
    }
    BindAckBody ack;
    if (h.type != (bound_ ? kAlterContextResp : kBindAck) ||
        !DecodeBindAck(pdu.data() + kHeaderSize, h.fragLength - kHeaderSize - h.authLength, &ack) ||
        ack.results.size() != 1) {
        broken = true;
        return RPC_S_PROTOCOL_ERROR;
    }
    if (!bound_) {
        if (ack.maxRecv < kMinMaxFrag || ack.maxXmit < kMinMaxFrag) {
            broken = true;
            return RPC_S_PROTOCOL_ERROR;
        }
        if (handshake) {  // the challenge comes with bind_ack, the answer goes in auth3
            AuthTrailer t;
            std::vector<uint8_t> answer;
            auto context = std::make_unique<ntlm::SecurityContext>();
            if (!ParseAuthTrailer(pdu.data(), h, &t) || t.type != ntlm::kAuthTypeNtlm) {
                broken = true;
                return RPC_S_UNKNOWN_AUTHN_SERVICE;
            }
            uint32_t status = handshake->Authenticate(t.value, t.valueLength, &answer, context.get());
            if (status == 0 && !sock.SendAll(EncodeAuth3(nextCallId_++, kAuthContextId, answer)))
                status = RPC_S_SERVER_UNAVAILABLE;
            if (status) {
                broken = true;
                return status;
            }
            security_ = std::move(context);
        }
        sendFrag_ = std::min(offeredFrag, ack.maxRecv);
        serverFrag_ = ack.maxXmit;
        recvFrag_ = offeredFrag;
        assocGroup_ = ack.assocGroup;
        bound_ = true;
    }
    ++nextContext_;
    if (ack.results[0].result != 0) return RPC_S_UNKNOWN_IF;
    contexts_.push_back({iface, element.contextId});
    *contextId = element.contextId;
    return 0;
}

uint32_t Association::Request(uint16_t contextId, uint16_t opnum, const std::vector<uint8_t>& in,
                              std::vector<uint8_t>* out, size_t* length, NdrDirectOut* direct)
{
    *length = 0;
    if (direct) direct->placed = 0;
    if (security_) return SealedRequest(contextId, opnum, in, out, length, direct);
    const uint32_t callId = nextCallId_++;
    const size_t chunk = (sendFrag_ - kRequestHeaderSize) & ~size_t(7);
    size_t sent = 0;
    // Every fragment in one write, from a buffer kept between calls.
    wire_.clear();
    wire_.reserve(in.size() + (in.size() / chunk + 1) * kRequestHeaderSize);
    do {
        size_t n = std::min(chunk, in.size() - sent);
        uint8_t flags = 0;
        if (sent == 0) flags |= kFlagFirstFrag;
        if (sent + n == in.size()) flags |= kFlagLastFrag;
        AppendRequestFragment(&wire_, callId, flags, uint32_t(in.size() - sent), contextId, opnum, in.data() + sent,
                              n);
        sent += n;
    } while (sent < in.size());
    const bool sentAll = sock.SendAll(wire_);
    // The clear request may carry a secret: it is not kept behind the call.
    explicit_bzero(wire_.data(), wire_.size());
    if (wire_.capacity() > kKeptWire) std::vector<uint8_t>().swap(wire_);
    if (!sentAll) {
        broken = true;
        return RPC_S_CALL_FAILED_DNE;
    }

    // Each response fragment's stub data is read straight into place.
    StubPlacement place(out, direct);
    bool first = true;
    auto receive = [&](size_t n) { return place.Place(n, [&](uint8_t* to, size_t k) { return sock.RecvExact(to, k); }); };
    // A large out array first tries to arrive in place, fragment headers
    // and all, in as few reads as the bytes come in; the loop below goes on
    // with what is left, or does it all when the response is not as expected.
    bool resume = false;
    PlacedPosition placed;
    if (direct) {
        Placed p = ReceivePlaced(callId, out, direct, &placed);
        if (p == Placed::kFailed) {
            broken = true;
            return RPC_S_CALL_FAILED;
        }
        if (p == Placed::kDone) {
            place.PlacedWhole(placed.filled);
            first = false;
            resume = true;
            size_t hint = std::min<size_t>(placed.allocHint, size_t(1) << 20);
            if (out->size() < hint) out->resize(hint);
        }
    }
    for (;;) {
        if (resume) {  // the rest of the fragment the placed bytes ended in
            resume = false;
            if (!receive(placed.left)) {
                broken = true;
                return RPC_S_CALL_FAILED;
            }
            *length = place.filled;
            if (placed.last) return 0;
            continue;
        }
        uint8_t head[kResponseHeaderSize];
        Header h;
        if (!sock.RecvExact(head, kHeaderSize)) {
            broken = true;
            return RPC_S_CALL_FAILED;
        }
        if (!DecodeHeader(head, &h) || h.fragLength > recvFrag_) {
            broken = true;
            return RPC_S_PROTOCOL_ERROR;
        }
        if (h.type == kShutdown) {  // the server is ending: our call has no answer coming
            broken = true;
            return RPC_S_CALL_FAILED;
        }
        if (h.callId != callId || (h.type != kResponse && h.type != kFault)) {
            broken = true;
            return RPC_S_PROTOCOL_ERROR;
        }
        const size_t bodyLen = h.fragLength - kHeaderSize;
        if (h.type == kFault) {
            buffer_.resize(bodyLen);
            ResponseFields f;
            if (!sock.RecvExact(buffer_.data(), bodyLen)) {
                broken = true;
                return RPC_S_CALL_FAILED;
            }
            if (!DecodeResponse(h, buffer_.data(), bodyLen, &f)) {
                broken = true;
                return RPC_S_PROTOCOL_ERROR;
            }
            return WindowsCodeFromFault(f.status);
        }
        const size_t fields = kResponseHeaderSize - kHeaderSize;
        const size_t trailer = h.authLength ? size_t(h.authLength) + 8 : 0;
        // The first fragment and only it is flagged first: a later one so
        // flagged starts another answer, not a continuation of this one.
        if (bodyLen < fields + trailer || first != ((h.flags & kFlagFirstFrag) != 0)) {
            broken = true;
            return RPC_S_PROTOCOL_ERROR;
        }
        if (!sock.RecvExact(head + kHeaderSize, fields)) {
            broken = true;
            return RPC_S_CALL_FAILED;
        }
        const size_t stubLen = bodyLen - fields - trailer;
        if (place.filled + stubLen > kMaxStubSize) {
            broken = true;
            return RPC_S_PROTOCOL_ERROR;
        }
        if (first) {
            uint32_t allocHint = uint32_t(head[16]) | uint32_t(head[17]) << 8 | uint32_t(head[18]) << 16 |
                                 uint32_t(head[19]) << 24;
            // The hint sizes the buffer up to 1 MiB; past that it grows with
            // what actually arrives.
            size_t hint = std::min<size_t>(allocHint, size_t(1) << 20);
            if (out->size() < hint) out->resize(hint);
        }
        first = false;
        buffer_.resize(trailer);
        if (!receive(stubLen) || !sock.RecvExact(buffer_.data(), trailer)) {
            broken = true;
            return RPC_S_CALL_FAILED;
        }
        *length = place.filled;
        if (h.flags & kFlagLastFrag) return 0;
    }
}

Association::Placed Association::ReceivePlaced(uint32_t callId, std::vector<uint8_t>* out, NdrDirectOut* direct,
                                               PlacedPosition* at)
{
    // Smaller arrays come in one read anyway; copying them costs little.
    constexpr size_t kPlaceFrom = 8192;
    const size_t chunk =
        serverFrag_ > kResponseHeaderSize ? (size_t(serverFrag_) - kResponseHeaderSize) & ~size_t(7) : 0;
    const size_t end = direct->offset + direct->capacity;
    if (security_ || chunk == 0 || serverFrag_ > recvFrag_ || direct->capacity < kPlaceFrom || direct->offset < 4 ||
        direct->offset > chunk || end + chunk > kMaxStubSize || sock.HasBuffered())
        return Placed::kNotTried;
    // The layout expected: fragments of `chunk` stub bytes each, the array
    // as large as the buffer.  Headers go to heads_, the bytes before the
    // array to *out, the array to the caller's buffer.
    const size_t frags = (end + chunk - 1) / chunk;
    if (frags * 3 > Socket::kMaxScatter) return Placed::kNotTried;
    if (out->size() < direct->offset) out->resize(direct->offset);
    heads_.resize(frags * kResponseHeaderSize);
    plan_.clear();
    size_t total = 0;
    for (size_t k = 0; k < frags; ++k) {
        plan_.push_back({heads_.data() + k * kResponseHeaderSize, kResponseHeaderSize});
        size_t from = k * chunk;
        const size_t to = std::min(end, from + chunk);
        if (from < direct->offset) {
            plan_.push_back({out->data() + from, direct->offset - from});
            from = direct->offset;
        }
        if (from < to) plan_.push_back({direct->dst + (from - direct->offset), to - from});
        total += kResponseHeaderSize + (to - k * chunk);
    }
    work_ = plan_;
    direct->touched = true;  // the reads below land in the caller's buffer
    const size_t stride = kResponseHeaderSize + chunk;  // bytes of one full fragment on the wire
    size_t got = 0, next = 0, checked = 0;
    bool countChecked = false;
    bool expected = true;
    while (got < total && expected) {
        // Only bytes that must come are waited for: every header whose
        // common part has arrived was checked below before this read.
        size_t n = sock.RecvScatter(work_.data() + next, work_.size() - next);
        if (n == 0) return Placed::kFailed;
        got += n;
        while (n) {
            size_t take = std::min(n, work_[next].iov_len);
            work_[next].iov_base = static_cast<uint8_t*>(work_[next].iov_base) + take;
            work_[next].iov_len -= take;
            n -= take;
            if (work_[next].iov_len == 0) ++next;
        }
        for (; expected && checked < frags && got >= checked * stride + kHeaderSize; ++checked) {
            Header h;
            const bool lastPlanned = checked + 1 == frags;
            const size_t planned = lastPlanned ? end - checked * chunk : chunk;
            expected = DecodeHeader(heads_.data() + checked * kResponseHeaderSize, &h) && h.type == kResponse &&
                       h.callId == callId && h.authLength == 0 && h.fragLength <= recvFrag_ &&
                       ((h.flags & kFlagFirstFrag) != 0) == (checked == 0);
            if (expected && !lastPlanned)
                expected = h.fragLength == stride && !(h.flags & kFlagLastFrag);
            if (expected && lastPlanned) {
                expected = h.fragLength >= kResponseHeaderSize + planned;
                at->left = h.fragLength - kResponseHeaderSize - planned;
                at->last = (h.flags & kFlagLastFrag) != 0;
            }
        }
        if (expected && !countChecked && got >= kResponseHeaderSize + direct->offset) {
            const uint8_t* c = out->data() + direct->offset - 4;
            uint64_t count = uint64_t(c[0]) | uint64_t(c[1]) << 8 | uint64_t(c[2]) << 16 | uint64_t(c[3]) << 24;
            expected = count * direct->elementSize == direct->capacity;
            countChecked = true;
        }
    }
    if (!expected) {
        // Not the layout foreseen: the bytes go back, in their order, for
        // the fragment-by-fragment reading.
        std::vector<uint8_t> stream;
        stream.reserve(got);
        for (const iovec& part : plan_) {
            size_t take = std::min(part.iov_len, got - stream.size());
            const uint8_t* from = static_cast<const uint8_t*>(part.iov_base);
            stream.insert(stream.end(), from, from + take);
            if (stream.size() == got) break;
        }
        sock.Unread(stream.data(), stream.size());
        return Placed::kNotTried;
    }
    at->filled = end;
    const uint8_t* h0 = heads_.data();
    at->allocHint = uint32_t(h0[16]) | uint32_t(h0[17]) << 8 | uint32_t(h0[18]) << 16 | uint32_t(h0[19]) << 24;
    return Placed::kDone;
}

uint32_t Association::SealedRequest(uint16_t contextId, uint16_t opnum, const std::vector<uint8_t>& in,
                                    std::vector<uint8_t>* out, size_t* length, NdrDirectOut* direct)
{
    const uint32_t callId = nextCallId_++;
    // Room for the padding to 16, the trailer and the signature.
    const size_t chunk =
        (sendFrag_ - kRequestHeaderSize - kAuthTrailerSize - ntlm::kSignatureSize) & ~size_t(15);
    // Each fragment is sealed where it is sent, straight from the caller's
    // clear stub: the buffer only ever holds cipher text and headers.
    const size_t frags = in.empty() ? 1 : (in.size() + chunk - 1) / chunk;
    wire_.resize(frags * SealedFragmentLength(kRequestHeaderSize, chunk));
    size_t sent = 0, at = 0;
    do {
        size_t n = std::min(chunk, in.size() - sent);
        uint8_t flags = 0;
        if (sent == 0) flags |= kFlagFirstFrag;
        if (sent + n == in.size()) flags |= kFlagLastFrag;
        PutRequestHeader(wire_.data() + at, callId, flags, uint32_t(in.size() - sent), contextId, opnum, 0);
        const iovec part{const_cast<uint8_t*>(in.data() + sent), n};
        at += SealFragment(wire_.data() + at, kRequestHeaderSize, n, kAuthContextId, security_.get(), &part, 1);
        sent += n;
    } while (sent < in.size());
    const bool sentAll = sock.SendAll(wire_.data(), at);
    if (wire_.capacity() > kKeptWire) std::vector<uint8_t>().swap(wire_);
    if (!sentAll) {
        broken = true;
        return RPC_S_CALL_FAILED_DNE;
    }
    // Each response fragment is checked where it arrived (in the socket's
    // read-ahead buffer) and its stub decrypted straight into place.
    StubPlacement place(out, direct);
    bool first = true;
    for (;;) {
        Header h;
        const uint8_t* head = sock.Peek(kHeaderSize);
        if (!head) {
            broken = true;
            return RPC_S_CALL_FAILED;
        }
        if (!DecodeHeader(head, &h) || h.fragLength > recvFrag_) {
            broken = true;
            return RPC_S_PROTOCOL_ERROR;
        }
        if (h.type == kShutdown) {
            broken = true;
            return RPC_S_CALL_FAILED;
        }
        if (h.callId != callId || (h.type != kResponse && h.type != kFault)) {
            broken = true;
            return RPC_S_PROTOCOL_ERROR;
        }
        uint8_t* pdu = sock.Peek(h.fragLength);
        if (!pdu) {
            broken = true;
            return RPC_S_CALL_FAILED;
        }
        ResponseFields f;
        if (!DecodeResponse(h, pdu + kHeaderSize, h.fragLength - kHeaderSize, &f)) {
            broken = true;
            return RPC_S_PROTOCOL_ERROR;
        }
        if (h.type == kFault) {
            sock.Consume(h.fragLength);
            return WindowsCodeFromFault(f.status);
        }
        SealedFragmentReader reader;
        if (first != ((h.flags & kFlagFirstFrag) != 0)) {
            broken = true;  // flagged first where it is not, or not where it is
            return RPC_S_PROTOCOL_ERROR;
        }
        if (!reader.Open(pdu, h, kResponseHeaderSize, security_.get())) {
            broken = true;  // a response that is not ours
            return h.authLength ? RPC_S_CALL_FAILED : RPC_S_PROTOCOL_ERROR;
        }
        if (place.filled + reader.stubLength() > kMaxStubSize) {
            broken = true;
            return RPC_S_PROTOCOL_ERROR;
        }
        if (first) {
            uint32_t allocHint = uint32_t(pdu[16]) | uint32_t(pdu[17]) << 8 | uint32_t(pdu[18]) << 16 |
                                 uint32_t(pdu[19]) << 24;
            size_t hint = std::min<size_t>(allocHint, size_t(1) << 20);
            if (out->size() < hint) out->resize(hint);
        }
        first = false;
        place.Place(reader.stubLength(), [&](uint8_t* to, size_t n) {
            reader.Take(to, n);
            return true;
        });
        const bool intact = reader.Close();
        sock.Consume(h.fragLength);
        if (!intact) {
            broken = true;  // changed on the way
            return RPC_S_CALL_FAILED;
        }
        *length = place.filled;
        if (h.flags & kFlagLastFrag) return 0;
    }
}

uint32_t ClientEndpoint::Create(const StringBindingParts& parts, std::shared_ptr<ClientEndpoint>* out)
{
    std::shared_ptr<ClientEndpoint> e(new ClientEndpoint);
    e->parts_ = parts;
    if (parts.protseq == "ncacn_ip_tcp") {
        char* end = nullptr;
        long port = std::strtol(parts.endpoint.c_str(), &end, 10);
        if (parts.endpoint.empty() || *end || port <= 0 || port > 65535) return RPC_S_INVALID_ENDPOINT_FORMAT;
        e->port_ = uint16_t(port);
    } else if (parts.protseq == "ncacn_np") {
        if (!IsLocalHost(parts.networkAddress)) return RPC_S_PROTSEQ_NOT_SUPPORTED;
        if (LocalPipePath(parts.endpoint).empty()) return RPC_S_INVALID_ENDPOINT_FORMAT;
        e->localPipe_ = true;
    } else if (parts.protseq == "ncacn_http") {
        char* end = nullptr;
        long port = std::strtol(parts.endpoint.c_str(), &end, 10);
        if (parts.endpoint.empty() || *end || port <= 0 || port > 65535) return RPC_S_INVALID_ENDPOINT_FORMAT;
        e->port_ = uint16_t(port);
        e->http_ = true;
    } else if (parts.protseq == "ncacn_spx" || parts.protseq == "ncalrpc") {
        return RPC_S_PROTSEQ_NOT_SUPPORTED;
    } else {
        return RPC_S_INVALID_RPC_PROTSEQ;
    }
    *out = std::move(e);
    return 0;
}

ClientEndpoint::~ClientEndpoint() = default;

namespace {

thread_local bool t_hasCallDeadline = false;
thread_local std::chrono::steady_clock::time_point t_callDeadline;

// Connect deadlines and whole-call deadlines for each level.
constexpr int kConnectMs[11] = {1000, 2000, 3000, 5000, 8000, 10000, 15000, 20000, 30000, 60000, 600000};
constexpr int kCallMs[11] = {2000, 5000, 10000, 20000, 30000, 60000, 120000, 300000, 600000, 1200000, 3600000};

}  // namespace

ScopedCallDeadline::ScopedCallDeadline(std::chrono::steady_clock::time_point when)
    : hadOuter_(t_hasCallDeadline), outer_(t_callDeadline)
{
    if (!t_hasCallDeadline || when < t_callDeadline) t_callDeadline = when;
    t_hasCallDeadline = true;
}

ScopedCallDeadline::~ScopedCallDeadline()
{
    t_hasCallDeadline = hadOuter_;
    t_callDeadline = outer_;
}

bool ScopedCallDeadline::Current(std::chrono::steady_clock::time_point* when)
{
    if (t_hasCallDeadline) *when = t_callDeadline;
    return t_hasCallDeadline;
}

int ClientEndpoint::CallDeadlineMs(uint32_t level) { return kCallMs[level > 10 ? 10 : level]; }

void ClientEndpoint::SetComTimeout(uint32_t level)
{
    if (level > 10) level = 10;
    comTimeout_ = level;
    connectTimeoutMs_ = kConnectMs[level];
    callDeadlineMs_ = kCallMs[level];
}

uint32_t ClientEndpoint::Connect(std::unique_ptr<Association>* out, std::chrono::steady_clock::time_point deadline)
{
    auto a = std::make_unique<Association>();
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return RPC_S_CALL_FAILED;
    const int connectMs = int(std::min<long long>(connectTimeoutMs_, left.count()));
    uint32_t status = localPipe_ ? ConnectLocalPipe(parts_.endpoint, &a->sock)
                                 : ConnectTcp(parts_.networkAddress, port_, connectMs, &a->sock);
    a->sock.SetDeadline(deadline);
    if (status == 0 && http_) {
        status = OpenHttpChannel(a->sock, parts_.networkAddress, port_, connectMs);
        if (status && a->sock.TimedOut()) status = RPC_S_CALL_FAILED;
    }
    if (status) return status;
    *out = std::move(a);
    return 0;
}

std::unique_ptr<Association> ClientEndpoint::TakeIdle()
{
    std::lock_guard<std::mutex> lock(mutex_);
    while (!idle_.empty()) {
        std::unique_ptr<Association> a = std::move(idle_.back());
        idle_.pop_back();
        if (!a->sock.ReadableNow()) return a;  // else closed by the server, or a shutdown PDU waits
    }
    return nullptr;
}

void ClientEndpoint::GiveBack(std::unique_ptr<Association> a)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // One set up before the authentication changed is not used again: a
    // plain association never carries a call of a private binding.
    if (a->sealed() != (auth_ != nullptr)) return;
    idle_.push_back(std::move(a));
}

void ClientEndpoint::SetAuthentication(std::shared_ptr<const ntlm::Credentials> credentials)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auth_ = std::move(credentials);
    idle_.clear();
}

uint32_t ClientEndpoint::Call(const SyntaxId& iface, uint16_t opnum, const std::vector<uint8_t>& request,
                              std::vector<uint8_t>* response)
{
    response->clear();
    size_t length = 0;
    uint32_t status = Call(iface, opnum, request, response, &length);
    response->resize(length);
    return status;
}

uint32_t ClientEndpoint::Call(const SyntaxId& iface, uint16_t opnum, const std::vector<uint8_t>& request,
                              std::vector<uint8_t>* response, size_t* length, NdrDirectOut* direct)
{
    *length = 0;
    if (request.size() > kMaxStubSize) return RPC_X_BAD_STUB_DATA;
    // One deadline for the whole call, from the binding's time-out level,
    // or the calling thread's when that comes earlier.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(callDeadlineMs_.load());
    std::chrono::steady_clock::time_point outer;
    if (ScopedCallDeadline::Current(&outer) && outer < deadline) deadline = outer;
    std::unique_ptr<Association> a = TakeIdle();
    if (!a) {
        uint32_t status = Connect(&a, deadline);
        if (status) return status;
    }
    a->sock.SetTimeoutMs(0);
    a->sock.SetDeadline(deadline);
    uint16_t contextId = 0;
    std::shared_ptr<const ntlm::Credentials> auth;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auth = auth_;
    }
    uint32_t status = a->EnsureContext(iface, maxFrag_, &contextId, auth.get());
    if (status == 0) status = a->Request(contextId, opnum, request, response, length, direct);
    // A call whose time ran out lost its connection, whatever stage it was
    // at: the association is not used again.
    if (a->sock.TimedOut()) {
        a->broken = true;
        status = RPC_S_CALL_FAILED;
    }
    if (!a->broken) {
        a->sock.ClearDeadline();
        GiveBack(std::move(a));
    }
    return status;
}

}  // namespace dcerpc
