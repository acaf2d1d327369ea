// UUID text and wire conversions for the RPC run time.
#include "rpcrt/uuid_util.h"

#include <cstdio>
#include <cstring>

namespace {
// Converts a GUID between its fields, its 36-character text and its 16 wire bytes. Parsing turns
// digit pairs into bytes in printed order and then builds the integer fields most significant byte
// first, while the wire functions move the same three fields least significant byte first. Data4
// is a plain byte string, so it is copied in order in both directions.
int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

bool ParseUuid(std::string_view text, GUID* out)
{
    // The fixed hyphen positions rely on this exact length; a text in braces is refused here.
    if (text.size() != 36) return false;
    uint8_t bytes[16];
    size_t b = 0;
    for (size_t i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return false;
            ++i;
            continue;
        }
        // The digit groups between hyphens have even lengths, so i + 1 stays inside the group and
        // is at most 35. A misplaced hyphen gives -1.
        int hi = HexValue(text[i]), lo = HexValue(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes[b++] = static_cast<uint8_t>(hi << 4 | lo);
        i += 2;
    }
    // First write to out: a refused text leaves it unchanged.
    out->Data1 = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    out->Data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
    out->Data3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
    std::memcpy(out->Data4, bytes + 8, 8);
    return true;
}

std::string FormatUuid(const GUID& u)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", u.Data1, u.Data2,
                  u.Data3, u.Data4[0], u.Data4[1], u.Data4[2], u.Data4[3], u.Data4[4], u.Data4[5], u.Data4[6],
                  u.Data4[7]);
    return buf;
}

void UuidToWire(const GUID& u, uint8_t out[16])
{
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(u.Data1 >> (8 * i));
    for (int i = 0; i < 2; ++i) out[4 + i] = static_cast<uint8_t>(u.Data2 >> (8 * i));
    for (int i = 0; i < 2; ++i) out[6 + i] = static_cast<uint8_t>(u.Data3 >> (8 * i));
    std::memcpy(out + 8, u.Data4, 8);
}

GUID UuidFromWire(const uint8_t in[16])
{
    GUID u{};
    for (int i = 0; i < 4; ++i) u.Data1 |= uint32_t(in[i]) << (8 * i);
    // Wire bytes 34 12 (hex) give 0x1234.
    u.Data2 = static_cast<uint16_t>(in[4] | in[5] << 8);
    u.Data3 = static_cast<uint16_t>(in[6] | in[7] << 8);
    std::memcpy(u.Data4, in + 8, 8);
    return u;
}
