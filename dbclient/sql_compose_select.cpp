// CKPXSQLTable: the select list and the binding of each selected column,
// aggregates, counts and totals, ORDER BY and GROUP BY, the FROM clause and
// the composition of the SELECT text (single, join and union objects).
#include "dbclient/sql_table.h"

#include <cstring>

namespace {

// The position is the aggregate code taken by SetSelectForAggregate, 0 for AVG to 4 for SUM.
// Reordering the names would change what existing callers ask for, and a new name also needs the
// range check there widened.
const char* const kAggregateNames[] = {"AVG", "COUNT", "MAX", "MIN", "SUM"};

// Bytes of a buffer of the object's own for a field type.
size_t OwnBufferBytes(int type, int length)
{
    switch (type) {
    // One byte more than the length leaves room for a terminator: a length of 10 gives 11 bytes. A
    // negative length counts as zero.
    case KPX_FT_CHAR: return size_t(length > 0 ? length : 0) + 1;
    case KPX_FT_DATETIME: return 16;
    case KPX_FT_FLOAT: return 8;
    case KPX_FT_TINYINT: return 1;
    case KPX_FT_SMALLINT: return 2;
    default: return 4;
    }
}

}  // namespace

// Records where a result column is to be stored. Entries keep the order of the calls, so callers
// must bind in the order in which the columns stand in the select list. A typeOverride of zero or
// more replaces the node's type, as the counts need.
int CKPXSQLTable::BindColumn(int table, int column, void* target, int typeOverride)
{
    LPKPXSQLFIELDNODE node = Node(table, column);
    if (!node)
        return 0;
    const int type = typeOverride >= 0 ? typeOverride : node->type;
    if (type > 9 || type == KPX_FT_END || type < 0)
        return 0;
    // SetBindAllFields adds no select text and so may arrive here before any list exists.
    if (!m_bindFields)
        StartBindList();
    _SQLBindField field;
    field.column = column;
    field.nodes = m_tables[size_t(table)]->nodes;
    field.bindType = type;
    // A caller's target is kept as a bare pointer, so that memory must stay valid for as long as
    // rows are fetched into it.
    field.target = target;
    if (!target) {
        // At least the node's length, so that a slot wider than its type
        // (bound by its length) fits too.
        size_t bytes = OwnBufferBytes(type, node->length);
        if (node->length > 0 && size_t(node->length) > bytes)
            bytes = size_t(node->length);
        // The object owns this buffer, marked by ownsBuffer. As it comes from ::operator new, it
        // has to be released with ::operator delete. Zeroing makes it read as zero or empty text
        // before a fetch.
        field.target = ::operator new(bytes);
        std::memset(field.target, 0, bytes);
        field.ownsBuffer = 1;
    }
    m_bindFields->push_back(field);
    ++m_boundCount;
    return 1;
}

int CKPXSQLTable::SetSelect(int table, SqlColumn<> column, void* target, const CString& asPrefix)
{
    LPKPXSQLFIELDNODE node = Node(table, column);
    if (!node)
        return 0;
    const CString prefix = ColumnPrefix(table);
    CString term;
    // An empty m_select means a new statement, so the bind list is started along with the "Select"
    // word. DISTINCT is written only here because it applies to the whole row, so m_distinct must
    // be set before the first column is added.
    if (m_select.IsEmpty()) {
        StartBindList();
        term.Format("Select %s%s%s ", m_distinct ? "DISTINCT " : " ", static_cast<const char*>(prefix), node->name);
        // The prefix is joined to the column name: "a_" and Name give "AS a_Name", which keeps
        // columns of the same name in two tables apart.
        if (!asPrefix.IsEmpty())
            term.AppendFormat("AS %s%s ", static_cast<const char*>(asPrefix), node->name);
    } else {
        term.Format(", %s%s", static_cast<const char*>(prefix), node->name);
        if (!asPrefix.IsEmpty())
            term.AppendFormat(" AS %s%s", static_cast<const char*>(asPrefix), node->name);
    }
    m_select += term;
    return BindColumn(table, column, target);
}

int CKPXSQLTable::SetSelect(int table, SqlColumn<> column, void* target)
{
    return SetSelect(table, column, target, CString());
}

int CKPXSQLTable::SetSelect(SqlColumn<> column, void* target)
{
    return SetSelect(0, column, target, CString());
}

// Shared by the typed overloads, which pass the size of what their pointer leads to. The target
// thus reads zero until a fetch stores something in it.
int CKPXSQLTable::SetSelectZeroed(int table, int column, void* target, size_t bytes, const CString& asPrefix)
{
    if (target)
        std::memset(target, 0, bytes);
    // The target is a void pointer here, so this call reaches the general SetSelect and does not
    // come back through a typed overload.
    return SetSelect(table, column, target, asPrefix);
}

int CKPXSQLTable::SetSelect(int table, SqlColumn<> column, int16_t* target, const CString& asPrefix)
{
    return SetSelectZeroed(table, column, target, 2, asPrefix);
}

int CKPXSQLTable::SetSelect(int table, SqlColumn<> column, uint16_t* target, const CString& asPrefix)
{
    return SetSelectZeroed(table, column, target, 2, asPrefix);
}

int CKPXSQLTable::SetSelect(int table, SqlColumn<> column, int32_t* target, const CString& asPrefix)
{
    return SetSelectZeroed(table, column, target, 4, asPrefix);
}

int CKPXSQLTable::SetSelect(int table, SqlColumn<> column, uint32_t* target, const CString& asPrefix)
{
    return SetSelectZeroed(table, column, target, 4, asPrefix);
}

int CKPXSQLTable::SetSelect(int table, SqlColumn<> column, double* target, const CString& asPrefix)
{
    return SetSelectZeroed(table, column, target, 8, asPrefix);
}

// Selects every column of the table into one record whose layout the nodes describe. It stops at
// the first column that fails, and the columns added before it stay in the statement.
int CKPXSQLTable::SetFullSelect(int table, void* record)
{
    if (!IsValidTableIndex(table))
        return 0;
    auto* bytes = static_cast<unsigned char*>(record);
    // A null record is passed on as null for each column, so that BindColumn allocates a buffer.
    // Adding the offset to it would give a pointer that looks like the caller's memory.
    for (int i = 0; i < GetFieldCount(table); ++i)
        if (!SetSelect(table, i, bytes ? bytes + m_tables[size_t(table)]->nodes[i].offset : nullptr, CString()))
            return 0;
    return 1;
}

// Binds without composing a select list, so the statement that is run must return the table's
// columns in node order.
int CKPXSQLTable::SetBindAllFields(int table, void* record)
{
    if (!IsValidTableIndex(table))
        return 0;
    auto* bytes = static_cast<unsigned char*>(record);
    for (int i = 0; i < GetFieldCount(table); ++i)
        if (!BindColumn(table, i, bytes ? bytes + m_tables[size_t(table)]->nodes[i].offset : nullptr))
            return 0;
    return 1;
}

int CKPXSQLTable::SetSelectForAggregate(int aggregate, int table, SqlColumn<> column, void* target)
{
    LPKPXSQLFIELDNODE node = Node(table, column);
    // Also guards the read of kAggregateNames below, which has five entries.
    if (aggregate < 0 || aggregate > 4 || !node)
        return 0;
    const char* name = kAggregateNames[aggregate];
    const bool join = m_objectType == SQLTABLE_OT_JOIN;
    const char* alias = m_tables[size_t(table)]->alias;
    CString term;
    if (m_select.IsEmpty()) {
        StartBindList();
        if (join)
            term.Format("Select %s (%s %s.%s) '%s'", name, m_distinct ? "DISTINCT" : "", alias, node->name,
                        node->name);
        else
            term.Format("Select %s (%s %s) '%s'", name, m_distinct ? "DISTINCT" : "", node->name, node->name);
    } else if (join) {
        term.Format(", %s (%s.%s) '%s'", name, alias, node->name, node->name);
    } else {
        term.Format(", %s (%s) '%s'", name, node->name, node->name);
    }
    m_select += term;
    return BindColumn(table, column, target);
}

// Replaces any select list built before. COUNT of a column skips the rows where that column is
// NULL, so a NULL-able column can give less than the number of rows.
int CKPXSQLTable::SetSelectToCount(int table, SqlColumn<> column, unsigned long* count, const char* where)
{
    LPKPXSQLFIELDNODE node = Node(table, column);
    if (!node)
        return 0;
    StartBindList();
    // Text given here replaces the collected WHERE terms and must include the keyword; null or
    // empty text keeps the terms already added.
    if (where && *where)
        m_where = where;
    m_select.Format(" SELECT COUNT(%s) ", node->name);
    if (count)
        *count = 0;
    // Bound as an int because the result is a number even when the counted column holds text or a
    // date.
    return BindColumn(table, column, count, KPX_FT_INT);
}

int CKPXSQLTable::SetSelectToTotal(int table, SqlColumn<> column, unsigned long* sum, unsigned long* count, const char* where)
{
    LPKPXSQLFIELDNODE node = Node(table, column);
    if (!node)
        return 0;
    StartBindList();
    if (where && *where)
        m_where = where;
    m_select.Format(" SELECT SUM(%s), COUNT(%s) ", node->name, node->name);
    if (sum)
        *sum = 0;
    if (count)
        *count = 0;
    // The bindings follow the order of SUM and COUNT in the select text; exchanging them would
    // swap the two results.
    return BindColumn(table, column, sum, KPX_FT_INT) && BindColumn(table, column, count, KPX_FT_INT);
}

int CKPXSQLTable::SetSelectExtreme(const char* aggregate, CDBConnection* c, int table, int column,
                                   unsigned long* value, const char* where)
{
    LPKPXSQLFIELDNODE node = Node(table, column);
    // Failure is reported as KPXSQL_BAD_INDEX and not as 0, since otherwise the result is that of
    // ExecuteSelect.
    if (!node)
        return KPXSQL_BAD_INDEX;
    StartBindList();
    where = where ? where : "";
    m_select.Format(" SELECT %s(%s) %s ", aggregate, node->name, where);
    // Replaced even by empty text, so WHERE terms added earlier do not narrow the search, whereas
    // SetSelectToCount would keep them.
    m_where = where;
    if (value)
        *value = 0;
    BindColumn(table, column, value, KPX_FT_INT);
    return ExecuteSelect(c, "", 0);
}

int CKPXSQLTable::SetSelectAndExecuteForMax(CDBConnection* c, int table, SqlColumn<> column, unsigned long* value,
                                            const char* where)
{
    return SetSelectExtreme("MAX", c, table, column, value, where);
}

int CKPXSQLTable::SetSelectAndExecuteForMin(CDBConnection* c, int table, SqlColumn<> column, unsigned long* value,
                                            const char* where)
{
    return SetSelectExtreme("MIN", c, table, column, value, where);
}

// The order of the calls is the order of the sort keys. Only the value 1 sorts upwards; every
// other number, 2 or -1 included, gives DESC.
int CKPXSQLTable::AddToOrderBy(int table, SqlColumn<> column, int ascending)
{
    LPKPXSQLFIELDNODE node = Node(table, column);
    if (!node)
        return 0;
    CString term;
    if (m_objectType == SQLTABLE_OT_JOIN)
        term.Format(" %s.%s %s ", static_cast<const char*>(m_tables[size_t(table)]->alias), node->name,
                    ascending == 1 ? "ASC" : "DESC");
    else
        term.Format(" %s %s ", node->name, ascending == 1 ? "ASC" : "DESC");
    if (m_orderBy.IsEmpty())
        m_orderBy.Format(" ORDER BY %s", static_cast<const char*>(term));
    else
        m_orderBy += ", " + term;
    return 1;
}

// The text follows ORDER BY or a comma unchanged, so it may hold several keys, such as "Name DESC,
// ID".
int CKPXSQLTable::AddToOrderBy(const char* text)
{
    text = text ? text : "";
    if (m_orderBy.IsEmpty())
        m_orderBy.Format(" ORDER BY %s ", text);
    else
        m_orderBy += CString(", ") + text;
    return 1;
}

int CKPXSQLTable::AddToGroupBy(int table, SqlColumn<> column)
{
    LPKPXSQLFIELDNODE node = Node(table, column);
    if (!node)
        return 0;
    CString term;
    if (m_objectType == SQLTABLE_OT_JOIN)
        term.Format(" %s.%s ", static_cast<const char*>(m_tables[size_t(table)]->alias), node->name);
    else
        term.Format(" %s ", node->name);
    // The keyword is written once: Site and then Port give " GROUP BY  Site ,  Port ". T-SQL
    // requires each selected column outside an aggregate to be listed here.
    if (m_groupBy.IsEmpty())
        m_groupBy.Format(" GROUP BY %s", static_cast<const char*>(term));
    else
        m_groupBy += ", " + term;
    return 1;
}

int CKPXSQLTable::AddToGroupBy(const char* text)
{
    text = text ? text : "";
    if (m_groupBy.IsEmpty())
        m_groupBy.Format(" GROUP BY %s ", text);
    else
        m_groupBy += CString(", ") + text;
    return 1;
}

// Writes one table, or all of them for -1. The result refers to m_from itself, so the next call
// changes it; a bad index returns it empty.
const CString& CKPXSQLTable::CreateFromClause(int table)
{
    const bool join = m_objectType == SQLTABLE_OT_JOIN;
    m_from.Empty();
    if (table != -1) {
        if (!IsValidTableIndex(table))
            return m_from;
        const _SQLTableInformation* info = m_tables[size_t(table)];
        m_from.Format(" FROM %s %s", static_cast<const char*>(info->tableName),
                      join ? static_cast<const char*>(info->alias) : "");
        return m_from;
    }
    for (size_t i = 0; i < m_tables.size(); ++i) {
        const _SQLTableInformation* info = m_tables[i];
        if (i == 0) {
            m_from.Format(" FROM %s", static_cast<const char*>(info->tableName));
            if (join)
                m_from += " " + info->alias;
        } else {
            // Tables are listed with commas, as in " FROM Site A,Host B", so a join pairs every
            // row with every other unless AddToWhere links the columns.
            m_from.AppendFormat(",%s %s", static_cast<const char*>(info->tableName),
                                join ? static_cast<const char*>(info->alias) : "");
        }
    }
    return m_from;
}

void CKPXSQLTable::CreateSelectSQLStatement(CString& out)
{
    // The hint's place between FROM and WHERE stays empty: a word there is
    // an alias in T-SQL.  The query hint ends the whole statement.
    const char* hint = "";
    CString option;
    if (m_fastFirstRow && m_serverMajorVersion >= 7)
        option = " OPTION (FAST 1)";
    out.Empty();
    if (m_objectType == SQLTABLE_OT_SINGLE || m_objectType == SQLTABLE_OT_JOIN) {
        // A FROM clause that is already filled is used as it stands.
        if (m_from.IsEmpty())
            CreateFromClause(-1);
        // T-SQL fixes this order of clauses, whatever the order in which the caller added them.
        out.Format("%s %s %s %s %s %s %s", static_cast<const char*>(m_select), static_cast<const char*>(m_into),
                   static_cast<const char*>(m_from), hint, static_cast<const char*>(m_where),
                   static_cast<const char*>(m_groupBy), static_cast<const char*>(m_orderBy));
        out += option;
        return;
    }
    if (m_objectType != SQLTABLE_OT_UNION)
        return;
    CString united;
    // Each table gets the same select list, WHERE and GROUP BY, so all the tables need the columns
    // named there. UNION drops duplicate rows from the combined result. CreateFromClause rewrites
    // m_from on each pass, leaving the last table in it.
    for (size_t i = 0; i < m_tables.size(); ++i) {
        CreateFromClause(int(i));
        CString part;
        if (i == 0) {
            // T-SQL allows INTO only in the first SELECT of a union, so the later parts leave it
            // out.
            part.Format(" %s %s %s %s %s %s", static_cast<const char*>(m_select), static_cast<const char*>(m_into),
                        static_cast<const char*>(m_from), hint, static_cast<const char*>(m_where),
                        static_cast<const char*>(m_groupBy));
        } else {
            part.Format(" UNION  %s %s %s %s %s", static_cast<const char*>(m_select),
                        static_cast<const char*>(m_from), hint, static_cast<const char*>(m_where),
                        static_cast<const char*>(m_groupBy));
        }
        united += part;
    }
    // ORDER BY may stand only once, after the last part, and sorts the united rows.
    out.Format("%s %s", static_cast<const char*>(united), static_cast<const char*>(m_orderBy));
    out += option;
}

void CKPXSQLTable::GenerateSelectStatement(CString& out)
{
    // A special select replaces the whole statement: the collected columns, WHERE terms and sort
    // keys are then not used.
    if (!m_specialSelect.IsEmpty())
        out = m_specialSelect;
    else
        CreateSelectSQLStatement(out);
}
