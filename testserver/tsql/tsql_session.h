// Test equipment: the test server's SQL engine.  A session executes batches
// written in the server's SQL Server dialect on SQLite: the databases of a
// catalog are SQLite files attached by name, "#" temporary tables live in
// the session's own temporary schema, and every statement is translated by
// a strict translator that refuses any shape it does not know (an error
// with SQL Server's number and text, never a guess).  Values come back typed
// as the declared SQL Server columns are, dates as DB-Library date-times.
//
// char/varchar/text columns carry the collation "TSQLCHAR" (case and
// trailing blanks ignored), which every session registers on its own
// connection; a plain sqlite3 tool can read the files but not compare on
// those columns.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "testserver/tsql/tsql_server_state.h"

namespace tsql {

// A value as the engine delivers it.
struct Value {
    enum Kind { Null, Integer, Real, Text, Blob, DateTime } kind = Null;
    int64_t i = 0;
    double r = 0;
    std::string bytes;  // Text and Blob
    // DateTime: days since 1900-01-01 and 1/300-second ticks since midnight.
    int32_t days = 0;
    uint32_t ticks = 0;

    static Value MakeNull() { return Value{}; }
    static Value MakeInteger(int64_t v) { Value x; x.kind = Integer; x.i = v; return x; }
    static Value MakeReal(double v) { Value x; x.kind = Real; x.r = v; return x; }
    static Value MakeText(std::string v) { Value x; x.kind = Text; x.bytes = std::move(v); return x; }
    static Value MakeBlob(std::string v) { Value x; x.kind = Blob; x.bytes = std::move(v); return x; }
    static Value MakeDateTime(int32_t d, uint32_t t) { Value x; x.kind = DateTime; x.days = d; x.ticks = t; return x; }
};

struct Column {
    std::string name;
    // Declared SQL Server type: "int", "smallint", "tinyint", "bit", "char",
    // "varchar", "text", "image", "binary", "varbinary", "datetime", "float",
    // "real", "money", "numeric"...
    std::string type;
    int32_t length = 0;  // bytes: n of char(n), 4 for int, 8 for datetime...
};

struct ResultSet {
    std::vector<Column> columns;
    std::vector<std::vector<Value>> rows;
    // For a select that reads one table (no join, no grouping): the 16-byte
    // text pointer of each row, which WriteText takes back.  Empty otherwise.
    std::vector<std::string> textPointers;
};

struct Outcome {
    bool ok = true;
    int32_t errorNumber = 0;  // SQL Server's number of a failure (208, 207, 156...)
    std::string message;      // the server's message text of a failure
    std::vector<ResultSet> results;
    int64_t rowsAffected = 0;  // of the batch's last statement that counts rows
};

// The databases of one server: SQLite files "<name>.db" in folder, created
// on first use; name lookup is case-insensitive (the first spelling used
// names the file).  Database names must be plain identifiers.
class Catalog {
public:
    explicit Catalog(std::string folder);
    const std::string& folder() const { return folder_; }
    // The database that unqualified names mean in a new session ("master"
    // unless set).
    void SetDefaultDatabase(std::string name);
    std::string DefaultDatabase() const;
    // The file of database `name`, or empty when the name is not a plain
    // identifier.
    std::string DatabaseFile(std::string_view name);
    // The databases whose files exist, as first spelled, with master and
    // msdb always among them.
    std::vector<std::string> Databases();
    // What the server answers about itself.
    ServerState& Server() { return server_; }

private:
    ServerState server_;
    std::string folder_;
    mutable std::mutex mutex_;
    std::string defaultDatabase_ = "master";
    std::vector<std::string> known_;  // spellings that name files
};

class Session {
public:
    explicit Session(Catalog& catalog);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Runs every statement of the batch in order; the first failing one ends
    // the batch (its error in the outcome, earlier results kept).
    Outcome Execute(std::string_view batch);

    // Writes a text or image value through a text pointer that a select of
    // this or another session delivered: objectName is "table.column" (the
    // table may be "Db..T" or "Db.dbo.T"); append adds data to the value.
    Outcome WriteText(std::string_view objectName, std::string_view textPointer,
                      std::string_view data, bool append);

    // SET ROWCOUNT in force (0 = no limit).
    int64_t RowCount() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// DB-Library bind types as the database library uses them.
enum BindType : int32_t {
    kTinyBind = 1, kSmallBind = 2, kIntBind = 3, kCharBind = 4, kBinaryBind = 5,
    kBitBind = 6, kDateTimeBind = 7, kMoneyBind = 8, kFltBind = 9, kStringBind = 10,
    kNtbStringBind = 11, kVarCharBind = 12, kVarBinaryBind = 13, kFlt4Bind = 14,
    kSmallMoneyBind = 15, kSmallDateTimeBind = 16,
};

// Writes value v as bind type `type` into exactly `length` bytes at out;
// false when it cannot be converted (out is then left zeroed).
bool ConvertForBind(const Value& v, int32_t type, int32_t length, uint8_t* out);

}  // namespace tsql
