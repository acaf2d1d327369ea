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
