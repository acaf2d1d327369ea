// The rows of the job list's column tokens (generated from
// job_list_query_columns.tsv) and the look-ups of columns by name.
#include "joblist/job_list_query_columns.h"

#include "joblist/job_list_query_internal.h"

#include <cstring>

const JobListQueryColumn* FindJobListQueryColumn(int token)
{
    for (std::size_t i = 0; i < g_jobListQueryColumns_count; ++i)
        if (g_jobListQueryColumns[i].token == token) return &g_jobListQueryColumns[i];
    return nullptr;
}

int ColumnIndex(LPKPXSQLFIELDNODE nodes, const char* name)
{
    if (!nodes || !name || !*name) return -1;
    for (int i = 0; nodes[i].name; ++i)
        if (std::strcmp(nodes[i].name, name) == 0) return i;
    return -1;
}

int JobColumn(const char* name)
{
    return ColumnIndex(AudioFixedRecordTable, name);
}
