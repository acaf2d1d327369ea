// Column display: the table copy, the displayed columns and the display list
// text.  A display list comes from a saved report that other users can edit,
// so its tokens and its length are checked before they are used.
#include "ui/list_ctrl_display.h"

#include "platform/cstring.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Keeps two parallel tables: the columns a list may show, copied once from the caller, and the
// ones it shows now, in order. Both have the same fixed number of slots and are not resized
// afterwards; the display count tells how many slots of the second are in use. A display text is
// parsed into the second table by looking up each token in the first, and is written back from the
// tokens and widths held there. Indexes therefore mean display positions, except in the lookups on
// the possible columns.
CListCtrlDisplay::CListCtrlDisplay(int columnCount, const _ListCtrlDisplayItem* columns,
                                   int /*defaultCount*/, const _ListCtrlDisplayItem* /*defaults*/,
                                   int displayCount, const _ListCtrlDisplayItem* displayed)
{
    // At least one slot exists, so a column count of 0 or less gives a table of one zero-filled
    // row.
    m_nCapacity = columnCount > 0 ? columnCount : 1;
    m_nColumnCount = m_nCapacity;
    m_columns.assign(static_cast<size_t>(m_nCapacity), _ListCtrlDisplayItem{});
    if (columns)
        for (int i = 0; i < m_nCapacity && i < columnCount; ++i)
            m_columns[static_cast<size_t>(i)] = columns[i];
    m_displayed.assign(static_cast<size_t>(m_nCapacity), _ListCtrlDisplayItem{});
    // More displayed rows than slots are cut off: with 3 columns and 5 displayed rows, the first 3
    // are kept.
    const int shown = displayed && displayCount > 0 ? std::min(m_nCapacity, displayCount) : 0;
    for (int i = 0; i < shown; ++i)
        m_displayed[static_cast<size_t>(i)] = displayed[i];
    m_nDisplayCount = shown;
}

CListCtrlDisplay::~CListCtrlDisplay()
{
    m_nColumnCount = 0;
    m_nDisplayCount = 0;
}

int CListCtrlDisplay::GetCtrlColumn(int index, _ListCtrlDisplayItem* row) const
{
    if (index < 0 || index >= m_nColumnCount || !row)
        return 0;
    *row = m_columns[static_cast<size_t>(index)];
    return 1;
}

int CListCtrlDisplay::GetCtrlColumnByToken(int token, _ListCtrlDisplayItem* row) const
{
    for (int i = 0; i < m_nColumnCount; ++i)
        if (m_columns[static_cast<size_t>(i)].nToken == token) {
            if (row)
                *row = m_columns[static_cast<size_t>(i)];
            return 1;
        }
    return 0;
}

int CListCtrlDisplay::GetDisplayColumn(int index, _ListCtrlDisplayItem* row) const
{
    if (index < 0 || index >= m_nDisplayCount || !row)
        return 0;
    *row = m_displayed[static_cast<size_t>(index)];
    return 1;
}

// The pointer leads into this object's own table, so it must not outlive the object. With a
// repeated token the first row wins.
const char* CListCtrlDisplay::FindCtrlTokenName(int token) const
{
    for (int i = 0; i < m_nColumnCount; ++i)
        if (m_columns[static_cast<size_t>(i)].nToken == token)
            return m_columns[static_cast<size_t>(i)].szName;
    return nullptr;
}

// -1 stands for a bad index; ColumnToToken reports the failure apart from the token instead.
int CListCtrlDisplay::GetDisplayColToken(int index) const
{
    if (index < 0 || index >= m_nDisplayCount)
        return -1;
    return m_displayed[static_cast<size_t>(index)].nToken;
}

int CListCtrlDisplay::ColumnToToken(int index, int* token) const
{
    if (index < 0 || index >= m_nDisplayCount || !token)
        return 0;
    *token = m_displayed[static_cast<size_t>(index)].nToken;
    return 1;
}

// A null index turns this into a plain test of whether the token is displayed; otherwise a miss
// sets it to -1.
int CListCtrlDisplay::TokenToColumn(int* index, int token) const
{
    for (int i = 0; i < m_nDisplayCount; ++i)
        if (m_displayed[static_cast<size_t>(i)].nToken == token) {
            if (index)
                *index = i;
            return 1;
        }
    if (index)
        *index = -1;
    return 0;
}

int CListCtrlDisplay::SetColumnWidth(int index, int width)
{
    if (index < 0 || index >= m_nDisplayCount)
        return 0;
    m_displayed[static_cast<size_t>(index)].nWidth = width;
    return 1;
}

int CListCtrlDisplay::SetDisplayList(const char* text)
{
    // The old display is dropped before parsing, so a null or empty text leaves no columns and
    // still returns 1.
    m_nDisplayCount = 0;
    CString rest(text ? text : "");
    int complete = 1;
    while (!rest.IsEmpty()) {
        const int comma = rest.Find(',');
        // A lone last token ends here: "0,6,1" keeps the pair 0,6 and returns 0.
        if (comma < 0)
            return 0;
        const int token = std::atoi(rest.Left(comma));
        rest = rest.Mid(comma + 1);
        int width;
        const int next = rest.Find(',');
        // The last width has no comma after it, or just a trailing one; "0,6" and "0,6," both give
        // token 0 with width 6.
        if (next < 0 || next == rest.GetLength() - 1) {
            width = std::atoi(rest.Left(next < 0 ? rest.GetLength() : next));
            rest.Empty();
        } else {
            width = std::atoi(rest.Left(next));
            rest = rest.Mid(next + 1);
        }
        const char* name = FindCtrlTokenName(token);
        if (!name) {
            complete = 0;   // a column this table does not have: skipped
            continue;
        }
        // This bound keeps the index below inside the table. It is tested after the token lookup,
        // so unknown tokens use up no slot, while repeated ones take one each.
        if (m_nDisplayCount >= m_nCapacity) {
            complete = 0;   // more pairs than columns: the rest is ignored
            continue;
        }
        _ListCtrlDisplayItem& row = m_displayed[static_cast<size_t>(m_nDisplayCount++)];
        row = _ListCtrlDisplayItem{};
        row.nToken = token;
        // The row was zeroed just before, so copying at most 99 bytes leaves the name terminated.
        std::strncpy(row.szName, name, sizeof(row.szName) - 1);
        row.nWidth = width;
    }
    return complete;
}

int CListCtrlDisplay::GetDisplayList(char* buffer, int size) const
{
    CString text;
    for (int i = 0; i < m_nDisplayCount; ++i) {
        const _ListCtrlDisplayItem& row = m_displayed[static_cast<size_t>(i)];
        text.AppendFormat(i == 0 ? "%d,%d" : ",%d,%d", row.nToken, row.nWidth);
    }
    // The terminator needs a byte too: "0,6" fits a size of 4 but not 3.
    if (!buffer || text.GetLength() >= size)
        return 0;
    std::memcpy(buffer, text.GetString(), static_cast<size_t>(text.GetLength()) + 1);
    return 1;
}
