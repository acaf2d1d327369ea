// Fuzz target: the installed state's reader.  The input is the state
// file's bytes as anyone may have left them in the client folder; a state
// that reads must format back to the same text, with plain names and
// versions without blanks, each name once.  What is kept of any text (its
// well-formed records) holds only such records too, and of a text that
// reads, exactly what it says.
// fuzz-link: patchwell_objs
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "autoupgrade/au_installed.h"
#include "autoupgrade/au_plain_name.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const patchwell::InstalledState kept = patchwell::SalvageInstalledState(text);
    for (const patchwell::InstalledItem& item : kept.items) {
        if (!patchwell::IsRecordable(item.name, item.version)) std::abort();
        if (patchwell::FindInstalled(kept, item.name) != &item) std::abort();
    }
    patchwell::InstalledState back;
    if (!patchwell::ParseInstalledState(patchwell::FormatInstalledState(kept), &back) ||
        back.items.size() != kept.items.size())
        std::abort();
    patchwell::InstalledState state;
    if (!patchwell::ParseInstalledState(text, &state)) return 0;
    if (patchwell::FormatInstalledState(kept) != text) std::abort();
    for (const patchwell::InstalledItem& item : state.items) {
        if (!patchwell::IsPlainItemName(item.name) || !patchwell::IsStateVersion(item.version)) std::abort();
        if (patchwell::FindInstalled(state, item.name) != &item) std::abort();
    }
    if (patchwell::FormatInstalledState(state) != text) std::abort();
    return 0;
}
