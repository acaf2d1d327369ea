// The refresh of a changed job list row: the looked-up texts and the
// target time read again.
#include "joblist/job_row_refresh.h"

#include "common/fixed_width_text.h"
#include "dbclient/db_connection.h"
#include "dbclient/tables.h"
#include "joblist/job_change_columns.h"
#include "joblist/job_columns.h"
#include "joblist/job_list_manager.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// The job's own table: the purged jobs' for status index 5.
CKPXSQLTable JobTable(const ResultRow& row)
{
    return CKPXSQLTable(GlobalTableNames[row.job.CurrentAudioTableIndex == 5 ? DB_Aud_Purged : DB_Aud_Online],
                        AudioFixedRecordTable);
}

// One select that fetches at most one row: true when the select ran (the
// targets hold the row, or stay as they were when there is none).
bool FetchOne(CKPXSQLTable& table, CDBConnection& c, bool& found)
{
    found = false;
    if (table.ExecuteSelect(c, __FILE__, __LINE__) != 1) return false;
    found = table.SelectNext(c) == KPXSQL_ROW;
    c.Cancel();
    return true;
}

template <size_t N>
void Padded(char (&out)[N], const char* text)
{
    std::snprintf(out, N, "%25s", text);
}

// A job column of text read again from the job's row, unpadded as the
// row's texts are.
bool ReadJobText(CDBConnection& c, ResultRow& row, SqlColumn<AudioCol> column, char* target, int size)
{
    CKPXSQLTable table = JobTable(row);
    const int32_t id = int32_t(row.job.JobId);
    table.SetSelect(0, column, target);
    table.AddToWhere(0, AudioCol::JobId, "=", &id);
    bool found = false;
    if (!FetchOne(table, c, found) || !found) return false;
    UnpadString(target, size - 1);
    return true;
}

bool ReadJobNumber(CDBConnection& c, ResultRow& row, SqlColumn<AudioCol> column, int32_t* target)
{
    CKPXSQLTable table = JobTable(row);
    const int32_t id = int32_t(row.job.JobId);
    table.SetSelect(0, column, target);
    table.AddToWhere(0, AudioCol::JobId, "=", &id);
    bool found = false;
    return FetchOne(table, c, found) && found;
}

// A site record by unique id: the id alone, or with name and visibility.
bool ReadSite(CDBConnection& c, int32_t uniqueId, _SiteFixedRecord& site, bool full)
{
    CSiteTable table;
    table.SetSelect(0, SiteCol::Id, site.Id);
    if (full) {
        table.SetSelect(0, SiteCol::Name, site.Name);
        table.SetSelect(0, SiteCol::VisibilityFlag, &site.VisibilityFlag);
    }
    table.AddToWhere(0, SiteCol::UniqueId, "=", &uniqueId);
    bool found = false;
    if (!FetchOne(table, c, found)) return false;
    // The row buffer served other jobs before: a site without a row has no
    // texts, not another job's.
    if (!found) {
        site.Id[0] = 0;
        if (full) {
            site.Name[0] = 0;
            site.VisibilityFlag = 0;
        }
    }
    return true;
}

// A user's names by site and user id; the keys are first read from the
// job's row when the row lacks them.
bool ReadUserNames(CDBConnection& c, ResultRow& row, int32_t& site, char* userId, int userIdSize, AudioCol siteColumn,
                   AudioCol idColumn, _VoiceUserBioFixedRecord& user)
{
    if (site <= 0) ReadJobNumber(c, row, siteColumn, &site);
    if (!userId[0]) ReadJobText(c, row, idColumn, userId, userIdSize);
    CVoiceUserBioTable table;
    char padded[26];
    Padded(padded, userId);
    table.SetSelect(0, VoiceUserBioCol::LastName, user.LastName);
    table.SetSelect(0, VoiceUserBioCol::FirstName, user.FirstName);
    table.AddToWhere(0, VoiceUserBioCol::Site, "=", &site);
    table.AddToWhere("AND");
    table.AddToWhere(0, VoiceUserBioCol::UserId, "=", padded);
    bool found = false;
    if (!FetchOne(table, c, found)) return false;
    // A user no longer in the table has no name (as the list's own join),
    // not the name of the job the row buffer held before.
    if (!found) user.LastName[0] = user.FirstName[0] = 0;
    return true;
}

// The name of id field i (0-5) for the job's value and dictator site.
bool ReadFieldName(CDBConnection& c, ResultRow& row, int i)
{
    char(*fields[])[26] = {&row.job.Field1, &row.job.Field2, &row.job.Field3,
                           &row.job.Field4, &row.job.Field5, &row.job.Field6};
    char* value = *fields[i];
    if (row.job.DictatorSite <= 0) ReadJobNumber(c, row, AudioCol::DictatorSite, &row.job.DictatorSite);
    if (!value[0]) ReadJobText(c, row, SqlColumn<AudioCol>::At(ColumnNumber(AudioCol::Field1) + i), value, 26);
    CIdFieldMatchTable table;
    _IdFieldMatchFixedRecord& match = row.idFieldMatch[i].record;
    char padded[26];
    Padded(padded, value);
    const uint8_t number = uint8_t(i);
    const int32_t site = row.job.DictatorSite;
    table.SetSelect(0, IdFieldMatchCol::FieldName, match.FieldName);
    table.AddToWhere(0, IdFieldMatchCol::FieldNumber, "=", &number);
    table.AddToWhere("AND");
    table.AddToWhere(0, IdFieldMatchCol::FieldMatchValue, "=", padded);
    table.AddToWhere("AND");
    table.AddToWhere(0, IdFieldMatchCol::SiteNumber, "=", &site);
    bool found = false;
    if (!FetchOne(table, c, found)) return false;
    if (!found) match.FieldName[0] = 0;
    return true;
}

// The connection of one refresh, borrowed from the pool at its first read
// (each borrowed connection is a server session of its own).
class LazyConnection {
public:
    explicit LazyConnection(CDBPool* pool) : m_pool(pool) {}
    CDBConnection& operator*()
    {
        if (!m_c) m_c = std::make_unique<CDBConnection>(m_pool);
        return *m_c;
    }

private:
    CDBPool* m_pool;
    std::unique_ptr<CDBConnection> m_c;
};

}  // namespace

int RequeryJobColumn(CDBPool* pool, const JobColumnShown& shown, ResultRow& row, int token, uint32_t& lookupMask)
{
    using C = JobColumn;
    auto isShown = [&](JobColumn column) { return shown(Token(column)); };
    LazyConnection c(pool);
    int read = 0;
    auto dictatorName = [&] {
        if (!isShown(C::DictatorName)) return;
        if (ReadUserNames(*c, row, row.job.DictatorSite, row.job.DictatorId, sizeof row.job.DictatorId,
                          AudioCol::DictatorSite, AudioCol::DictatorId, row.dictator)) {
            lookupMask |= LookupBit(C::DictatorName);
            read = 1;
        }
    };
    // The text columns of the six id fields follow each other in the table.
    auto fieldName = [&](int i) {
        const JobColumn text = static_cast<JobColumn>(Token(C::Field1Text) + i);
        if (!isShown(text)) return;
        if (ReadFieldName(*c, row, i)) {
            lookupMask |= LookupBit(text);
            read = 1;
        }
    };
    switch (static_cast<JobColumn>(token)) {
    case C::DictatorSite:
        if (isShown(C::DictatorSiteText) || isShown(C::DictatorSite)) {
            if (ReadSite(*c, row.job.DictatorSite, row.dictatorSite, isShown(C::DictatorSiteText))) {
                if (isShown(C::DictatorSiteText)) lookupMask |= LookupBit(C::DictatorSiteText);
                read = 1;
            }
        }
        dictatorName();
        for (int i = 0; i < 6; ++i) fieldName(i);
        break;
    case C::DictatorId: dictatorName(); break;
    case C::Field1:
    case C::Field2:
    case C::Field3:
    case C::Field4:
    case C::Field5:
    case C::Field6: fieldName(token - Token(C::Field1)); break;
    case C::TranscriptionistSite:
        if (isShown(C::TranscriptionistSiteText) || isShown(C::TranscriptionistSite)) {
            if (ReadSite(*c, row.job.TranscriptionistSite, row.transcriptionistSite,
                         isShown(C::TranscriptionistSiteText))) {
                if (isShown(C::TranscriptionistSiteText)) lookupMask |= LookupBit(C::TranscriptionistSiteText);
                read = 1;
            }
        }
        if (isShown(C::TranscriptionistName) &&
            ReadUserNames(*c, row, row.job.TranscriptionistSite, row.job.TranscriptionistId,
                          sizeof row.job.TranscriptionistId, AudioCol::TranscriptionistSite, AudioCol::TranscriptionistId,
                          row.transcriptionist)) {
            lookupMask |= LookupBit(C::TranscriptionistName);
            read = 1;
        }
        break;
    case C::ProxyTranscriptionistId:
        if (isShown(C::ProxyDictatorSite) && ReadSite(*c, row.job.ProxyDictatorSite, row.proxyDictatorSite, true))
            read = 1;
        break;
    default:
        // Every other token up to the proxy transcriptionist site's (but the
        // dictator site's text) reads that site again.
        if (token <= Token(C::ProxyTranscriptionistSite) && token != Token(C::DictatorSiteText) &&
            isShown(C::ProxyTranscriptionistSite) &&
            ReadSite(*c, row.job.ProxyTranscriptionistSite, row.proxyTranscriptionistSite, true))
            read = 1;
        break;
    }
    return read;
}

void RequeryChangedLookups(CDBPool* pool, const JobColumnShown& shown, ResultRow& row, uint32_t changeMask,
                           uint32_t& lookupMask)
{
    for (int b = 0; b < 32; ++b) {
        const uint32_t bit = 1u << b;
        if (!(changeMask & bit)) continue;
        const int token = JobChangeColumnToken(static_cast<int>(JobColumnMask::Change), bit);
        if (token >= 0) RequeryJobColumn(pool, shown, row, token, lookupMask);
    }
}

int RefreshTargetTime(CDBPool* pool, const JobColumnShown& shown, ResultRow& row)
{
    if (!shown(Token(JobColumn::TargetTime))) return 0;
    CDBConnection c(pool);
    CKPXSQLTable table = JobTable(row);
    const int32_t id = int32_t(row.job.JobId);
    _qdTIMESTAMP_STRUCT due;
    std::memset(&due, 0, sizeof due);
    table.SetSelect(0, AudioCol::DateAgeCriticalDue, &due);
    table.AddToWhere(0, AudioCol::JobId, "=", &id);
    bool found = false;
    if (FetchOne(table, c, found) && found) row.job.DateAgeCriticalDue = due;
    return 1;
}
