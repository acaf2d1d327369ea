// CKPXSQLTable: the table object through which the system speaks SQL.  An
// object stands for one table, or for several tables that one statement
// joins or unites; each table is described by its field-node array.  This
// header holds the object's state, its construction, the tables it is made
// of, Reset, the table and column queries and the WHERE terms by column and
// as text.  The rest of the statement builder (select lists and binding,
// SET, ORDER BY, GROUP BY, composition) and the execution operations are
// built on this state:
//   m_tables / m_tableCount   the tables, index 0 first, each with its nodes,
//                             field count, identity column and alias
//   m_bindFields / m_boundCount  the selected columns in select order (null
//                             until a select list is started: StartBindList)
//   m_select ... m_groupBy    the eight clause texts that Reset empties
//   m_hasDateTime             1 once a table with a datetime column was added
// Column indexes are positions in a table's field-node array; Node() gives
// the descriptor or null, which every operation checks first.
//
// Every table class of the schema (CSiteTable, CAud_OnlineTable, ...) is a
// CKPXSQLTable preset with its table's name and field nodes.
#pragma once

#include "common/msg_out.h"
#include "dbclient/export.h"
#include "dbclient/schema_model.h"
#include "platform/cstring.h"

#include <cstdint>
#include <vector>

enum DB_TABLE_ENUM : int32_t;

// One table of a table object.
struct _SQLTableInformation {
    int32_t fieldCount = 0;       // the nodes before the terminating node
    int32_t identityColumn = -1;  // the first identity column, -1 none
    CString tableName;            // as given, or "database..table"
    CString databaseName;         // empty when none was given
    LPKPXSQLFIELDNODE nodes = nullptr;
    CString alias;                // one capital letter: B for the first table, C, ...
};

// One selected column and the buffer its values are fetched into.
struct _SQLBindField {
    int32_t column = 0;
    LPKPXSQLFIELDNODE nodes = nullptr;  // the field nodes of the column's table
    int32_t ownsBuffer = 0;             // 1 when the object allocated target
    int32_t bindType = 0;               // the node's type or the caller's override
    void* target = nullptr;
};

class ZAVDB_API CKPXSQLTable : public CMsgOut {
    DECLARE_DYNAMIC(CKPXSQLTable)
public:
    // An object over one table: empty clauses, both search-string switches
    // on, the given object type, Reset, then AddTable(table, nodes, database).
    CKPXSQLTable(const char* table, LPKPXSQLFIELDNODE nodes,
                 CSQLTABLE_OT_TYPES_ENUM type = SQLTABLE_OT_SINGLE, const char* database = nullptr);
    // An object without a table; the pointer form ignores its argument.
    CKPXSQLTable();
    // The same over GlobalTableNames[index] and GlobalTablePointers[index].
    explicit CKPXSQLTable(DB_TABLE_ENUM index, CSQLTABLE_OT_TYPES_ENUM type = SQLTABLE_OT_SINGLE,
                          const char* database = nullptr);
    explicit CKPXSQLTable(const CKPXSQLTable* ignored);
    ~CKPXSQLTable() override;

    // Table objects are not copied: assignment leaves the target unchanged.
    CKPXSQLTable& operator=(const CKPXSQLTable&) { return *this; }
    CKPXSQLTable(const CKPXSQLTable&) = delete;

    // Adds a table; returns its index, or -1 when the object is single and
    // already has a table, or nodes is null.  With a database the name
    // becomes "database..table".
    int AddTable(const char* table, LPKPXSQLFIELDNODE nodes, const char* database = nullptr);

    // Frees the bind fields and empties every clause; the tables stay.  The
    // GMT conversion is turned off and its bias set to the local time bias.
    void Reset();
    // Frees the bind fields and starts an empty bind list; clauses stay.
    void ResetSelectOnly();

    // Switches.
    void SetObjectType(CSQLTABLE_OT_TYPES_ENUM type) { m_objectType = type; }
    CSQLTABLE_OT_TYPES_ENUM GetObjectType() const { return m_objectType; }
    void SetUseIdFieldComplexStringExpansion(int on) { m_useIdFieldExpansion = on; }
    void SetUseSpaceStrippingForComplexStringExpansion(int on) { m_useSpaceStripping = on; }
    void SetServerToGMTConversionFlag(int on) { m_serverToGMTFlag = on; }
    int GetServerToGMTConversionFlag() const { return m_serverToGMTFlag; }
    void SetServerToGMTConversionBias(int minutes) { m_serverToGMTBias = minutes; }
    int GetServerToGMTConversionBias() const { return m_serverToGMTBias; }
    void SetFastFirstRow(int on) { m_fastFirstRow = on; }
    // Only while the select list is still empty.
    void SetDistinctSelect(int on);
    int IsFound() const { return m_found; }
    int HasAWhereClause() const { return !m_where.IsEmpty(); }
    const CString& GetWhereClause() const { return m_where; }

    // Clause texts set whole.
    void SetFrom(const char* text) { m_from = text ? text : ""; }
    void SetWhere(const char* text) { m_where = text ? text : ""; }
    void SetSpecialSelect(const char* text) { m_specialSelect = text ? text : ""; }
    void SetOrderBy(const char* text) { m_orderBy = text ? text : ""; }
    void SetGroupBy(const char* text) { m_groupBy = text ? text : ""; }
    void SetSelectIntoTable(const char* table);

    // Table and column queries, by table index (0 when not given) and column
    // index.  An invalid index gives null for texts and nodes, 0 for type,
    // attributes and counts, -1 for length and byte offset.
    int IsValidTableIndex(int table) const;
    int IsValidColumnIndex(int table, int column) const;
    int IsValidColumnIndex(int column) const { return IsValidColumnIndex(0, column); }
    const _SQLTableInformation* GetTableInformation(int table = 0) const;
    int GetTableCount() const { return m_tableCount; }
    const char* GetTableName(int table = 0) const;
    const char* GetDatabaseName(int table = 0) const;
    const char* GetAliasName(int table = 0) const;
    LPKPXSQLFIELDNODE GetTableDef(int table = 0) const;
    const char* GetColumnName(int table, int column) const;
    const char* GetColumnName(int column) const { return GetColumnName(0, column); }
    int GetFieldCount(int table = 0) const;
    int GetFieldLength(int table, int column) const;
    int GetFieldLength(int column) const { return GetFieldLength(0, column); }
    int GetFieldType(int table, int column) const;
    int GetFieldType(int column) const { return GetFieldType(0, column); }
    int GetFieldAttributes(int table, int column) const;
    int GetFieldAttributes(int column) const { return GetFieldAttributes(0, column); }
    int GetFieldByteOffset(int table, int column) const;
    int GetFieldByteOffset(int column) const { return GetFieldByteOffset(0, column); }
    // The foreign reference of a column of table 0; -1 when none or invalid.
    int GetFieldReferencesFKTableIndex(int column) const;
    int GetFieldReferencesFKColumnIndex(int column) const;
    // The first image column, -1 when none.
    int FindBLOBIndex(int table = 0) const;
    int GetBindFieldCount() const { return m_boundCount; }
    // Zeroes capacity nodes of out and copies the node of each bound column
    // in select order; 1, or 0 (nothing copied) when capacity is not larger
    // than the bound count.
    int ConstructFileNodeStructure(tagKPXSQLFIELDNODE* out, int capacity) const;

    // WHERE terms.  The first term makes the WHERE text " WHERE %s "; later
    // terms are appended as they are, with no connector (callers add " AND ",
    // " OR " and parentheses through the text form).  The column form reads
    // value by the column's type: a text for char and datetime columns, an
    // int32 for int, image and identity, a float for float, a byte for
    // tinyint, an int16 for smallint.  1 when added, 0 for an invalid index.
    int AddToWhere(int table, int column, const char* op, const void* value);
    int AddToWhere(const char* text);

    // Doubles every single quote of value and wraps it in single quotes.
    static void VerifyAndCreateTextStatement(CString& value);

protected:
    // The prefix of a column in a join object ("B."), else empty.
    CString ColumnPrefix(int table) const;
    void AppendWhereTerm(const CString& term);
    // The node of a column, null when the indexes are invalid.
    LPKPXSQLFIELDNODE Node(int table, int column) const;
    void FreeBindFields();
    void StartBindList();

    std::vector<_SQLBindField>* m_bindFields = nullptr;  // none until a select list is started
    std::vector<_SQLTableInformation*> m_tables;
    int32_t m_tableCount = 0;
    int32_t m_boundCount = 0;
    int32_t m_hasDateTime = 0;
    int32_t m_found = 0;
    CString m_select;
    CString m_orderBy;
    CString m_from;
    CString m_where;
    CString m_specialSelect;
    CString m_into;
    CString m_set;
    CString m_groupBy;
    int32_t m_fastFirstRow = 0;
    int32_t m_useIdFieldExpansion = 1;
    int32_t m_useSpaceStripping = 1;
    int32_t m_distinct = 0;
    CSQLTABLE_OT_TYPES_ENUM m_objectType = SQLTABLE_OT_SINGLE;
    int32_t m_serverToGMTFlag = 0;
    int32_t m_serverToGMTBias = 0;

private:
    void Construct(CSQLTABLE_OT_TYPES_ENUM type);
};

// The one assignment body of the table classes: the base's assignment, which
// copies nothing; the target is returned unchanged.
template <class Table>
Table& KpxTableAssign(Table& target, const Table& other)
{
    target.CKPXSQLTable::operator=(other);
    return target;
}
