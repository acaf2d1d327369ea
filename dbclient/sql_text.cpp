// Small text helpers of the statement builder (see sql_text.h).
#include "dbclient/sql_text.h"

#include "platform/oledatetime.h"

#include <charconv>
#include <cstring>

namespace kpxsql {

CString FixedText(double value)
{
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    if (result.ec != std::errc())
        return CString("0.000000");
    return CString(buffer, int(result.ptr - buffer));
}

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

uint32_t SlotIntegerBindType(const tagKPXSQLFIELDNODE& node)
{
    if (node.length == 1)
        return 1;
    if (node.length == 2)
        return 2;
    return 3;
}

}  // namespace kpxsql
