// The redraw of a changed job row: the bits of the change masks
// (ChangeMask, the lookup mask, ChangeMask2) turned into the column tokens
// of the job list (job_change_columns.tsv), and the cells of those columns
// written again from the row record.
#pragma once

#include "platform/cstring.h"

#include <cstddef>
#include <cstdint>

struct ResultRow;

struct JobChangeColumn {
    int32_t mask;  // 0 ChangeMask, 1 lookup mask, 2 ChangeMask2
    uint32_t bit;
    int32_t token;
};
extern const JobChangeColumn g_jobChangeColumns[];
extern const std::size_t g_jobChangeColumns_count;

// The token of a bit of a mask, -1 when the bit has no column.
int JobChangeColumnToken(int mask, uint32_t bit);

// What the redraw needs of the list.
class IChangedRowCells {
public:
    virtual ~IChangedRowCells() = default;
    // The list column and text of a token for a row record; false when the
    // token is not on display.
    virtual bool GetColumnText(const ResultRow& row, int token, int& column, CString& text) = 0;
    virtual void UpdateCol(int item, int column, const CString& text) = 0;
};

// Writes the cells of `item` whose fields the masks name, in mask order and
// bit order; answers item.
int RedrawChangedColumns(IChangedRowCells& list, int item, const ResultRow& row, uint32_t changeMask,
                         uint32_t lookupMask, uint32_t changeMask2);
