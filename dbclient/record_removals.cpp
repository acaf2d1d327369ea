// Removals of profiles and users with their dependent rows, the status
// and statistics rows of background jobs, and a user's name appended to a
// text.  A removal stops at its first failure, so a user row outlives
// every profile that could not be removed with it.
#include "dbclient/record_lookups.h"

#include "common/client_log.h"
#include "common/fixed_width_text.h"
#include "common/timestamp.h"
#include "dbclient/record_ops_internal.h"
#include "dbclient/tables.h"

#include <cstring>

namespace {

// The nine profile columns of a user.
const int32_t* UserProfile(const _VoiceUserBioFixedRecord* user, int n)
{
    // n counts from 0: 0 gives Profile1 and 8 gives Profile9. The caller keeps it within that
    // range.
    const int32_t* p[9] = {&user->Profile1, &user->Profile2, &user->Profile3, &user->Profile4, &user->Profile5,
                           &user->Profile6, &user->Profile7, &user->Profile8, &user->Profile9};
    return p[n];
}

// Adds one equality to the table's WHERE clause and runs the delete. Callers reset the table
// first, so that this equality is the whole condition.
bool DeleteWhere(CDBConnection& c, CKPXSQLTable& t, SqlColumn<> column, int32_t value)
{
    t.AddToWhere(0, column, "=", &value);
    return t.Delete(&c, __FILE__, __LINE__) == 1;
}

}  // namespace

// Reads the profile first and deletes by the UniqueId found in that row. Callers pass an id above
// 0, because for any other value the read picks the site's "<Default>" profile.
long RemoveProfile(CKPXSQLTable* profileTable, CKPXSQLTable* maskTable, int uniqueId, int site, CDBPool* pool)
{
    if (!profileTable || !maskTable) return kRecordStepFailed;
    _VoiceUserProfileFixedRecord profile;
    std::memset(&profile, 0, sizeof profile);
    const long read = GetVoiceUserProfileFixedRecord(profileTable, &profile, site, uniqueId, pool);
    if (read != 0) return read;

    CDBConnection c(KpxPool(pool));
    maskTable->Reset();
    // The mask row goes first: if this delete fails, the profile is still there and the call can
    // be repeated.
    if (!DeleteWhere(c, *maskTable, VoiceUserMaskCol::ProfileUniqueId, profile.UniqueId)) return kRecordStepFailed;
    // Both deletes share this connection, so the first statement is ended before the second
    // starts.
    c.Cancel();
    profileTable->Reset();
    if (!DeleteWhere(c, *profileTable, VoiceUserProfileCol::UniqueId, profile.UniqueId)) return kRecordStepFailed;
    return 0;
}

long RemoveUser(CKPXSQLTable* profileTable, CKPXSQLTable* userTable, CKPXSQLTable* maskTable,
                const _VoiceUserBioFixedRecord* user, CDBPool* pool)
{
    if (!profileTable || !userTable || !maskTable || !user) return kRecordStepFailed;
    for (int n = 0; n < 9; ++n) {
        const int32_t id = *UserProfile(user, n);
        // A column of 0 or less names no profile and is skipped.
        if (id <= 0) continue;
        _VoiceUserProfileFixedRecord profile;
        std::memset(&profile, 0, sizeof profile);
        profileTable->Reset();
        const long read = GetVoiceUserProfileFixedRecord(profileTable, &profile, user->Site, id, pool);
        if (read != 0) return read;
        // A profile that is not personalised is only read and stays in place.
        if (profile.IsPersonalized) {
            // RemoveProfile reads through this table before its own first Reset, so the table is
            // handed over already cleared of the read above.
            profileTable->Reset();
            const long removed = RemoveProfile(profileTable, maskTable, id, user->Site, pool);
            if (removed != 0) return removed;
        }
    }
    CDBConnection c(KpxPool(pool));
    userTable->Reset();
    return DeleteWhere(c, *userTable, VoiceUserBioCol::UniqueId, user->UniqueId) ? 0 : kRecordStepFailed;
}

long CreateAndInsertJobTransferStatusFixedRecord(CJobTransferStatusTable* table, CString scriptName,
                                                 CString statusText, CDBPool* pool)
{
    // Insert reports success as 1, so 0 here means that no row was written.
    if (!table) return 0;
    _JobTransferStatusFixedRecord row;
    std::memset(&row, 0, sizeof row);
    GetLocalBiasedTime(&row.DateInitiated);
    row.DateCompleted = row.DateInitiated;
    row.JobsSent = 0;
    row.MinutesSent = 0;
    Safestrncpy(row.ExecutedScriptName, scriptName, 30);
    Safestrncpy(row.StatusString, statusText, 120);
    CDBConnection c(KpxPool(pool));
    return table->Insert(&c, &row, __FILE__, __LINE__);
}

long InsertArchiveStatusFixedRecord(CDBPool* pool, const char* /*unused*/, _ArchiveStatusFixedRecord* record)
{
    if (!record) return kRecordStepFailed;
    CArchiveStatusTable t;
    CDBConnection c(KpxPool(pool));
    // Turns Insert's 1 into the 0 that callers of this function take as success.
    return t.Insert(&c, record, __FILE__, __LINE__) == 1 ? 0 : kRecordStepFailed;
}

long UpdateArchiveStatisticsFixedRecord(CArchiveStatisticsTable* table, _ArchiveStatisticsFixedRecord* record,
                                        CDBPool* pool)
{
    if (!table || !record) return 0;
    // The table is not reset here, so the caller passes one without conditions; a leftover term
    // would join this one.
    table->AddToWhere(0, ArchiveStatisticsCol::UniqueId, "=", &record->UniqueId);
    CDBConnection c(KpxPool(pool));
    return table->Update(&c, record, __FILE__, __LINE__);
}

void LoadUserNameFromSiteAndIdOntoOutputString(CDBPool* pool, const char* /*unused*/, unsigned long site,
                                               const char* userId, CString& out)
{
    try {
        CString id = userId ? userId : "";
        UnpadString(id);
        CString padded;
        // Right-aligns the id to 25 characters, the form compared with UserId: "1234" becomes 21
        // spaces and "1234". Unpadding first gives padded and bare ids the same result.
        padded.Format("%25s", static_cast<const char*>(id));
        char last[sizeof(_VoiceUserBioFixedRecord::LastName)] = {};
        char first[sizeof(_VoiceUserBioFixedRecord::FirstName)] = {};
        CVoiceUserBioTable t;
        t.SetSelect(0, VoiceUserBioCol::LastName, last);
        t.SetSelect(0, VoiceUserBioCol::FirstName, first);
        // The condition takes an address, so the site is first copied into a 32-bit variable that
        // outlives the select.
        const int32_t siteValue = static_cast<int32_t>(site);
        t.AddToWhere(0, VoiceUserBioCol::Site, "=", &siteValue);
        t.AddToWhere(" AND ");
        t.AddToWhere(0, VoiceUserBioCol::UserId, "=", static_cast<const char*>(padded));
        CDBConnection c(KpxPool(pool));
        // A missing user and a failed select both end in the "<Unknown>" text.
        if (KpxSelectOne(t, c, __FILE__, __LINE__) == kRecordFound)
            out.AppendFormat(" <%s> <%s>", last, first);
        else
            out += " <Unknown> <Unknown>";
    } catch (...) {
        // The exception stops here; if it came before the append, out is unchanged.
        ClientLog("LoadUserNameFromSiteAndIdOntoOutputString: ended by an exception");
    }
}
