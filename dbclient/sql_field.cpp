// CKPXSQLField: a column and a value text as one assignment term.
#include "dbclient/sql_field.h"

#include "dbclient/sql_table.h"
#include "dbclient/sql_text.h"

#include <charconv>
#include <cstring>

IMPLEMENT_DYNAMIC(CKPXSQLField, CObject)

CKPXSQLField::CKPXSQLField(int column, const CString& value) : m_nColumn(column), m_strValue(value) {}

CKPXSQLField::CKPXSQLField(int column, long value) : m_nColumn(column)
{
    m_strValue.Format("%d", int(value));
}

CKPXSQLField::CKPXSQLField(int column, double value, int decimals) : m_nColumn(column)
{
    if (decimals < 0)
        decimals = 0;
    if (decimals > 20)
        decimals = 20;
    // The "C" form whatever the user's locale.
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    m_strValue = result.ec == std::errc() ? CString(buffer, int(result.ptr - buffer)) : CString("0");
}

int CKPXSQLField::FormatTerm(const CKPXSQLTable* table, CString& out) const
{
    out.Empty();
    const char* name = table ? table->GetColumnName(0, m_nColumn) : nullptr;
    if (!name)
        return 0;
    CString value;
    const int type = table->GetFieldType(0, m_nColumn);
    switch (type) {
    case KPX_FT_CHAR:
        value = m_strValue;
        CKPXSQLTable::VerifyAndCreateTextStatement(value);
        break;
    case KPX_FT_INT:
    case KPX_FT_INT2:
    case KPX_FT_IDENTITY:
    case KPX_FT_TINYINT:
    case KPX_FT_SMALLINT:
    case KPX_FT_FLOAT:
        // A number of the column's type, written again from its value: no
        // caller text reaches the statement.
        if (!kpxsql::NumericLiteral(type, m_strValue, value))
            return 0;
        break;
    case KPX_FT_DATETIME:
        if (m_strValue.CompareNoCase("(null)") == 0) {
            value = m_strValue;
        } else {
            if (!kpxsql::IsDateText(m_strValue))
                return 0;
            value = m_strValue;
            CKPXSQLTable::VerifyAndCreateTextStatement(value);
        }
        break;
    default:
        // An image column has no value that a term could carry.
        return 0;
    }
    out.Format(" %s = %s", name, static_cast<const char*>(value));
    return 1;
}

int CKPXSQLField::FormatTerm(const CKPXSQLTable* table, char* out, size_t size) const
{
    if (!out || !size)
        return 0;
    CString term;
    if (!FormatTerm(table, term) || size_t(term.GetLength()) + 1 > size) {
        out[0] = 0;
        return 0;
    }
    std::memcpy(out, static_cast<const char*>(term), size_t(term.GetLength()) + 1);
    return 1;
}
