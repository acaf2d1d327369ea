// Small text helpers of the statement builder (see sql_text.h).
#include "dbclient/sql_text.h"

#include "common/client_log.h"
#include "platform/oledatetime.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace kpxsql {

// Without a precision, to_chars writes the shortest text that reads back as the same double, with
// a point as decimal sign whatever the locale: 0.1 stays 0.1. On failure out is left empty.
bool FloatText(double value, CString& out)
{
    out.Empty();
    if (!std::isfinite(value))
        return false;
    char buffer[64];
    auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (written.ec != std::errc())
        return false;
    // to_chars writes no terminating zero, so the length comes from the end pointer.
    out = CString(buffer, int(written.ptr - buffer));
    return true;
}

void LogRefusedFloat(const char* column, double value)
{
    ClientLog("The float value of %s is %g, which SQL Server has no literal for: the statement is not sent.",
              column ? column : "", value);
}

// Two stages: the character filter, then the real parse. The filter refuses quotes and month
// names, so "1 Jan 2020" fails at the J, while "12/31/2020 10:00 PM" goes on to ParseDateTime.
bool IsDateText(const char* text)
{
    if (!text || !*text)
        return false;
    // Only the characters of a date and time: digits, separators, AM/PM.
    for (const char* p = text; *p; ++p) {
        const char c = *p;
        if (!((c >= '0' && c <= '9') || c == '/' || c == '-' || c == ':' || c == ' ' || c == '.' || c == 'A' ||
              c == 'P' || c == 'M' || c == 'a' || c == 'p' || c == 'm'))
            return false;
    }
    COleDateTime value;
    return value.ParseDateTime(text);
}

// The node's length, not its type, sets the width read at its offset. One byte is unsigned, so
// 0xFF gives 255; two bytes are signed, so 0xFFFF gives -1; any other length reads four bytes.
int32_t ReadSlotInteger(const tagKPXSQLFIELDNODE& node, const void* record)
{
    const auto* at = static_cast<const unsigned char*>(record) + node.offset;
    if (node.length == 1)
        return *at;
    if (node.length == 2) {
        int16_t v;
        std::memcpy(&v, at, sizeof v);
        return v;
    }
    int32_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

// Splits by length exactly as ReadSlotInteger does; a change to the widths in one must be made in
// the other.
uint32_t SlotIntegerBindType(const tagKPXSQLFIELDNODE& node)
{
    if (node.length == 1)
        return 1;
    if (node.length == 2)
        return 2;
    return 3;
}

namespace {

// The result points into the caller's characters, which must outlive it.
std::string_view Trimmed(std::string_view v)
{
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t'))
        v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t'))
        v.remove_suffix(1);
    return v;
}

// Only a is folded to lower case, so b must be given in lower case.
bool SameWords(std::string_view a, const char* b)
{
    const size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != b[i])
            return false;
    }
    return true;
}

}  // namespace

// A null result means op is no equality test, as with "<", and the caller must write an ordinary
// comparison.
const char* NullTestFor(const char* op)
{
    std::string_view v = Trimmed(op ? op : "");
    if (SameWords(v, "=") || SameWords(v, "is"))
        return "IS NULL";
    if (SameWords(v, "<>") || SameWords(v, "!="))
        return "IS NOT NULL";
    // "is not" with any run of blanks between the words.
    if (v.size() > 2 && SameWords(v.substr(0, 2), "is") && (v[2] == ' ' || v[2] == '\t')) {
        if (SameWords(Trimmed(v.substr(2)), "not"))
            return "IS NOT NULL";
    }
    return nullptr;
}

// The whole trimmed text must be one number: "12abc" is refused because parsing stops at the a.
// out is empty whenever the result is false.
bool NumericLiteral(int32_t fieldType, const char* text, CString& out)
{
    out.Empty();
    const std::string_view v = Trimmed(text ? text : "");
    if (v.empty())
        return false;
    const char* first = v.data();
    const char* last = v.data() + v.size();
    if (fieldType == KPX_FT_FLOAT) {
        double value = 0;
        auto r = std::from_chars(first, last, value, std::chars_format::general);
        if (r.ec != std::errc() || r.ptr != last)
            return false;
        // Written again from the value (NaN and the infinities refused): a
        // caller's text of any length (41 digits, say) never reaches the
        // statement.
        return FloatText(value, out);
    }
    long long low = 0, high = 0;
    switch (fieldType) {
    case KPX_FT_INT:
    case KPX_FT_INT2:
    case KPX_FT_IDENTITY:
        low = INT32_MIN;
        high = INT32_MAX;
        break;
    case KPX_FT_SMALLINT:
        low = INT16_MIN;
        high = INT16_MAX;
        break;
    case KPX_FT_TINYINT:
        low = 0;
        high = UINT8_MAX;
        break;
    default:
        return false;
    }
    // Parsing into a wider type lets the range test catch what the column cannot hold: "300"
    // parses, but exceeds 255 for a tinyint.
    long long value = 0;
    auto r = std::from_chars(first, last, value);
    if (r.ec != std::errc() || r.ptr != last || value < low || value > high)
        return false;
    out.Format("%lld", value);
    return true;
}

}  // namespace kpxsql
