// The security trailer of connection-oriented PDUs under NTLM: reading it,
// adding the handshake messages to bind, bind_ack and auth3, and sealing or
// unsealing request and response fragments at packet privacy (stub padded
// to 16 bytes, the whole PDU signed, the stub and its padding encrypted).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <sys/uio.h>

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

// The length of a sealed fragment whose header (up to the stub) takes
// stubOffset bytes and whose stub takes stubLength: the stub padded to 16,
// the trailer and the signature after it.
constexpr size_t SealedFragmentLength(size_t stubOffset, size_t stubLength)
{
    return stubOffset + (stubLength + 15) / 16 * 16 + kAuthTrailerSize + ntlm::kSignatureSize;
}

// Seals one request or response fragment where it lies, just before it is
// sent: `pdu` holds its header (the first stubOffset bytes) and room for
// SealedFragmentLength(stubOffset, stubLength) bytes in all.  The clear
// stub is read from the `count` parts of `from` in their order (the parts
// hold stubLength bytes together) and written encrypted after the header,
// without a copy of the clear text on the way; with no parts it lies in
// place already.  Adds the padding, the trailer and the signature and sets
// the lengths; answers the fragment's length.
ZAV_API size_t SealFragment(uint8_t* pdu, size_t stubOffset, size_t stubLength, uint32_t contextId,
                            ntlm::SecurityContext* context, const iovec* from = nullptr, size_t count = 0);
// The same for a fragment encoded whole into a vector of its own (stub
// from stubOffset to the end), which grows by the padding, the trailer and
// the signature (a move wipes the clear text it leaves behind).
ZAV_API void SealFragment(std::vector<uint8_t>* pdu, size_t stubOffset, uint32_t contextId,
                          ntlm::SecurityContext* context);

// One received request or response fragment checked and decrypted piece by
// piece, so that its stub lands where it belongs without a copy: Open
// checks the trailer (NTLM at packet privacy, lengths that fit) and signs
// the header; Take decrypts the next bytes of the plain stub to `to` (which
// may be where they lie); Close decrypts the padding and checks the
// signature.  Take all of stubLength() before Close.
class ZAV_API SealedFragmentReader {
public:
    bool Open(uint8_t* pdu, const Header& h, size_t stubOffset, ntlm::SecurityContext* context);
    size_t stubLength() const { return stubLength_; }
    void Take(uint8_t* to, size_t length);
    // False when the signature is bad: the bytes taken are not to be used.
    bool Close();

private:
    uint8_t* pdu_ = nullptr;
    ntlm::SecurityContext* context_ = nullptr;
    size_t at_ = 0;          // the next encrypted byte
    size_t encEnd_ = 0;      // the end of the encrypted bytes (the trailer's offset)
    size_t stubLength_ = 0;  // without the padding
    size_t signedEnd_ = 0;   // where the signature begins
};

// Checks one received request or response fragment and decrypts it in
// place; *stubLength is the plain stub without its padding.  False when the
// trailer is missing, not NTLM at packet privacy, or the signature is bad.
ZAV_API bool UnsealFragment(uint8_t* pdu, const Header& h, size_t stubOffset, ntlm::SecurityContext* context,
                            size_t* stubLength);

}  // namespace dcerpc
