// CKPXSQLTable: a select sent with the descriptions of all bound columns in
// one call, the rows copied into the bound targets one at a time, the
// server's packed dates turned into timestamps in place, and the one-row
// look-up GetRow.
#include "dbclient/sql_table.h"

#include "common/timestamp.h"
#include "dbclient/db_connection.h"
#include "dbclient/db_pool.h"
#include "dbclient/sql_text.h"
#include "dbclient/tmv_database.h"

#include <cstring>
#include <vector>

namespace {

// Composes a select, runs it and delivers its rows into memory named by the bind list.
// ExecuteSelect makes the text and DoSERB turns the bind list into parallel arrays for the
// connection. Each SelectNext then fetches one row into the targets and converts its dates, and
// SelectDone ends the reading. The targets must stay valid from ExecuteSelect until the last
// fetch. GetRow runs the same steps for a single key value and has result codes of its own.
struct BindArrays {
    std::vector<unsigned int> columns, types, lengths;
    std::vector<unsigned char*> buffers;
};

// Bind type and length of one bound field.
void BindTypeOf(const _SQLBindField& field, unsigned int* type, unsigned int* length)
{
    // bindType is the type the caller bound and node.type the type of the column; they can differ,
    // which matters for the small integers below.
    const tagKPXSQLFIELDNODE& node = field.nodes[field.column];
    switch (field.bindType) {
    case KPX_FT_CHAR:
        *type = 11;
        *length = unsigned(node.length > 0 ? node.length : 1);
        return;
    // The packed date arrives at the front of this slot, and UncrackDates later writes a whole
    // timestamp over it, so the target needs room for the larger form.
    case KPX_FT_DATETIME:
        *type = 7;
        *length = 16;
        return;
    case KPX_FT_IMAGE:
        *type = 11;
        *length = 4;
        return;
    case KPX_FT_FLOAT:
        *type = 9;
        *length = 8;
        return;
    case KPX_FT_TINYINT:
    case KPX_FT_SMALLINT:
        // The slot's length counts only when the field is bound as its own type. A tinyint column
        // of length 2 bound as tinyint takes 2 bytes; the same column bound as smallint follows
        // the else branch, which goes by bindType alone.
        if (field.bindType == node.type && node.length > 0) {
            // By the slot's length, which two slots of the schema differ in.
            *type = kpxsql::SlotIntegerBindType(node);
            *length = unsigned(node.length);
        } else {
            *type = field.bindType == KPX_FT_TINYINT ? 1 : 2;
            *length = field.bindType == KPX_FT_TINYINT ? 1 : 2;
        }
        return;
    default:
        *type = 3;
        *length = 4;
        return;
    }
}

// Appends to out, which must come in empty so that the arrays stay parallel.
void BuildArrays(const std::vector<_SQLBindField>& fields, BindArrays& out)
{
    for (size_t i = 0; i < fields.size(); ++i) {
        unsigned int type = 0, length = 0;
        BindTypeOf(fields[i], &type, &length);
        // The number is the place in the select list, counted from 1, not the schema index. The
        // bind list must therefore have the same order as the select list.
        out.columns.push_back(unsigned(i + 1));
        out.types.push_back(type);
        out.lengths.push_back(length);
        out.buffers.push_back(static_cast<unsigned char*>(fields[i].target));
    }
}

// The major version of c's server, asked once per pool; -1 when no answer
// told it.
int ServerMajorVersion(CDBConnection& c)
{
    // Only a positive version is kept in the pool. After a failure, or without a pool, the next
    // call asks the server again.
    CDBPool* pool = c.GetDBPool();
    if (pool && pool->GetServerMajorVersion() > 0)
        return pool->GetServerMajorVersion();
    CTMVDatabase server(c);
    const int major = CTMVDatabase::GetSQLServerMajorVersion(server.GetSQLServerVersionString());
    if (major <= 0)
        return -1;
    if (pool)
        pool->SetServerMajorVersion(major);
    return major;
}

}  // namespace

// Returns 0 without sending anything when no field is bound. The arrays live only for this call,
// while the buffers they name go on receiving rows.
int CKPXSQLTable::DoSERB(CDBConnection* c, const char* text)
{
    if (!c || !c->GetProxyConnection() || !m_bindFields || m_bindFields->empty())
        return 0;
    BindArrays a;
    BuildArrays(*m_bindFields, a);
    return c->DoSERB(text, a.columns.size(), a.columns.data(), a.types.data(), a.lengths.data(), a.buffers.data());
}

int CKPXSQLTable::BindFields(CDBConnection* c)
{
    if (!c || !c->GetProxyConnection() || !m_bindFields)
        return 0;
    BindArrays a;
    BuildArrays(*m_bindFields, a);
    c->Bind(a.columns.size(), a.columns.data(), a.types.data(), a.lengths.data(), a.buffers.data());
    return 1;
}

int CKPXSQLTable::ExecuteSelect(CDBConnection* c, const char* file, unsigned long line)
{
    if (!c || !c->GetProxyConnection())
        return 0;
    c->SetFileExecuteCalledFrom(file ? file : "");
    c->SetLineExecuteCalledFrom(line);
    c->SetLastConnectionError(0);
    // The version query uses this same connection, so it must run before the select is sent. A
    // failure stores -1, which is not 0, so this object does not ask again.
    if (m_fastFirstRow && m_serverMajorVersion == 0 && m_specialSelect.IsEmpty())
        m_serverMajorVersion = ServerMajorVersion(*c);
    CString text;
    GenerateSelectStatement(text);
    const int result = DoSERB(c, text);
    c->SetFileExecuteCalledFrom("");
    c->SetLineExecuteCalledFrom(0);
    return result;
}

void CKPXSQLTable::UncrackDates(CDBConnection* c)
{
    if (!m_bindFields)
        return;
    for (const _SQLBindField& field : *m_bindFields) {
        if (field.bindType != KPX_FT_DATETIME || !field.target)
            continue;
        auto* target = static_cast<unsigned char*>(field.target);
        dbdatetime packed;
        // The packed date is copied out first because the timestamp is written back over the same
        // bytes.
        std::memcpy(&packed, target, sizeof packed);
        dbdaterec record{};
        c->DateCrack(&record, &packed);
        _qdTIMESTAMP_STRUCT t;
        std::memcpy(&t, target, sizeof t);
        // 1900-01-01 00:00:00 is the zero point of the server's datetime and is taken as "no
        // date", giving an all-zero timestamp. One minute later, 00:01:00, is kept as a real date.
        if (record.year == 1900 && record.month == 1 && record.day == 1 && record.hour == 0 && record.minute == 0 &&
            record.second == 0) {
            std::memset(&t, 0, sizeof t);  // no date
        } else {
            t.year = int16_t(record.year);
            t.month = uint16_t(record.month);
            t.day = uint16_t(record.day);
            t.hour = uint16_t(record.hour);
            t.minute = uint16_t(record.minute);
            t.second = uint16_t(record.second);
        }
        std::memcpy(target, &t, sizeof t);
    }
}

// Returns -1 when a row was fetched. A 0 is tried again only while the connection asks for a
// repeat, up to kStatementAttempts fetches in all.
int CKPXSQLTable::SelectNext(CDBConnection* c)
{
    if (!c || !c->GetProxyConnection())
        return 0;
    long r = c->GetNextRow();
    for (int attempt = 1; r == 0 && c->GetLastConnectionProcedure() == DBPROC_REPEAT && attempt < kStatementAttempts;
         ++attempt) {
        c->SetLastConnectionProcedure(DBPROC_NONE);
        r = c->GetNextRow();
    }
    // Converted only after a new row has arrived. Otherwise the targets still hold the timestamps
    // of the previous row, which would be misread as packed dates.
    if (r == -1 && m_hasDateTime)
        UncrackDates(c);
    return int(r);
}

void CKPXSQLTable::SelectDone(CDBConnection* c)
{
    if (c)
        c->Cancel();
}

// Returns 0 for a found row, unlike the methods here where 0 means failure. With a record the
// whole row is loaded. Without one, value is both the key and the target handed to SetSelect, so
// it must point at writable memory.
int CKPXSQLTable::GetRow(CDBConnection* c, int table, SqlColumn<> column, const void* value, void* record)
{
    if (!IsValidTableIndex(table) || !IsValidColumnIndex(table, column))
        return KPXSQL_BAD_INDEX;
    // A new select list of its own.
    m_select.Empty();
    if (record) {
        if (!SetFullSelect(table, record))
            return KPXSQL_BAD_INDEX;
    } else if (!SetSelect(table, column, const_cast<void*>(value), CString())) {
        return KPXSQL_BAD_INDEX;
    }
    // The key is turned into text here, before a fetch can write over value.
    if (!AddToWhere(table, column, "=", value))
        return KPXSQL_BAD_INDEX;
    if (ExecuteSelect(c, "", 0) != 1)
        return KPXSQL_STEP_FAILED;
    const int r = SelectNext(c);
    if (r == KPXSQL_NO_MORE_ROWS)
        return KPXSQL_NOT_FOUND;
    // A failed fetch is not a found row.
    return r == KPXSQL_ROW ? 0 : KPXSQL_STEP_FAILED;
}
