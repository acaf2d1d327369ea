// Writing a default value, kept as text in the defaults tables, into a
// fixed record through the column's field node: the node gives the offset,
// the type and the room, so the tables name columns exactly as the schema
// does and never hold offsets of their own.
#include "dbclient/record_defaults_data.h"

#include "common/client_log.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <system_error>

namespace {

// Turns text defaults into bytes of a fixed record, trusting the schema's node array for position,
// type and size. ApplyRecordDefaultSet walks the rows of one set and hands each to
// SetRecordColumnFromText, which finds the node through WritableNode, parses the text and stores
// it; SetRecordColumnFromInteger joins the same path with a number already parsed. Each check
// comes before the first write, so a refused value leaves the record as it was. Refusals go
// through Refuse, which logs the reason and yields the 0 the writers return.
LPKPXSQLFIELDNODE FindNode(LPKPXSQLFIELDNODE nodes, const char* column)
{
    for (LPKPXSQLFIELDNODE n = nodes; n && n->name; ++n)
        if (std::strcmp(n->name, column) == 0) return n;
    return nullptr;
}

// A whole decimal number.
bool ParseInteger(const char* text, long long& out)
{
    // from_chars skips no blanks and takes no plus sign, and the test on p rejects leftovers:
    // "-12" passes, while " 12", "+12", "12a" and an empty text fail. A number too large for long
    // long fails through ec.
    const char* end = text + std::strlen(text);
    auto [p, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && p == end && p != text;
}

// Like ParseInteger, it must use up the whole text; from_chars ignores the locale, so the decimal
// sign is a point on every machine.
bool ParseDouble(const char* text, double& out)
{
    const char* end = text + std::strlen(text);
    auto [p, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && p == end && p != text;
}

// The constant result lets a caller log and fail in one return statement. Null texts are replaced
// because %s must not be given a null pointer.
int Refuse(const char* column, const char* value, const char* why)
{
    ClientLog("Default value <%s> for column <%s> not stored: %s", value ? value : "(null)",
              column ? column : "(null)", why);
    return 0;
}

}  // namespace

namespace {

// The node of column when it lies whole inside the record; null (logged) otherwise.
LPKPXSQLFIELDNODE WritableNode(LPKPXSQLFIELDNODE nodes, void* record, std::size_t recordSize,
                               const char* column, const char* value)
{
    if (!record || !column) {
        Refuse(column, value, "no record");
        return nullptr;
    }
    LPKPXSQLFIELDNODE node = FindNode(nodes, column);
    if (!node) {
        Refuse(column, value, "no such column");
        return nullptr;
    }
    // The signs are tested first because a negative offset cast to size_t would become a huge
    // number and spoil the sum. A column ending exactly at recordSize is accepted.
    if (node->offset < 0 || node->length < 1 ||
        static_cast<std::size_t>(node->offset) + static_cast<std::size_t>(node->length) > recordSize) {
        Refuse(column, value, "column lies outside the record");
        return nullptr;
    }
    return node;
}

// Stores n into an integer column when it fits the column's type.
int StoreInteger(LPKPXSQLFIELDNODE node, unsigned char* at, long long n)
{
    switch (node->type) {
    case KPX_FT_INT:
    case KPX_FT_INT2:
    case KPX_FT_IDENTITY: {
        // The range joins the signed and unsigned ones, so a column can be given as a number or as
        // a bit pattern: -1 and 4294967295 both store four FF bytes.
        if (node->length != 4 || n < std::numeric_limits<int32_t>::min() ||
            n > static_cast<long long>(std::numeric_limits<uint32_t>::max()))
            return 0;
        const uint32_t v = static_cast<uint32_t>(n);
        std::memcpy(at, &v, 4);
        return 1;
    }
    case KPX_FT_TINYINT:
        if (n < -128 || n > 255) return 0;
        at[0] = static_cast<unsigned char>(n & 0xFF);
        return 1;
    case KPX_FT_SMALLINT: {
        if (node->length < 2 || n < -32768 || n > 65535) return 0;
        const uint16_t v = static_cast<uint16_t>(n & 0xFFFF);
        // memcpy puts the value at an offset that need not be aligned for a 16-bit access.
        std::memcpy(at, &v, 2);
        return 1;
    }
    default:
        return 0;
    }
}

}  // namespace

int SetRecordColumnFromText(LPKPXSQLFIELDNODE nodes, void* record, std::size_t recordSize,
                            const char* column, const char* value)
{
    if (!value) return Refuse(column, value, "no value");
    LPKPXSQLFIELDNODE node = WritableNode(nodes, record, recordSize, column, value);
    if (!node) return 0;
    unsigned char* at = static_cast<unsigned char*>(record) + node->offset;

    switch (node->type) {
    case KPX_FT_CHAR: {
        const std::size_t length = std::strlen(value);
        // Equality is refused too, since the terminating zero needs a byte: a column of length 10
        // takes at most 9 characters.
        if (length >= static_cast<std::size_t>(node->length))
            return Refuse(column, value, "longer than the column");
        // Clearing the full width first removes the tail of a longer earlier text and supplies the
        // terminating zero.
        std::memset(at, 0, static_cast<std::size_t>(node->length));
        std::memcpy(at, value, length);
        return 1;
    }
    case KPX_FT_INT:
    case KPX_FT_INT2:
    case KPX_FT_IDENTITY:
    case KPX_FT_TINYINT:
    case KPX_FT_SMALLINT: {
        long long n = 0;
        if (!ParseInteger(value, n) || !StoreInteger(node, at, n))
            return Refuse(column, value, "not a number that fits the column");
        return 1;
    }
    case KPX_FT_FLOAT: {
        double d = 0;
        if (node->length != 8 || !ParseDouble(value, d)) return Refuse(column, value, "not a number");
        std::memcpy(at, &d, 8);
        return 1;
    }
    default:
        return Refuse(column, value, "no default can be given to this column's type");
    }
}

int SetRecordColumnFromInteger(LPKPXSQLFIELDNODE nodes, void* record, std::size_t recordSize,
                               const char* column, long long value)
{
    // The text form serves only the log lines; 32 bytes hold any 64-bit number with its sign and
    // terminator.
    char text[32];
    std::snprintf(text, sizeof text, "%lld", value);
    LPKPXSQLFIELDNODE node = WritableNode(nodes, record, recordSize, column, text);
    if (!node) return 0;
    if (!StoreInteger(node, static_cast<unsigned char*>(record) + node->offset, value))
        return Refuse(column, text, "not a number that fits the column");
    return 1;
}

int ApplyRecordDefaultSet(RECORD_DEFAULT_SET set, LPKPXSQLFIELDNODE nodes, void* record, std::size_t recordSize)
{
    int failed = 0;
    for (std::size_t i = 0; i < g_recordDefaults_count; ++i) {
        const RecordDefaultValue& row = g_recordDefaults[i];
        // Rows are applied in table order, so if a set named a column twice the later row would
        // win. A refused row is counted and the rest still run.
        if (row.set != set) continue;
        if (!SetRecordColumnFromText(nodes, record, recordSize, row.column, row.value)) ++failed;
    }
    return failed;
}
