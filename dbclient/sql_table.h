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
#include "dbclient/sql_column.h"
#include "platform/cstring.h"

#include <cstdint>
#include <vector>

enum DB_TABLE_ENUM : int32_t;
class CDBConnection;
struct _qdTIMESTAMP_STRUCT;

// One index of a table: up to 255 column indexes ended by -1, its name and
// whether it is unique.  An array of these ends with a node whose name is
// an empty text.
struct tagKPXSQLINDEXNODE {
    int32_t columns[255];
    const char* name;
    int32_t unique;
};

// The aggregate of SetSelectForAggregate.
enum AGG_TYPE_ENUM : int32_t { AGG_AVG = 0, AGG_COUNT = 1, AGG_MAX = 2, AGG_MIN = 3, AGG_SUM = 4 };

// Results of the statement and fetch operations.
enum : int {
    KPXSQL_ROW = -1,             // a row was fetched
    KPXSQL_NO_MORE_ROWS = -2,
    KPXSQL_NOT_FOUND = -143,     // no row, or no cache file
    KPXSQL_STEP_FAILED = -153,   // a database step failed
    KPXSQL_BAD_INDEX = -252,     // invalid table or column index
    KPXSQL_FILE_FAILED = -500,   // the local file of a transfer could not be opened
    KPXSQL_NO_IMAGE = -501,      // the table has no image column
    KPXSQL_NO_WHERE = -502,      // no WHERE clause is set
};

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
    // 1 asks for the first row fast: the query hint " OPTION (FAST 1)" ends
    // the select where the server's version reads it (7.0 on), nothing on
    // older servers or while the version is unknown.
    void SetFastFirstRow(int on) { m_fastFirstRow = on; }
    // The server's major version for that hint: 0 until known (ExecuteSelect
    // then asks the connection's pool), -1 when it could not be found.
    void SetServerMajorVersion(int major) { m_serverMajorVersion = major; }
    int GetServerMajorVersion() const { return m_serverMajorVersion; }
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
    int IsValidColumnIndex(int table, SqlColumn<> column) const;
    int IsValidColumnIndex(SqlColumn<> column) const { return IsValidColumnIndex(0, column); }
    const _SQLTableInformation* GetTableInformation(int table = 0) const;
    int GetTableCount() const { return m_tableCount; }
    const char* GetTableName(int table = 0) const;
    const char* GetDatabaseName(int table = 0) const;
    const char* GetAliasName(int table = 0) const;
    LPKPXSQLFIELDNODE GetTableDef(int table = 0) const;
    const char* GetColumnName(int table, SqlColumn<> column) const;
    const char* GetColumnName(SqlColumn<> column) const { return GetColumnName(0, column); }
    int GetFieldCount(int table = 0) const;
    int GetFieldLength(int table, SqlColumn<> column) const;
    int GetFieldLength(SqlColumn<> column) const { return GetFieldLength(0, column); }
    int GetFieldType(int table, SqlColumn<> column) const;
    int GetFieldType(SqlColumn<> column) const { return GetFieldType(0, column); }
    int GetFieldAttributes(int table, SqlColumn<> column) const;
    int GetFieldAttributes(SqlColumn<> column) const { return GetFieldAttributes(0, column); }
    int GetFieldByteOffset(int table, SqlColumn<> column) const;
    int GetFieldByteOffset(SqlColumn<> column) const { return GetFieldByteOffset(0, column); }
    // The foreign reference of a column of table 0; -1 when none or invalid.
    int GetFieldReferencesFKTableIndex(SqlColumn<> column) const;
    int GetFieldReferencesFKColumnIndex(SqlColumn<> column) const;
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
    // tinyint, an int16 for smallint.  1 when added; 0, nothing added, for an
    // invalid index, a datetime text that is not a date, or a float that is
    // NaN or infinite (that one written to the client log).
    int AddToWhere(int table, SqlColumn<> column, const char* op, const void* value);
    int AddToWhere(const char* text);

    // Doubles every single quote of value and wraps it in single quotes.
    static void VerifyAndCreateTextStatement(CString& value);

    // ---- The statement builder (composition of the statement texts).
    // The text-form operations (SetFrom, SetWhere, SetSpecialSelect,
    // SetOrderBy, SetGroupBy, AddToWhere(text), AddToUpdate(text),
    // AddToOrderBy(text), AddToGroupBy(text), CreateIndex by names) put
    // their text into the statement as it is: they take trusted SQL
    // composed by the program, never a value typed by a user.

    // Select list.  Selecting a column binds it to target (null: a buffer
    // of the object's own).  The typed forms zero their target first.
    int SetSelect(int table, SqlColumn<> column, void* target, const CString& asPrefix);
    int SetSelect(int table, SqlColumn<> column, void* target = nullptr);
    int SetSelect(SqlColumn<> column, void* target);
    int SetSelect(int table, SqlColumn<> column, int16_t* target, const CString& asPrefix = CString());
    int SetSelect(int table, SqlColumn<> column, uint16_t* target, const CString& asPrefix = CString());
    int SetSelect(int table, SqlColumn<> column, int32_t* target, const CString& asPrefix = CString());
    int SetSelect(int table, SqlColumn<> column, uint32_t* target, const CString& asPrefix = CString());
    int SetSelect(int table, SqlColumn<> column, double* target, const CString& asPrefix = CString());
    // Every column of the table in node order into record (null: buffers
    // of the object's own).
    int SetFullSelect(int table, void* record);
    int SetSelectForAggregate(int aggregate, int table, SqlColumn<> column, void* target);
    int SetSelectToCount(int table, SqlColumn<> column, unsigned long* count, const char* where);
    int SetSelectToTotal(int table, SqlColumn<> column, unsigned long* sum, unsigned long* count, const char* where);
    // -252 for an invalid column, else the ExecuteSelect result.
    int SetSelectAndExecuteForMax(CDBConnection* c, int table, SqlColumn<> column, unsigned long* value, const char* where);
    int SetSelectAndExecuteForMin(CDBConnection* c, int table, SqlColumn<> column, unsigned long* value, const char* where);

    // More WHERE terms.
    int AddToWhere(int table1, SqlColumn<> column1, const char* op, int table2, SqlColumn<> column2);
    int AddNullToWhere(int table, SqlColumn<> column, const char* op);
    int AddToWhereWithBitMask(int table, SqlColumn<> column, const char* maskOp, const void* mask, const char* op,
                              const void* value);
    // Search strings of the filter language (see search_string.cpp).
    int AddComplexToWhere(int table, SqlColumn<> column, const char* searchString);
    int AddComplexToWhere(SqlColumn<> column, const char* searchString) { return AddComplexToWhere(0, column, searchString); }
    int AddComplexToWhereWithTZ(int table, SqlColumn<> column, const char* searchString, SqlColumn<> timeZoneColumn);
    int AddComplexToWhereWithTZ(SqlColumn<> column, const char* searchString, SqlColumn<> timeZoneColumn)
    {
        return AddComplexToWhereWithTZ(0, column, searchString, timeZoneColumn);
    }
    // The expansion of one search string into one parenthesised term (empty
    // for an empty string).  kind: 0 text, 1 integer, 2 date, 3 smallint,
    // 4 tinyint.  Always 0.
    int ExpandComplexString(const char* column, CString searchString, int kind, CString& out,
                            const char* timeZoneColumn) const;
    static int IdentifyTokenType(const CString& item);
    static void StripOne(const CString& value, CString& out, const char* allowed);
    static void StripTwo(const CString& value, CString& first, CString& second, const char* allowed);

    // SET clause of an UPDATE (table 0).  A datetime value that is not a
    // date and a float that is NaN or infinite are refused (0, the latter
    // written to the client log).
    int AddToUpdate(SqlColumn<> column, const void* value);
    int AddToUpdate(const char* text);
    int AddToUpdateWithBitMask(int table, SqlColumn<> column, const char* op, const void* value);
    int AddNullToUpdate(int table, SqlColumn<> column);

    // ORDER BY and GROUP BY.
    int AddToOrderBy(int table, SqlColumn<> column, int ascending);
    int AddToOrderBy(SqlColumn<> column) { return AddToOrderBy(0, column, 1); }
    // An int index takes these, not the text forms (a literal 0 would convert
    // to a null text first).
    int AddToOrderBy(int column) { return AddToOrderBy(0, column, 1); }
    int AddToOrderBy(const char* text);
    int AddToGroupBy(int table, SqlColumn<> column);
    int AddToGroupBy(SqlColumn<> column) { return AddToGroupBy(0, column); }
    int AddToGroupBy(int column) { return AddToGroupBy(0, column); }
    int AddToGroupBy(const char* text);

    // Composition.
    void GenerateSelectStatement(CString& out);
    void CreateSelectSQLStatement(CString& out);
    // The FROM text of one table, or of all tables for -1.
    const CString& CreateFromClause(int table);
    void GenerateUpdateStatement(CString& out) { CreateUpdateSQLStatement(out); }
    void CreateUpdateSQLStatement(CString& out) const;
    // 1, or 0 when the table has no column or a column of another type.
    int GenerateCreateSQL(CString& out) const;

    static void AppendWhereOrAnd(CString& text);
    // The same on a zero-terminated buffer of size bytes; 0 when it would
    // not fit (the text is then unchanged).
    static int AppendWhereOrAnd(char* text, size_t size);
    // "MM/DD/YYYY hh:mm:ss" (or without the time); "(null)" or an empty
    // text when the value holds no date.
    static void FormatDateTime(const _qdTIMESTAMP_STRUCT* value, CString& out, int nullWhenEmpty, int withTime);
    static void ConvertDateTime(_qdTIMESTAMP_STRUCT* value, const char* text);
    static void InitTime(_qdTIMESTAMP_STRUCT* value);
    static long CalculateIntervalSeconds(const _qdTIMESTAMP_STRUCT*, const _qdTIMESTAMP_STRUCT*) { return 0; }

    // ---- Definitions (each statement repeated while the server asks).
    int CreateIndex(CDBConnection* c, int all, const tagKPXSQLINDEXNODE* nodes);
    int CreateIndex(CDBConnection* c, const char* database, const char* table, const char* index,
                    const char* columns, int unique);
    int Drop(CDBConnection* c);
    int Create(CDBConnection* c);
    int DropSelectIntoTable(CDBConnection* c);

    // ---- Execution and fetch.  file and line name the caller for error
    // reports.
    int ExecuteSelect(CDBConnection* c, const char* file = "", unsigned long line = 0);
    int ExecuteSelect(CDBConnection& c, const char* file = "", unsigned long line = 0) { return ExecuteSelect(&c, file, line); }
    // -1 a row, -2 no more rows, 0 failure.
    int SelectNext(CDBConnection* c);
    int SelectNext(CDBConnection& c) { return SelectNext(&c); }
    void SelectDone(CDBConnection* c);
    // 0 found, -143 none, -153 select failed, -252 bad index.
    int GetRow(CDBConnection* c, int table, SqlColumn<> column, const void* value, void* record);
    int GetRow(CDBConnection* c, SqlColumn<> column, const void* value, void* record) { return GetRow(c, 0, column, value, record); }
    // Insert and Update of a record: 0, and nothing sent, when a float of
    // the record is NaN or infinite (written to the client log).
    int Insert(CDBConnection* c, void* record, const char* file = "", unsigned long line = 0, int noIdentity = 0);
    int Insert(CDBConnection& c, void* record, const char* file = "", unsigned long line = 0, int noIdentity = 0)
    {
        return Insert(&c, record, file, line, noIdentity);
    }
    int Update(CDBConnection* c, const void* record, const char* file = "", unsigned long line = 0);
    int Update(CDBConnection& c, const void* record, const char* file = "", unsigned long line = 0)
    {
        return Update(&c, record, file, line);
    }
    int Update(CDBConnection* c, const void* record, SqlColumn<> column, const char* file, unsigned long line);
    // The SET and WHERE clauses; refused (0) without a WHERE clause.
    int UpdateEx(CDBConnection* c, const char* file = "", unsigned long line = 0);
    int UpdateEx(CDBConnection& c, const char* file = "", unsigned long line = 0) { return UpdateEx(&c, file, line); }
    int Delete(CDBConnection* c, const void* record, const char* file, unsigned long line);
    int Delete(CDBConnection* c, const char* file = "", unsigned long line = 0);
    int DeleteTable(CDBConnection* c, const char* file = "", unsigned long line = 0);
    long GetIdentity(int table, CDBConnection* c);
    long GetIdentity(int table, CDBConnection& c) { return GetIdentity(table, &c); }
    // The rows that the connection's last statement changed (@@ROWCOUNT on
    // the same server session), -1 when it could not be read.
    long GetLastRowCount(CDBConnection* c);
    int SetRowCount(CDBConnection* c, unsigned long rows);

    // Image columns whole.  ReadBLOB returns a buffer from std::malloc
    // (the caller frees it with std::free) and the bytes read in size; null
    // with size 0 for a value without bytes (NULL or empty), null with
    // size -1 when the value could not be read.
    void* ReadBLOB(CDBConnection* c, const char* where, long unused, long* size);
    void* ReadBLOB(CDBConnection* c, long unused, long* size);
    int WriteBLOB(CDBConnection* selecting, CDBConnection* writing, const char* where, const void* data, long size);
    int WriteBLOB(CDBConnection* selecting, CDBConnection* writing, const void* data, long size);
    int GetBlobSize(CDBConnection* c, long* size);
    // Between a file and the database in blocks.
    int ReadBLOB(const char* fileName, CDBConnection* c, char* buffer, long* blockSize, long* status, long* osError);
    int WriteBLOB(const char* fileName, CDBConnection* selecting, CDBConnection* writing, char* buffer,
                  long* blockSize, long* status, long* osError);

    // The one-record cache on disk, by table and WHERE text: 0 or -143.
    long LoadSingleFromCache(void* record, long size);
    long WriteSingleToCache(const void* record, long size);
    // The cache file of the current table and WHERE text.
    CString CacheFileName() const;

protected:
    // The prefix of a column in a join object ("B."), else empty.
    CString ColumnPrefix(int table) const;
    void AppendWhereTerm(const CString& term);
    // The node of a column, null when the indexes are invalid.
    LPKPXSQLFIELDNODE Node(int table, int column) const;
    void FreeBindFields();
    void StartBindList();

    // Binding and composition steps of the builder.
    int BindColumn(int table, int column, void* target, int typeOverride = -1);
    int SetSelectZeroed(int table, int column, void* target, size_t bytes, const CString& asPrefix);
    int SetSelectExtreme(const char* aggregate, CDBConnection* c, int table, int column, unsigned long* value,
                         const char* where);
    void AppendSetTerm(const CString& term);
    // One value of a record column as INSERT and UPDATE write it; false for
    // a float that is NaN or infinite (written to the client log).
    bool AppendRecordValue(CString& out, const tagKPXSQLFIELDNODE& node, const void* record) const;
    // The INSERT and UPDATE texts of a record: 1; 0 (out empty) when a value
    // cannot be written.
    int CreateInsertSQLStatement(const void* record, CString& out) const;
    // column -1: every column but the identity column.
    int CreateRecordUpdateSQLStatement(const void* record, int column, const char* where, CString& out) const;
    // Cancel, send, execute; repeated while the server asks, at most
    // kStatementAttempts times.  The ExecuteAndGetResults result.
    int RunStatement(CDBConnection* c, const CString& text);
    // Runs a statement whose one row holds one integer: the integer, -1
    // when it failed.
    long ReadOneInteger(CDBConnection* c, const CString& text);
    int LoadIdentityValue(CDBConnection* c, void* record);
    int DoSERB(CDBConnection* c, const char* text);
    int BindFields(CDBConnection* c);
    void UncrackDates(CDBConnection* c);
    int SetBindAllFields(int table, void* record);
    void FreeFieldsArray() { FreeBindFields(); m_boundCount = 0; }
    int ReadBlobByBlock(int fd, CDBConnection* c, char* buffer, long* blockSize, long* status);
    int WriteBlobByBlock(int fd, CDBConnection* selecting, CDBConnection* writing, char* buffer, long* blockSize,
                         long* status);
    // The length of the image column under the WHERE text: 1 and length,
    // or 0 when the query failed.
    int QueryBlobLength(CDBConnection* c, int column, const char* where, long* length);

public:
    // Attempts of a statement that the server keeps asking to repeat.
    static constexpr int kStatementAttempts = 5;
    // Tables one object can hold: aliases run from B to Z.
    static constexpr int kMaxTables = 25;

protected:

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
    int32_t m_serverMajorVersion = 0;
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
