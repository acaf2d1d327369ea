// The column display of a list: which of a fixed table of possible columns
// a list shows, in which order and how wide, kept as a text of token and
// width pairs ("0,6,1,7,18,35").  Also the table of the job list's 54
// possible columns.
#pragma once

#include "platform/export.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct _ListCtrlDisplayItem {
    int32_t nToken;
    char szName[100];
    int32_t nTitleStringId;
    int32_t nWidth;
};
static_assert(sizeof(_ListCtrlDisplayItem) == 112);

// The job list's possible columns; the names are empty until the program
// fills them at start-up.
constexpr int QUILLET_ALL_LIST_COUNT = 54;
extern "C++" ZAV_API _ListCtrlDisplayItem QuilletAllList[QUILLET_ALL_LIST_COUNT];
extern ZAV_API const std::size_t QuilletAllList_count;

class ZAV_API CListCtrlDisplay {
public:
    // The default count and table are reserved: no default rows are kept.
    CListCtrlDisplay(int columnCount, const _ListCtrlDisplayItem* columns, int defaultCount,
                     const _ListCtrlDisplayItem* defaults, int displayCount,
                     const _ListCtrlDisplayItem* displayed);
    ~CListCtrlDisplay();
    CListCtrlDisplay(const CListCtrlDisplay&) = delete;
    CListCtrlDisplay& operator=(const CListCtrlDisplay&) = delete;

    int GetCtrlCount() const { return m_nColumnCount; }
    int GetDefaultCount() const { return 0; }
    int GetDisplayCount() const { return m_nDisplayCount; }

    int GetCtrlColumn(int index, _ListCtrlDisplayItem* row) const;
    int GetCtrlColumnByToken(int token, _ListCtrlDisplayItem* row) const;
    int GetDisplayColumn(int index, _ListCtrlDisplayItem* row) const;
    const char* FindCtrlTokenName(int token) const;
    int GetDisplayColToken(int index) const;
    int ColumnToToken(int index, int* token) const;
    int TokenToColumn(int* index, int token) const;
    int SetColumnWidth(int index, int width);

    // Reads the pairs into the displayed columns: 1 when the text was read
    // whole, 0 when its last token has no width (the complete pairs before
    // it stay).  A token that the table lacks is skipped and pairs beyond
    // the capacity are ignored; the result is then 0 as well.
    int SetDisplayList(const char* text);
    // 1 with the pairs written, 0 (buffer untouched) when they do not fit.
    int GetDisplayList(char* buffer, int size) const;

private:
    std::vector<_ListCtrlDisplayItem> m_columns;
    std::vector<_ListCtrlDisplayItem> m_displayed;
    int m_nColumnCount = 0;
    int m_nDisplayCount = 0;
    int m_nCapacity = 0;
};
