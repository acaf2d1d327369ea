// The report sheet's statements on the report, report privilege and
// administrative group tables.
#include "joblist/report_sheet_store.h"

#include "dbclient/db_connection.h"
#include "joblist/db_transaction.h"

#include <cstring>

namespace {

constexpr int kPrivReport = 0;
constexpr int kPrivGroup = 1;
constexpr int kPrivMask = 2;
constexpr int kGroupUniqueId = 0;
constexpr int kGroupName = 1;
constexpr int kReportUniqueId = 0;

_ReportPrivilegeItem* NewEntry(uint32_t report, uint32_t group, int16_t mask, const char* name)
{
    _ReportPrivilegeItem* item = NewReportPrivilegeItem();
    item->reportId = report;
    item->groupId = group;
    item->mask = mask;
    if (name)
        std::memcpy(item->groupName, name, strnlen(name, sizeof item->groupName - 1));
    return item;
}

void ReadReportRows(CDBPool* pool, int32_t reportId, ReportPrivilegeList* list)
{
    CDBConnection c(pool);
    CReportPrivilegeMapTable t(SQLTABLE_OT_JOIN);
    const int group = t.AddTable(GlobalTableNames[DB_AdminGroup], GlobalTablePointers[DB_AdminGroup]);
    if (group < 0)
        return;
    char name[21] = {};
    int32_t groupId = 0, report = 0;
    int16_t mask = 0;
    t.SetSelect(group, kGroupName, name);
    t.SetSelect(group, kGroupUniqueId, &groupId);
    t.SetSelect(0, kPrivMask, &mask);
    t.SetSelect(0, kPrivReport, &report);
    t.AddToWhere(0, kPrivReport, "=", &reportId);
    t.AddToWhere("AND");
    t.AddToWhere(0, kPrivGroup, "*=", group, kGroupUniqueId);
    if (t.ExecuteSelect(&c, __FILE__, __LINE__) != 1)
        return;
    for (;;) {
        std::memset(name, 0, sizeof name);
        groupId = 0;
        mask = 0;
        if (t.SelectNext(&c) != -1)
            break;
        list->push_back(NewEntry(uint32_t(report), uint32_t(groupId), mask, name));
    }
    t.SelectDone(&c);
}

// The report's two date stamps are columns without NULL: a stamp never set
// is stored as the first day of 1900, as the server's own rows hold it.
void GiveUnsetDatesAValue(_ReportFixedRecord* report)
{
    for (_qdTIMESTAMP_STRUCT* stamp : {&report->DateRangeBegin, &report->DateRangeEnd})
        if (stamp->year == 0 && stamp->month == 0 && stamp->day == 0) {
            stamp->year = 1900;
            stamp->month = 1;
            stamp->day = 1;
        }
}

int StoreInTransaction(CDBConnection& c, int mode, _ReportFixedRecord* report, ReportPrivilegeList* list)
{
    CDBTransaction tx(c);
    if (!tx.Begun())
        return 0;
    {
        CReportTable t;
        if (mode == 0) {
            if (t.Insert(&c, report, __FILE__, __LINE__) != 1)
                return 0;
        } else {
            t.AddToWhere(0, kReportUniqueId, "=", &report->UniqueId);
            if (t.Update(&c, report, __FILE__, __LINE__) != 1)
                return 0;
        }
    }
    c.Cancel();
    {
        CReportPrivilegeMapTable t;
        t.AddToWhere(0, kPrivReport, "=", &report->UniqueId);
        if (t.Delete(&c, __FILE__, __LINE__) != 1)
            return 0;
    }
    for (_ReportPrivilegeItem* item : *list) {
        item->reportId = uint32_t(report->UniqueId);
        CString text;
        // "Everyone" is the default row: its group column stays NULL.
        if (item->groupId == 0)
            text.Format("INSERT INTO %s (ReportPointer, AdminGroupPointer, PrivilegeMask, P_Site) VALUES (%d, NULL, "
                        "%d, %d)",
                        GlobalTableNames[DB_ReportPrivilegeMap], int(report->UniqueId), int(item->mask),
                        int(report->P_Site));
        else
            text.Format("INSERT INTO %s (ReportPointer, AdminGroupPointer, PrivilegeMask, P_Site) VALUES (%d, %d, "
                        "%d, %d)",
                        GlobalTableNames[DB_ReportPrivilegeMap], int(report->UniqueId), int(item->groupId),
                        int(item->mask), int(report->P_Site));
        if (RunStatementText(c, text) != 1)
            return 0;
    }
    return tx.Commit() ? 1 : 0;
}

}  // namespace

void LoadPrivilegeList(CDBPool* pool, int mode, const _ReportFixedRecord& report, int32_t userGroupId,
                       const char* userGroupName, ReportPrivilegeList* list)
{
    switch (mode) {
    case 0:
        list->push_back(NewEntry(0, 0, 0, ""));
        list->push_back(NewEntry(0, uint32_t(userGroupId), 255, userGroupName));
        break;
    case 1:
    case 2:
        ReadReportRows(pool, report.UniqueId, list);
        if (list->empty())
            list->push_back(NewEntry(uint32_t(report.UniqueId), 0, 255, ""));
        break;
    default:
        break;
    }
}

CString ReadAdminGroupName(CDBPool* pool, int32_t groupId)
{
    CDBConnection c(pool);
    CAdminGroupTable t;
    char name[21] = {};
    t.SetSelect(0, kGroupName, name);
    t.AddToWhere(0, kGroupUniqueId, "=", &groupId);
    if (t.ExecuteSelect(&c, __FILE__, __LINE__) != 1)
        return CString();
    const int r = t.SelectNext(&c);
    t.SelectDone(&c);
    return r == -1 ? CString(name, int(strnlen(name, sizeof name))) : CString();
}

int StoreReportAndPrivileges(CDBPool* pool, int mode, _ReportFixedRecord* report, ReportPrivilegeList* list)
{
    if (mode != 0 && mode != 1)
        return 1;
    const int32_t id = report->UniqueId;
    GiveUnsetDatesAValue(report);
    CDBConnection c(pool);
    const int stored = StoreInTransaction(c, mode, report, list);
    c.Cancel();
    if (stored != 1)
        report->UniqueId = id;
    return stored;
}
