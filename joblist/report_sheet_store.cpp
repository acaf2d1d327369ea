// The report sheet's statements on the report, report privilege and
// administrative group tables.
#include "joblist/report_sheet_store.h"

#include "common/tmv_error.h"
#include "dbclient/db_connection.h"
#include "joblist/db_transaction.h"

#include <cstring>

namespace {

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

// The report's rows into the list: 1 when every row was read; 0 when the
// select or a fetch failed, with the list left empty and the server's
// message (or the library's text when the server gave none).
int ReadReportRows(CDBPool* pool, int32_t reportId, ReportPrivilegeList* list, CString* message)
{
    CDBConnection c(pool);
    CReportPrivilegeMapTable t(SQLTABLE_OT_JOIN);
    const int group = t.AddTable(GlobalTableNames[DB_AdminGroup], GlobalTablePointers[DB_AdminGroup]);
    const std::size_t start = list->size();
    // The server's text stands for a failed statement; a fetch has no text
    // of its own.
    auto failed = [&](bool statement) {
        const char* text = statement ? c.GetLastConnectionErrorText() : "";
        *message = text && *text ? CString(text) : CTMVError::GetErrorMessage(KPXSQL_STEP_FAILED);
        for (std::size_t i = start; i < list->size(); ++i)
            delete (*list)[i];
        list->resize(start);
        return 0;
    };
    if (group < 0)
        return failed(false);
    char name[21] = {};
    int32_t groupId = 0, report = 0;
    int16_t mask = 0;
    t.SetSelect(group, AdminGroupCol::Name, name);
    t.SetSelect(group, AdminGroupCol::UniqueId, &groupId);
    t.SetSelect(0, ReportPrivilegeMapCol::PrivilegeMask, &mask);
    t.SetSelect(0, ReportPrivilegeMapCol::ReportPointer, &report);
    t.AddToWhere(0, ReportPrivilegeMapCol::ReportPointer, "=", &reportId);
    t.AddToWhere("AND");
    t.AddToWhere(0, ReportPrivilegeMapCol::AdminGroupPointer, "*=", group, AdminGroupCol::UniqueId);
    if (t.ExecuteSelect(&c, __FILE__, __LINE__) != 1)
        return failed(true);
    int fetched = 0;
    for (;;) {
        std::memset(name, 0, sizeof name);
        groupId = 0;
        mask = 0;
        fetched = t.SelectNext(&c);
        if (fetched != KPXSQL_ROW)
            break;
        list->push_back(NewEntry(uint32_t(report), uint32_t(groupId), mask, name));
    }
    // Rows cut short are no answer either: the rows not read would be
    // deleted by the next store.
    if (fetched != KPXSQL_NO_MORE_ROWS) {
        const int r = failed(false);
        t.SelectDone(&c);
        return r;
    }
    t.SelectDone(&c);
    return 1;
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

int StoreInTransaction(CDBConnection& c, int mode, _ReportFixedRecord* report, const ReportPrivilegeList* list)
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
            t.AddToWhere(0, ReportCol::UniqueId, "=", &report->UniqueId);
            if (t.Update(&c, report, __FILE__, __LINE__) != 1)
                return 0;
        }
    }
    c.Cancel();
    if (!list)
        return tx.Commit() ? 1 : 0;
    {
        CReportPrivilegeMapTable t;
        t.AddToWhere(0, ReportPrivilegeMapCol::ReportPointer, "=", &report->UniqueId);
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

int LoadPrivilegeList(CDBPool* pool, int mode, const _ReportFixedRecord& report, int32_t userGroupId,
                      const char* userGroupName, ReportPrivilegeList* list, CString* message)
{
    CString unused;
    if (!message)
        message = &unused;
    message->Empty();
    switch (mode) {
    case 0:
        list->push_back(NewEntry(0, 0, 0, ""));
        list->push_back(NewEntry(0, uint32_t(userGroupId), 255, userGroupName));
        return 1;
    case 1:
    case 2:
        if (!ReadReportRows(pool, report.UniqueId, list, message))
            return 0;
        // No rows: every group has full rights, as the report list reads it.
        if (list->empty())
            list->push_back(NewEntry(uint32_t(report.UniqueId), 0, 255, ""));
        return 1;
    default:
        return 1;
    }
}

CString ReadAdminGroupName(CDBPool* pool, int32_t groupId)
{
    CDBConnection c(pool);
    CAdminGroupTable t;
    char name[21] = {};
    t.SetSelect(0, AdminGroupCol::Name, name);
    t.AddToWhere(0, AdminGroupCol::UniqueId, "=", &groupId);
    if (t.ExecuteSelect(&c, __FILE__, __LINE__) != 1)
        return CString();
    const int r = t.SelectNext(&c);
    t.SelectDone(&c);
    return r == -1 ? CString(name, int(strnlen(name, sizeof name))) : CString();
}

int StoreReportAndPrivileges(CDBPool* pool, int mode, _ReportFixedRecord* report, ReportPrivilegeList* list,
                             bool privilegesRead)
{
    if (mode != 0 && mode != 1)
        return 1;
    // A list that could not be read says nothing of the stored rows: they
    // stay as they are.
    if (!privilegesRead && mode == 1)
        list = nullptr;
    const int32_t id = report->UniqueId;
    GiveUnsetDatesAValue(report);
    CDBConnection c(pool);
    const int stored = StoreInTransaction(c, mode, report, list);
    c.Cancel();
    if (stored != 1)
        report->UniqueId = id;
    return stored;
}
