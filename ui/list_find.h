// The list control's find: which cell matches a search text, and which row
// the search visits next, wrapping round the list.
#pragma once

#include "platform/cstring.h"
#include "platform/export.h"

#include <functional>

// The next word of `text` from `pos`, split at every single space (two
// spaces in a row give an empty word); 0 when the text is used up.
int GetNextWord(const CString& text, int& pos, CString& word);
// Whole word: one word equals the search text; else the cell contains it.
// Without match case, case is ignored.
bool CompareForFindReplace(const CString& cell, const CString& search, bool matchCase,
                           bool wholeWord);

struct ListFindHit {
    int row = -1;
    int column = -1;
};
using ListCellText = std::function<CString(int row, int column)>;
// Searches from the row after `start` (before it, upwards) round to `start`
// itself, which is tested last; cells of a row from column 0.
ListFindHit FindNextListCell(int rowCount, int columnCount, int start, bool down,
                             const CString& search, bool matchCase, bool wholeWord,
                             const ListCellText& cell);
