// Encoding and decoding of the connection-oriented PDUs.
#include "rpcrt/dcerpc_pdu.h"

#include <cstring>

namespace dcerpc {

// Turns the protocol's packets into bytes and back, working only on memory: no sockets, no
// reassembly of fragments, no authentication trailer. Encoders append the body through Writer,
// which reserves room for the 16-byte common header and fills it in last, once the length is
// known. Decoders of bodies expect the common header to be parsed and stripped already; they read
// through Reader, whose failure sticks, so one check at the end covers the reads before it. The
// two Put...Header functions bypass Writer and write into space the caller has laid out.
const SyntaxId kNdr20Syntax = {{0x8a885d04, 0x1ceb, 0x11c9, {0x9f, 0xe8, 0x08, 0x00, 0x2b, 0x10, 0x48, 0x60}}, 2, 0};

// Codes not listed pass through unchanged, so a server's own fault status reaches the caller as it
// was sent.
uint32_t WindowsCodeFromFault(uint32_t status)
{
    switch (status) {
    case kNcaOpRangeError: return RPC_S_PROCNUM_OUT_OF_RANGE;
    case kNcaUnknownInterface: return RPC_S_UNKNOWN_IF;
    case kNcaProtocolError: return RPC_S_PROTOCOL_ERROR;
    case kNcaServerTooBusy: return RPC_S_SERVER_TOO_BUSY;
    case 0x1C000011: return RPC_X_BAD_STUB_DATA;  // nca_s_fault_remote_no_memory is reported as a failed call
    case 0: return RPC_S_CALL_FAILED;             // a fault must carry a failure
    default: return status;
    }
}

namespace {

// Integers go out byte by byte, low byte first, whatever the host's order: call id 0x01020304
// becomes 04 03 02 01. fragLength counts the whole PDU, this header included, and has only 16 bits
// on the wire, so callers must keep it at 65535 or less.
void PutCommonHeader(uint8_t* h, uint8_t type, uint8_t flags, uint32_t callId, size_t fragLength)
{
    h[0] = 5;
    h[1] = 0;
    h[2] = type;
    h[3] = flags;
    // High nibble 1 declares little-endian integers, low nibble 0 ASCII characters; DecodeHeader
    // insists on the same integer order.
    h[4] = 0x10;
    h[5] = h[6] = h[7] = 0;
    h[8] = uint8_t(fragLength);
    h[9] = uint8_t(fragLength >> 8);
    // The authentication length is zero here; code that adds a trailer must set it and enlarge the
    // fragment length too.
    h[10] = h[11] = 0;
    for (int i = 0; i < 4; ++i) h[12 + i] = uint8_t(callId >> (8 * i));
}

void PutU32(uint8_t* at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(v >> (8 * i));
}

// Builds one PDU at the end of a vector. Body fields go in wire order, then Finish or Header
// completes it.
class Writer {
public:
    // A PDU of its own.
    explicit Writer(uint8_t type) : buf_(own_), base_(0), type_(type) { buf_.resize(kHeaderSize, 0); }
    // A PDU appended to `into`, after what it holds already.
    Writer(uint8_t type, std::vector<uint8_t>* into) : buf_(*into), base_(into->size()), type_(type)
    {
        buf_.resize(base_ + kHeaderSize, 0);
    }
    void U8(uint8_t v) { buf_.push_back(v); }
    void U16(uint16_t v) { U8(uint8_t(v)); U8(uint8_t(v >> 8)); }
    void U32(uint32_t v) { U16(uint16_t(v)); U16(uint16_t(v >> 16)); }
    void Bytes(const void* p, size_t n)
    {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        // The source must not lie inside the vector being written, because insert may move its
        // storage.
        buf_.insert(buf_.end(), b, b + n);
    }
    void Syntax(const SyntaxId& s)
    {
        uint8_t u[16];
        UuidToWire(s.uuid, u);
        Bytes(u, 16);
        U16(s.major);
        U16(s.minor);
    }
    // Pads relative to the PDU's start, not the vector's, since an appended PDU may begin at any
    // offset. With base_ 30 and 21 bytes written, it adds 3 to reach 24.
    void Align(size_t n)
    {
        while ((buf_.size() - base_) % n) U8(0);
    }
    // Writes the header; the PDU of its own is handed over.
    std::vector<uint8_t> Finish(uint8_t flags, uint32_t callId)
    {
        Header(flags, callId);
        // Only for a Writer with its own buffer; one that appends leaves own_ empty and is
        // completed with Header instead.
        return std::move(own_);
    }
    // Must come after the last body field, as the length is taken from the buffer's present size.
    void Header(uint8_t flags, uint32_t callId)
    {
        PutCommonHeader(buf_.data() + base_, type_, flags, callId, buf_.size() - base_);
    }

private:
    std::vector<uint8_t> own_;
    // Refers to own_ or to the caller's vector, which must outlive the Writer. A copied Writer
    // would still write to the original's buffer.
    std::vector<uint8_t>& buf_;
    // An offset rather than a pointer, because growth can reallocate the buffer.
    size_t base_;
    uint8_t type_;
};

// Bounds-checked cursor over a body it does not own. After the first read that does not fit, later
// reads give zero and the position stays put.
class Reader {
public:
    Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    bool ok() const { return ok_; }
    size_t pos() const { return pos_; }
    bool Need(size_t k)
    {
        // pos_ never exceeds n_, so the subtraction cannot wrap, whereas pos_ + k could for a huge
        // k.
        if (!ok_ || n_ - pos_ < k) ok_ = false;
        return ok_;
    }
    uint8_t U8() { return Need(1) ? p_[pos_++] : 0; }
    uint16_t U16()
    {
        if (!Need(2)) return 0;
        uint16_t v = uint16_t(p_[pos_] | p_[pos_ + 1] << 8);
        pos_ += 2;
        return v;
    }
    uint32_t U32() { uint32_t lo = U16(); return lo | uint32_t(U16()) << 16; }
    void Skip(size_t k)
    {
        if (Need(k)) pos_ += k;
    }
    // The body starts after the header, so its offset alone may not show the PDU's alignment; base
    // supplies the bytes before it.
    void AlignTo(size_t base, size_t n)  // aligns the offset base + pos
    {
        size_t off = (base + pos_) % n;
        if (off) Skip(n - off);
    }
    SyntaxId Syntax()
    {
        SyntaxId s{};
        // 16 bytes of UUID and two 16-bit versions, checked together so that UuidFromWire never
        // reads past the end.
        if (!Need(20)) return s;
        s.uuid = UuidFromWire(p_ + pos_);
        pos_ += 16;
        s.major = U16();
        s.minor = U16();
        return s;
    }

private:
    const uint8_t* p_;
    size_t n_;
    size_t pos_ = 0;
    bool ok_ = true;
};

}  // namespace

// The caller must supply at least 16 readable bytes, as no length is passed. Only version 5.0 with
// little-endian integers is accepted. The fragment length is checked against the header size
// alone, not against the bytes received.
bool DecodeHeader(const uint8_t* b, Header* out)
{
    if (b[0] != 5 || b[1] != 0 || (b[4] & 0xF0) != 0x10) return false;
    out->type = b[2];
    out->flags = b[3];
    out->fragLength = uint16_t(b[8] | b[9] << 8);
    out->authLength = uint16_t(b[10] | b[11] << 8);
    out->callId = uint32_t(b[12]) | uint32_t(b[13]) << 8 | uint32_t(b[14]) << 16 | uint32_t(b[15]) << 24;
    return out->fragLength >= kHeaderSize;
}

// The type is a parameter because bind and alter-context share this body. The counts of contexts
// and transfer syntaxes are single bytes, so neither list may exceed 255.
std::vector<uint8_t> EncodeBind(uint8_t type, uint32_t callId, const BindBody& body)
{
    Writer w(type);
    w.U16(body.maxXmit);
    w.U16(body.maxRecv);
    w.U32(body.assocGroup);
    w.U8(uint8_t(body.contexts.size()));
    w.U8(0);
    w.U16(0);
    for (const ContextElement& c : body.contexts) {
        w.U16(c.contextId);
        w.U8(uint8_t(c.transfers.size()));
        w.U8(0);
        w.Syntax(c.abstract);
        for (const SyntaxId& t : c.transfers) w.Syntax(t);
    }
    return w.Finish(kFlagFirstFrag | kFlagLastFrag, callId);
}

bool DecodeBind(const uint8_t* body, size_t length, BindBody* out)
{
    Reader r(body, length);
    out->maxXmit = r.U16();
    out->maxRecv = r.U16();
    out->assocGroup = r.U32();
    unsigned count = r.U8();
    r.Skip(3);
    out->contexts.clear();
    // Testing ok() stops the loop soon after the data runs out, whatever count the peer claimed.
    // On false, out may hold partial contents and must be discarded.
    for (unsigned i = 0; i < count && r.ok(); ++i) {
        ContextElement c;
        c.contextId = r.U16();
        unsigned transfers = r.U8();
        r.Skip(1);
        c.abstract = r.Syntax();
        for (unsigned t = 0; t < transfers && r.ok(); ++t) c.transfers.push_back(r.Syntax());
        out->contexts.push_back(std::move(c));
    }
    return r.ok();
}

std::vector<uint8_t> EncodeBindAck(uint8_t type, uint32_t callId, const BindAckBody& body)
{
    Writer w(type);
    w.U16(body.maxXmit);
    w.U16(body.maxRecv);
    w.U32(body.assocGroup);
    if (body.secondaryAddress.empty()) {
        w.U16(0);
    } else {
        // The length on the wire includes the terminating NUL: "135" is sent as 4 and four bytes.
        w.U16(uint16_t(body.secondaryAddress.size() + 1));
        w.Bytes(body.secondaryAddress.c_str(), body.secondaryAddress.size() + 1);
    }
    // The result list starts on a 4-byte boundary. With "135" the PDU is 16 + 8 + 2 + 4 = 30 bytes
    // long here, so two are added.
    w.Align(4);
    w.U8(uint8_t(body.results.size()));
    w.U8(0);
    w.U16(0);
    for (const ContextResult& c : body.results) {
        w.U16(c.result);
        w.U16(c.reason);
        w.Syntax(c.transfer);
    }
    return w.Finish(kFlagFirstFrag | kFlagLastFrag, callId);
}

bool DecodeBindAck(const uint8_t* body, size_t length, BindAckBody* out)
{
    Reader r(body, length);
    out->maxXmit = r.U16();
    out->maxRecv = r.U16();
    out->assocGroup = r.U32();
    uint16_t addrLen = r.U16();
    // Checked before the pointer is used to build the string; it also fails if an earlier read
    // did.
    if (!r.Need(addrLen)) return false;
    // Drops the terminating NUL from the text; a length of 0 gives an empty address without
    // wrapping to a huge count.
    out->secondaryAddress.assign(reinterpret_cast<const char*>(body + r.pos()), addrLen ? addrLen - 1 : 0);
    r.Skip(addrLen);
    // Mirrors the encoder's padding: at body offset 14, 16 + 14 leaves 2 over a multiple of 4, so
    // 2 bytes are skipped.
    r.AlignTo(kHeaderSize, 4);
    unsigned count = r.U8();
    r.Skip(3);
    out->results.clear();
    for (unsigned i = 0; i < count && r.ok(); ++i) {
        ContextResult c;
        c.result = r.U16();
        c.reason = r.U16();
        c.transfer = r.Syntax();
        out->results.push_back(c);
    }
    return r.ok();
}

std::vector<uint8_t> EncodeBindNak(uint32_t callId, uint16_t reason)
{
    Writer w(kBindNak);
    w.U16(reason);
    w.U8(1);  // one supported version: 5.0
    w.U8(5);
    w.U8(0);
    w.Align(4);
    return w.Finish(kFlagFirstFrag | kFlagLastFrag, callId);
}

// Carries no stub data, so the PDU is a fixed 32 bytes; the zero words are the allocation hint and
// the reserved field after the status.
std::vector<uint8_t> EncodeFault(uint32_t callId, uint16_t contextId, uint32_t status, uint8_t extraFlags)
{
    Writer w(kFault);
    w.U32(0);
    w.U16(contextId);
    w.U8(0);
    w.U8(0);
    w.U32(status);
    w.U32(0);
    return w.Finish(kFlagFirstFrag | kFlagLastFrag | extraFlags, callId);
}

std::vector<uint8_t> EncodeShutdown(uint32_t callId)
{
    Writer w(kShutdown);
    return w.Finish(kFlagFirstFrag | kFlagLastFrag, callId);
}

std::vector<uint8_t> EncodeRequestFragment(uint32_t callId, uint8_t flags, uint32_t allocHint, uint16_t contextId,
                                           uint16_t opnum, const uint8_t* stub, size_t length)
{
    std::vector<uint8_t> pdu;
    AppendRequestFragment(&pdu, callId, flags, allocHint, contextId, opnum, stub, length);
    return pdu;
}

std::vector<uint8_t> EncodeResponseFragment(uint32_t callId, uint8_t flags, uint32_t allocHint, uint16_t contextId,
                                            const uint8_t* stub, size_t length)
{
    std::vector<uint8_t> pdu;
    AppendResponseFragment(&pdu, callId, flags, allocHint, contextId, stub, length);
    return pdu;
}

// Adds to what wire already holds, so several fragments can be gathered in one buffer. stub must
// not point into wire, and 24 + length must fit in 16 bits.
void AppendRequestFragment(std::vector<uint8_t>* wire, uint32_t callId, uint8_t flags, uint32_t allocHint,
                           uint16_t contextId, uint16_t opnum, const uint8_t* stub, size_t length)
{
    Writer w(kRequest, wire);
    w.U32(allocHint);
    w.U16(contextId);
    w.U16(opnum);
    w.Bytes(stub, length);
    w.Header(flags, callId);
}

void AppendResponseFragment(std::vector<uint8_t>* wire, uint32_t callId, uint8_t flags, uint32_t allocHint,
                            uint16_t contextId, const uint8_t* stub, size_t length)
{
    Writer w(kResponse, wire);
    w.U32(allocHint);
    w.U16(contextId);
    w.U8(0);
    w.U8(0);
    w.Bytes(stub, length);
    w.Header(flags, callId);
}

// Writes exactly 24 bytes and leaves the stub alone, for data already in place behind them.
// fragLength covers both: 100 stub bytes need 124. The layout must stay in step with
// AppendRequestFragment.
void PutRequestHeader(uint8_t* at, uint32_t callId, uint8_t flags, uint32_t allocHint, uint16_t contextId,
                      uint16_t opnum, size_t fragLength)
{
    PutCommonHeader(at, kRequest, flags, callId, fragLength);
    PutU32(at + 16, allocHint);
    at[20] = uint8_t(contextId);
    at[21] = uint8_t(contextId >> 8);
    at[22] = uint8_t(opnum);
    at[23] = uint8_t(opnum >> 8);
}

// Also 24 bytes, matching AppendResponseFragment; the last two, cancel count and reserved, are
// zero.
void PutResponseHeader(uint8_t* at, uint32_t callId, uint8_t flags, uint32_t allocHint, uint16_t contextId,
                       size_t fragLength)
{
    PutCommonHeader(at, kResponse, flags, callId, fragLength);
    PutU32(at + 16, allocHint);
    at[20] = uint8_t(contextId);
    at[21] = uint8_t(contextId >> 8);
    at[22] = at[23] = 0;
}

bool DecodeRequest(const Header& h, const uint8_t* body, size_t length, RequestFields* out)
{
    Reader r(body, length);
    out->allocHint = r.U32();
    out->contextId = r.U16();
    out->opnum = r.U16();
    // The optional object UUID sits between the fixed fields and the stub, moving stubOffset from
    // 8 to 24. The offset counts from the body, not from the PDU.
    if (h.flags & kFlagObjectUuid) r.Skip(16);
    out->stubOffset = r.pos();
    return r.ok();
}

bool DecodeResponse(const Header& h, const uint8_t* body, size_t length, ResponseFields* out)
{
    Reader r(body, length);
    out->allocHint = r.U32();
    out->contextId = r.U16();
    r.Skip(2);
    // Only a fault has a status word here; in a response these bytes are already stub data, so
    // stubOffset stays at 8.
    out->status = h.type == kFault ? r.U32() : 0;
    out->stubOffset = r.pos();
    return r.ok();
}

}  // namespace dcerpc
