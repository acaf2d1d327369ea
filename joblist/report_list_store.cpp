// The report list's statements: privilege rows, site reports, one report's
// mask, and the read, rename and delete of one report.
#include "joblist/report_list_store.h"

#include "common/tmv_error.h"
#include "dbclient/db_connection.h"
#include "joblist/db_transaction.h"

#include <cstring>

namespace {

// Runs the report list's SQL through the table classes, or as formatted text for the privilege
// inserts. The two site-wide readers use the caller's connection, so the caller must end one
// statement before starting the next; the functions that take a pool open a connection of their
// own. Most functions answer 1 for success, but the two single-record readers pass on GetRow's
// status, where 0 means found. Both multi-step changes hold a transaction object and return before
// Commit on any failed step.
constexpr int kStepFailed = -153;

// Runs a statement of its own on the handle: 1 when it ran.
int DeletePrivilegeRows(CDBConnection& c, int32_t reportId, const char* file, unsigned long line)
{
    // Works on the caller's connection so that the delete belongs to the transaction begun there.
    // The count of rows deleted is not reported.
    CReportPrivilegeMapTable t;
    t.AddToWhere(0, ReportPrivilegeMapCol::ReportPointer, "=", &reportId);
    return t.Delete(&c, file, line);
}

}  // namespace

int ReadReportPrivilegeRows(CDBConnection& c, int32_t site, int32_t group, std::vector<ReportPrivilegeRow>* rows)
{
    CReportPrivilegeMapTable t;
    _ReportPrivilegeMapFixedRecord r;
    std::memset(&r, 0, sizeof r);
    t.SetFullSelect(0, &r);
    t.AddToWhere(0, ReportPrivilegeMapCol::P_Site, "=", &site);
    // The brackets keep the OR inside the site test. Without them, AND would bind first and
    // default rows of other sites would be read too.
    t.AddToWhere("AND (");
    t.AddToWhere(0, ReportPrivilegeMapCol::AdminGroupPointer, "=", &group);
    t.AddToWhere("OR");
    t.AddNullToWhere(0, ReportPrivilegeMapCol::AdminGroupPointer, "=");
    t.AddToWhere(")");
    if (t.ExecuteSelect(&c, __FILE__, __LINE__) != 1)
        return 0;
    int fetched = 0;
    for (;;) {
        // Cleared before each fetch so that nothing of the previous row carries over; a NULL group
        // then reads as 0, the mark of a default row.
        std::memset(&r, 0, sizeof r);
        fetched = t.SelectNext(&c);
        if (fetched != KPXSQL_ROW)
            break;
        rows->push_back({r.ReportPointer, r.AdminGroupPointer, static_cast<uint16_t>(r.PrivilegeMask)});
    }
    t.SelectDone(&c);
    // Rows cut short are no answer either: a report whose row was not read
    // would show with full rights.
    if (fetched != KPXSQL_NO_MORE_ROWS) {
        // Rows already appended are dropped, along with whatever the caller had in the vector.
        rows->clear();
        return 0;
    }
    return 1;
}

int ReadSiteReports(CDBConnection& c, int32_t site, int32_t group,
                    std::vector<std::unique_ptr<_ReportFixedRecord>>* reports)
{
    // The join keeps reports that have no matching privilege row. Rights are not decided here: the
    // mask column is selected but not handed on, and the caller works out each mask from the rows
    // of ReadReportPrivilegeRows.
    CReportTable t(SQLTABLE_OT_JOIN);
    const int priv = t.AddTable(GlobalTableNames[DB_ReportPrivilegeMap], GlobalTablePointers[DB_ReportPrivilegeMap]);
    if (priv < 0)
        return 0;
    _ReportFixedRecord row;
    std::memset(&row, 0, sizeof row);
    int16_t unusedMask = 0;
    t.SetSelect(0, ReportCol::UniqueId, &row.UniqueId);
    t.SetSelect(0, ReportCol::Name, row.Name);
    t.SetSelect(priv, ReportPrivilegeMapCol::PrivilegeMask, &unusedMask);
    const int16_t zero = 0;
    t.AddToWhere("(");
    t.AddToWhere(0, ReportCol::P_Site, "=", &site);
    t.AddToWhere(") AND");
    t.AddToWhere(priv, ReportPrivilegeMapCol::AdminGroupPointer, "=", &group);
    t.AddToWhere("AND");
    t.AddToWhere(priv, ReportPrivilegeMapCol::PrivilegeMask, "<>", &zero);
    t.AddToWhere("AND");
    // "*=" is the outer join operator, with the report table on the side whose rows are kept. A
    // plain "=" would lose the reports that have no privilege row for the group.
    t.AddToWhere(0, ReportCol::UniqueId, "*=", priv, ReportPrivilegeMapCol::ReportPointer);
    c.SetRowCacheSize(10);
    if (t.ExecuteSelect(&c, __FILE__, __LINE__) != 1)
        return 0;
    for (;;) {
        std::memset(&row, 0, sizeof row);
        if (t.SelectNext(&c) != -1)
            break;
        // Each report gets its own zeroed record, as `row` is overwritten by the next fetch. Id
        // and name alone are filled; anything else must be read later with ReadReportRecord.
        auto copy = std::make_unique<_ReportFixedRecord>();
        std::memset(copy.get(), 0, sizeof *copy);
        copy->UniqueId = row.UniqueId;
        std::memcpy(copy->Name, row.Name, sizeof copy->Name);
        copy->Name[sizeof copy->Name - 1] = '\0';
        reports->push_back(std::move(copy));
    }
    t.SelectDone(&c);
    return 1;
}

// Looks for the group's own row first and for the default row only when that gives none. A group
// row of mask 0 therefore answers 0 even if the default row grants 255; with no group row and a
// default mask of 1 the answer is 1.
uint16_t LoadReportPrivilegeMask(CDBPool* pool, int32_t reportId, int32_t group)
{
    CDBConnection c(pool);
    int16_t mask = 0;
    {
        CReportPrivilegeMapTable t;
        t.SetSelect(0, ReportPrivilegeMapCol::PrivilegeMask, &mask);
        t.AddToWhere(0, ReportPrivilegeMapCol::ReportPointer, "=", &reportId);
        t.AddToWhere("AND");
        t.AddToWhere(0, ReportPrivilegeMapCol::AdminGroupPointer, "=", &group);
        if (t.ExecuteSelect(&c, __FILE__, __LINE__) != 1) {
            // The group's own row may take rights away: without it nothing
            // is granted (not the default row's rights).
            CTMVError::KVErrorBox(kStepFailed, "%s", "");
            c.Cancel();
            return 0;
        }
        const int r = t.SelectNext(&c);
        t.SelectDone(&c);
        if (r == -1)
            return static_cast<uint16_t>(mask);
    }
    // Ends the first statement so that the same connection can run the second.
    c.Cancel();
    CReportPrivilegeMapTable t;
    mask = 0;
    t.SetSelect(0, ReportPrivilegeMapCol::PrivilegeMask, &mask);
    t.AddToWhere(0, ReportPrivilegeMapCol::ReportPointer, "=", &reportId);
    t.AddToWhere("AND");
    t.AddNullToWhere(0, ReportPrivilegeMapCol::AdminGroupPointer, "=");
    if (t.ExecuteSelect(&c, __FILE__, __LINE__) != 1) {
        CTMVError::KVErrorBox(kStepFailed, "%s", "");
        return 0;
    }
    const int r = t.SelectNext(&c);
    t.SelectDone(&c);
    return r == -1 ? static_cast<uint16_t>(mask) : REPORT_PRIVILEGE_FULL;
}

int ReadReportRecord(CDBPool* pool, int32_t reportId, _ReportFixedRecord* report)
{
    CDBConnection c(pool);
    CReportTable t;
    // Cleared first, so the caller's record holds nothing stale when no row is found.
    std::memset(report, 0, sizeof *report);
    return t.GetRow(&c, ReportCol::UniqueId, &reportId, report);
}

int ReadSiteRecord(CDBPool* pool, int32_t siteId, _SiteFixedRecord* site)
{
    CDBConnection c(pool);
    CSiteTable t;
    std::memset(site, 0, sizeof *site);
    return t.GetRow(&c, SiteCol::UniqueId, &siteId, site);
}

int RenameReportRecord(CDBPool* pool, int32_t reportId, const char* name)
{
    // Update is told to write the Name column alone, so the zeros in the other fields do not reach
    // the stored report.
    _ReportFixedRecord record;
    std::memset(&record, 0, sizeof record);
    record.UniqueId = reportId;
    // Copies one byte less than the field holds; the cleared last byte stays as terminator, and a
    // longer name is cut.
    std::strncpy(record.Name, name, sizeof record.Name - 1);
    CDBConnection c(pool);
    CReportTable t;
    t.AddToWhere(0, ReportCol::UniqueId, "=", &reportId);
    return t.Update(&c, &record, ReportCol::Name, __FILE__, __LINE__);
}

int DeleteReportAndPrivileges(CDBPool* pool, int32_t reportId, const char* file, unsigned long line)
{
    CDBConnection c(pool);
    CDBTransaction tx(c);
    // No statement may run unless the transaction has begun, or the privilege rows could be
    // deleted for good while the report stays.
    if (!tx.Begun())
        return 0;
    if (DeletePrivilegeRows(c, reportId, file, line) != 1)
        return 0;
    CReportTable t;
    _ReportFixedRecord key;
    std::memset(&key, 0, sizeof key);
    key.UniqueId = reportId;
    if (t.Delete(&c, &key, file, line) != 1)
        return 0;
    return tx.Commit() ? 1 : 0;
}

// Deletes the old rows and inserts one per list entry. Entries for groups 0 and 7 give two
// inserts, the first with a NULL group. An empty list commits with no rows at all, which
// LoadReportPrivilegeMask reads as full rights.
int ReplaceReportPrivileges(CDBPool* pool, int32_t reportId, int32_t site,
                            const std::vector<_ReportPrivilegeItem*>& items)
{
    CDBConnection c(pool);
    CDBTransaction tx(c);
    if (!tx.Begun())
        return 0;
    if (DeletePrivilegeRows(c, reportId, __FILE__, __LINE__) != 1)
        return 0;
    for (const _ReportPrivilegeItem* item : items) {
        CString text;
        // "Everyone" is the default row: its group column stays NULL.
        if (item->groupId == 0)
            text.Format("INSERT INTO %s (ReportPointer, AdminGroupPointer, PrivilegeMask, P_Site) VALUES (%d, NULL, "
                        "%d, %d)",
                        GlobalTableNames[DB_ReportPrivilegeMap], int(reportId), int(item->mask), int(site));
        else
            text.Format("INSERT INTO %s (ReportPointer, AdminGroupPointer, PrivilegeMask, P_Site) VALUES (%d, %d, "
                        "%d, %d)",
                        GlobalTableNames[DB_ReportPrivilegeMap], int(reportId), int(item->groupId), int(item->mask),
                        int(site));
        if (RunStatementText(c, text) != 1)
            return 0;
    }
    return tx.Commit() ? 1 : 0;
}

bool NormalizeReportName(const char* typed, CString* name)
{
    CString text(typed ? typed : "");
    text.Trim();
    // The length is checked after trimming: 50 characters followed by two blanks pass, 51
    // characters do not. `name` is written only on success.
    if (text.IsEmpty() || text.GetLength() > 50)
        return false;
    *name = text;
    return true;
}
