// The machine's port settings (rpc/endpoint_ports.h).
#include "rpc/endpoint_ports.h"

#include "platform/registry_api.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Reads the client's port settings from the registry afresh on each call and turns them into
// numbers for the connection code. A missing or malformed setting becomes 0, which callers take as
// "not set".
constexpr const char* kClientKey = "SOFTWARE\\Orvanta\\Sonvale\\Client";

bool ReadDword(const char* name, DWORD* value)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kClientKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD type = 0, size = sizeof *value;
    LONG rc = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    // A value of another type or length counts as missing, so callers use *value only when this
    // returns true.
    return rc == ERROR_SUCCESS && type == REG_DWORD && size == sizeof *value;
}

} // namespace

long GetEndpointPortOffset()
{
    DWORD value = 0;
    // The stored bits are read as signed: 0xFFFFFF9C gives -100.
    return ReadDword("EndpointPortOffset", &value) ? long(int32_t(value)) : 0;
}

void ApplyEndpointPortOffset(char* endpoint)
{
    if (!endpoint || !*endpoint) return;
    const long offset = GetEndpointPortOffset();
    if (offset == 0) return;
    char* end = nullptr;
    const long port = std::strtol(endpoint, &end, 10);
    if (*end || endpoint[0] < '0' || endpoint[0] > '9') return;
    const long moved = port + offset;
    // Port 2000 with offset -2000 would become 0, so the text stays "2000".
    if (moved < 1 || moved > 65535) return;
    std::snprintf(endpoint, 51, "%ld", moved);
}

int GetMachineTunnelPort(bool secure)
{
    DWORD value = 0;
    if (!ReadDword(secure ? "HttpsTunnelPort" : "HttpTunnelPort", &value)) return 0;
    return value >= 1 && value <= 65535 ? int(value) : 0;
}
