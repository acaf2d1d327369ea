// The redraw of a changed job row: the bits of the change masks
// (ChangeMask, the lookup mask, ChangeMask2) turned into the columns of the
// job list by the column table (joblist/job_columns.h), and the cells of
// those columns written again from the row record.
#pragma once

#include "platform/cstring.h"

#include <cstdint>

struct ResultRow;

// The token of a bit of a mask (0 ChangeMask, 1 the lookup mask,
// 2 ChangeMask2), -1 when the bit has no column.
int JobChangeColumnToken(int mask, uint32_t bit);

// What the redraw needs of the list.
class IChangedRowCells {
public:
    virtual ~IChangedRowCells() = default;
    // A list that keeps a record per row takes the changed fields into the
    // row's record before its cells are written; false when the row holds
    // another job (nothing is written).  A list of texts alone keeps none.
    virtual bool MergeChangedRow(int /*item*/, const ResultRow& /*row*/, uint32_t /*changeMask*/,
                                 uint32_t /*lookupMask*/, uint32_t /*changeMask2*/)
    {
        return true;
    }
    // The list column and text of a token for a row record; false when the
    // token is not on display.
    virtual bool GetColumnText(const ResultRow& row, int token, int& column, CString& text) = 0;
    virtual void UpdateCol(int item, int column, const CString& text) = 0;
};

// Writes the cells of `item` whose fields the masks name, in mask order and
// bit order; answers item.
int RedrawChangedColumns(IChangedRowCells& list, int item, const ResultRow& row, uint32_t changeMask,
                         uint32_t lookupMask, uint32_t changeMask2);
