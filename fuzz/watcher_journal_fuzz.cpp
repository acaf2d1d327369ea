// Fuzz target: the upgrade watcher's journal reader.  The input is the
// journal file's bytes as a killed run or anyone else may have left them;
// a journal that reads must format back to the same text, and every name in
// it must be a plain name.
// fuzz-link: patchwell_objs
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "autoupgrade/au_journal.h"
#include "autoupgrade/au_plain_name.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    patchwell::Journal journal;
    if (!patchwell::ParseJournal(text, &journal)) return 0;
    for (const patchwell::JournalEntry& e : journal.entries)
        if (!patchwell::IsPlainName(e.name)) std::abort();
    if (patchwell::FormatJournal(journal) != text) std::abort();
    return 0;
}
