// The job list's column tokens as the query sees them: for each token the
// job column the first select chooses, the job columns it needs besides,
// and the lookup table the second select joins for it with the joined
// columns it reads.  The rows are data (job_list_query_columns.tsv); this
// header holds their layout and the names the rows use.
#pragma once

#include <cstddef>
#include <cstdint>

// Job columns a token needs besides the one it chooses.
enum JobListNeed : uint32_t {
    NEED_DICTATOR_SITE = 1u << 0,
    NEED_DICTATOR_ID = 1u << 1,
    NEED_TRANS_SITE = 1u << 2,
    NEED_TRANS_ID = 1u << 3,
    NEED_FIELD1 = 1u << 4,  // NEED_FIELD1 << i for field i + 1
    NEED_DATE_TRANS_COMPLETED = 1u << 10,
    NEED_DATE_AGE_CRITICAL_DUE = 1u << 11,
    NEED_DATE_DICT_TZ = 1u << 12,
    NEED_DATE_TRANS_TZ = 1u << 13,
    NEED_DATE_PURGED_TZ = 1u << 14,
    NEED_DATE_SOURCE_CLOSED_TZ = 1u << 15,
    NEED_FLAGS2 = 1u << 16,
    NEED_LZ_FIELD1 = 1u << 17,  // NEED_LZ_FIELD1 << i for field i + 1
};
constexpr uint32_t NeedField(int i) { return NEED_FIELD1 << i; }
constexpr uint32_t NeedLZField(int i) { return NEED_LZ_FIELD1 << i; }

// The lookup tables of the second select.
enum JobListJoin : int32_t {
    JLJ_NONE = 0,
    JLJ_DICTATOR_SITE,
    JLJ_TRANS_SITE,
    JLJ_DICTATOR_USER,
    JLJ_TRANS_USER,
    JLJ_ID_FIELD,  // the id field of the row's idField (0-5)
    JLJ_PROXY_TRANS_SITE,
    JLJ_PROXY_DICTATOR_SITE,
};

struct JobListQueryColumn {
    int32_t token;
    const char* jobColumn;  // the job column chosen, "" for none
    uint32_t needs;         // JobListNeed bits
    int32_t join;           // JobListJoin
    int32_t idField;        // 0-5 for JLJ_ID_FIELD, else -1
    const char* joined1;    // the joined table's columns read, "" for none
    const char* joined2;
    const char* alias;      // the prefix of the joined columns' names
};
extern const JobListQueryColumn g_jobListQueryColumns[];
extern const std::size_t g_jobListQueryColumns_count;

// The row of token, null for a token that chooses nothing.
const JobListQueryColumn* FindJobListQueryColumn(int token);
