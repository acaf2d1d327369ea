// DCE/RPC 5.0 connection-oriented PDUs: the common header, bind and
// alter_context with their answers, request, response, fault and shutdown,
// encoded and decoded little-endian.  Transport and call logic live in
// dcerpc_transport.* and dcerpc_client.* / dcerpc_server.*.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/export.h"
#include "rpcrt/uuid_util.h"

namespace dcerpc {

enum PduType : uint8_t {
    kRequest = 0,
    kResponse = 2,
    kFault = 3,
    kBind = 11,
    kBindAck = 12,
    kBindNak = 13,
    kAlterContext = 14,
    kAlterContextResp = 15,
    kShutdown = 17,
};

constexpr uint8_t kFlagFirstFrag = 0x01;
constexpr uint8_t kFlagLastFrag = 0x02;
constexpr uint8_t kFlagDidNotExecute = 0x20;
constexpr uint8_t kFlagObjectUuid = 0x80;

constexpr size_t kHeaderSize = 16;
constexpr size_t kRequestHeaderSize = 24;   // common header + alloc hint, context id, opnum
constexpr size_t kResponseHeaderSize = 24;  // common header + alloc hint, context id, cancel count
constexpr uint16_t kDefaultMaxFrag = 5840;
constexpr uint16_t kMinMaxFrag = 1432;  // the smallest fragment size the protocol lets a peer ask for

// NCA fault statuses and the Windows codes they stand for.
constexpr uint32_t kNcaOpRangeError = 0x1C010002;
constexpr uint32_t kNcaUnknownInterface = 0x1C010003;
constexpr uint32_t kNcaProtocolError = 0x1C01000B;
constexpr uint32_t kNcaServerTooBusy = 0x1C010014;
ZAV_API uint32_t WindowsCodeFromFault(uint32_t status);

struct SyntaxId {
    GUID uuid;
    uint16_t major;
    uint16_t minor;
};
ZAV_API extern const SyntaxId kNdr20Syntax;
inline bool SameInterface(const SyntaxId& a, const SyntaxId& b) { return a.uuid == b.uuid && a.major == b.major; }

struct Header {
    uint8_t type = 0;
    uint8_t flags = 0;
    uint16_t fragLength = 0;
    uint16_t authLength = 0;
    uint32_t callId = 0;
};
// Checks version 5.0, little-endian data representation and a fragment
// length that holds at least the header.
ZAV_API bool DecodeHeader(const uint8_t* bytes, Header* out);

struct ContextElement {
    uint16_t contextId = 0;
    SyntaxId abstract{};
    std::vector<SyntaxId> transfers;
};
struct BindBody {  // bind and alter_context
    uint16_t maxXmit = kDefaultMaxFrag;
    uint16_t maxRecv = kDefaultMaxFrag;
    uint32_t assocGroup = 0;
    std::vector<ContextElement> contexts;
};
struct ContextResult {
    uint16_t result = 0;  // 0 accepted, 1 user rejection, 2 provider rejection
    uint16_t reason = 0;  // 1 abstract syntax, 2 transfer syntaxes not supported
    SyntaxId transfer{};
};
struct BindAckBody {  // bind_ack and alter_context_resp
    uint16_t maxXmit = kDefaultMaxFrag;
    uint16_t maxRecv = kDefaultMaxFrag;
    uint32_t assocGroup = 0;
    std::string secondaryAddress;
    std::vector<ContextResult> results;
};

// Whole PDUs, header included.
ZAV_API std::vector<uint8_t> EncodeBind(uint8_t type, uint32_t callId, const BindBody& body);
ZAV_API std::vector<uint8_t> EncodeBindAck(uint8_t type, uint32_t callId, const BindAckBody& body);
ZAV_API std::vector<uint8_t> EncodeBindNak(uint32_t callId, uint16_t reason);
ZAV_API std::vector<uint8_t> EncodeFault(uint32_t callId, uint16_t contextId, uint32_t status, uint8_t extraFlags);
ZAV_API std::vector<uint8_t> EncodeShutdown(uint32_t callId);
// One fragment of a request (opnum) or of a response (type kResponse).
ZAV_API std::vector<uint8_t> EncodeRequestFragment(uint32_t callId, uint8_t flags, uint32_t allocHint,
                                                   uint16_t contextId, uint16_t opnum, const uint8_t* stub,
                                                   size_t length);
ZAV_API std::vector<uint8_t> EncodeResponseFragment(uint32_t callId, uint8_t flags, uint32_t allocHint,
                                                    uint16_t contextId, const uint8_t* stub, size_t length);
// The same fragments appended to `wire`, which gathers a message's
// fragments for one write.
ZAV_API void AppendRequestFragment(std::vector<uint8_t>* wire, uint32_t callId, uint8_t flags, uint32_t allocHint,
                                   uint16_t contextId, uint16_t opnum, const uint8_t* stub, size_t length);
ZAV_API void AppendResponseFragment(std::vector<uint8_t>* wire, uint32_t callId, uint8_t flags,
                                    uint32_t allocHint, uint16_t contextId, const uint8_t* stub, size_t length);

// The headers alone (kRequestHeaderSize, kResponseHeaderSize bytes) written
// at `at` for a fragment of fragLength bytes whose stub the caller puts
// after them: a fragment built where it is sent.
ZAV_API void PutRequestHeader(uint8_t* at, uint32_t callId, uint8_t flags, uint32_t allocHint, uint16_t contextId,
                              uint16_t opnum, size_t fragLength);
ZAV_API void PutResponseHeader(uint8_t* at, uint32_t callId, uint8_t flags, uint32_t allocHint, uint16_t contextId,
                               size_t fragLength);

// Bodies: bytes after the 16-byte header up to the fragment length minus
// any security trailer.  False when a count does not fit.
ZAV_API bool DecodeBind(const uint8_t* body, size_t length, BindBody* out);
ZAV_API bool DecodeBindAck(const uint8_t* body, size_t length, BindAckBody* out);

struct RequestFields {
    uint32_t allocHint = 0;
    uint16_t contextId = 0;
    uint16_t opnum = 0;
    size_t stubOffset = 0;  // within the body
};
ZAV_API bool DecodeRequest(const Header& h, const uint8_t* body, size_t length, RequestFields* out);
struct ResponseFields {
    uint32_t allocHint = 0;
    uint16_t contextId = 0;
    uint32_t status = 0;  // faults only
    size_t stubOffset = 0;
};
ZAV_API bool DecodeResponse(const Header& h, const uint8_t* body, size_t length, ResponseFields* out);

}  // namespace dcerpc
