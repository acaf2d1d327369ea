// The saved positions of the client programs' windows.  The values are the
// records' bytes as they are laid out in memory (little-endian 32-bit).
#include "common/window_placement.h"

#include "common/registry.h"
#include "common/vocab.h"

#include <cstring>
#include <vector>

namespace {

// Stores window positions as raw record bytes in the current user's registry, under a key for each
// client program. The four public functions only choose the value name and record size; LoadBlob
// and SaveBlob do the work, and both get their path from ProgramKey.
constexpr const char* kMainFramePlacement = "MainFramePlacement";

bool ProgramKey(int program, CString& path)
{
    // The number is checked before it indexes AppNames; on failure the path is left alone.
    if (program < 0 || program >= ZAV_CLIENT_PROGRAMS)
        return false;
    path = CString(ZAV_REGISTRY_ROOT) + "\\Client\\" + AppNames[program];
    return true;
}

// Reads a binary value that must be exactly size bytes; the output is
// written only then.
int LoadBlob(int program, const char* name, void* out, int size)
{
    CString path;
    if (out == nullptr || name == nullptr || !ProgramKey(program, path))
        return 0;
    CRegistry reg(path, HKEY_CURRENT_USER, 1, 0);
    if (!reg.GetOpened())
        return 0;
    DWORD type = 0;
    DWORD length = 0;
    // The first query passes no buffer and asks only for the length. A 44-byte value is refused
    // when a 16-byte RECT is wanted.
    if (RegQueryValueEx(reg.GetHandle(), name, nullptr, &type, nullptr, &length) != ERROR_SUCCESS ||
        length != static_cast<DWORD>(size))
        return 0;
    std::vector<BYTE> data(length);
    // The value may change between the two queries, so the result and length are checked again
    // before anything reaches the caller's record.
    if (RegQueryValueEx(reg.GetHandle(), name, nullptr, &type, data.data(), &length) !=
            ERROR_SUCCESS ||
        length != static_cast<DWORD>(size))
        return 0;
    std::memcpy(out, data.data(), data.size());
    return 1;
}

int SaveBlob(int program, const char* name, const void* data, int size)
{
    CString path;
    if (data == nullptr || name == nullptr || !ProgramKey(program, path))
        return 0;
    CRegistry reg(path, HKEY_CURRENT_USER, 1, 0);
    if (!reg.GetOpened())
        return 0;
    std::vector<BYTE> copy(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + size);
    return reg.SetValue(name, copy.data(), size);
}

} // namespace

int LoadMainWindowPlacement(int program, RECT* rect)
{
    return LoadBlob(program, kMainFramePlacement, rect, sizeof(RECT));
}

int SaveMainWindowPlacement(int program, RECT* rect)
{
    return SaveBlob(program, kMainFramePlacement, rect, sizeof(RECT));
}

// A window should not use the main frame's value name, since both would then write to the same
// value with different sizes.
int LoadWindowPlacement(const char* valueName, int program, WINDOWPLACEMENT* placement)
{
    return LoadBlob(program, valueName, placement, sizeof(WINDOWPLACEMENT));
}

int SaveWindowPlacement(const char* valueName, int program, WINDOWPLACEMENT* placement)
{
    return SaveBlob(program, valueName, placement, sizeof(WINDOWPLACEMENT));
}
