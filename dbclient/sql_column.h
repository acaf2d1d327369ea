// SqlColumn: the column argument of the table object's operations.  A call
// names its column by the table's generated enumeration
// (dbclient/schema_columns.h: SiteCol::Name); a column found at run time
// (a loop over a table's nodes, a lookup by name) passes its int index.
#pragma once

#include <concepts>

// The generated column enumerations, each marked by an IsSchemaColumn
// overload beside it.
template <class E>
concept SchemaColumnEnum = requires(E column) {
    { IsSchemaColumn(column) } -> std::same_as<bool>;
};

class SqlColumn {
public:
    constexpr SqlColumn(int index) : m_index(index) {}
    template <SchemaColumnEnum E>
    constexpr SqlColumn(E column) : m_index(static_cast<int>(column))
    {
    }
    constexpr operator int() const { return m_index; }
    constexpr int Index() const { return m_index; }

    // Not a column: every column of the table (an UPDATE of a whole record).
    static constexpr int kEvery = -1;

private:
    int m_index;
};

// The index of a generated column, where an int is needed (a column
// counted from another, a comparison).
template <SchemaColumnEnum E>
constexpr int ColumnNumber(E column)
{
    return static_cast<int>(column);
}
