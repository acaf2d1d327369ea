// The changed-row redraw over the column table.
#include "joblist/job_change_columns.h"

#include "joblist/job_columns.h"

// Looks up change-mask bits in the column table and rewrites the cells they stand for.
// RedrawChangedColumns merges the record into the list before it writes a cell, and a refused
// merge leaves the row alone.
int JobChangeColumnToken(int mask, uint32_t bit)
{
    if (mask < 0 || mask >= kJobColumnMasks) return -1;
    const JobColumnRow* row = FindJobColumn(static_cast<JobColumnMask>(mask), bit);
    return row ? Token(row->token) : -1;
}

int RedrawChangedColumns(IChangedRowCells& list, int item, const ResultRow& row, uint32_t changeMask,
                         uint32_t lookupMask, uint32_t changeMask2)
{
    if (!list.MergeChangedRow(item, row, changeMask, lookupMask, changeMask2)) return item;
    // The order must follow the values of JobColumnMask, since the index is cast to it below.
    const uint32_t masks[kJobColumnMasks] = {changeMask, lookupMask, changeMask2};
    for (int m = 0; m < kJobColumnMasks; ++m)
        for (int b = 0; b < 32; ++b) {
            const uint32_t bit = 1u << b;
            if (!(masks[m] & bit)) continue;
            const JobColumnRow* column = FindJobColumn(static_cast<JobColumnMask>(m), bit);
            if (!column) continue;
            int shown = -1;
            CString text;
            // A column that is not on display has no cell to write.
            if (!list.GetColumnText(row, Token(column->token), shown, text)) continue;
            list.UpdateCol(item, shown, text);
        }
    return item;
}
