// The field-copy engine of a changed job list row: the members of the row
// record that the columns named by the change masks show are copied from
// one record into another, by the column table (joblist/job_columns.h).
#pragma once

#include "joblist/job_columns.h"

#include <cstdint>

struct ResultRow;

// The members of one column; with editOnly, only those an edit's change
// record carries.
void CopyColumnFields(const JobColumnRow& column, ResultRow& target, const ResultRow& source, bool editOnly);

// The job fields an edit changed, by ChangeMask and ChangeMask2: 0.
int CopyChangedFields(ResultRow& target, const ResultRow& source, uint32_t changeMask, uint32_t changeMask2);
// Every member the columns named by the three masks show: the job fields
// and the looked-up records read again.
void MergeChangedFields(ResultRow& target, const ResultRow& source, uint32_t changeMask, uint32_t lookupMask,
                        uint32_t changeMask2);
