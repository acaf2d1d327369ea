// The job list's column table: one row per possible column, said once in
// ui/job_list_columns.tsv and turned into JobColumn and kJobColumns at build
// time.  A row gives the column's token (its JobColumn), caption string id,
// default width, the pad width the list sorts it by, the bit of the change
// mask that names it and the members of the row record (ResultRow) it
// shows, by offset and size.  The shared table of possible columns
// (QuilletAllList) comes from the same file.
#pragma once

#include "joblist/job_column_names.h"
#include "joblist/job_list_manager.h"

#include <cstddef>
#include <cstdint>

// The masks of a change, in the order the changed-row redraw takes them:
// ChangeMask, the lookup mask (the looked-up texts read again), ChangeMask2.
enum class JobColumnMask : uint8_t { Change = 0, Lookup = 1, Change2 = 2, None = 3 };
constexpr int kJobColumnMasks = 3;

// One member of the row record; `edit`: an edit's change record carries it
// (CopyChangedFields copies it), else only the redraw's merge does.
struct JobColumnField {
    uint16_t offset;
    uint16_t size;
    bool edit;
};
constexpr int kJobColumnFields = 3;

struct JobColumnRow {
    JobColumn token;
    int32_t titleId;
    int32_t width;
    int32_t padWidth;
    JobColumnMask mask;
    uint32_t bit;  // 0 with JobColumnMask::None
    JobColumnField fields[kJobColumnFields];  // size 0 past the last
};

#define JOB_COLUMN_FIELD(member, edit)                                                                      \
    JobColumnField{offsetof(ResultRow, member), sizeof(static_cast<ResultRow*>(nullptr)->member), edit}
#include "joblist/job_column_rows.h"
#undef JOB_COLUMN_FIELD

static_assert(sizeof kJobColumns / sizeof kJobColumns[0] == kJobColumnCount);

// The row of a column (every JobColumn has one: both come from one file).
constexpr const JobColumnRow& JobColumnOf(JobColumn column)
{
    std::size_t i = 0;
    while (i + 1 < sizeof kJobColumns / sizeof kJobColumns[0] && kJobColumns[i].token != column) ++i;
    return kJobColumns[i];
}

// The bit of a column in its mask; a column of another mask (or of none)
// does not compile where a constant is asked for.
constexpr uint32_t MaskBit(JobColumn column, JobColumnMask mask)
{
    const JobColumnRow& row = JobColumnOf(column);
    if (row.mask != mask) throw "the column has no bit in this mask";
    return row.bit;
}
constexpr uint32_t ChangeBit(JobColumn column) { return MaskBit(column, JobColumnMask::Change); }
constexpr uint32_t LookupBit(JobColumn column) { return MaskBit(column, JobColumnMask::Lookup); }
constexpr uint32_t Change2Bit(JobColumn column) { return MaskBit(column, JobColumnMask::Change2); }

// The row of a token, null for a token without a column.
const JobColumnRow* FindJobColumn(int token);
// The row a bit of a mask names, null when the bit has no column.
const JobColumnRow* FindJobColumn(JobColumnMask mask, uint32_t bit);

// The width to which the list right-justifies a column's texts before it
// compares them when it sorts by the column (0: as they are).
int JobColumnPadWidth(int token);
