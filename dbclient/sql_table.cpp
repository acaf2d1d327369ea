// CKPXSQLTable: construction, the tables of an object, Reset and the table
// and column queries.
#include "dbclient/sql_table.h"

#include "common/timestamp.h"
#include "dbclient/schema_tables.h"

#include <cstring>

// Holds the tables a statement object works on, together with the bind list and the clause texts
// used to compose statements. Construction sets the object type, resets the state and then adds
// the first table, in that order, since AddTable consults the type. Column queries pass through
// Node and its index checks, so a bad index yields a neutral value instead of a read outside the
// array. The object owns its table records and bind list but only points at the field node arrays,
// which must outlive it.
IMPLEMENT_DYNAMIC(CKPXSQLTable, CMsgOut)

void CKPXSQLTable::Construct(CSQLTABLE_OT_TYPES_ENUM type)
{
    m_objectType = type;
    Reset();
}

CKPXSQLTable::CKPXSQLTable(const char* table, LPKPXSQLFIELDNODE nodes, CSQLTABLE_OT_TYPES_ENUM type,
                           const char* database)
{
    Construct(type);
    AddTable(table, nodes, database);
}

// An index out of range leaves the object without tables; methods that check table 0 then refuse
// to run.
CKPXSQLTable::CKPXSQLTable(DB_TABLE_ENUM index, CSQLTABLE_OT_TYPES_ENUM type, const char* database)
{
    Construct(type);
    if (index >= 0 && index < DB_TABLE_COUNT)
        AddTable(GlobalTableNames[index], GlobalTablePointers[index], database);
}

CKPXSQLTable::CKPXSQLTable()
{
    Construct(SQLTABLE_OT_SINGLE);
}

CKPXSQLTable::CKPXSQLTable(const CKPXSQLTable*)
{
    Construct(SQLTABLE_OT_SINGLE);
}

CKPXSQLTable::~CKPXSQLTable()
{
    FreeBindFields();
    for (_SQLTableInformation* info : m_tables)
        delete info;
}

// Returns the new table's index, or -1 when it was refused. An object of type SQLTABLE_OT_SINGLE
// takes one table only. The nodes are not copied.
int CKPXSQLTable::AddTable(const char* table, LPKPXSQLFIELDNODE nodes, const char* database)
{
    if (!nodes || (m_objectType == SQLTABLE_OT_SINGLE && m_tableCount > 0))
        return -1;
    // The aliases run from B to Z.
    if (m_tableCount >= kMaxTables)
        return -1;
    ++m_tableCount;
    auto* info = new _SQLTableInformation;
    // The first table's alias is B, the second's C.
    info->alias = char('A' + m_tableCount);
    if (database && *database) {
        // The two dots leave out the owner: database Sales and table Items give "Sales..Items".
        // This full form is what GetTableName returns.
        info->tableName.Format("%s..%s", database, table ? table : "");
        info->databaseName = database;
    } else {
        info->tableName = table ? table : "";
    }
    info->nodes = nodes;
    // The array must end with a node whose name is null. Only the first identity column is
    // remembered, and fieldCount excludes the end node.
    for (int i = 0; nodes[i].name; ++i) {
        if (nodes[i].type == KPX_FT_IDENTITY && info->identityColumn < 0)
            info->identityColumn = i;
        // One flag for all tables of the object; SelectNext reads it to skip the date conversion
        // when no table has such a column.
        if (nodes[i].type == KPX_FT_DATETIME)
            m_hasDateTime = 1;
        info->fieldCount = i + 1;
    }
    m_tables.push_back(info);
    return int(m_tables.size()) - 1;
}

void CKPXSQLTable::FreeBindFields()
{
    if (!m_bindFields)
        return;
    // Only buffers marked as owned are freed, as raw memory without destructors; the others belong
    // to the caller. Clearing the pointer below lets the method be called again without effect.
    for (_SQLBindField& field : *m_bindFields)
        if (field.ownsBuffer)
            ::operator delete(field.target);
    delete m_bindFields;
    m_bindFields = nullptr;
}

// Replaces the old list, and frees its owned buffers, so pointers to those must not be used
// afterwards. The reserved 10 is no limit.
void CKPXSQLTable::StartBindList()
{
    FreeBindFields();
    m_bindFields = new std::vector<_SQLBindField>;
    m_bindFields->reserve(10);
    m_boundCount = 0;
}

// Clears the clauses and bindings but keeps the tables and the object type. Construct calls it
// too, so m_bindFields must already be null when the constructor body starts.
void CKPXSQLTable::Reset()
{
    FreeBindFields();
    m_boundCount = 0;
    m_fastFirstRow = 0;
    m_select.Empty();
    m_orderBy.Empty();
    m_from.Empty();
    m_where.Empty();
    m_specialSelect.Empty();
    m_into.Empty();
    m_set.Empty();
    m_groupBy.Empty();
    m_serverToGMTFlag = 0;
    // The bias is taken at this moment and is not refreshed until the next Reset.
    m_serverToGMTBias = GetLocalTimeBias();
}

void CKPXSQLTable::ResetSelectOnly()
{
    StartBindList();
}

// Takes effect only while the select list is still empty; a later call is ignored without notice.
void CKPXSQLTable::SetDistinctSelect(int on)
{
    if (m_select.IsEmpty())
        m_distinct = on;
}

void CKPXSQLTable::SetSelectIntoTable(const char* table)
{
    // DropSelectIntoTable finds the table name after the first blank, so this form must be kept.
    m_into.Format("INTO %s", table ? table : "");
}

int CKPXSQLTable::IsValidTableIndex(int table) const
{
    return table >= 0 && table < int(m_tables.size());
}

int CKPXSQLTable::IsValidColumnIndex(int table, SqlColumn<> column) const
{
    // The table test comes first because the last comparison indexes m_tables. The upper bound is
    // fieldCount, so the end node is never a valid column.
    return IsValidTableIndex(table) && column >= 0 && column < m_tables[size_t(table)]->fieldCount;
}

LPKPXSQLFIELDNODE CKPXSQLTable::Node(int table, int column) const
{
    return IsValidColumnIndex(table, column) ? &m_tables[size_t(table)]->nodes[column] : nullptr;
}

const _SQLTableInformation* CKPXSQLTable::GetTableInformation(int table) const
{
    return IsValidTableIndex(table) ? m_tables[size_t(table)] : nullptr;
}

const char* CKPXSQLTable::GetTableName(int table) const
{
    // The pointer refers to the string inside the table record, so it must not be used after the
    // object is gone.
    return IsValidTableIndex(table) ? static_cast<const char*>(m_tables[size_t(table)]->tableName) : nullptr;
}

const char* CKPXSQLTable::GetDatabaseName(int table) const
{
    return IsValidTableIndex(table) ? static_cast<const char*>(m_tables[size_t(table)]->databaseName) : nullptr;
}

const char* CKPXSQLTable::GetAliasName(int table) const
{
    return IsValidTableIndex(table) ? static_cast<const char*>(m_tables[size_t(table)]->alias) : nullptr;
}

LPKPXSQLFIELDNODE CKPXSQLTable::GetTableDef(int table) const
{
    return IsValidTableIndex(table) ? m_tables[size_t(table)]->nodes : nullptr;
}

const char* CKPXSQLTable::GetColumnName(int table, SqlColumn<> column) const
{
    LPKPXSQLFIELDNODE node = Node(table, column);
    return node ? node->name : nullptr;
}

int CKPXSQLTable::GetFieldCount(int table) const
{
    // A bad index gives 0, so loops such as the one in FindBLOBIndex do not run at all.
    return IsValidTableIndex(table) ? m_tables[size_t(table)]->fieldCount : 0;
}

int CKPXSQLTable::GetFieldLength(int table, SqlColumn<> column) const
{
    LPKPXSQLFIELDNODE node = Node(table, column);
    return node ? node->length : -1;
}

int CKPXSQLTable::GetFieldType(int table, SqlColumn<> column) const
{
    LPKPXSQLFIELDNODE node = Node(table, column);
    return node ? node->type : 0;
}

int CKPXSQLTable::GetFieldAttributes(int table, SqlColumn<> column) const
{
    LPKPXSQLFIELDNODE node = Node(table, column);
    return node ? node->attributes : 0;
}

int CKPXSQLTable::GetFieldByteOffset(int table, SqlColumn<> column) const
{
    LPKPXSQLFIELDNODE node = Node(table, column);
    return node ? node->offset : -1;
}

int CKPXSQLTable::GetFieldReferencesFKTableIndex(SqlColumn<> column) const
{
    // Foreign key queries always concern table 0.
    LPKPXSQLFIELDNODE node = Node(0, column);
    return node ? node->foreignTable : -1;
}

int CKPXSQLTable::GetFieldReferencesFKColumnIndex(SqlColumn<> column) const
{
    LPKPXSQLFIELDNODE node = Node(0, column);
    return node ? node->foreignColumn : -1;
}

int CKPXSQLTable::FindBLOBIndex(int table) const
{
    for (int i = 0; i < GetFieldCount(table); ++i)
        if (m_tables[size_t(table)]->nodes[i].type == KPX_FT_IMAGE)
            return i;
    return -1;
}

int CKPXSQLTable::ConstructFileNodeStructure(tagKPXSQLFIELDNODE* out, int capacity) const
{
    // One node more than the bound fields is required, so that a zeroed node with a null name ends
    // the list as AddTable expects. With 3 bound fields a capacity of 4 passes and 3 is refused.
    if (!out || capacity <= m_boundCount)
        return 0;
    std::memset(out, 0, sizeof(tagKPXSQLFIELDNODE) * size_t(capacity));
    // The nodes follow the bind order, not the schema order, and may come from several tables.
    if (m_bindFields)
        for (size_t i = 0; i < m_bindFields->size(); ++i)
            out[i] = (*m_bindFields)[i].nodes[(*m_bindFields)[i].column];
    return 1;
}
