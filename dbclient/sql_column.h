// SqlColumn: a column argument.  A call names its column by the table's
// generated enumeration (dbclient/schema_columns.h: SiteCol::Name).
//   SqlColumn<SiteCol>  a column of that one table: made from a SiteCol
//                       only (a column of another table does not compile),
//                       or from an index found at run time by At();
//   SqlColumn<>         a column of whichever table the table object's
//                       operation names by its table index: from any
//                       table's enumeration, any SqlColumn<E>, or an int
//                       index found at run time (a loop over a table's
//                       nodes, a lookup by name).
#pragma once

#include <concepts>
#include <type_traits>

// The generated column enumerations, each marked by an IsSchemaColumn
// overload beside it.
template <class E>
concept SchemaColumnEnum = requires(E column) {
    { IsSchemaColumn(column) } -> std::same_as<bool>;
};

template <class E = void>
    requires std::is_void_v<E> || SchemaColumnEnum<E>
class SqlColumn {
public:
    constexpr SqlColumn(E column) : m_index(static_cast<int>(column)) {}
    // A column of the table found at run time (by name, or counted from a
    // named one).
    static constexpr SqlColumn At(int index) { return SqlColumn(index); }

    constexpr operator int() const { return m_index; }
    constexpr int Index() const { return m_index; }

private:
    constexpr explicit SqlColumn(int index) : m_index(index) {}

    int m_index;
};

template <>
class SqlColumn<void> {
public:
    constexpr SqlColumn(int index) : m_index(index) {}
    template <SchemaColumnEnum E>
    constexpr SqlColumn(E column) : m_index(static_cast<int>(column))
    {
    }
    template <SchemaColumnEnum E>
    constexpr SqlColumn(SqlColumn<E> column) : m_index(column.Index())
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
