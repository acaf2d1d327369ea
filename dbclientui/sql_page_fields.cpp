// The record property page's column rules and value moves.
#include "dbclientui/sql_page_fields.h"

#include "common/timestamp.h"
#include "dbclient/db_utils.h"

#include <cstring>

namespace {

// Decides which exchange kind may move which column and copies single values between an untyped
// record and C++ values. A column lies at the record's start plus its node's offset, and numbers
// and dates go through memcpy, so a column needs no alignment. The readers and writers test
// neither offset nor type, so SqlPageKindFitsColumn has to be asked first.
unsigned char* At(void* record, const tagKPXSQLFIELDNODE& node)
{
    return static_cast<unsigned char*>(record) + node.offset;
}
const unsigned char* At(const void* record, const tagKPXSQLFIELDNODE& node)
{
    return static_cast<const unsigned char*>(record) + node.offset;
}

bool IsNumber(int32_t type)
{
    return type == KPX_FT_INT || type == KPX_FT_INT2 || type == KPX_FT_IDENTITY || type == KPX_FT_TINYINT ||
           type == KPX_FT_SMALLINT;
}

}  // namespace

SqlPageValue SqlPageValueOfKind(int32_t kind)
{
    switch (kind) {
    case KPXGUI_COMBO_INDEX: case KPXGUI_COMBO_ITEMDATA: case KPXGUI_CHECK: case KPXGUI_LIST_INDEX:
    case KPXGUI_LIST_ITEMDATA: case KPXGUI_RADIO: case KPXGUI_SLIDER:
        return SqlPageValue::Integer;
    case KPXGUI_COMBO_STRING: case KPXGUI_LIST_STRING: case KPXGUI_EDIT:
        return SqlPageValue::Text;
    case KPXGUI_DATETIME: case KPXGUI_DATETIME2:
        return SqlPageValue::Date;
    default:
        return SqlPageValue::None;
    }
}

// Refuses what the raw copies below cannot take: an integer has at most the 4 bytes of an int32_t,
// and a date is exactly one _qdTIMESTAMP_STRUCT, because that many bytes are copied whatever
// length the node gives.
bool SqlPageKindFitsColumn(int32_t kind, const tagKPXSQLFIELDNODE& node)
{
    if (node.offset < 0 || node.length < 1) return false;
    switch (SqlPageValueOfKind(kind)) {
    case SqlPageValue::Integer: return IsNumber(node.type) && node.length <= 4;
    case SqlPageValue::Text: return node.type == KPX_FT_CHAR;
    case SqlPageValue::Date:
        return node.type == KPX_FT_DATETIME && node.length == int32_t(sizeof(_qdTIMESTAMP_STRUCT));
    default: return false;
    }
}

// Bytes beyond the column's length stay 0, so on a little-endian machine FF FF in a 2-byte column
// reads as 65535, not -1.
int32_t ReadColumnInteger(const void* record, const tagKPXSQLFIELDNODE& node)
{
    int32_t value = 0;
    std::memcpy(&value, At(record, node), size_t(std::min<int32_t>(node.length, 4)));
    return value;
}

void WriteColumnInteger(void* record, const tagKPXSQLFIELDNODE& node, int32_t value)
{
    std::memcpy(At(record, node), &value, size_t(std::min<int32_t>(node.length, 4)));
}

int ColumnTextCapacity(const tagKPXSQLFIELDNODE& node) { return node.length > 0 ? node.length - 1 : 0; }

CString ReadColumnText(const void* record, const tagKPXSQLFIELDNODE& node)
{
    const char* p = reinterpret_cast<const char*>(At(record, node));
    // The search for the terminator stops at the capacity, so a buffer without one is not read
    // past its end.
    return CString(p, int(strnlen(p, size_t(ColumnTextCapacity(node)))));
}

bool WriteColumnText(void* record, const tagKPXSQLFIELDNODE& node, const CString& text)
{
    if (text.GetLength() > ColumnTextCapacity(node)) return false;
    unsigned char* p = At(record, node);
    // Clearing the whole buffer supplies the terminator and removes the old tail: "AB" in a 5-byte
    // column is followed by three zero bytes.
    std::memset(p, 0, size_t(node.length));
    std::memcpy(p, text.GetString(), size_t(text.GetLength()));
    return true;
}

DateTimeParts ReadColumnDate(const void* record, const tagKPXSQLFIELDNODE& node)
{
    _qdTIMESTAMP_STRUCT value;
    std::memcpy(&value, At(record, node), sizeof value);
    CTime time;
    ConvertDateTime(&value, &time);
    struct tm f {};
    DateTimeParts parts;
    // Without a local time the parts keep their defaults. A tm year of 124 and month of 0 become
    // 2024 and 1.
    if (time.GetLocalTm(&f)) {
        parts.year = f.tm_year + 1900;
        parts.month = f.tm_mon + 1;
        parts.day = f.tm_mday;
        parts.hour = f.tm_hour;
        parts.minute = f.tm_min;
        parts.second = f.tm_sec;
    }
    return parts;
}

void WriteColumnDate(void* record, const tagKPXSQLFIELDNODE& node, const DateTimeParts& value)
{
    _qdTIMESTAMP_STRUCT stamp;
    std::memcpy(&stamp, At(record, node), sizeof stamp);
    CTime time(0);
    try {
        time = CTime(value.year, value.month, value.day, value.hour, value.minute, value.second);
    } catch (const CInvalidArgException&) {
        time = CTime(0);
    }
    ConvertDateTime(&time, &stamp);
    std::memcpy(At(record, node), &stamp, sizeof stamp);
}
