// The security trailer of connection-oriented PDUs under NTLM: reading it,
// adding the handshake messages to bind, bind_ack and auth3, and sealing or
// unsealing request and response fragments at packet privacy (stub padded
// to 16 bytes, the whole PDU signed, the stub and its padding encrypted).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "rpcrt/dcerpc_pdu.h"
#include "platform/export.h"
#include "rpcrt/ntlm.h"

namespace dcerpc {

constexpr uint8_t kAuth3 = 16;
constexpr size_t kAuthTrailerSize = 8;  // auth type, level, pad length, reserved, context id

struct AuthTrailer {
    uint8_t type = 0;
    uint8_t level = 0;
    uint8_t padLength = 0;
    uint32_t contextId = 0;
    size_t offset = 0;  // of the trailer within the PDU
    const uint8_t* value = nullptr;
    size_t valueLength = 0;
};
// False when the PDU has no trailer or its lengths do not fit.
ZAV_API bool ParseAuthTrailer(const uint8_t* pdu, const Header& h, AuthTrailer* out);

// Appends a trailer (NTLM, packet privacy) with `value` to an encoded
// bind, bind_ack or auth3, padding the body to 4 bytes.
ZAV_API void AppendAuthValue(std::vector<uint8_t>* pdu, uint32_t contextId, const std::vector<uint8_t>& value);
ZAV_API std::vector<uint8_t> EncodeAuth3(uint32_t callId, uint32_t contextId, const std::vector<uint8_t>& value);

// Pads the stub (from stubOffset to the end) to 16, appends the trailer and
// the signature, fixes the lengths and seals.
ZAV_API void SealFragment(std::vector<uint8_t>* pdu, size_t stubOffset, uint32_t contextId,
                          ntlm::SecurityContext* context);
// Checks one received request or response fragment and decrypts it in
// place; *stubLength is the plain stub without its padding.  False when the
// trailer is missing, not NTLM at packet privacy, or the signature is bad.
ZAV_API bool UnsealFragment(uint8_t* pdu, const Header& h, size_t stubOffset, ntlm::SecurityContext* context,
                            size_t* stubLength);

}  // namespace dcerpc
