// The look-up shared by the vocabulary getters: entries by list and index.
#include "common/vocab_table.h"

// Resolves a list and an index to display text by scanning one flat table. The first matching row
// wins, so rows of different lists may be mixed, and LoadVocabText combines this search with
// VocabEntryText.
const VocabEntry* FindVocabEntry(VocabList list, int index)
{
    for (std::size_t i = 0; i < g_vocabEntries_count; ++i) {
        const VocabEntry& e = g_vocabEntries[i];
        if (e.list == list && e.index == index)
            return &e;
    }
    return nullptr;
}

int VocabListSize(VocabList list)
{
    int count = 0;
    for (std::size_t i = 0; i < g_vocabEntries_count; ++i)
        if (g_vocabEntries[i].list == list)
            ++count;
    return count;
}

CString VocabEntryText(const VocabEntry& entry)
{
    CString text;
    if (entry.stringId != 0)
        text.LoadString(static_cast<UINT>(entry.stringId));
    else
        text = entry.text;
    return text;
}

const char* LoadVocabText(VocabList list, int index, CString& buffer)
{
    // The buffer is assigned only on a hit, which is how the getters keep their previous text.
    if (const VocabEntry* entry = FindVocabEntry(list, index))
        buffer = VocabEntryText(*entry);
    return buffer.GetString();
}
