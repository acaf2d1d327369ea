// UUIDs as the RPC run time handles them: the Windows GUID layout, its text
// form "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", and the 16-byte little-endian
// form that NDR puts on the wire.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/export.h"
#include "platform/wintypes.h"

#ifndef ZAV_GUID_DEFINED
#define ZAV_GUID_DEFINED
struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
using UUID = GUID;
static_assert(sizeof(GUID) == 16);
#endif

inline bool operator==(const GUID& a, const GUID& b)
{
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::string_view(reinterpret_cast<const char*>(a.Data4), 8) ==
               std::string_view(reinterpret_cast<const char*>(b.Data4), 8);
}

// Parses the 36-character text form (either case); false when malformed.
ZAV_API bool ParseUuid(std::string_view text, GUID* out);
// Lower-case text form.
ZAV_API std::string FormatUuid(const GUID& uuid);
ZAV_API void UuidToWire(const GUID& uuid, uint8_t out[16]);
ZAV_API GUID UuidFromWire(const uint8_t in[16]);

// The run time's own calls: 0 or RPC_S_INVALID_STRING_UUID; the string from
// UuidToStringA is freed with RpcStringFreeA.
ZAV_API int32_t UuidFromStringA(const unsigned char* text, UUID* out);
ZAV_API int32_t UuidToStringA(const UUID* uuid, unsigned char** text);
ZAV_API int32_t UuidCreateNil(UUID* out);
