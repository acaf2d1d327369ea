// Look-ups in the job list's column table.
#include "joblist/job_columns.h"

#include "ui/list_ctrl_display.h"

// Searches the short kJobColumns table row by row, by token or by mask and bit; a miss gives null,
// or a pad width of 0, and the build stops if the two column counts differ.
static_assert(kJobColumnCount == QUILLET_ALL_LIST_COUNT);

const JobColumnRow* FindJobColumn(int token)
{
    for (const JobColumnRow& row : kJobColumns)
        if (Token(row.token) == token) return &row;
    return nullptr;
}

const JobColumnRow* FindJobColumn(JobColumnMask mask, uint32_t bit)
{
    if (mask == JobColumnMask::None || bit == 0) return nullptr;
    for (const JobColumnRow& row : kJobColumns)
        if (row.mask == mask && row.bit == bit) return &row;
    return nullptr;
}

int JobColumnPadWidth(int token)
{
    const JobColumnRow* row = FindJobColumn(token);
    return row ? row->padWidth : 0;
}
