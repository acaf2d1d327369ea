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
// empty name), or one full-rights default entry when a good read found
// none; mode 0 the default entry (mask 0) and the user's group (mask 255);
// mode 5 nothing.  1 when the list stands for the report's rows; 0 when
// the select failed or its rows were cut short: the list stays empty and
// `message` holds the server's message (the stored rows are unknown, so
// they must neither be shown as full rights nor be replaced).
int LoadPrivilegeList(CDBPool* pool, int mode, const _ReportFixedRecord& report, int32_t userGroupId,
                      const char* userGroupName, ReportPrivilegeList* list, CString* message = nullptr);
// The name of an administrative group; empty when there is none.
CString ReadAdminGroupName(CDBPool* pool, int32_t groupId);

// Stores the report by mode: 0 inserts it (its new UniqueId written into
// the record), 1 updates it by UniqueId; both then replace the report's
// privilege rows with the list (report id and site taken from the record),
// all in one transaction.  In mode 1 with `privilegesRead` false (the list
// could not be read) only the report row is updated and the privilege rows
// stay as they are.  Modes 2 and 5 store nothing.  1 when stored (or
// nothing was to be stored), 0 when a step failed: everything is rolled
// back and the record's UniqueId is as before.
int StoreReportAndPrivileges(CDBPool* pool, int mode, _ReportFixedRecord* report, ReportPrivilegeList* list,
                             bool privilegesRead = true);
