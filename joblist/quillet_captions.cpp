// The captions filled at start-up and the prompt marker test.
#include "joblist/quillet_captions.h"

#include <cctype>
#include <cstring>

#include "common/records.h"
#include "common/tmv_string.h"
#include "ui/list_ctrl_display.h"
#include "ui/sonvale_security.h"

// Turns string resources into fixed-size caption rows that the rest of the program reads as plain
// C strings. Column names are written into QuilletAllList, while the criteria and sort captions go
// into the two tables here through one shared filler. FillColumnCaptions overwrites every column
// name, so ApplyIdFieldCaptions has to run after it to put the user's field names on top.
char CriteriaCaptionTable[QUILLET_CRITERIA_CAPTION_ROWS][QUILLET_CRITERIA_CAPTION_SIZE];
char SortCaptionTable[QUILLET_SORT_CAPTION_ROWS][QUILLET_SORT_CAPTION_SIZE];

namespace {

// Copies at most size-1 bytes and always terminates.
void CopyBounded(char* to, std::size_t size, const char* from)
{
    std::size_t n = std::strlen(from);
    // One byte is kept for the terminator: 50 bytes into a row of 40 copies 39 and ends the text
    // at index 39.
    if (n >= size) n = size - 1;
    std::memcpy(to, from, n);
    to[n] = '\0';
}

void FillCaptionTable(int table, char* rows, int rowCount, std::size_t rowSize)
{
    for (std::size_t i = 0; i < g_quilletCaptionRows_count; ++i) {
        const QuilletCaptionRow& r = g_quilletCaptionRows[i];
        // Rows of the other table are passed over, and the range check keeps a bad row number from
        // writing outside the array.
        if (r.table != table || r.row < 0 || r.row >= rowCount) continue;
        const CTMVString text(r.stringId, 1);
        // The table is addressed as flat bytes: sort row 2 starts at 2 * 40 = 80.
        CopyBounded(rows + std::size_t(r.row) * rowSize, rowSize, text);
    }
}

_ListCtrlDisplayItem* ColumnRow(int token)
{
    for (_ListCtrlDisplayItem& row : QuilletAllList)
        if (row.nToken == token) return &row;
    return nullptr;
}

}  // namespace

void FillColumnCaptions()
{
    for (_ListCtrlDisplayItem& row : QuilletAllList) {
        const CTMVString text(row.nTitleStringId, 1);
        CopyBounded(row.szName, sizeof row.szName, text);
    }
}

void FillCriteriaCaptions()
{
    FillCaptionTable(0, &CriteriaCaptionTable[0][0], QUILLET_CRITERIA_CAPTION_ROWS, QUILLET_CRITERIA_CAPTION_SIZE);
}

void FillSortCaptions()
{
    FillCaptionTable(1, &SortCaptionTable[0][0], QUILLET_SORT_CAPTION_ROWS, QUILLET_SORT_CAPTION_SIZE);
}

void ApplyIdFieldCaptions(const SonvaleSecurity* rights)
{
    if (!rights) return;
    const CTMVString suffix(IDS_ID_FIELD_TEXT_SUFFIX, 1);
    for (int i = 0; i < ZAV_ID_FIELDS; ++i) {
        char name[ZAV_FIELD_SUBST_SIZE] = {};
        // A field without a name keeps its present caption, including one set by an earlier call.
        if (!rights->GetFieldSubst(i, name) || name[0] == '\0') continue;
        name[sizeof name - 1] = '\0';
        if (_ListCtrlDisplayItem* row = ColumnRow(QUILLET_ID_FIELD_TOKEN + i))
            CopyBounded(row->szName, sizeof row->szName, name);
        if (_ListCtrlDisplayItem* row = ColumnRow(QUILLET_ID_FIELD_TEXT_TOKEN + i)) {
            CString text = name;
            text += suffix;
            CopyBounded(row->szName, sizeof row->szName, text);
        }
    }
}

// The pointer leads into the shared row, so a later fill changes the text the caller sees.
const char* ColumnCaption(int token)
{
    const _ListCtrlDisplayItem* row = ColumnRow(token);
    return row ? row->szName : nullptr;
}

BOOL ContainsPromptMarker(const char* text)
{
    if (!text) return FALSE;
    for (const char* p = text; p[0] && p[1]; ++p)
        if (p[0] == '?' && std::tolower(static_cast<unsigned char>(p[1])) == 'p') return TRUE;
    return FALSE;
}
