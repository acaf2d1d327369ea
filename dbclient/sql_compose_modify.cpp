// CKPXSQLTable: the WHERE terms between columns, with NULL and with bit
// masks; the SET clause; the INSERT and UPDATE texts composed from a record
// laid out by the field nodes; CREATE TABLE; and the small date helpers.
// Texts are composed in growing strings, text slots are read only within
// their node's length and numbers are written in the "C" form.
#include "dbclient/sql_table.h"

#include "common/timestamp.h"
#include "dbclient/sql_text.h"

#include <cstdio>
#include <cstring>
#include <ctime>

// Compares two columns, as the link between the tables of a join does: with aliases A and B,
// columns ID and SiteID and "=", the term is " A.ID = B.SiteID ". If either column cannot be
// resolved it returns 0 and leaves the WHERE text as it was.
int CKPXSQLTable::AddToWhere(int table1, SqlColumn<> column1, const char* op, int table2, SqlColumn<> column2)
{
    LPKPXSQLFIELDNODE a = Node(table1, column1);
    LPKPXSQLFIELDNODE b = Node(table2, column2);
    if (!a || !b)
        return 0;
    // A join's FROM clause gives each table an alias, and T-SQL then accepts only the alias as
    // qualifier. CreateFromClause writes no aliases for the other object types, so their columns
    // are qualified by the table name.
    const bool join = m_objectType == SQLTABLE_OT_JOIN;
    // Indexing m_tables relies on the two Node lookups above having accepted both table numbers.
    const _SQLTableInformation* ta = m_tables[size_t(table1)];
    const _SQLTableInformation* tb = m_tables[size_t(table2)];
    CString term;
    term.Format(" %s.%s %s %s.%s ", static_cast<const char*>(join ? ta->alias : ta->tableName), a->name,
                op ? op : "", static_cast<const char*>(join ? tb->alias : tb->tableName), b->name);
    AppendWhereTerm(term);
    return 1;
}

int CKPXSQLTable::AddNullToWhere(int table, SqlColumn<> column, const char* op)
{
    LPKPXSQLFIELDNODE node = Node(table, column);
    if (!node || node->type == KPX_FT_END)
        return 0;
    // T-SQL tests NULL with IS [NOT] NULL; "=" and "<>" are read as those
    // tests, as a comparison with NULL holds for no row under ANSI_NULLS.
    CString term;
    if (const char* test = kpxsql::NullTestFor(op))
        term.Format(" %s %s ", node->name, test);
    else
        term.Format(" %s %s (null) ", node->name, op ? op : "");
    AppendWhereTerm(term);
    return 1;
}

// Adds a test on chosen bits: column Flags, "&", mask 4, "=" and value 4 give " ((Flags & 4) = 4)
// ", with any column prefix before the name. Both pointers must lead to data of the column's own
// width: four bytes for the int types, one for tinyint, two for smallint. Other types return 0.
int CKPXSQLTable::AddToWhereWithBitMask(int table, SqlColumn<> column, const char* maskOp, const void* mask, const char* op,
                                        const void* value)
{
    LPKPXSQLFIELDNODE node = Node(table, column);
    if (!node || !mask || !value)
        return 0;
    int32_t m = 0, v = 0;
    if (KpxIsIntType(node->type)) {
        std::memcpy(&m, mask, 4);
        std::memcpy(&v, value, 4);
    } else if (node->type == KPX_FT_TINYINT) {
        // A tinyint of SQL Server is unsigned, so the byte 0xFF has to come out as 255 and not as
        // -1.
        m = *static_cast<const uint8_t*>(mask);
        v = *static_cast<const uint8_t*>(value);
    } else if (node->type == KPX_FT_SMALLINT) {
        int16_t a, b;
        std::memcpy(&a, mask, 2);
        std::memcpy(&b, value, 2);
        m = a;
        v = b;
    } else {
        return 0;
    }
    const CString prefix = ColumnPrefix(table);
    CString term;
    term.Format(" ((%s%s %s %d) %s %d) ", static_cast<const char*>(prefix), node->name, maskOp ? maskOp : "", int(m),
                op ? op : "", int(v));
    AppendWhereTerm(term);
    return 1;
}

// An empty m_set is the only sign that no term came before, so the first term brings the SET
// keyword and later ones a comma. The terms " A = 1" and " B = 2" give " SET  A = 1 , B = 2".
void CKPXSQLTable::AppendSetTerm(const CString& term)
{
    if (m_set.IsEmpty())
        m_set.Format(" SET %s ", static_cast<const char*>(term));
    else
        m_set += "," + term;
}

// Adds one assignment for a column of table 0. The untyped value is read by the node's type, so it
// must point to text for char and datetime columns, a double for float, and an integer of the
// matching width otherwise. Each refusal returns 0 before AppendSetTerm, so terms added earlier
// stay as they were.
int CKPXSQLTable::AddToUpdate(SqlColumn<> column, const void* value)
{
    LPKPXSQLFIELDNODE node = Node(0, column);
    if (!node || !value)
        return 0;
    CString term;
    switch (node->type) {
    case KPX_FT_CHAR: {
        CString text(static_cast<const char*>(value));
        // Works on a copy, so the caller's text is not altered. The result enters the term with no
        // quotes added around it here.
        VerifyAndCreateTextStatement(text);
        term.Format(" %s = %s", node->name, static_cast<const char*>(text));
        break;
    }
    case KPX_FT_INT:
    case KPX_FT_INT2:
    case KPX_FT_IMAGE:
    case KPX_FT_IDENTITY: {
        int32_t v;
        std::memcpy(&v, value, 4);
        // For columns with this attribute zero and negative numbers stand for "no value": 0 is
        // written as (null), while without the attribute it is written as 0.
        if (v < 1 && (node->attributes & KPX_FA_NULL_BELOW_ONE))
            term.Format(" %s = (null)", node->name);
        else
            term.Format(" %s = %d", node->name, int(v));
        break;
    }
    // The value is date text here, whereas AppendRecordValue reads a binary timestamp for the same
    // column type. Empty text sets the column to NULL.
    case KPX_FT_DATETIME: {
        CString text(static_cast<const char*>(value));
        if (text.IsEmpty()) {
            term.Format(" %s = (null)", node->name);
        } else {
            if (!kpxsql::IsDateText(text))
                return 0;
            VerifyAndCreateTextStatement(text);
            term.Format(" %s = %s", node->name, static_cast<const char*>(text));
        }
        break;
    }
    case KPX_FT_FLOAT: {
        double v;
        std::memcpy(&v, value, 8);
        CString text;
        // A number that FloatText refuses is logged with its column name, and the SET clause gets
        // no term for it.
        if (!kpxsql::FloatText(v, text)) {
            kpxsql::LogRefusedFloat(node->name, v);
            return 0;
        }
        term.Format(" %s = %s", node->name, static_cast<const char*>(text));
        break;
    }
    case KPX_FT_TINYINT:
        term.Format(" %s = %d", node->name, int(*static_cast<const uint8_t*>(value)));
        break;
    case KPX_FT_SMALLINT: {
        int16_t v;
        std::memcpy(&v, value, 2);
        term.Format(" %s = %d", node->name, int(v));
        break;
    }
    default:
        return 0;
    }
    AppendSetTerm(term);
    return 1;
}

// Takes a ready assignment such as "Hits = Hits + 1". No node is looked up and nothing is quoted,
// so the caller must pass finished SQL.
int CKPXSQLTable::AddToUpdate(const char* text)
{
    CString term;
    term.Format(" %s", text ? text : "");
    if (m_set.IsEmpty())
        m_set.Format(" SET %s ", text ? text : "");
    else
        m_set += "," + term;
    return 1;
}

// Lets the server compute the new value from the row's present one, so the other bits survive
// without reading the row first. With "|" and 4 the term is " Flags = Flags | 4 ", which sets one
// bit; "&" and 251 clear the same bit in a tinyint.
int CKPXSQLTable::AddToUpdateWithBitMask(int table, SqlColumn<> column, const char* op, const void* value)
{
    LPKPXSQLFIELDNODE node = Node(table, column);
    if (!node || !value)
        return 0;
    int32_t v;
    if (KpxIsIntType(node->type)) {
        std::memcpy(&v, value, 4);
    } else if (node->type == KPX_FT_TINYINT) {
        v = *static_cast<const uint8_t*>(value);
    } else if (node->type == KPX_FT_SMALLINT) {
        int16_t s;
        std::memcpy(&s, value, 2);
        v = s;
    } else {
        return 0;
    }
    const CString prefix = ColumnPrefix(table);
    const char* pre = prefix;
    CString term;
    term.Format(" %s%s = %s%s %s %d ", pre, node->name, pre, node->name, op ? op : "", int(v));
    AppendSetTerm(term);
    return 1;
}

// The way to set a column to NULL whatever its type, since AddToUpdate refuses a null value
// pointer.
int CKPXSQLTable::AddNullToUpdate(int table, SqlColumn<> column)
{
    LPKPXSQLFIELDNODE node = Node(table, column);
    if (!node)
        return 0;
    CString term;
    term.Format(" %s = (null) ", node->name);
    AppendSetTerm(term);
    return 1;
}

// Call it after the SET and WHERE terms have been added, as it only joins what m_set and m_where
// hold. With an empty m_where the UPDATE applies to every row of table 0.
void CKPXSQLTable::CreateUpdateSQLStatement(CString& out) const
{
    out.Format(" UPDATE %s %s %s ", GetTableName(0) ? GetTableName(0) : "", static_cast<const char*>(m_set),
               static_cast<const char*>(m_where));
}

void CKPXSQLTable::FormatDateTime(const _qdTIMESTAMP_STRUCT* value, CString& out, int nullWhenEmpty, int withTime)
{
    // Only the date decides whether the value is empty; a time of day with a zero date still
    // counts as empty.
    if (!value || (value->year == 0 && value->month == 0 && value->day == 0)) {
        out = nullWhenEmpty ? "(null)" : "";
        return;
    }
    // Month comes first, as ConvertDateTime reads it: 9 March 2004, 14:05 becomes "03/09/2004
    // 14:05:00". The fraction is dropped, and quotes are left to the caller.
    if (withTime)
        out.Format("%02d/%02d/%04d %02d:%02d:%02d", int(value->month), int(value->day), int(value->year),
                   int(value->hour), int(value->minute), int(value->second));
    else
        out.Format("%02d/%02d/%04d", int(value->month), int(value->day), int(value->year));
}

// Appends one value as SQL text, read from the record at the node's byte offset. Only a refused
// float returns false; out then still holds the unfinished statement, which the callers empty.
bool CKPXSQLTable::AppendRecordValue(CString& out, const tagKPXSQLFIELDNODE& node, const void* record) const
{
    const auto* at = static_cast<const unsigned char*>(record) + node.offset;
    switch (node.type) {
    case KPX_FT_CHAR: {
        // A slot of length 11 yields at most 10 characters even when it holds no terminator, and a
        // length of 1 or less yields empty text.
        const char* text = reinterpret_cast<const char*>(at);
        // Within the slot: the column holds length - 1 characters.
        CString value(text, int(strnlen(text, node.length > 1 ? size_t(node.length - 1) : 0)));
        VerifyAndCreateTextStatement(value);
        out += value;
        break;
    }
    case KPX_FT_INT:
    case KPX_FT_INT2:
    case KPX_FT_IDENTITY: {
        int32_t v;
        std::memcpy(&v, at, 4);
        if (v < 1 && (node.attributes & KPX_FA_NULL_BELOW_ONE))
            out += "(null)";
        else
            out.AppendFormat("%ld", long(v));
        break;
    }
    case KPX_FT_DATETIME: {
        _qdTIMESTAMP_STRUCT t;
        std::memcpy(&t, at, sizeof t);
        CString text;
        FormatDateTime(&t, text, 1, 1);
        // NULL must go in bare, because in quotes it would be a character string and not a missing
        // date.
        if (text == "(null)")
            out += text;
        else
            out.AppendFormat("'%s'", static_cast<const char*>(text));
        break;
    }
    // The record's bytes are not read for an image. An update of the whole record therefore writes
    // an empty value into the image column too.
    case KPX_FT_IMAGE:
        out += "''";
        break;
    case KPX_FT_FLOAT: {
        double v;
        std::memcpy(&v, at, 8);
        CString text;
        if (!kpxsql::FloatText(v, text)) {
            kpxsql::LogRefusedFloat(node.name, v);
            return false;
        }
        out += text;
        break;
    }
    case KPX_FT_TINYINT:
    case KPX_FT_SMALLINT:
        // By the slot's length: two slots of the schema are narrower or
        // wider than their type.
        out.AppendFormat("%d", int(kpxsql::ReadSlotInteger(node, record)));
        break;
    default:
        out += "(null)";
        break;
    }
    return true;
}

// Names and values come from two passes over the nodes, which must skip the same columns in the
// same order or values would land under the wrong names.
int CKPXSQLTable::CreateInsertSQLStatement(const void* record, CString& out) const
{
    out.Empty();
    if (!IsValidTableIndex(0))
        return 0;
    const _SQLTableInformation* info = m_tables[0];
    out.Format("INSERT INTO %s (", static_cast<const char*>(info->tableName));
    bool first = true;
    for (int i = 0; i < info->fieldCount; ++i) {
        // SQL Server assigns the identity value itself and by default rejects an INSERT that
        // supplies one.
        if (i == info->identityColumn)
            continue;
        // The test uses a flag and not i > 0, since a skipped identity column at index 0 would
        // otherwise leave a leading comma.
        if (!first)
            out += ", ";
        out += info->nodes[i].name;
        first = false;
    }
    out += ") VALUES(";
    first = true;
    for (int i = 0; i < info->fieldCount; ++i) {
        if (i == info->identityColumn)
            continue;
        if (!first)
            out += ", ";
        if (!AppendRecordValue(out, info->nodes[i], record)) {
            // Clears the partial text, so that a caller cannot run half a statement.
            out.Empty();
            return 0;
        }
        first = false;
    }
    out += ")";
    return 1;
}

// A negative column (SqlColumn<>::kEvery) sets every column except the identity; otherwise only
// the named one is set, as in "UPDATE Site SET Port=5 WHERE ID=7". The where text must bring its
// own keyword, because only a space is put before it.
int CKPXSQLTable::CreateRecordUpdateSQLStatement(const void* record, int column, const char* where,
                                                 CString& out) const
{
    out.Empty();
    if (!IsValidTableIndex(0))
        return 0;
    const _SQLTableInformation* info = m_tables[0];
    out.Format("UPDATE %s SET ", static_cast<const char*>(info->tableName));
    bool first = true;
    for (int i = 0; i < info->fieldCount; ++i) {
        if (i == info->identityColumn || (column >= 0 && i != column))
            continue;
        if (!first)
            out += ", ";
        out += info->nodes[i].name;
        out += "=";
        if (!AppendRecordValue(out, info->nodes[i], record)) {
            out.Empty();
            return 0;
        }
        first = false;
    }
    out += " ";
    out += where ? where : "";
    return 1;
}

// The return value must be checked, not the text: a table without fields or a node of unknown type
// gives 0, yet out still holds what was composed.
int CKPXSQLTable::GenerateCreateSQL(CString& out) const
{
    out.Empty();
    if (!IsValidTableIndex(0))
        return 0;
    const _SQLTableInformation* info = m_tables[0];
    out.Format("CREATE TABLE %s (", static_cast<const char*>(info->tableName));
    int ok = info->fieldCount > 0;
    for (int i = 0; i < info->fieldCount; ++i) {
        const tagKPXSQLFIELDNODE& n = info->nodes[i];
        if (i)
            out += ", ";
        out += n.name;
        switch (n.type) {
        // The slot's length counts the terminator, so a length of 33 becomes char (32), matching
        // the limit AppendRecordValue keeps when reading.
        case KPX_FT_CHAR: out.AppendFormat(" char (%d)", int(n.length - 1)); break;
        case KPX_FT_INT:
        case KPX_FT_INT2: out += " int"; break;
        case KPX_FT_DATETIME: out += " datetime"; break;
        case KPX_FT_IMAGE: out += " image"; break;
        case KPX_FT_FLOAT: out += " float"; break;
        case KPX_FT_IDENTITY: out += " int IDENTITY (1,1)"; break;
        case KPX_FT_TINYINT: out += " tinyint"; break;
        case KPX_FT_SMALLINT: out += " smallint"; break;
        default: ok = 0; break;
        }
        // The library's own inserts write NULL into the columns of attribute
        // 0x01, so those are NULL-able too; an identity never is.
        const bool nullable = n.type != KPX_FT_IDENTITY && (n.attributes & (KPX_FA_NULLABLE | KPX_FA_NULL_BELOW_ONE));
        out += nullable ? " NULL" : " NOT NULL";
    }
    out += ")";
    return ok;
}

void CKPXSQLTable::AppendWhereOrAnd(CString& text)
{
    // The text itself tells which word is due: empty text gets " WHERE ", and " WHERE a = 1" gets
    // " AND ". The caller appends its next term after that.
    if (text.Find("WHERE") < 0 && text.Find("where") < 0)
        text += " WHERE ";
    else
        text += " AND ";
}

int CKPXSQLTable::AppendWhereOrAnd(char* text, size_t size)
{
    if (!text || !size)
        return 0;
    CString value(text);
    AppendWhereOrAnd(value);
    // The size must cover the terminator: 5 characters plus " WHERE " make 12 and need 13 bytes.
    // The joining is done in a copy, so when it does not fit the buffer keeps its old text.
    if (size_t(value.GetLength()) + 1 > size)
        return 0;
    std::memcpy(text, static_cast<const char*>(value), size_t(value.GetLength()) + 1);
    return 1;
}

void CKPXSQLTable::ConvertDateTime(_qdTIMESTAMP_STRUCT* value, const char* text)
{
    if (!value)
        return;
    // Clearing first means that parts not found stay zero: "3/9" gives month 3, day 9, year 0.
    // Null or unreadable text leaves the whole value zero, which FormatDateTime takes as empty. A
    // time after the date is ignored.
    std::memset(value, 0, sizeof *value);
    int month = 0, day = 0, year = 0;
    if (text && std::sscanf(text, "%d/%d/%d", &month, &day, &year) >= 1) {
        value->month = uint16_t(month);
        value->day = uint16_t(day);
        value->year = int16_t(year);
    }
}

void CKPXSQLTable::InitTime(_qdTIMESTAMP_STRUCT* value)
{
    if (!value)
        return;
    GetTime(value);
    // Cleared after GetTime, so that whatever the call leaves in the fraction does not remain.
    value->fraction = 0;
}
