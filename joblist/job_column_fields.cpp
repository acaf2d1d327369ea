// The copy of a change's fields between row records, driven by the column
// table: each column names its members by offset and size.
#include "joblist/job_column_fields.h"

#include <cstring>

namespace {

// Every column whose bit is set in its mask (a mask of JobColumnMask::None
// never matches).
template <class F>
void ForChangedColumns(const uint32_t (&masks)[kJobColumnMasks], F&& f)
{
    for (const JobColumnRow& row : kJobColumns) {
        const int mask = static_cast<int>(row.mask);
        if (mask < kJobColumnMasks && (masks[mask] & row.bit)) f(row);
    }
}

}  // namespace

void CopyColumnFields(const JobColumnRow& column, ResultRow& target, const ResultRow& source, bool editOnly)
{
    auto* to = reinterpret_cast<unsigned char*>(&target);
    const auto* from = reinterpret_cast<const unsigned char*>(&source);
    for (const JobColumnField& field : column.fields)
        if (field.size && (field.edit || !editOnly)) std::memcpy(to + field.offset, from + field.offset, field.size);
}

int CopyChangedFields(ResultRow& target, const ResultRow& source, uint32_t changeMask, uint32_t changeMask2)
{
    ForChangedColumns({changeMask, 0, changeMask2},
                      [&](const JobColumnRow& row) { CopyColumnFields(row, target, source, true); });
    return 0;
}

void MergeChangedFields(ResultRow& target, const ResultRow& source, uint32_t changeMask, uint32_t lookupMask,
                        uint32_t changeMask2)
{
    ForChangedColumns({changeMask, lookupMask, changeMask2},
                      [&](const JobColumnRow& row) { CopyColumnFields(row, target, source, false); });
}
