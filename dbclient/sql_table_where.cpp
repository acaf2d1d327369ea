// CKPXSQLTable: WHERE terms by column and as text, and the quoting of text
// values.
#include "dbclient/sql_table.h"

#include "dbclient/sql_text.h"

#include <cstring>

// Only a join object qualifies its columns: alias B gives "B.". Other object types, and an invalid
// table index, give an empty prefix, so the column name stands bare.
CString CKPXSQLTable::ColumnPrefix(int table) const
{
    CString prefix;
    if (m_objectType == SQLTABLE_OT_JOIN && IsValidTableIndex(table))
        prefix = m_tables[size_t(table)]->alias + ".";
    return prefix;
}

// Joins terms without adding a separator, so the blank that begins each term built here keeps it
// apart from the text before it.
void CKPXSQLTable::AppendWhereTerm(const CString& term)
{
    if (m_where.IsEmpty())
        m_where.Format(" WHERE %s ", static_cast<const char*>(term));
    else
        m_where += term;
}

// Works in place: O'Brien becomes 'O''Brien' and an empty text becomes ''. Call it once per value,
// because a second pass would quote the added quotes as well.
void CKPXSQLTable::VerifyAndCreateTextStatement(CString& value)
{
    CString quoted("'");
    for (int i = 0; i < value.GetLength(); ++i) {
        quoted += value[i];
        if (value[i] == '\'')
            quoted += '\'';
    }
    quoted += '\'';
    value = quoted;
}

// Each case only builds term, and m_where changes after the switch. A refused value therefore
// returns 0 with the clause as it was.
int CKPXSQLTable::AddToWhere(int table, SqlColumn<> column, const char* op, const void* value)
{
    LPKPXSQLFIELDNODE node = Node(table, column);
    if (!node || !value)
        return 0;
    const CString prefix = ColumnPrefix(table);
    const char* pre = prefix;
    op = op ? op : "";
    CString term;
    switch (node->type) {
    case KPX_FT_CHAR: {
        CString text(static_cast<const char*>(value));
        VerifyAndCreateTextStatement(text);
        term.Format(" %s%s %s %s ", pre, node->name, op, static_cast<const char*>(text));
        break;
    }
    case KPX_FT_INT:
    case KPX_FT_IMAGE:
    case KPX_FT_IDENTITY:
    case KPX_FT_INT2: {
        int32_t v;
        // The copy reads the four bytes without needing value to be aligned for an int32.
        std::memcpy(&v, value, sizeof v);
        term.Format(" %s%s %s %d ", pre, node->name, op, int(v));
        break;
    }
    case KPX_FT_DATETIME: {
        // A date goes in quoted; a text that is not a date is refused, and
        // an empty one is the absent date: "=" and "<>" test it with IS
        // [NOT] NULL, other operators compare with (null) as SET writes it.
        CString text(static_cast<const char*>(value));
        if (text.IsEmpty()) {
            if (const char* test = kpxsql::NullTestFor(op))
                term.Format(" %s%s %s", pre, node->name, test);
            else
                term.Format(" %s%s %s (null)", pre, node->name, op);
        } else {
            // The check must see the raw text, since IsDateText accepts no quote character and
            // would refuse the quoted form.
            if (!kpxsql::IsDateText(text))
                return 0;
            VerifyAndCreateTextStatement(text);
            term.Format(" %s%s %s %s", pre, node->name, op, static_cast<const char*>(text));
        }
        break;
    }
    case KPX_FT_FLOAT: {
        // Records hold doubles.
        double v;
        std::memcpy(&v, value, sizeof v);
        CString text;
        if (!kpxsql::FloatText(v, text)) {
            kpxsql::LogRefusedFloat(node->name, v);
            return 0;
        }
        term.Format(" %s%s %s %s ", pre, node->name, op, static_cast<const char*>(text));
        break;
    }
    case KPX_FT_TINYINT:
        term.Format(" %s%s %s %d ", pre, node->name, op, int(*static_cast<const uint8_t*>(value)));
        break;
    case KPX_FT_SMALLINT: {
        int16_t v;
        std::memcpy(&v, value, sizeof v);
        term.Format(" %s%s %s %d ", pre, node->name, op, int(v));
        break;
    }
    default:
        return 0;
    }
    AppendWhereTerm(term);
    return 1;
}

// The blanks put around the text keep a connector such as AND a separate word between two column
// terms. Nothing is quoted or checked here, so a value inside the text must already be in its SQL
// form.
int CKPXSQLTable::AddToWhere(const char* text)
{
    CString term;
    term.Format(" %s ", text ? text : "");
    if (m_where.IsEmpty())
        m_where.Format(" WHERE %s ", text ? text : "");
    else
        m_where += term;
    return 1;
}
