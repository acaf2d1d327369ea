// CJobListManager: the first select over the job table: its table and
// status condition, the job columns it writes into the temporary table, the
// WHERE terms of the report's criteria and the user's permission masks, the
// sort, and the count, totals and select-into built on it.
#include "joblist/job_list_manager.h"

#include "common/timestamp.h"
#include "dbclient/db_connection.h"
#include "dbclient/sql_table.h"
#include "joblist/job_list_query_columns.h"
#include "joblist/job_list_query_internal.h"
#include "ui/sonvale_security.h"

#include <cstring>

namespace {

constexpr int32_t kPurgedBit = 32;
constexpr int32_t kCompletedBits = 8 | 16 | 32;

template <size_t N>
CString Text(const char (&field)[N])
{
    return CString(field, int(strnlen(field, N)));
}

// The id fields' columns, Field1 to Field6 and LZField1 to LZField6, are
// each a run of consecutive columns of the job table.
template <class... Rest>
constexpr bool Consecutive(AudioCol first, Rest... rest)
{
    int next = ColumnNumber(first);
    return ((ColumnNumber(rest) == ++next) && ...);
}
static_assert(Consecutive(AudioCol::Field1, AudioCol::Field2, AudioCol::Field3, AudioCol::Field4, AudioCol::Field5,
                          AudioCol::Field6));
static_assert(Consecutive(AudioCol::LZField1, AudioCol::LZField2, AudioCol::LZField3, AudioCol::LZField4,
                          AudioCol::LZField5, AudioCol::LZField6));
static_assert(ZAV_ID_FIELDS == 6);

// Runs after every statement that may have failed, so that a message
// handler of the pool that kept results pending leaves none behind.
void CancelPending(CDBConnection& c) { c.Cancel(); }

// The handlers of a quiet statement: the number is kept, nothing is shown
// or logged, and the statement is not repeated.
long QuietMessage(CDBPoolConnection* connection, long number, long, long, const char*, const char*, const char*)
{
    if (connection) {
        connection->SetLastConnectionError(number);
        connection->SetLastConnectionProcedure(DBPROC_GIVE_UP);
    }
    return 0;
}

long QuietError(CDBPoolConnection* connection, long, long error, long, const char*, const char*)
{
    if (connection) {
        connection->SetLastConnectionError(error);
        connection->SetLastConnectionProcedure(DBPROC_GIVE_UP);
    }
    return DBPROC_GIVE_UP;
}

}  // namespace

int DropTableQuietly(CDBConnection& c, const CString& name)
{
    const DBMSGHANDLE_PROC message = c.GetMessageHandler();
    const DBERRHANDLE_PROC error = c.GetErrorHandler();
    c.SetMessageHandler(QuietMessage);
    c.SetErrorHandler(QuietError);
    c.Cancel();
    int result = 0;
    if (c.Fcmd("DROP TABLE %s", name.GetString())) result = c.ExecuteAndGetResults();
    c.Cancel();
    c.SetMessageHandler(message);
    c.SetErrorHandler(error);
    c.SetLastConnectionError(0);
    c.SetLastConnectionProcedure(DBPROC_NONE);
    return result;
}

int CJobListManager::AddJobTables()
{
    if (m_pJobSelect) return 1;
    if (m_report.DatabaseMask & kPurgedBit) {
        // The purged table: every other status bit is ignored.
        m_pJobSelect = new CKPXSQLTable(GlobalTableNames[DB_Aud_Purged], AudioFixedRecordTable);
        return 1;
    }
    auto* online = new CAud_OnlineTable;
    m_pJobSelect = online;
    online->And();
    online->AddToWhere("(");
    static const struct {
        int32_t bit;
        int index;
    } kStatuses[] = {{1, 0}, {8, 3}, {2, 1}, {16, 4}, {4, 2}, {64, 6}, {128, 7}};
    int added = 0;
    for (const auto& s : kStatuses) {
        if (!(m_report.DatabaseMask & s.bit)) continue;
        if (added++) online->AddToWhere("OR");
        online->AddJobIndexToWhere(s.index);
    }
    // A mask without a known status lists no job, instead of an empty
    // condition the server refuses.
    if (!added) online->AddToWhere("1 = 0");
    online->AddToWhere(")");
    return 1;
}

SqlColumn<AudioCol> CJobListManager::IdFieldColumn(int i)
{
    return SqlColumn<AudioCol>::At(ColumnNumber(AudioCol::Field1) + i);
}

SqlColumn<AudioCol> CJobListManager::IdFieldZerosColumn(int i)
{
    return SqlColumn<AudioCol>::At(ColumnNumber(AudioCol::LZField1) + i);
}

void CJobListManager::ChooseColumn(SqlColumn<AudioCol> jobColumn)
{
    if (jobColumn < 0 || !m_pJobSelect || SelectedColumnPosition(jobColumn) >= 0) return;
    const int offset = m_pJobSelect->GetFieldByteOffset(0, jobColumn);
    if (offset < 0) return;
    if (m_pJobSelect->SetSelect(0, jobColumn, reinterpret_cast<char*>(&m_resultRow.job) + offset))
        m_selectedColumns.push_back(jobColumn);
}

void CJobListManager::SelectPermittedColumns()
{
    // 1. What the permission masks need (the run's copy; none: no select).
    if (!TakePermissionMasks()) return;
    const _PermissionMaskStruct& masks = m_masks;
    if (masks.DictatorSite[0]) m_needs |= NEED_DICTATOR_SITE;
    if (masks.DictatorUserid[0]) m_needs |= NEED_DICTATOR_ID;
    if (masks.TranscriptionistSite[0]) m_needs |= NEED_TRANS_SITE;
    if (masks.TranscriptionistUserid[0]) m_needs |= NEED_TRANS_ID;
    for (int i = 0; i < ZAV_ID_FIELDS; ++i)
        if (masks.Field[i][0]) m_needs |= NeedField(i);

    // 2. The displayed columns.
    for (int token : m_displayTokens) {
        const JobListQueryColumn* row = FindJobListQueryColumn(token);
        if (!row) continue;
        ChooseColumn(SqlColumn<AudioCol>::At(JobColumn(row->jobColumn)));
        m_needs |= row->needs;
    }

    // 3. Time zones and the second flag word, the key columns, the sort.
    if (m_needs & NEED_DATE_DICT_TZ) ChooseColumn(AudioCol::DateDictTZ);
    if (m_needs & NEED_DATE_TRANS_TZ) ChooseColumn(AudioCol::DateTransTZ);
    if (m_needs & NEED_DATE_PURGED_TZ) ChooseColumn(AudioCol::DatePurgedTZ);
    if (m_needs & NEED_DATE_SOURCE_CLOSED_TZ) ChooseColumn(AudioCol::DateSourceClosedTZ);
    if (m_needs & NEED_FLAGS2) ChooseColumn(AudioCol::Flags2);
    ChooseColumn(AudioCol::JobId);
    ChooseColumn(AudioCol::CurrentAudioTableIndex);
    if (m_report.SortSelection == 2) ChooseColumn(AudioCol::Priority);
    if (m_report.SortSelection == 1) ChooseColumn(AudioCol::DateDictClosed);

    // 4. Every other needed column.
    if (m_needs & NEED_DICTATOR_SITE) ChooseColumn(AudioCol::DictatorSite);
    if (m_needs & NEED_DICTATOR_ID) ChooseColumn(AudioCol::DictatorId);
    if (m_needs & NEED_TRANS_SITE) ChooseColumn(AudioCol::TranscriptionistSite);
    if (m_needs & NEED_TRANS_ID) ChooseColumn(AudioCol::TranscriptionistId);
    for (int i = 0; i < ZAV_ID_FIELDS; ++i)
        if (m_needs & NeedField(i)) ChooseColumn(IdFieldColumn(i));
    if (m_needs & NEED_DATE_TRANS_COMPLETED) ChooseColumn(AudioCol::DateTransCompleted);
    if (m_needs & NEED_DATE_AGE_CRITICAL_DUE) ChooseColumn(AudioCol::DateAgeCriticalDue);
    for (int i = 0; i < ZAV_ID_FIELDS; ++i)
        if ((m_needs & NeedLZField(i)) && SelectedColumnPosition(IdFieldColumn(i)) >= 0)
            ChooseColumn(IdFieldZerosColumn(i));
}

int CJobListManager::AddCriteriaToWhere()
{
    if (!m_pJobSelect || !CheckCriteria()) return 0;
    CKPXSQLTable& t = *m_pJobSelect;
    auto filter = [&t](SqlColumn<AudioCol> column, const CString& text) {
        if (text.IsEmpty()) return;
        if (t.HasAWhereClause()) t.AddToWhere("AND");
        t.AddComplexToWhere(0, column, text);
    };
    // Dates typed in the user's local time.
    auto localDate = [&t, &filter](SqlColumn<AudioCol> column, const CString& text) {
        if (text.IsEmpty()) return;
        t.SetServerToGMTConversionBias(-GetLocalTimeBias());
        t.SetServerToGMTConversionFlag(1);
        filter(column, text);
        t.SetServerToGMTConversionFlag(0);
    };
    const _ReportFixedRecord& r = m_report;

    // 1. The permission masks, as the run took them.
    const _PermissionMaskStruct& masks = m_masks;
    filter(AudioCol::DictatorSite, Text(masks.DictatorSite));
    filter(AudioCol::DictatorId, Text(masks.DictatorUserid));
    filter(AudioCol::TranscriptionistSite, Text(masks.TranscriptionistSite));
    filter(AudioCol::TranscriptionistId, Text(masks.TranscriptionistUserid));
    for (int i = 0; i < ZAV_ID_FIELDS; ++i) filter(IdFieldColumn(i), Text(masks.Field[i]));

    // 2. The sites the report's site may see.
    const CString site = Text(r.Site);
    SiteVisibilityFilter(&t, AudioCol::DictatorSite, r.P_Site, site, FALSE, m_pPool, TRUE);

    // 3. The report's criteria.
    filter(AudioCol::DictatorId, Text(r.UserId));
    localDate(AudioCol::DateDictClosed, Text(r.DateRangeDictated));
    localDate(AudioCol::DateDictCreated, Text(r.DateRangeDictCreated));
    localDate(AudioCol::DateAgeCriticalDue, Text(r.DateRangeTargetTime));
    filter(AudioCol::Field1, Text(r.Field1));
    filter(AudioCol::Field2, Text(r.Field2));
    filter(AudioCol::Field3, Text(r.Field3));
    filter(AudioCol::Field4, Text(r.Field4));
    filter(AudioCol::Field5, Text(r.Field5));
    filter(AudioCol::Field6, Text(r.Field6));
    filter(AudioCol::JobId, Text(r.JobId));
    filter(AudioCol::Priority, Text(r.Priority));
    localDate(AudioCol::DateTransCompleted, Text(r.DateRangeTranscribed));
    localDate(AudioCol::DateTransBegin, Text(r.DateRangeTransBegin));
    filter(AudioCol::TranscriptionistId, Text(r.TranscriptionistUserid));
    filter(AudioCol::TranscriptionistSite, Text(r.TranscriptionistSite));
    filter(AudioCol::Length, Text(r.Length));
    localDate(AudioCol::DateAudioPurged, Text(r.DateRangePurged));
    localDate(AudioCol::DateSourceClosed, Text(r.DateRangeSourceClosed));
    filter(AudioCol::ProxyDictatorId, Text(r.ProxyDictatorId));
    filter(AudioCol::ProxyDictatorSite, Text(r.ProxyDictatorSite));
    filter(AudioCol::ProxyTranscriptionistId, Text(r.ProxyTranscriptionistId));
    filter(AudioCol::ProxyTranscriptionistSite, Text(r.ProxyTranscriptionistSite));

    // 4. The jobs of the accession numbers, one term per job.  Numbers
    // whose lookup found nothing list no job rather than every job.
    if (m_accessionFlag && r.AccessionNumber[0]) {
        if (t.HasAWhereClause()) t.AddToWhere("AND");
        if (m_accessionJobIds.empty()) {
            const int32_t none = -1;
            t.AddToWhere(0, AudioCol::JobId, "=", &none);
        } else {
            t.AddToWhere("(");
            for (size_t i = 0; i < m_accessionJobIds.size(); ++i) {
                if (i) t.AddToWhere("OR");
                CString id;
                id.Format("%d", int(m_accessionJobIds[i]));
                t.AddComplexToWhere(0, AudioCol::JobId, id);
            }
            t.AddToWhere(")");
        }
    }

    // 5. Speech recognition.
    filter(AudioCol::ZASCurrentState, Text(r.ZASState));
    filter(AudioCol::ZASCorrectedTextLen, Text(r.ZASCorrectedLength));

    // 6. Flags every listed job has.
    if (r.Flags != 0) {
        if (t.HasAWhereClause()) t.AddToWhere("AND");
        t.AddToWhereWithBitMask(0, AudioCol::Flags, "&", &r.Flags, "=", &r.Flags);
    }
    if (r.Flags2 != 0) {
        if (t.HasAWhereClause()) t.AddToWhere("AND");
        t.AddToWhereWithBitMask(0, AudioCol::Flags2, "&", &r.Flags2, "=", &r.Flags2);
    }
    return 1;
}

void CJobListManager::AddSortOrder(CKPXSQLTable* select, bool byPosition)
{
    if (!select || m_report.SortSelection >= 3 || uint8_t(m_report.SortType) >= 2) return;
    static constexpr AudioCol kColumns[] = {AudioCol::JobId, AudioCol::DateDictClosed, AudioCol::Priority};
    const SqlColumn<AudioCol> column = kColumns[m_report.SortSelection];
    const int ascending = m_report.SortType == 0 ? 1 : 0;
    if (!byPosition) {
        select->AddToOrderBy(0, column, ascending);
        return;
    }
    const int position = SelectedColumnPosition(column);
    if (position >= 0) select->AddToOrderBy(0, position, ascending);
}

int CJobListManager::CountJobs(CDBConnection& c, uint64_t& count)
{
    count = 0;
    DeleteJobSelect();
    AddJobTables();
    if (!AddCriteriaToWhere()) {
        DeleteJobSelect();
        return 1;
    }
    unsigned long value = 0;
    int result = m_pJobSelect->SetSelectToCount(0, AudioCol::JobId, &value, "");
    if (result) result = m_pJobSelect->ExecuteSelect(c, __FILE__, __LINE__);
    int fetched = 0;
    if (result == 1)
        while ((fetched = m_pJobSelect->SelectNext(c)) == KPXSQL_ROW) count += uint32_t(value);
    CancelPending(c);
    DeleteJobSelect();
    return result == 1 && fetched == KPXSQL_NO_MORE_ROWS ? 0 : 1;
}

int CJobListManager::TotalJobs(CDBConnection& c, SqlColumn<AudioCol> column, uint64_t& sum, uint64_t& count, BOOL completedOnly)
{
    sum = 0;
    count = 0;
    const int32_t mask = m_report.DatabaseMask;
    if (completedOnly) {
        m_report.DatabaseMask &= kCompletedBits;
        if (!m_report.DatabaseMask) {
            m_report.DatabaseMask = mask;
            return 0;
        }
    }
    DeleteJobSelect();
    AddJobTables();
    m_report.DatabaseMask = mask;
    if (!AddCriteriaToWhere()) {
        DeleteJobSelect();
        return 1;
    }
    unsigned long rowSum = 0, rowCount = 0;
    int result = m_pJobSelect->SetSelectToTotal(0, column, &rowSum, &rowCount, "");
    if (result) result = m_pJobSelect->ExecuteSelect(c, __FILE__, __LINE__);
    int fetched = 0;
    if (result == 1)
        while ((fetched = m_pJobSelect->SelectNext(c)) == KPXSQL_ROW) {
            // Each row's values are 32-bit; their totals are kept in 64.
            sum += uint32_t(rowSum);
            count += uint32_t(rowCount);
        }
    CancelPending(c);
    DeleteJobSelect();
    return result == 1 && fetched == KPXSQL_NO_MORE_ROWS ? 0 : 1;
}

int CJobListManager::SetTempResultTable()
{
    DeleteJobSelect();
    m_selectedColumns.clear();
    m_needs = 0;
    if (!CheckCriteria()) return 0;
    AddJobTables();
    if (m_tempTableName.IsEmpty()) m_tempTableName.Format("#%u", TempTableNumber());
    m_pJobSelect->SetSelectIntoTable(m_tempTableName);
    SelectPermittedColumns();
    if (!AddCriteriaToWhere()) {
        DeleteJobSelect();
        m_selectedColumns.clear();
        return 0;
    }
    AddSortOrder(m_pJobSelect, false);
    return 1;
}

int CJobListManager::SelectIntoTempTable(CDBConnection& c)
{
    m_resultNodes.clear();
    if (!SetTempResultTable()) return 0;
    // A table of an earlier run that its drop did not remove would make
    // the select fail: it goes first, without a word when there is none.
    DropTableQuietly(c, m_tempTableName);
    const unsigned long limit = m_report.SelectRowCount >= 1 ? static_cast<unsigned long>(m_report.SelectRowCount) : 0;
    m_pJobSelect->SetRowCount(&c, limit);
    const int result = m_pJobSelect->ExecuteSelect(c, __FILE__, __LINE__);
    CancelPending(c);
    // The limit stays on the session otherwise, and a later statement on
    // it would touch only that many rows.
    if (limit) m_pJobSelect->SetRowCount(&c, 0);
    if (result == 1) BuildResultFieldNodes();
    return result;
}

void CJobListManager::BuildResultFieldNodes()
{
    m_resultNodes.clear();
    if (!m_pJobSelect) return;
    const int count = m_pJobSelect->GetBindFieldCount();
    m_resultNodes.assign(size_t(count) + 1, tagKPXSQLFIELDNODE{});
    if (!m_pJobSelect->ConstructFileNodeStructure(m_resultNodes.data(), count + 1)) m_resultNodes.clear();
}

void CJobListManager::SetRowLimit(CDBConnection& c)
{
    CKPXSQLTable table;
    table.SetRowCount(&c, 0);
}
