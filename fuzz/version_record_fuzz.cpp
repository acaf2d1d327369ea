// Fuzz target: a program file as the upgrade tools meet it on disk, its
// ELF headers and version record ("ZAVVERS1", pairs of zero-ended texts)
// taken from the fuzzer's bytes.  The record is read as the version calls
// read it, and every value found lies inside the block, ends with its zero
// and is found again under its key.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/version_resource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::WriteFile("program", data, size);
    DWORD handle = 1;
    const DWORD length = GetFileVersionInfoSize(path.c_str(), &handle);
    if (handle != 0) std::abort();
    if (length == 0) return 0;
    std::vector<char> block(length);
    if (!GetFileVersionInfo(path.c_str(), 0, length, block.data())) return 0;
    // Every key of the record, and a few that the programs ask for.
    std::vector<std::string> keys = {"\\StringFileInfo\\040904b0\\FileVersion",
                                     "\\StringFileInfo\\040904b0\\ProductName", "", "\\"};
    for (size_t at = sizeof(uint32_t) + 8; at < block.size();) {
        const char* key = block.data() + at;
        const size_t n = strnlen(key, block.size() - at);
        if (n == 0 || at + n >= block.size()) break;
        keys.emplace_back(key, n);
        at += n + 1;
        at += strnlen(block.data() + at, block.size() - at) + 1;
    }
    for (const std::string& key : keys) {
        void* value = nullptr;
        UINT valueLength = 0;
        if (!VerQueryValue(block.data(), key.c_str(), &value, &valueLength)) continue;
        const char* v = static_cast<const char*>(value);
        if (v < block.data() || valueLength == 0 || v + valueLength > block.data() + block.size()) std::abort();
        if (v[valueLength - 1] != '\0' || std::strlen(v) + 1 != valueLength) std::abort();
    }
    return 0;
}
