// Test equipment of the report sheet tests: a new report record as the
// report list hands it to the sheet, and the sheet's environment for jdoe
// (the physicians' group, with the report groups option).
#pragma once

#include "support/reportlist_support.h"

#include "dbclient/db_utils.h"
#include "joblist/report_sheet.h"
#include "joblist/report_sheet_store.h"

#include <cstring>

// A new report of site 1 named `name`, every other field at its default.
inline _ReportFixedRecord NewReportRecord(const char* name)
{
    _ReportFixedRecord r;
    InitializeReportFixedRecord(&r);
    std::strcpy(r.Name, name);
    r.P_Site = 1;
    return r;
}

inline ReportSheetEnvironment SheetEnvironment(CDBPool* pool)
{
    ReportSheetEnvironment env;
    env.pool = pool;
    env.userGroupId = kPhysicians;
    env.userGroupName = ReadAdminGroupName(pool, kPhysicians);
    env.groupsOption = true;
    return env;
}
