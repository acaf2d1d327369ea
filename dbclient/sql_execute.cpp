// CKPXSQLTable: running the composed statements on a borrowed connection:
// the statement loop (repeated while the server asks, a bounded number of
// times), INSERT with the new identity, UPDATE from a record or from the
// SET clause and the rows it changed, DELETE, the row count, CREATE and DROP of tables and indexes.
#include "dbclient/sql_table.h"

#include "dbclient/db_connection.h"

#include <cstring>

namespace {

// Stores the caller's place on the connection for the statement's error
// reports, and clears it when the statement ends.
class CallerPlace {
public:
    // A null or unconnected c is accepted and leaves nothing recorded; the destructor repeats the
    // same test. The connection is not owned and must outlive this object.
    CallerPlace(CDBConnection* c, const char* file, unsigned long line) : c_(c)
    {
        if (c_ && c_->GetProxyConnection()) {
            c_->SetFileExecuteCalledFrom(file ? file : "");
            c_->SetLineExecuteCalledFrom(line);
        }
    }
    // Runs on each way out of the enclosing method, after the return value has been worked out, so
    // reports made while the statement runs still see the place.
    ~CallerPlace()
    {
        if (c_ && c_->GetProxyConnection()) {
            c_->SetFileExecuteCalledFrom("");
            c_->SetLineExecuteCalledFrom(0);
        }
    }
    // A copy would clear the place when it died, while the statement of the first object might
    // still be running.
    CallerPlace(const CallerPlace&) = delete;
    CallerPlace& operator=(const CallerPlace&) = delete;

private:
    CDBConnection* c_;
};

// The precondition shared by the statement methods: when it fails they return 0 or -1 without
// sending anything.
bool Usable(CDBConnection* c)
{
    return c && c->GetProxyConnection();
}

}  // namespace

// Returns the nonzero result of ExecuteAndGetResults unchanged, or 0 when the connection is
// unusable, the statement failed or the repeats ran out. Callers that need more than "not failed"
// compare with 1, as ReadOneInteger and Insert do.
int CKPXSQLTable::RunStatement(CDBConnection* c, const CString& text)
{
    if (!Usable(c))
        return 0;
    for (int attempt = 1;; ++attempt) {
        // The connection is borrowed and may still carry results of an earlier statement or of the
        // previous attempt, so each pass begins by dropping them.
        c->Cancel();
        // Without this reset, a DBPROC_REPEAT left from an earlier attempt would make a plain
        // failure look like another request to repeat.
        c->SetLastConnectionProcedure(DBPROC_NONE);
        int result = c->Cmd(text) ? c->ExecuteAndGetResults() : 0;
        // The result counts first: a nonzero one is returned even if a repeat was also noted. A 0
        // without DBPROC_REPEAT is a final failure and is not tried again.
        if (result || c->GetLastConnectionProcedure() != DBPROC_REPEAT)
            return result;
        if (attempt == kStatementAttempts) {
            // The server keeps asking for a repeat: give up rather than spin.
            c->SetLastConnectionProcedure(DBPROC_GIVE_UP);
            MsgOut("Statement abandoned after %d attempts: the server kept reporting a resource conflict.",
                   kStatementAttempts);
            return 0;
        }
    }
}

// Reads the first column of the first row as a 4-byte integer. Here -1 means failure, so it suits
// only queries whose real answers are not -1.
long CKPXSQLTable::ReadOneInteger(CDBConnection* c, const CString& text)
{
    if (RunStatement(c, text) != 1)
        return -1;
    int32_t value = -1;
    c->Bind(1, 3, 0, reinterpret_cast<unsigned char*>(&value));
    // GetNextRow reports a fetched row as -1, which is the opposite of what -1 means in this
    // method's own result.
    long r = c->GetNextRow();
    // Only the fetch is repeated, not the statement. The fetch above counts as the first attempt,
    // so at most kStatementAttempts fetches are made.
    for (int attempt = 1; r == 0 && c->GetLastConnectionProcedure() == DBPROC_REPEAT && attempt < kStatementAttempts;
         ++attempt) {
        c->SetLastConnectionProcedure(DBPROC_NONE);
        r = c->GetNextRow();
    }
    // The binding points at a local variable, so reading ends here, before that variable goes
    // away. Further rows of the result are dropped too.
    c->Cancel();
    return r == -1 ? long(value) : -1;
}

// @@IDENTITY belongs to the server session, so the INSERT must have run on this same connection,
// with no other insert after it. Returns -1 for a bad table index, a table without an identity
// column or a failed query.
long CKPXSQLTable::GetIdentity(int table, CDBConnection* c)
{
    if (!IsValidTableIndex(table) || m_tables[size_t(table)]->identityColumn < 0 || !Usable(c))
        return -1;
    CString text;
    text.Format("SELECT @@IDENTITY FROM %s", static_cast<const char*>(m_tables[size_t(table)]->tableName));
    return ReadOneInteger(c, text);
}

// This query is itself a statement and replaces the count, so it can be asked once, directly after
// the statement of interest.
long CKPXSQLTable::GetLastRowCount(CDBConnection* c)
{
    // The server keeps the count per session; the statement before this
    // one ran on the same borrowed connection.
    return Usable(c) ? ReadOneInteger(c, "SELECT @@ROWCOUNT") : -1;
}

// Works on table 0 only. Returns 1 when the record received the new value; otherwise returns 0 and
// leaves the record as it was.
int CKPXSQLTable::LoadIdentityValue(CDBConnection* c, void* record)
{
    if (!record || !IsValidTableIndex(0) || m_tables[0]->identityColumn < 0)
        return 0;
    const long value = GetIdentity(0, c);
    if (value != -1) {
        // Exactly four bytes are written at the column's offset; memcpy is used because a byte
        // offset into a raw record promises no alignment.
        const int32_t v = int32_t(value);
        std::memcpy(static_cast<unsigned char*>(record) + m_tables[0]->nodes[m_tables[0]->identityColumn].offset, &v,
                    sizeof v);
    }
    if (Usable(c))
        c->Cancel();
    return value != -1;
}

// The result is that of the INSERT alone. If reading the identity fails, the record keeps its old
// identity field and the method still returns 1. A nonzero noIdentity saves the second query.
int CKPXSQLTable::Insert(CDBConnection* c, void* record, const char* file, unsigned long line, int noIdentity)
{
    if (!Usable(c) || !record || !IsValidTableIndex(0))
        return 0;
    CString text;
    if (!CreateInsertSQLStatement(record, text))
        return 0;
    // Stays alive until the method returns, so the identity query below is reported under the same
    // caller's place.
    CallerPlace place(c, file, line);
    const int result = RunStatement(c, text);
    if (result == 1 && !noIdentity)
        LoadIdentityValue(c, record);
    return result;
}

int CKPXSQLTable::Update(CDBConnection* c, const void* record, const char* file, unsigned long line)
{
    return Update(c, record, SqlColumn<>::kEvery, file, line);
}

// The WHERE text must be set on the object beforehand; the record supplies only the new values.
int CKPXSQLTable::Update(CDBConnection* c, const void* record, SqlColumn<> column, const char* file, unsigned long line)
{
    if (!Usable(c) || !record || m_where.IsEmpty() || !IsValidTableIndex(0))
        return 0;
    // kEvery stands for the whole record and is no real column index, so it has to bypass the
    // range check.
    if (column != SqlColumn<>::kEvery && !IsValidColumnIndex(0, column))
        return 0;
    CString text;
    if (!CreateRecordUpdateSQLStatement(record, column, m_where, text))
        return 0;
    CallerPlace place(c, file, line);
    return RunStatement(c, text);
}

int CKPXSQLTable::UpdateEx(CDBConnection* c, const char* file, unsigned long line)
{
    // Without a WHERE clause the statement would change every row.
    if (!Usable(c) || m_where.IsEmpty() || m_set.IsEmpty() || !IsValidTableIndex(0))
        return 0;
    CallerPlace place(c, file, line);
    CString text;
    CreateUpdateSQLStatement(text);
    return RunStatement(c, text);
}

// The identity column decides when the table has one, even if a WHERE text is set. With table
// Items, identity column ID and 42 in the record, the statement is "DELETE FROM Items  WHERE ID=42
// ". Only a table without an identity falls back to m_where.
int CKPXSQLTable::Delete(CDBConnection* c, const void* record, const char* file, unsigned long line)
{
    if (!Usable(c) || !record || !IsValidTableIndex(0))
        return 0;
    const _SQLTableInformation* info = m_tables[0];
    CString condition;
    if (info->identityColumn >= 0) {
        int32_t id;
        std::memcpy(&id, static_cast<const unsigned char*>(record) + info->nodes[info->identityColumn].offset,
                    sizeof id);
        condition.Format(" WHERE %s=%d ", info->nodes[info->identityColumn].name, int(id));
    } else if (!m_where.IsEmpty()) {
        condition = m_where;
    } else {
        // With neither an identity nor a WHERE text the statement would empty the table, so it is
        // refused.
        return 0;
    }
    CallerPlace place(c, file, line);
    CString text;
    text.Format("DELETE FROM %s %s", static_cast<const char*>(info->tableName), static_cast<const char*>(condition));
    return RunStatement(c, text);
}

int CKPXSQLTable::Delete(CDBConnection* c, const char* file, unsigned long line)
{
    if (m_where.IsEmpty())
        return 0;
    return DeleteTable(c, file, line);
}

// Here an empty m_where is allowed and deletes all rows of table 0. The Delete overload above
// tests for that before it calls this method.
int CKPXSQLTable::DeleteTable(CDBConnection* c, const char* file, unsigned long line)
{
    if (!Usable(c) || !IsValidTableIndex(0))
        return 0;
    CallerPlace place(c, file, line);
    CString text;
    text.Format("DELETE FROM %s %s", GetTableName(0), static_cast<const char*>(m_where));
    return RunStatement(c, text);
}

// The limit stays in force on the server session until it is set again, so it also affects later
// statements on this borrowed connection; 0 lifts it.
int CKPXSQLTable::SetRowCount(CDBConnection* c, unsigned long rows)
{
    if (!Usable(c))
        return 0;
    CString text;
    text.Format("SET ROWCOUNT %d", int(rows));
    int result = 0;
    for (int attempt = 1; attempt <= kStatementAttempts; ++attempt) {
        c->Cancel();
        c->SetLastConnectionProcedure(DBPROC_NONE);
        // SQLExec is used apart from Results so that a conflict while collecting results can be
        // retried below without sending the text again. Each stage has its own kStatementAttempts.
        result = c->Cmd(text) ? c->SQLExec() : 0;
        if (result || c->GetLastConnectionProcedure() != DBPROC_REPEAT)
            break;
    }
    if (!result)
        return 0;
    for (int attempt = 1; attempt <= kStatementAttempts; ++attempt) {
        c->SetLastConnectionProcedure(DBPROC_NONE);
        result = c->Results();
        if (result || c->GetLastConnectionProcedure() != DBPROC_REPEAT)
            break;
    }
    return result;
}

// The node list ends at a null or empty name. With all equal to 0 only the first index is made.
// The return value is that of the last statement run, and 0 for an empty list.
int CKPXSQLTable::CreateIndex(CDBConnection* c, int all, const tagKPXSQLINDEXNODE* nodes)
{
    if (!Usable(c) || !nodes || !IsValidTableIndex(0))
        return 0;
    int result = 0;
    for (const tagKPXSQLINDEXNODE* node = nodes; node->name && *node->name; ++node) {
        CString columns;
        // The column indexes end at -1 or after 255 entries. For columns named A, B, C, the
        // indexes 2, 0, -1 give "C,A".
        for (int i = 0; i < 255 && node->columns[i] != -1; ++i) {
            const char* name = GetColumnName(0, node->columns[i]);
            // An unknown column ends the whole call; indexes already created for earlier nodes
            // remain.
            if (!name)
                return 0;
            if (!columns.IsEmpty())
                columns += ",";
            columns += name;
        }
        CString text;
        text.Format("Create %s Index %s on %s (%s)", node->unique ? "UNIQUE" : "", node->name, GetTableName(0),
                    static_cast<const char*>(columns));
        result = RunStatement(c, text);
        c->Cancel();
        if (!all)
            break;
    }
    return result;
}

// Takes all names as text and uses none of the object's tables. The columns text must already be
// separated by commas; the two dots leave the owner to the server's default.
int CKPXSQLTable::CreateIndex(CDBConnection* c, const char* database, const char* table, const char* index,
                              const char* columns, int unique)
{
    if (!Usable(c))
        return 0;
    CString text;
    text.Format("Create %s Index %s on %s..%s (%s)", unique ? "UNIQUE" : "", index ? index : "",
                database ? database : "", table ? table : "", columns ? columns : "");
    const int result = RunStatement(c, text);
    c->Cancel();
    return result;
}

int CKPXSQLTable::Drop(CDBConnection* c)
{
    if (!Usable(c) || !IsValidTableIndex(0))
        return 0;
    CString text;
    text.Format("DROP TABLE %s", GetTableName(0));
    const int result = RunStatement(c, text);
    c->Cancel();
    return result;
}

int CKPXSQLTable::Create(CDBConnection* c)
{
    CString text;
    if (!Usable(c) || !GenerateCreateSQL(text))
        return 0;
    const int result = RunStatement(c, text);
    c->Cancel();
    return result;
}

int CKPXSQLTable::DropSelectIntoTable(CDBConnection* c)
{
    // SetSelectIntoTable stores "INTO name", so the name starts after the first blank: for "INTO
    // Tmp" the blank is at 4 and Mid(5) gives "Tmp".
    const int blank = m_into.Find(' ');
    if (!Usable(c) || m_into.IsEmpty() || blank < 0)
        return 0;
    CString text;
    text.Format("DROP TABLE %s", static_cast<const char*>(m_into.Mid(blank + 1)));
    const int result = RunStatement(c, text);
    c->Cancel();
    return result;
}
