// Fuzz target: the installed state's reader.  The input is the state
// file's bytes as anyone may have left them in the client folder; a state
// that reads must format back to the same text, with plain names and
// versions without blanks, each name once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "autoupgrade/au_installed.cpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    patchwell::InstalledState state;
    if (!patchwell::ParseInstalledState(text, &state)) return 0;
    for (const patchwell::InstalledItem& item : state.items) {
        if (!patchwell::IsPlainItemName(item.name) || !patchwell::IsStateVersion(item.version)) std::abort();
        if (patchwell::FindInstalled(state, item.name) != &item) std::abort();
    }
    if (patchwell::FormatInstalledState(state) != text) std::abort();
    return 0;
}
