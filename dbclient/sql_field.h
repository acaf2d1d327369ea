// CKPXSQLField: one column index and a value text, written as a " name =
// value" term for a table object.  Text and date values are quoted with
// their inner quotes doubled, a date value must read as a date and a
// numeric value as a number of its column's type.
#pragma once

#include "dbclient/export.h"
#include "platform/cobject.h"
#include "platform/cstring.h"

#include <cstddef>

class CKPXSQLTable;

class ZAVDB_API CKPXSQLField : public CObject {
    DECLARE_DYNAMIC(CKPXSQLField)
public:
    CKPXSQLField(int column, const CString& value);
    CKPXSQLField(int column, long value);
    // The value written with that many decimals.
    CKPXSQLField(int column, double value, int decimals);

    int GetColumn() const { return m_nColumn; }
    const CString& GetValue() const { return m_strValue; }
    // " name = value" with the column's name in table 0: char and datetime
    // quoted (datetime "(null)" bare in any case of letters); int, identity,
    // tinyint, smallint and float values as numbers in the range of the
    // column's type, written again in the "C" form.  0 (out empty) for an
    // invalid column, an image column, a numeric value that is not such a
    // number or a datetime value that is not a date, else 1.
    int FormatTerm(const CKPXSQLTable* table, CString& out) const;
    // The same into a buffer of size bytes; 0 when it does not fit.
    int FormatTerm(const CKPXSQLTable* table, char* out, size_t size) const;
    void GetField() const {}

private:
    int m_nColumn;
    CString m_strValue;
};
