// Test equipment: SQL Server's keys on SQLite tables (see tsql_keys.h).
#include "testserver/tsql/tsql_keys.h"

#include <cctype>
#include <cstdint>
#include <cstdio>

#include "testserver/tsql/tsql_catalog.h"
#include "testserver/tsql/tsql_functions.h"

namespace tsql {

namespace {

// The cast to unsigned char matters: std::tolower has undefined behaviour for a negative char,
// which a byte above 127 can be.
std::string LowerText(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// "a = b AND c = d" over two lists of column references.
std::string Matching(const std::vector<std::string>& left, const std::string& leftPrefix,
                     const std::vector<std::string>& right, const std::string& rightPrefix) {
    // Columns pair by position, so both lists must be in the same key order and not empty, as
    // callers put the result straight after WHERE. A prefix goes in front of the quoted name and
    // so brings its own dot. SQLite takes a comparison's collation from the left column first, so
    // the left list also decides how text is compared.
    std::string out;
    for (size_t i = 0; i < left.size() && i < right.size(); ++i)
        out += (i ? " AND " : "") + leftPrefix + QuoteIdentifier(left[i]) + " = " + rightPrefix + QuoteIdentifier(right[i]);
    return out;
}

// The whole key of the row given (NEW. or OLD.) is there: a key with a NULL
// part refers to nothing.
std::string Complete(const std::vector<std::string>& columns, const std::string& prefix) {
    std::string out;
    for (size_t i = 0; i < columns.size(); ++i) out += (i ? " AND " : "") + prefix + QuoteIdentifier(columns[i]) + " IS NOT NULL";
    return out;
}

std::string Trigger(const ForeignKey& key, const char* suffix) {
    // The name holds the key but not its table, so a key's name must be unique within its schema.
    // DropForeignKeyTriggerStatements builds the same name and has to change with it.
    return QuoteIdentifier(key.schema) + "." + QuoteIdentifier("tsql$fk$" + key.name + "$" + suffix);
}

std::string Raise(const TranslateError& e) {
    // ABORT undoes the failing statement but leaves the transaction open. The message is fixed in
    // the trigger's text when it is created, table and column names included.
    return " BEGIN SELECT RAISE(ABORT, " + QuoteString(RaisedText({e.number, e.message})) + "); END";
}

// One suffix for each trigger ForeignKeyTriggerStatements creates. The drops use IF EXISTS, so a
// suffix missing here would leave its trigger behind without an error.
constexpr const char* kTriggerSuffixes[] = {"ins", "upd", "del", "pupd"};

}  // namespace

std::vector<std::string> SplitColumns(const std::string& list) {
    std::vector<std::string> out;
    std::string item;
    // The added comma ends the last item, so "A, B" gives A and B without a step after the loop.
    // Empty items are skipped, and an empty list gives no columns.
    for (char c : list + ",") {
        if (c != ',') {
            if (c != ' ') item += c;
            continue;
        }
        if (!item.empty()) out.push_back(item);
        item.clear();
    }
    return out;
}

std::string JoinColumns(const std::vector<std::string>& columns) {
    std::string out;
    for (const std::string& c : columns) out += (out.empty() ? "" : ",") + c;
    return out;
}

std::string GeneratedConstraintName(KeyKind kind, const std::string& table, const std::vector<std::string>& columns) {
    // SQL Server writes the object's id in hex; a hash of what the key is
    // gives the same name for the same key.
    uint32_t h = 2166136261u;
    // A primary key on Jobs (Id) hashes "jobs|id1": spelling in another case gives the same hash,
    // while another column order or kind changes it.
    for (char c : LowerText(table + "|" + JoinColumns(columns)) + static_cast<char>('0' + static_cast<int>(kind))) {
        // FNV-1a: the exclusive or comes before the multiplication, which wraps at 32 bits.
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X", h);
    switch (kind) {
    case KeyKind::PrimaryKey: return "PK__" + table.substr(0, 16) + "__" + hex;
    case KeyKind::ForeignKey:
        return "FK__" + table.substr(0, 9) + "__" + (columns.empty() ? std::string() : columns[0].substr(0, 5)) + "__" + hex;
    // Unique constraints and unique indexes share this prefix; the kind digit in the hash keeps
    // their names apart.
    default: return "UQ__" + table.substr(0, 16) + "__" + hex;
    }
}

std::string UniqueKeyIndexStatement(const TableInfo& table, const std::string& index, const std::vector<std::string>& columns) {
    std::string parts;
    for (const std::string& column : columns) {
        bool text = false;
        for (const ColumnInfo& c : table.columns)
            if (LowerText(c.name) == LowerText(column)) text = IsCharType(c.type);
        const std::string q = QuoteIdentifier(column);
        if (!parts.empty()) parts += ", ";
        // Each column becomes two index terms. NULL gives (0, 1) and a stored 0 gives (0, 0), so
        // two NULLs collide but NULL and 0 do not. The result of coalesce has no collation of its
        // own, so text columns must name TSQLCHAR here.
        parts += "coalesce(" + q + ", 0)" + (text ? " COLLATE TSQLCHAR" : "") + ", (" + q + " IS NULL)";
    }
    // SQLite takes the schema on the index's name only; the table after ON is looked up in that
    // same schema.
    return "CREATE UNIQUE INDEX " + QuoteIdentifier(table.schema) + "." + QuoteIdentifier(index) + " ON " +
           QuoteIdentifier(table.name) + " (" + parts + ")";
}

std::string KeyRowStatement(const std::string& schema, const std::string& name, const std::string& table, KeyKind kind,
                            const std::vector<std::string>& columns, const std::string& refTable,
                            const std::vector<std::string>& refColumns, const std::string& index) {
    auto orNull = [](const std::string& s) { return s.empty() ? std::string("NULL") : QuoteString(s); };
    // The kind is stored as its number, so the values of KeyKind must not be renumbered while
    // stored rows use them.
    return "INSERT INTO " + QuoteIdentifier(schema) + "." + QuoteIdentifier(kConstraintTable) +
           " (name, tbl, kind, columns, ref_table, ref_columns, idx) VALUES (" + QuoteString(name) + ", " +
           QuoteString(table) + ", " + std::to_string(static_cast<int>(kind)) + ", " + QuoteString(JoinColumns(columns)) +
           ", " + orNull(refTable) + ", " + orNull(JoinColumns(refColumns)) + ", " + orNull(index) + ")";
}

TranslateError ForeignKeyConflict(const ForeignKey& key, const std::string& statement, bool parentSide) {
    const bool single = key.childColumns.size() == 1;
    std::string text = statement + " statement conflicted with " + (single ? "COLUMN " : "TABLE ") +
                       (parentSide ? "REFERENCE" : "FOREIGN KEY") + " constraint '" + key.name +
                       "'. The conflict occurred in database '" + key.database + "', table '" +
                       (parentSide ? key.child : key.parent) + "'";
    // Only a one-column key names a column. For the child's side this reads parentColumns[0], so
    // both column lists must be filled.
    if (single) text += ", column '" + (parentSide ? key.childColumns[0] : key.parentColumns[0]) + "'";
    return {547, text + "."};
}

std::vector<std::string> ForeignKeyTriggerStatements(const ForeignKey& key) {
    // Tables in a trigger's body are those of the trigger's own schema.
    const std::string child = QuoteIdentifier(key.child), parent = QuoteIdentifier(key.parent);
    auto parentOf = [&](const std::string& row) {
        return "NOT EXISTS (SELECT 1 FROM " + parent + " WHERE " + Matching(key.parentColumns, "", key.childColumns, row) + ")";
    };
    auto childrenOf = [&](const std::string& row) {
        return "EXISTS (SELECT 1 FROM " + child + " WHERE " + Matching(key.childColumns, "", key.parentColumns, row) + ")";
    };
    // After each row, so that a row may refer to itself.
    const std::string orphan = Complete(key.childColumns, "NEW.") + " AND " + parentOf("NEW.");
    // This runs after the parent row is gone or changed, so a deleted row that referred only to
    // itself no longer counts as its own child.
    const std::string left = Complete(key.parentColumns, "OLD.") + " AND " + childrenOf("OLD.");
    std::string childColumns, parentColumns;
    for (const std::string& c : key.childColumns) childColumns += (childColumns.empty() ? "" : ", ") + QuoteIdentifier(c);
    for (const std::string& c : key.parentColumns) parentColumns += (parentColumns.empty() ? "" : ", ") + QuoteIdentifier(c);
    // The first two triggers watch the child and the last two the parent. The parent's update has
    // an extra test: it is refused only if no parent row still has the old key. With a child on 5,
    // setting 5 to 5 passes and 5 to 6 raises 547.
    return {
        "CREATE TRIGGER " + Trigger(key, "ins") + " AFTER INSERT ON " + child + " WHEN " + orphan +
            Raise(ForeignKeyConflict(key, "INSERT", false)),
        "CREATE TRIGGER " + Trigger(key, "upd") + " AFTER UPDATE OF " + childColumns + " ON " + child + " WHEN " + orphan +
            Raise(ForeignKeyConflict(key, "UPDATE", false)),
        "CREATE TRIGGER " + Trigger(key, "del") + " AFTER DELETE ON " + parent + " WHEN " + left +
            Raise(ForeignKeyConflict(key, "DELETE", true)),
        "CREATE TRIGGER " + Trigger(key, "pupd") + " AFTER UPDATE OF " + parentColumns + " ON " + parent + " WHEN " + left +
            " AND NOT EXISTS (SELECT 1 FROM " + parent + " WHERE " + Matching(key.parentColumns, "", key.parentColumns, "OLD.") +
            ")" + Raise(ForeignKeyConflict(key, "UPDATE", true)),
    };
}

std::vector<std::string> DropForeignKeyTriggerStatements(const std::string& schema, const std::string& name) {
    std::vector<std::string> out;
    for (const char* suffix : kTriggerSuffixes)
        out.push_back("DROP TRIGGER IF EXISTS " + QuoteIdentifier(schema) + "." + QuoteIdentifier("tsql$fk$" + name + "$" + suffix));
    return out;
}

std::string OrphanQuery(const ForeignKey& key) {
    // Triggers do not look at rows stored before they existed; this query finds those. The aliases
    // c and p keep the two sides apart when a table refers to itself.
    return "SELECT 1 FROM " + QuoteIdentifier(key.schema) + "." + QuoteIdentifier(key.child) + " c WHERE " +
           Complete(key.childColumns, "c.") + " AND NOT EXISTS (SELECT 1 FROM " + QuoteIdentifier(key.schema) + "." +
           QuoteIdentifier(key.parent) + " p WHERE " + Matching(key.parentColumns, "p.", key.childColumns, "c.") + ") LIMIT 1";
}

}  // namespace tsql
