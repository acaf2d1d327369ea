// Security trailers and sealed fragments.
#include "rpcrt/ntlm_rpc.h"

#include <string.h>

#include <cstring>

namespace dcerpc {

namespace {

// Writes the whole size into header bytes 8-9 and the length of the auth value alone, without its
// 8-byte trailer, into bytes 10-11, low byte first: a size of 300 (0x012C) gives 2C 01. It reads
// the vector's current size, so it has to run after the last byte is appended.
void SetLengths(std::vector<uint8_t>* pdu, size_t authLength)
{
    (*pdu)[8] = uint8_t(pdu->size());
    (*pdu)[9] = uint8_t(pdu->size() >> 8);
    (*pdu)[10] = uint8_t(authLength);
    (*pdu)[11] = uint8_t(authLength >> 8);
}

// Only records padLength; the caller has already appended that many bytes.
void PutTrailer(std::vector<uint8_t>* pdu, uint8_t padLength, uint32_t contextId)
{
    pdu->push_back(ntlm::kAuthTypeNtlm);
    pdu->push_back(ntlm::kAuthLevelPrivacy);
    pdu->push_back(padLength);
    pdu->push_back(0);
    for (int i = 0; i < 4; ++i) pdu->push_back(uint8_t(contextId >> (8 * i)));
}

}  // namespace

bool ParseAuthTrailer(const uint8_t* pdu, const Header& h, AuthTrailer* out)
{
    // The sum is taken in size_t, so it cannot wrap, and it keeps the subtraction below from
    // reaching into the common header.
    if (h.authLength == 0 || size_t(h.fragLength) < kHeaderSize + kAuthTrailerSize + h.authLength) return false;
    // Located from the end: with fragLength 100 and authLength 16 the trailer starts at 76 and its
    // value at 84.
    const size_t at = size_t(h.fragLength) - h.authLength - kAuthTrailerSize;
    const uint8_t* t = pdu + at;
    out->type = t[0];
    out->level = t[1];
    out->padLength = t[2];
    out->contextId = uint32_t(t[4]) | uint32_t(t[5]) << 8 | uint32_t(t[6]) << 16 | uint32_t(t[7]) << 24;
    out->offset = at;
    // Points into the PDU, so it is valid only as long as that buffer.
    out->value = t + kAuthTrailerSize;
    out->valueLength = h.authLength;
    return true;
}

void AppendAuthValue(std::vector<uint8_t>* pdu, uint32_t contextId, const std::vector<uint8_t>& value)
{
    // The outer % 4 turns a pad of 4 into 0: a size of 30 gets 2 bytes, a size of 32 none.
    uint8_t pad = uint8_t((4 - pdu->size() % 4) % 4);
    pdu->insert(pdu->end(), pad, 0);
    PutTrailer(pdu, pad, contextId);
    pdu->insert(pdu->end(), value.begin(), value.end());
    SetLengths(pdu, value.size());
}

std::vector<uint8_t> EncodeAuth3(uint32_t callId, uint32_t contextId, const std::vector<uint8_t>& value)
{
    std::vector<uint8_t> pdu(kHeaderSize + 4, 0);  // four bytes of padding before the trailer
    pdu[0] = 5;
    pdu[2] = kAuth3;
    pdu[3] = kFlagFirstFrag | kFlagLastFrag;
    pdu[4] = 0x10;
    for (int i = 0; i < 4; ++i) pdu[12 + i] = uint8_t(callId >> (8 * i));
    // Pad length 0: the four bytes above count as body, not as auth padding.
    PutTrailer(&pdu, 0, contextId);
    pdu.insert(pdu.end(), value.begin(), value.end());
    SetLengths(&pdu, value.size());
    return pdu;
}

size_t SealFragment(uint8_t* pdu, size_t stubOffset, size_t stubLength, uint32_t contextId,
                    ntlm::SecurityContext* context, const iovec* from, size_t count)
{
    // A 20-byte stub at offset 24 gets 12 bytes of padding, so the encrypted range ends at 56 and
    // the fragment is 80 bytes long.
    const uint8_t pad = uint8_t((16 - stubLength % 16) % 16);
    const size_t encEnd = stubOffset + stubLength + pad;
    const size_t length = encEnd + kAuthTrailerSize + ntlm::kSignatureSize;
    std::memset(pdu + stubOffset + stubLength, 0, pad);
    uint8_t* t = pdu + encEnd;
    t[0] = ntlm::kAuthTypeNtlm;
    t[1] = ntlm::kAuthLevelPrivacy;
    t[2] = pad;
    t[3] = 0;
    for (int i = 0; i < 4; ++i) t[4 + i] = uint8_t(contextId >> (8 * i));
    // Set before BeginSeal, because the header is signed: a length changed later would no longer
    // match the signature.
    pdu[8] = uint8_t(length);
    pdu[9] = uint8_t(length >> 8);
    pdu[10] = uint8_t(ntlm::kSignatureSize);
    pdu[11] = 0;
    context->BeginSeal(pdu, stubOffset);
    uint8_t* to = pdu + stubOffset;
    if (count == 0) {
        context->SealPart(to, to, stubLength);
    } else {
        for (size_t i = 0; i < count; ++i) {
            context->SealPart(static_cast<const uint8_t*>(from[i].iov_base), to, from[i].iov_len);
            to += from[i].iov_len;
        }
    }
    // RC4 is a running key stream, so the padding has to follow the stub, in the order the reader
    // decrypts.
    context->SealPart(pdu + stubOffset + stubLength, pdu + stubOffset + stubLength, pad);
    context->EndSeal(t, kAuthTrailerSize, pdu + encEnd + kAuthTrailerSize);
    return length;
}

void SealFragment(std::vector<uint8_t>* pdu, size_t stubOffset, uint32_t contextId, ntlm::SecurityContext* context)
{
    const size_t stubLength = pdu->size() - stubOffset;
    const size_t needed = SealedFragmentLength(stubOffset, stubLength);
    // The stub is still clear text here and may carry a secret: the clear
    // bytes a move leaves behind are wiped.
    if (pdu->capacity() < needed) {
        // Moved by hand, since a resize that reallocates would free the old block with the clear
        // stub still in it.
        std::vector<uint8_t> room;
        room.reserve(needed);
        room.assign(pdu->begin(), pdu->end());
        explicit_bzero(pdu->data(), pdu->size());
        pdu->swap(room);
    }
    // Stays within the capacity secured above, so nothing moves here.
    pdu->resize(needed);
    SealFragment(pdu->data(), stubOffset, stubLength, contextId, context);
}

bool SealedFragmentReader::Open(uint8_t* pdu, const Header& h, size_t stubOffset, ntlm::SecurityContext* context)
{
    AuthTrailer t;
    // The order matters: t is filled only when parsing succeeds, and the offset is compared with
    // stubOffset before the subtraction, which would otherwise wrap.
    if (!ParseAuthTrailer(pdu, h, &t) || t.type != ntlm::kAuthTypeNtlm || t.level != ntlm::kAuthLevelPrivacy ||
        t.valueLength != ntlm::kSignatureSize || t.offset < stubOffset || t.offset - stubOffset < t.padLength)
        return false;
    pdu_ = pdu;
    context_ = context;
    at_ = stubOffset;
    encEnd_ = t.offset;
    stubLength_ = t.offset - stubOffset - t.padLength;
    signedEnd_ = size_t(h.fragLength) - ntlm::kSignatureSize;
    // Begun only after every check has passed, so a refused fragment leaves the context's keys and
    // sequence untouched.
    context->BeginUnseal(pdu, stubOffset);
    return true;
}

// Does no bounds check: the lengths taken must not add up to more than stubLength().
void SealedFragmentReader::Take(uint8_t* to, size_t length)
{
    context_->UnsealPart(pdu_ + at_, to, length);
    at_ += length;
}

bool SealedFragmentReader::Close()
{
    // The padding, decrypted where it lies; then the trailer, signed clear.
    context_->UnsealPart(pdu_ + at_, pdu_ + at_, encEnd_ - at_);
    at_ = encEnd_;
    // Open accepted only a 16-byte value, so the signed tail is exactly the 8-byte trailer.
    return context_->EndUnseal(pdu_ + encEnd_, signedEnd_ - encEnd_, pdu_ + signedEnd_);
}

bool UnsealFragment(uint8_t* pdu, const Header& h, size_t stubOffset, ntlm::SecurityContext* context,
                    size_t* stubLength)
{
    SealedFragmentReader r;
    if (!r.Open(pdu, h, stubOffset, context)) return false;
    r.Take(pdu + stubOffset, r.stubLength());
    // On failure *stubLength is left alone, but the buffer has already been overwritten with
    // decrypted bytes.
    if (!r.Close()) return false;
    *stubLength = r.stubLength();
    return true;
}

}  // namespace dcerpc
