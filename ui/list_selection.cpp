// Row choices of the list controls.
#include "ui/list_selection.h"

#include "platform/codepage.h"

// Picks row positions for list controls from plain counts, indexes and texts, without touching a
// control or keeping state. For insertion, the data must already ascend; a value goes after its
// equals, so 3 into 1, 3, 3, 7 gives 3.
int InsertPositionByItemData(const std::vector<intptr_t>& data, intptr_t value)
{
    for (size_t i = 0; i < data.size(); ++i)
        if (data[i] > value)
            return static_cast<int>(i);
    return static_cast<int>(data.size());
}

// Differs from the signed form for values with the top bit set, which sort last here instead of
// first.
int InsertPositionByItemDataUnsigned(const std::vector<uintptr_t>& data, uintptr_t value)
{
    for (size_t i = 0; i < data.size(); ++i)
        if (data[i] > value)
            return static_cast<int>(i);
    return static_cast<int>(data.size());
}

// Later tests override earlier ones, so their order matters. With 5 rows, row 2 stays 2, while 5
// and 7 both give 4.
int ChooseRowAfterDelete(int rowCount, int row)
{
    int choice = row;
    if (rowCount == -1 || row == -1)
        choice = 0;
    if (rowCount == 0)
        choice = -1;
    if (rowCount == 1)
        choice = 0;
    if (row == rowCount)
        choice = row - 1;
    if (choice > rowCount)
        choice = rowCount - 1;
    return choice;
}

int ChooseEntryAfterDelete(int count, int index, bool& select)
{
    select = true;
    if (count == -1 || index == -1) {
        // With no known count or index, entry 0 is returned but the caller is told not to select
        // it.
        select = false;
        return 0;
    }
    if (count == 0)
        return -1;
    if (count == 1)
        return 0;
    if (index == count)
        return index - 1;
    if (index > count)
        return count - 1;
    return index;
}

int ReselectAfterRemoval(int remaining, int row)
{
    if (remaining <= 0)
        return -1;
    return row < remaining ? row : remaining - 1;
}

int FindEntryByPrefix(const std::vector<CString>& entries, const CString& prefix)
{
    for (size_t i = 0; i < entries.size(); ++i) {
        const CString& e = entries[i];
        // Skipping shorter entries keeps the index below in range. An empty prefix matches the
        // first entry.
        if (e.GetLength() < prefix.GetLength())
            continue;
        bool same = true;
        for (int k = 0; k < prefix.GetLength() && same; ++k)
            same = ToLower1252(e[k]) == ToLower1252(prefix[k]);
        if (same)
            return static_cast<int>(i);
    }
    return -1;
}
