// The DJT validation queue's select, title and removal.
#include "joblist/djt_validation_query.h"
#include "joblist/admin_dialog_texts.h"

#include <cstring>

#include "dbclient/db_connection.h"
#include "dbclient/schema_classes.h"
#include "dbclient/schema_tables.h"
#include "joblist/skipped_jobs_query.h"

namespace {

// Copies a fixed-size column buffer up to its first zero byte. N comes from the array type, so a
// buffer filled to its last byte without a terminator is still read no further than its end.
template <size_t N>
CString FieldText(const char (&field)[N])
{
    return CString(field, int(strnlen(field, N)));
}

}  // namespace

// Binds local variables to the selected columns; each SelectNext refills them and the loop copies
// them into a row. A failed join setup or select gives an empty vector, which the caller can't
// tell from an empty queue.
std::vector<DJTValidationRow> LoadDJTValidationQueue(CDBPool* pool, int32_t userSite, int visibility)
{
    std::vector<DJTValidationRow> out;
    CDJTValidationTable join(SQLTABLE_OT_JOIN);
    // The queue is table 0 of the join. The positions returned by AddTable must be 1 and 2, since
    // the selects and conditions below address the tables by these numbers.
    if (join.AddTable(GlobalTableNames[DB_System], GlobalTablePointers[DB_System]) != 1 ||
        join.AddTable(GlobalTableNames[DB_JobTransfer], GlobalTablePointers[DB_JobTransfer]) != 2)
        return out;
    int32_t source = 0, target = 0, system = 0, script = 0;
    char systemName[31] = {}, scriptName[31] = {};
    join.SetSelect(0, DJTValidationCol::SourceJobId, &source);
    join.SetSelect(0, DJTValidationCol::TargetJobId, &target);
    join.SetSelect(0, DJTValidationCol::SystemPointer, &system);
    join.SetSelect(0, DJTValidationCol::JobTransferRecordPointer, &script);
    join.SetSelect(1, SystemCol::Name, static_cast<void*>(systemName));
    join.SetSelect(2, JobTransferCol::Name, static_cast<void*>(scriptName));
    // "*=" is the old Transact-SQL left outer join: a waiting job stays in the result even if its
    // system or script row no longer exists.
    join.AddToWhere(0, DJTValidationCol::SystemPointer, "*=", 1, SystemCol::UniqueId);
    join.AddToWhere("AND");
    join.AddToWhere(0, DJTValidationCol::JobTransferRecordPointer, "*=", 2, JobTransferCol::UniqueId);
    join.AddToWhere("AND");
    const uint8_t waiting = 0;
    join.AddToWhere(0, DJTValidationCol::Status, "=", &waiting);
    // Visibility 2 adds no site condition, 1 uses the listed sites, and every other value ends at
    // the user's own site because the set stays empty.
    if (visibility != 2) {
        std::set<uint32_t> sites;
        if (visibility == 1)
            sites = LoadSkippedJobsVisibleSites(pool, {userSite, 1});
        join.AddToWhere("AND");
        if (sites.empty()) {
            // A site that sees only itself, or that sees listed sites but
            // has none listed: its own site.
            join.AddToWhere(0, DJTValidationCol::P_Site, "=", &userSite);
        } else {
            CString list;
            for (uint32_t s : sites) {
                CString one;
                // Only the first number goes without a comma, so sites 3, 7 and 12 give "3,7,12";
                // the set has already sorted them and dropped duplicates.
                one.Format(list.IsEmpty() ? "%u" : ",%u", unsigned(s));
                list += one;
            }
            join.AddComplexToWhere(0, DJTValidationCol::P_Site, list);
        }
    }
    CDBConnection c(pool);
    if (!join.ExecuteSelect(&c, "", 0))
        return out;
    while (join.SelectNext(&c) == -1) {
        DJTValidationRow row;
        row.sourceJobId = uint32_t(source);
        row.targetJobId = uint32_t(target);
        row.systemPointer = uint32_t(system);
        row.scriptPointer = uint32_t(script);
        row.systemName = FieldText(systemName);
        row.scriptName = FieldText(scriptName);
        out.push_back(row);
        // The names are wiped after each row, so that a job whose join finds no system or script
        // can't show the name left by the job before it.
        std::memset(systemName, 0, sizeof systemName);
        std::memset(scriptName, 0, sizeof scriptName);
    }
    join.SelectDone(&c);
    return out;
}

CString DJTValidationTitle(int count)
{
    if (count == 1)
        return AdminDialogText(IDS_DJT_TITLE_ONE);
    return AdminDialogTextWithNumber(IDS_DJT_TITLE_MANY, count);
}

// The Status condition matters as well as the four numbers: a job that has left the waiting state
// since it was listed no longer matches and stays untouched.
int RemoveDJTValidationRow(CDBPool* pool, const DJTValidationRow& row)
{
    CDJTValidationTable table;
    const int32_t source = int32_t(row.sourceJobId), system = int32_t(row.systemPointer),
                  script = int32_t(row.scriptPointer), target = int32_t(row.targetJobId);
    const uint8_t waiting = 0;
    table.AddToWhere(0, DJTValidationCol::SourceJobId, "=", &source);
    table.AddToWhere("AND");
    table.AddToWhere(0, DJTValidationCol::SystemPointer, "=", &system);
    table.AddToWhere("AND");
    table.AddToWhere(0, DJTValidationCol::JobTransferRecordPointer, "=", &script);
    table.AddToWhere("AND");
    table.AddToWhere(0, DJTValidationCol::TargetJobId, "=", &target);
    table.AddToWhere("AND");
    table.AddToWhere(0, DJTValidationCol::Status, "=", &waiting);
    CDBConnection c(pool);
    c.Cancel();
    const int result = table.Delete(&c, "", 0);
    table.Reset();
    // A 1 means that the statement ran, not that a row was found; every other result becomes 0.
    return result == 1 ? 1 : 0;
}
