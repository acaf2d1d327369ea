// Helpers shared by the files of the default records: zeroing a record
// whole and applying one default set of the data tables to it.
#pragma once

#include "dbclient/record_defaults_data.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// A row of the job list's column table (ui/job_list_columns.tsv) as the
// default reports read it: the token and its default width.
struct JobListColumnDefault {
    int32_t nToken;
    const char* szName;
    int32_t nTitleStringId;
    int32_t nWidth;
};
extern const JobListColumnDefault g_jobListColumnDefaults[];
extern const std::size_t g_jobListColumnDefaults_count;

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
