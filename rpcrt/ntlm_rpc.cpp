// Security trailers and sealed fragments.
#include "rpcrt/ntlm_rpc.h"

#include <string.h>

namespace dcerpc {

namespace {

void SetLengths(std::vector<uint8_t>* pdu, size_t authLength)
{
    (*pdu)[8] = uint8_t(pdu->size());
    (*pdu)[9] = uint8_t(pdu->size() >> 8);
    (*pdu)[10] = uint8_t(authLength);
    (*pdu)[11] = uint8_t(authLength >> 8);
}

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
    if (h.authLength == 0 || size_t(h.fragLength) < kHeaderSize + kAuthTrailerSize + h.authLength) return false;
    const size_t at = size_t(h.fragLength) - h.authLength - kAuthTrailerSize;
    const uint8_t* t = pdu + at;
    out->type = t[0];
    out->level = t[1];
    out->padLength = t[2];
    out->contextId = uint32_t(t[4]) | uint32_t(t[5]) << 8 | uint32_t(t[6]) << 16 | uint32_t(t[7]) << 24;
    out->offset = at;
    out->value = t + kAuthTrailerSize;
    out->valueLength = h.authLength;
    return true;
}

void AppendAuthValue(std::vector<uint8_t>* pdu, uint32_t contextId, const std::vector<uint8_t>& value)
{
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
    PutTrailer(&pdu, 0, contextId);
    pdu.insert(pdu.end(), value.begin(), value.end());
    SetLengths(&pdu, value.size());
    return pdu;
}

void SealFragment(std::vector<uint8_t>* pdu, size_t stubOffset, uint32_t contextId, ntlm::SecurityContext* context)
{
    uint8_t pad = uint8_t((16 - (pdu->size() - stubOffset) % 16) % 16);
    // The stub is still clear text here and may carry a secret: the room
    // for the trailer is made at once, and the clear bytes the move leaves
    // behind are wiped.
    const size_t needed = pdu->size() + pad + kAuthTrailerSize + ntlm::kSignatureSize;
    if (pdu->capacity() < needed) {
        std::vector<uint8_t> room;
        room.reserve(needed);
        room.assign(pdu->begin(), pdu->end());
        explicit_bzero(pdu->data(), pdu->size());
        pdu->swap(room);
    }
    pdu->insert(pdu->end(), pad, 0);
    const size_t encLength = pdu->size() - stubOffset;
    PutTrailer(pdu, pad, contextId);
    pdu->insert(pdu->end(), ntlm::kSignatureSize, 0);
    SetLengths(pdu, ntlm::kSignatureSize);
    context->SealPdu(pdu->data(), pdu->size(), stubOffset, encLength);
}

bool UnsealFragment(uint8_t* pdu, const Header& h, size_t stubOffset, ntlm::SecurityContext* context,
                    size_t* stubLength)
{
    AuthTrailer t;
    if (!ParseAuthTrailer(pdu, h, &t) || t.type != ntlm::kAuthTypeNtlm || t.level != ntlm::kAuthLevelPrivacy ||
        t.valueLength != ntlm::kSignatureSize || t.offset < stubOffset || t.offset - stubOffset < t.padLength)
        return false;
    if (!context->UnsealPdu(pdu, h.fragLength, stubOffset, t.offset - stubOffset)) return false;
    *stubLength = t.offset - stubOffset - t.padLength;
    return true;
}

}  // namespace dcerpc
