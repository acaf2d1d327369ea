// The skipped jobs search without a window: the sites the logged-on user's
// site may see, the select of the skipped-job audit entries with their
// event's text pattern and their job's dictator site, the row texts (the
// description filled by the bounded substitution), and where the printed
// list is written.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "platform/cstring.h"

class CDBPool;
class CKPXSQLTable;

// The two events in which a job was skipped.
constexpr uint32_t kSkippedJobEvents[] = {203013, 203040};

// The user's site: its UniqueId and visibility flag (0 itself, 1 the sites
// of the site visibility table, 2 every site).
struct SkippedJobsUserSite {
    int32_t uniqueId = 0;
    int visibility = 0;
};

// The UniqueIds of the sites `site` may see, read through `pool`.
std::set<uint32_t> LoadSkippedJobsVisibleSites(CDBPool* pool, const SkippedJobsUserSite& site);

// The values a row of the select is fetched into.
struct SkippedJobFetch {
    int32_t uniqueId = 0;
    uint8_t date[16] = {};  // _qdTIMESTAMP_STRUCT
    int32_t jobId = 0;
    char strings[6][61] = {};
    char who[31] = {};
    char formatString[256] = {};
    int32_t dictatorSite = 0;
};

// The three-table select over the audit entries (0), the audit framework
// (1) and the on-line jobs (2), with the user condition when `userId` is
// not empty.  `join` is an audit entries table object made as a join.
int BuildSkippedJobsSelect(CKPXSQLTable& join, const CString& userId, SkippedJobFetch& fetch);

// The column headings and the cells of one row.
std::vector<CString> SkippedJobsHeadings();
std::vector<CString> SkippedJobRowTexts(const SkippedJobFetch& fetch);

struct SkippedJobRow {
    std::vector<CString> texts;
};
// The rows of the visible sites; a failing select gives the rows fetched so
// far (none when the select itself fails), and `failed` (when given) says so.
std::vector<SkippedJobRow> RunSkippedJobsSearch(CDBPool* pool, const CString& userId,
                                                const std::set<uint32_t>& visibleSites, bool* failed = nullptr);
// The count line under the list: "Records Matched: N", marked as partial when
// the search failed, so that a failure never reads as a result.
CString SkippedJobsCountText(int matched, bool failed);

// The print file: "_skippedjobs.csv" in the folder Orvanta/Docketry of the
// user's application data, the folder made when missing; "" when the
// application data folder is unknown or the folder cannot be made (the
// list is then not printed: it is never written to the current folder).
CString SkippedJobsPrintPath();
