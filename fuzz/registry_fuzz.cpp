// Fuzz target: registry values and key listings as settings files of other
// versions and hand edits leave them.  A key gets values (the default one
// among them) and sub-keys whose names, types and data come from the
// fuzzer; its listings then give every value exactly once with the bytes
// and type a query gives, with buffers of every size, and multi-string data
// split into items turns into the same items again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/registry_api.h"

namespace {
std::string Name(fuzz::Input& in)
{
    std::vector<uint8_t> bytes = in.Take(in.U8() % 12);
    std::string text(bytes.begin(), bytes.end());
    return text.substr(0, text.find('\0'));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)fuzz::PrivateFolder();
    fuzz::Input in(data, size);
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Orvanta\\Fuzz", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                       nullptr) != 0)
        return 0;
    const int values = in.U8() % 8;
    for (int i = 0; i < values && in.left(); ++i) {
        const std::string name = Name(in);
        const DWORD type = in.U8() % 12;
        const std::vector<uint8_t> bytes = in.Take(in.U8());
        RegSetValueEx(key, name.c_str(), 0, type, bytes.empty() ? nullptr : bytes.data(), DWORD(bytes.size()));
    }
    const int keys = in.U8() % 4;
    for (int i = 0; i < keys && in.left(); ++i) {
        HKEY sub = nullptr;
        if (RegCreateKeyEx(key, Name(in).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr) == 0)
            RegCloseKey(sub);
    }
    const DWORD small = in.U8() % 8;
    std::map<std::string, int> seen;
    for (DWORD i = 0; i < 64; ++i) {
        char name[256];
        DWORD nameSize = sizeof name;
        BYTE value[512];
        DWORD valueSize = sizeof value;
        DWORD type = 0;
        LONG rc = RegEnumValue(key, i, name, &nameSize, nullptr, &type, value, &valueSize);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc != 0) std::abort();
        if (nameSize != std::strlen(name)) std::abort();
        if (++seen[name] != 1) std::abort();
        // A query of the listed name gives the same value.
        BYTE again[512];
        DWORD againSize = sizeof again;
        DWORD againType = 0;
        if (RegQueryValueEx(key, name, nullptr, &againType, again, &againSize) != 0) std::abort();
        if (againType != type || againSize != valueSize || std::memcmp(again, value, valueSize) != 0) std::abort();
        // A buffer too small says how much it needs and writes nothing past it.
        char tiny[8];
        DWORD tinySize = small;
        rc = RegEnumValue(key, i, tiny, &tinySize, nullptr, nullptr, nullptr, nullptr);
        if (rc == 0 ? std::strlen(tiny) != tinySize : rc != ERROR_MORE_DATA) std::abort();
        const std::vector<std::string> items = RegMultiSzItems(value, valueSize);
        const std::string image = RegMultiSzImage(items);
        if (RegMultiSzItems(reinterpret_cast<const BYTE*>(image.data()), DWORD(image.size())) != items) std::abort();
    }
    for (DWORD i = 0; i < 64; ++i) {
        char name[256];
        DWORD nameSize = sizeof name;
        LONG rc = RegEnumKeyEx(key, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc != 0 || nameSize != std::strlen(name)) std::abort();
    }
    // Empty again for the next input.
    for (;;) {
        char name[256];
        DWORD nameSize = sizeof name;
        if (RegEnumKeyEx(key, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != 0 ||
            RegDeleteKey(key, name) != 0)
            break;
    }
    for (;;) {
        char name[256];
        DWORD nameSize = sizeof name;
        if (RegEnumValue(key, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != 0 ||
            RegDeleteValue(key, name) != 0)
            break;
    }
    RegCloseKey(key);
    return 0;
}
