// The report list's statements on the server's report, report privilege
// and site tables: the privilege rows and reports of one site for a group,
// one report's mask, reading, renaming and deleting one report, and the
// replacement of a report's privilege rows.  The deletes and the
// replacement run in one transaction each, committed only when every step
// succeeded: a report left without privilege rows would give every group
// full rights.
#pragma once

#include "dbclient/tables.h"
#include "joblist/report_privileges.h"

#include <memory>
#include <vector>

class CDBPool;
class CDBConnection;

// One entry of a report's privilege list, as the report sheet and the
// privilege dialogs keep it.
struct _ReportPrivilegeItem {
    uint32_t reportId;
    uint32_t groupId;  // 0 is "Everyone"
    int16_t mask;
    char groupName[21];
};

// The privilege rows of `site` for `group` and the default rows (group
// NULL, read as 0): 1 when every row was read, 0 (and no rows) when the
// select or a fetch failed.
int ReadReportPrivilegeRows(CDBConnection& c, int32_t site, int32_t group, std::vector<ReportPrivilegeRow>* rows);
// The reports of `site` (id and name filled, all else zero), outer-joined
// with the group's rows of a mask other than 0: 1, or 0 when the select
// failed.
int ReadSiteReports(CDBConnection& c, int32_t site, int32_t group,
                    std::vector<std::unique_ptr<_ReportFixedRecord>>* reports);
// The group's mask of a report: the group's row, else the default row,
// else 255.  A failed select shows the -153 box and gives 0.
uint16_t LoadReportPrivilegeMask(CDBPool* pool, int32_t reportId, int32_t group);

// GetRow's status: 0 found, -143 no such row, -153 the select failed.
int ReadReportRecord(CDBPool* pool, int32_t reportId, _ReportFixedRecord* report);
int ReadSiteRecord(CDBPool* pool, int32_t siteId, _SiteFixedRecord* site);
// Updates the report's Name column: 1 when it ran.
int RenameReportRecord(CDBPool* pool, int32_t reportId, const char* name);
// Deletes the report's privilege rows and the report in one transaction: 1
// when both ran and were committed, else 0 (nothing changed).
int DeleteReportAndPrivileges(CDBPool* pool, int32_t reportId, const char* file, unsigned long line);
// Replaces the report's privilege rows with the list (site `site`), in one
// transaction: 1 when committed, else 0 (the old rows stay).
int ReplaceReportPrivileges(CDBPool* pool, int32_t reportId, int32_t site,
                            const std::vector<_ReportPrivilegeItem*>& items);

// A report name as typed in place: blanks trimmed at both ends; false when
// the result is empty or longer than the column's 50 characters.
bool NormalizeReportName(const char* typed, CString* name);
