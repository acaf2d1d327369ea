// CJobListManager: the second select, which reads the temporary table
// outer-joined with the site, user and id-field tables for the text
// columns on display, into the ResultRow; its run, its rows and the drop of
// the temporary table.
#include "joblist/job_list_manager.h"

#include "dbclient/db_connection.h"
#include "dbclient/sql_table.h"
#include "joblist/job_list_query_columns.h"
#include "joblist/job_list_query_internal.h"

#include <cstring>

namespace {

// A field-node table without columns.
const tagKPXSQLFIELDNODE kNoColumns[1] = {};

}  // namespace

void CJobListManager::AddResultJoinTables()
{
    CKPXSQLTable& t = *m_pResultSelect;
    auto site = [&t](int& table) {
        if (table < 0) table = t.AddTable(GlobalTableNames[DB_Site], SiteFixedRecordTable);
    };
    auto user = [&t](int& table) {
        if (table < 0) table = t.AddTable(GlobalTableNames[DB_VoiceUserBio], VoiceUserBioFixedRecordTable);
    };
    for (int token : m_displayTokens) {
        const JobListQueryColumn* row = FindJobListQueryColumn(token);
        if (!row) continue;
        switch (row->join) {
        case JLJ_DICTATOR_SITE: site(m_dictatorSiteTable); break;
        case JLJ_TRANS_SITE: site(m_transSiteTable); break;
        case JLJ_DICTATOR_USER: user(m_dictatorUserTable); break;
        case JLJ_TRANS_USER: user(m_transUserTable); break;
        case JLJ_PROXY_TRANS_SITE: site(m_proxyTransSiteTable); break;
        case JLJ_PROXY_DICTATOR_SITE: site(m_proxyDictatorSiteTable); break;
        case JLJ_ID_FIELD:
            if (row->idField >= 0 && row->idField < 6 && m_idFieldTables[row->idField] < 0)
                m_idFieldTables[row->idField] =
                    t.AddTable(GlobalTableNames[DB_IdFieldMatch], IdFieldMatchFixedRecordTable);
            break;
        default: break;
        }
    }
}

void CJobListManager::SelectResultColumns()
{
    CKPXSQLTable& t = *m_pResultSelect;
    char* const row = reinterpret_cast<char*>(&m_resultRow);

    // Every column of the temporary table at its place in the job record.
    for (int i = 0; i < int(m_resultNodes.size()) - 1; ++i)
        t.SetSelect(0, i, row + offsetof(ResultRow, job) + m_resultNodes[size_t(i)].offset);

    // One term of the second select's WHERE, after " AND " when there is
    // one already.
    auto term = [&t]() {
        if (t.HasAWhereClause()) t.AddToWhere("AND");
    };
    // Temporary table column *= joined column, when the job column is
    // selected and the joined table was added.
    auto outer = [&](SqlColumn<AudioCol> jobColumn, int table, SqlColumn<> joinedColumn) {
        const int position = SelectedColumnPosition(jobColumn);
        if (position < 0 || !t.IsValidColumnIndex(table, joinedColumn)) return;
        term();
        t.AddToWhere(0, position, "*=", table, joinedColumn);
    };
    // The columns a token reads from its joined table, into the record part.
    auto select = [&t](const JobListQueryColumn* r, int table, void* record) {
        for (const char* name : {r->joined1, r->joined2}) {
            const int column = ColumnIndex(t.GetTableDef(table), name);
            if (column < 0) continue;
            t.SetSelect(table, column, static_cast<char*>(record) + t.GetFieldByteOffset(table, column),
                        CString(r->alias));
        }
    };

    bool joined[8] = {};
    bool idJoined[6] = {};
    for (int token : m_displayTokens) {
        const JobListQueryColumn* r = FindJobListQueryColumn(token);
        if (!r || r->join == JLJ_NONE) continue;
        const bool first = r->join != JLJ_ID_FIELD && !joined[r->join];
        if (r->join != JLJ_ID_FIELD) joined[r->join] = true;
        switch (r->join) {
        case JLJ_DICTATOR_SITE:
            select(r, m_dictatorSiteTable, &m_resultRow.dictatorSite);
            if (first) outer(AudioCol::DictatorSite, m_dictatorSiteTable, SiteCol::UniqueId);
            break;
        case JLJ_TRANS_SITE:
            select(r, m_transSiteTable, &m_resultRow.transcriptionistSite);
            if (first) outer(AudioCol::TranscriptionistSite, m_transSiteTable, SiteCol::UniqueId);
            break;
        case JLJ_DICTATOR_USER:
            select(r, m_dictatorUserTable, &m_resultRow.dictator);
            if (first) {
                outer(AudioCol::DictatorId, m_dictatorUserTable, VoiceUserBioCol::UserId);
                outer(AudioCol::DictatorSite, m_dictatorUserTable, VoiceUserBioCol::Site);
            }
            break;
        case JLJ_TRANS_USER:
            select(r, m_transUserTable, &m_resultRow.transcriptionist);
            if (first) {
                outer(AudioCol::TranscriptionistId, m_transUserTable, VoiceUserBioCol::UserId);
                outer(AudioCol::TranscriptionistSite, m_transUserTable, VoiceUserBioCol::Site);
            }
            break;
        case JLJ_PROXY_TRANS_SITE:
            select(r, m_proxyTransSiteTable, &m_resultRow.proxyTranscriptionistSite);
            if (first) outer(AudioCol::ProxyTranscriptionistSite, m_proxyTransSiteTable, SiteCol::UniqueId);
            break;
        case JLJ_PROXY_DICTATOR_SITE:
            select(r, m_proxyDictatorSiteTable, &m_resultRow.proxyDictatorSite);
            if (first) outer(AudioCol::ProxyDictatorSite, m_proxyDictatorSiteTable, SiteCol::UniqueId);
            break;
        case JLJ_ID_FIELD: {
            const int k = r->idField;
            if (k < 0 || k >= 6 || idJoined[k]) break;
            idJoined[k] = true;
            const int table = m_idFieldTables[k];
            select(r, table, &m_resultRow.idFieldMatch[k].record);
            outer(IdFieldColumn(k), table, IdFieldMatchCol::FieldMatchValue);
            const uint8_t number = uint8_t(k);
            term();
            t.AddToWhere(table, IdFieldMatchCol::FieldNumber, "=", &number);
            outer(AudioCol::DictatorSite, table, IdFieldMatchCol::SiteNumber);
            break;
        }
        default: break;
        }
    }
}

int CJobListManager::BuildResultSelect()
{
    std::memset(&m_resultRow, 0, sizeof m_resultRow);
    m_dictatorUserTable = m_transUserTable = -1;
    m_dictatorSiteTable = m_transSiteTable = -1;
    m_proxyDictatorSiteTable = m_proxyTransSiteTable = -1;
    for (int& table : m_idFieldTables) table = -1;
    delete m_pResultSelect;
    m_pResultSelect = nullptr;
    // Without the temporary table's columns (its select failed) there is
    // nothing to read; ExecuteQuery then fails.
    if (m_resultNodes.size() < 2) return 0;
    m_pResultSelect = new CKPXSQLTable(m_tempTableName, m_resultNodes.data(), SQLTABLE_OT_JOIN);
    AddResultJoinTables();
    SelectResultColumns();
    AddSortOrder(m_pResultSelect, true);
    return 0;
}

int CJobListManager::ExecuteQuery(CDBConnection& c)
{
    if (!m_pResultSelect) return 0;
    return m_pResultSelect->ExecuteSelect(c, __FILE__, __LINE__);
}

int CJobListManager::FetchNextJob(CDBConnection& c)
{
    // Without a second select there are no rows (never a row that is not).
    if (!m_pResultSelect) return KPXSQL_NO_MORE_ROWS;
    return m_pResultSelect->SelectNext(c);
}

int CJobListManager::DropTempResultTable(CDBConnection& c)
{
    if (m_tempTableName.IsEmpty()) return 0;
    // The table exists when its select ran; otherwise a drop would only
    // report that it does not.
    if (m_resultNodes.empty()) return DropTableQuietly(c, m_tempTableName);
    CKPXSQLTable table(m_tempTableName, m_resultNodes.empty() ? kNoColumns : m_resultNodes.data());
    return table.Drop(&c);
}
