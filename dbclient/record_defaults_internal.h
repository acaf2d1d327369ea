// Helpers shared by the files of the default records: zeroing a record
// whole and applying one default set of the data tables to it.
#pragma once

#include "dbclient/record_defaults_data.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// The default width of a job list column by its token, from the job list's
// column table (ui/job_list_columns.tsv, tools/columngen.py --widths).
struct JobListColumnWidth {
    int32_t nToken;
    int32_t nWidth;
};
extern const JobListColumnWidth g_jobListColumnWidths[];
extern const std::size_t g_jobListColumnWidths_count;

template <class Record>
void ZeroDefaultRecord(Record* record)
{
    std::memset(static_cast<void*>(record), 0, sizeof *record);
}

template <class Record>
void ApplyDefaults(RECORD_DEFAULT_SET set, LPKPXSQLFIELDNODE nodes, Record* record)
{
    ApplyRecordDefaultSet(set, nodes, record, sizeof *record);
}

template <class Record>
int SetDefaultColumn(LPKPXSQLFIELDNODE nodes, Record* record, const char* column, const char* value)
{
    return SetRecordColumnFromText(nodes, record, sizeof *record, column, value);
}
