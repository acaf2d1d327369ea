// The changed-row redraw over the mask-to-token table.
#include "joblist/job_change_columns.h"

int JobChangeColumnToken(int mask, uint32_t bit)
{
    for (std::size_t i = 0; i < g_jobChangeColumns_count; ++i)
        if (g_jobChangeColumns[i].mask == mask && g_jobChangeColumns[i].bit == bit) return g_jobChangeColumns[i].token;
    return -1;
}

int RedrawChangedColumns(IChangedRowCells& list, int item, const ResultRow& row, uint32_t changeMask,
                         uint32_t lookupMask, uint32_t changeMask2)
{
    const uint32_t masks[3] = {changeMask, lookupMask, changeMask2};
    for (int m = 0; m < 3; ++m)
        for (int b = 0; b < 32; ++b) {
            const uint32_t bit = 1u << b;
            if (!(masks[m] & bit)) continue;
            const int token = JobChangeColumnToken(m, bit);
            if (token < 0) continue;
            int column = -1;
            CString text;
            if (!list.GetColumnText(row, token, column, text)) continue;
            list.UpdateCol(item, column, text);
        }
    return item;
}
