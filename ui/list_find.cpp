// Find matching and the search order of the list control.
#include "ui/list_find.h"

#include "platform/codepage.h"

// Searches the cells of a list row by row, starting beside a given row and wrapping round, and
// returns the first match in that order. Cell texts come through a callback, and each is compared
// whole, by substring or word by word. The position passed by reference carries the word splitting
// from call to call.
int GetNextWord(const CString& text, int& pos, CString& word)
{
    if (pos > text.GetLength())
        return 0;
    const int space = text.Find(' ', pos);
    if (space < 0) {
        word = text.Mid(pos);
        // One past the length marks the end, because a position equal to the length still yields a
        // last empty word, as after the blank in "a ".
        pos = text.GetLength() + 1;
    } else {
        word = text.Mid(pos, space - pos);
        pos = space + 1;
    }
    return 1;
}

namespace {
CString Upper(const CString& text)
{
    CString out(text);
    for (int i = 0; i < out.GetLength(); ++i)
        out.SetAt(i, ToUpper1252(out[i]));
    return out;
}
}

bool CompareForFindReplace(const CString& cell, const CString& search, bool matchCase,
                           bool wholeWord)
{
    // Words never contain a blank, so a search text with one finds nothing here.
    if (wholeWord) {
        int pos = 0;
        CString word;
        while (GetNextWord(cell, pos, word))
            if (matchCase ? word == search : Upper(word) == Upper(search))
                return true;
        return false;
    }
    if (matchCase)
        return cell.Find(search.GetString()) >= 0;
    return Upper(cell).Find(Upper(search).GetString()) >= 0;
}

ListFindHit FindNextListCell(int rowCount, int columnCount, int start, bool down,
                             const CString& search, bool matchCase, bool wholeWord,
                             const ListCellText& cell)
{
    ListFindHit hit;
    if (rowCount <= 0 || columnCount <= 0)
        return hit;
    if (start < 0 || start >= rowCount)
        start = 0;
    for (int step = 1; step <= rowCount; ++step) {
        // With 5 rows and start 3, down visits 4, 0, 1, 2, 3 and up visits 2, 1, 0, 4, 3. Adding
        // the row count keeps the upward remainder from going negative.
        const int row = down ? (start + step) % rowCount : (start - step + rowCount) % rowCount;
        for (int col = 0; col < columnCount; ++col)
            if (CompareForFindReplace(cell(row, col), search, matchCase, wholeWord)) {
                hit.row = row;
                hit.column = col;
                return hit;
            }
    }
    return hit;
}
