// Fuzz target: the upgrade watcher's journal reader.  The input is the
// journal file's bytes as a killed run or anyone else may have left them;
// a journal that reads must format back to the same text, and every name in
// it must be a plain name.
// fuzz-link: patchwell_objs
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "autoupgrade/au_plain_name.h"
#include "autoupgrade/vigilo_journal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    vigilo::Journal journal;
    if (!vigilo::ParseJournal(text, &journal)) return 0;
    for (const vigilo::JournalEntry& e : journal.entries)
        if (!vigilo::IsPlainName(e.name)) std::abort();
    if (vigilo::FormatJournal(journal) != text) std::abort();
    return 0;
}
