// The report sheet's statements: the privilege list it starts with, by
// mode, and the save of a report with its privilege rows in one
// transaction, so that a failed step leaves the report and its rows as
// they were.
#pragma once

#include "dbclient/tables.h"
#include "joblist/report_privilege_list.h"
#include "platform/cstring.h"

#include <cstdint>

class CDBPool;

// The sheet's privilege list at start (the caller owns the entries):
// modes 1 and 2 the report's rows (a NULL group reads as group 0 with an
// empty name), or one full-rights default entry when there are none or the
// select failed; mode 0 the default entry (mask 0) and the user's group
// (mask 255); mode 5 nothing.
void LoadPrivilegeList(CDBPool* pool, int mode, const _ReportFixedRecord& report, int32_t userGroupId,
                       const char* userGroupName, ReportPrivilegeList* list);
// The name of an administrative group; empty when there is none.
CString ReadAdminGroupName(CDBPool* pool, int32_t groupId);

// Stores the report by mode: 0 inserts it (its new UniqueId written into
// the record), 1 updates it by UniqueId; both then replace the report's
// privilege rows with the list (report id and site taken from the record),
// all in one transaction.  Modes 2 and 5 store nothing.  1 when stored (or
// nothing was to be stored), 0 when a step failed: everything is rolled
// back and the record's UniqueId is as before.
int StoreReportAndPrivileges(CDBPool* pool, int mode, _ReportFixedRecord* report, ReportPrivilegeList* list);
