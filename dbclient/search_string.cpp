// CKPXSQLTable: search strings of the filter language expanded into one
// parenthesised WHERE term.  A search string is a comma-separated list of
// items: plain values, ranges "low-high", and values with a comparison in
// front (">=100", "<01/31/2005").  Text columns are quoted (and padded to
// the 25-character identifier width), numbers stay bare, dates are quoted
// and may be shifted from server time to GMT or compared through a row's
// time-zone column.
//
// The expansion never widens what a user typed: an empty item is skipped,
// and an item that cannot be expanded (a number with letters, a range
// without one of its ends, a text that is not a date) becomes a term that
// matches nothing.
#include "dbclient/sql_table.h"

#include "common/timestamp.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

const char* const kOperators[] = {" = ", " >= ", " <= ", " > ", " < "};
constexpr const char* kTextAllowed = "%/&$+*";
constexpr const char* kNumberAllowed = "";
constexpr const char* kDateAllowed = "/: ";
// A term that holds for no row.
constexpr const char* kMatchesNothing = "(1 = 0) OR ";

enum Kind { kText = 0, kInteger = 1, kDate = 2, kSmallint = 3, kTinyint = 4 };

bool Kept(char c, const char* allowed)
{
    return std::isalnum(static_cast<unsigned char>(c)) || (c && std::strchr(allowed, c));
}

CString DoubleQuotes(const CString& value)
{
    CString out;
    for (int i = 0; i < value.GetLength(); ++i) {
        out += value[i];
        if (value[i] == '\'')
            out += '\'';
    }
    return out;
}

CString Padded(const char* value, bool pad)
{
    CString out;
    if (pad)
        out.Format("%25s", value);
    else
        out = value;
    return out;
}

// An optionally signed whole number of at most 18 digits.
bool IsWholeNumber(const CString& value)
{
    int i = 0;
    if (value.GetLength() > 0 && (value[0] == '-' || value[0] == '+'))
        i = 1;
    if (i >= value.GetLength() || value.GetLength() - i > 18)
        return false;
    for (; i < value.GetLength(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(value[i])))
            return false;
    return true;
}

// Reads "M/D/YYYY", "M/D/YYYY h:mm" or "M/D/YYYY h:mm:ss" exactly; fields
// of six out (-1 for a time field not given).
bool ReadServerDateForm(const char* text, int fields[6])
{
    char tail = 0;
    fields[3] = fields[4] = fields[5] = -1;
    int digits[3] = {};
    // The date part.
    const char* p = text;
    for (int part = 0; part < 3; ++part) {
        int count = 0, value = 0;
        while (std::isdigit(static_cast<unsigned char>(*p)) && count < 4) {
            value = value * 10 + (*p - '0');
            ++p;
            ++count;
        }
        if (count == 0 || (part < 2 && count > 2) || (part == 2 && count != 4))
            return false;
        digits[part] = value;
        if (part < 2) {
            if (*p != '/')
                return false;
            ++p;
        }
    }
    fields[0] = digits[0];
    fields[1] = digits[1];
    fields[2] = digits[2];
    if (!*p)
        return true;
    if (*p != ' ')
        return false;
    ++p;
    // One or two digits each, with nothing between them but the colons:
    // the server reads no blank inside the time.
    auto digitsOf = [&p](int& value) {
        int count = 0;
        value = 0;
        while (count < 2 && std::isdigit(static_cast<unsigned char>(*p))) {
            value = value * 10 + (*p - '0');
            ++p;
            ++count;
        }
        return count > 0;
    };
    int h = 0, m = 0, s = 0;
    if (!digitsOf(h) || *p != ':')
        return false;
    ++p;
    if (!digitsOf(m))
        return false;
    fields[3] = h;
    fields[4] = m;
    if (*p == ':') {
        ++p;
        if (!digitsOf(s))
            return false;
        fields[5] = s;
    }
    (void)tail;
    return *p == 0;
}

// The date text as it goes into the term: shifted by bias minutes and
// written "%m/%d/%Y %H:%M:%S" when shift is set; otherwise the text as the
// user typed it when the server reads it the same way, else the parsed
// value in that form.  False when the text is not a date.
bool DateValue(const CString& value, bool shift, long bias, CString& out)
{
    if (value.IsEmpty())
        return false;
    CQDTimestamp parsed;
    if (!parsed.ParseDateTime(value) || !parsed.IsValidDate())
        return false;
    _qdTIMESTAMP_STRUCT t = parsed.m_timestamp;
    if (shift) {
        try {
            t = GetConvertedBiasedTime(&t, bias);
        } catch (...) {
            return false;
        }
    }
    // The server's datetime holds the years 1753 to 9999 only.
    if (t.year < 1753 || t.year > 9999)
        return false;
    if (!shift) {
        int f[6];
        if (ReadServerDateForm(value, f) && f[0] == t.month && f[1] == t.day && f[2] == t.year &&
            (f[3] < 0 || f[3] == t.hour) && (f[4] < 0 || f[4] == t.minute) && (f[5] < 0 || f[5] == t.second)) {
            out = value;
            return true;
        }
    }
    out.Format("%02d/%02d/%04d %02d:%02d:%02d", int(t.month), int(t.day), int(t.year), int(t.hour), int(t.minute),
               int(t.second));
    return true;
}

}  // namespace

int CKPXSQLTable::IdentifyTokenType(const CString& item)
{
    if (item.Find(">=") >= 0)
        return 1;
    if (item.Find("<=") >= 0)
        return 2;
    if (item.Find('>') >= 0)
        return 3;
    if (item.Find('<') >= 0)
        return 4;
    if (item.Find('=') >= 0)
        return 0;
    int dashes = 0;
    for (int i = 0; i < item.GetLength(); ++i)
        dashes += item[i] == '-';
    return dashes == 0 ? 0 : dashes == 1 ? 5 : 6;
}

void CKPXSQLTable::StripOne(const CString& value, CString& out, const char* allowed)
{
    allowed = allowed ? allowed : "";
    out.Empty();
    for (int i = 0; i < value.GetLength(); ++i)
        if (Kept(value[i], allowed))
            out += value[i];
}

void CKPXSQLTable::StripTwo(const CString& value, CString& first, CString& second, const char* allowed)
{
    allowed = allowed ? allowed : "";
    first.Empty();
    second.Empty();
    int i = 0;
    while (i < value.GetLength() && Kept(value[i], allowed))
        first += value[i++];
    while (i < value.GetLength() && !Kept(value[i], allowed))
        ++i;
    for (; i < value.GetLength(); ++i)
        if (Kept(value[i], allowed))
            second += value[i];
}

int CKPXSQLTable::ExpandComplexString(const char* column, CString searchString, int kind, CString& out,
                                      const char* timeZoneColumn) const
{
    column = column ? column : "";
    const bool tz = timeZoneColumn && *timeZoneColumn;
    const bool numbers = kind == kInteger || kind == kSmallint || kind == kTinyint;
    const bool pad = m_useIdFieldExpansion != 0;
    const bool gmt = m_serverToGMTFlag != 0;
    const char* allowed = kind == kText ? kTextAllowed : kind == kDate ? kDateAllowed : kNumberAllowed;
    if (searchString.IsEmpty())
        return 0;
    if (kind < kText || kind > kTinyint) {
        out += "(1 = 0)";
        return 0;
    }
    CString terms;
    CString rest = searchString;
    while (!rest.IsEmpty()) {
        const int comma = rest.Find(',');
        CString item = comma < 0 ? rest : rest.Left(comma);
        rest = comma < 0 ? CString() : rest.Mid(comma + 1);
        if (item.IsEmpty())
            continue;
        const int itemKind = IdentifyTokenType(item);
        CString term;
        if (itemKind == 5) {
            CString low, high;
            StripTwo(item, low, high, allowed);
            if (low.IsEmpty() || high.IsEmpty()) {
                terms += kMatchesNothing;
                continue;
            }
            if (kind == kText) {
                const CString a = Padded(low, pad), b = Padded(high, pad);
                term.Format("(%s BETWEEN '%s' AND '%s') OR ", column, static_cast<const char*>(a),
                            static_cast<const char*>(b));
            } else if (numbers) {
                if (!IsWholeNumber(low) || !IsWholeNumber(high)) {
                    terms += kMatchesNothing;
                    continue;
                }
                term.Format("(%s BETWEEN %s AND %s) OR ", column, static_cast<const char*>(low),
                            static_cast<const char*>(high));
            } else {
                CString a, b;
                if (!DateValue(low, gmt, m_serverToGMTBias, a) || !DateValue(high, gmt, m_serverToGMTBias, b)) {
                    terms += kMatchesNothing;
                    continue;
                }
                CString left = column;
                if (!gmt && tz)
                    left.Format("DateAdd(minute,  -%s, %s)", timeZoneColumn, column);
                term.Format("(%s BETWEEN '%s' AND '%s') OR ", static_cast<const char*>(left),
                            static_cast<const char*>(a), static_cast<const char*>(b));
            }
            terms += term;
            continue;
        }
        if (itemKind == 6) {
            if (kind == kText) {
                const CString value = Padded(DoubleQuotes(item), pad);
                term.Format("%s = '%s' OR ", column, static_cast<const char*>(value));
                terms += term;
            } else {
                terms += kMatchesNothing;
            }
            continue;
        }
        CString left;
        if (tz)
            left.Format("(DateAdd(minute,  -%s, %s))", timeZoneColumn, column);
        else
            left = column;
        left += kOperators[itemKind];
        CString value;
        if (kind == kText) {
            if (m_useSpaceStripping)
                StripOne(item, value, kTextAllowed);
            else
                value = DoubleQuotes(item);
            if (value.IsEmpty()) {
                terms += kMatchesNothing;
                continue;
            }
            term = left + "'" + Padded(value, pad) + "'";
        } else if (numbers) {
            StripOne(item, value, kNumberAllowed);
            if (!IsWholeNumber(value)) {
                terms += kMatchesNothing;
                continue;
            }
            term = left + value;
        } else {
            CString raw, date;
            StripOne(item, raw, kDateAllowed);
            if (!DateValue(raw, gmt, m_serverToGMTBias, date)) {
                terms += kMatchesNothing;
                continue;
            }
            term = left + "'" + date + "'";
        }
        terms += term + " OR ";
    }
    if (terms.IsEmpty()) {
        // Only empty items: nothing the user typed can match.
        out += "(1 = 0)";
        return 0;
    }
    terms.Truncate(terms.GetLength() - 4);
    out += "(" + terms + ")";
    return 0;
}

int CKPXSQLTable::AddComplexToWhere(int table, SqlColumn<> column, const char* searchString)
{
    LPKPXSQLFIELDNODE node = Node(table, column);
    if (!node)
        return 0;
    CString name;
    if (m_objectType == SQLTABLE_OT_JOIN)
        name.Format("%s.%s", static_cast<const char*>(m_tables[size_t(table)]->alias), node->name);
    else
        name = node->name;
    int kind;
    switch (node->type) {
    case KPX_FT_CHAR: kind = kText; break;
    case KPX_FT_INT:
    case KPX_FT_INT2:
    case KPX_FT_IDENTITY: kind = kInteger; break;
    case KPX_FT_DATETIME: kind = kDate; break;
    case KPX_FT_SMALLINT: kind = kSmallint; break;
    case KPX_FT_TINYINT: kind = kTinyint; break;
    default: return 1;
    }
    CString expansion;
    ExpandComplexString(name, CString(searchString ? searchString : ""), kind, expansion, "");
    AppendWhereTerm(expansion);
    return 1;
}

int CKPXSQLTable::AddComplexToWhereWithTZ(int table, SqlColumn<> column, const char* searchString, SqlColumn<> timeZoneColumn)
{
    LPKPXSQLFIELDNODE node = Node(table, column);
    LPKPXSQLFIELDNODE zone = Node(table, timeZoneColumn);
    if (!node || !zone)
        return 0;
    if (node->type != KPX_FT_DATETIME)
        return 1;
    CString expansion;
    ExpandComplexString(node->name, CString(searchString ? searchString : ""), kDate, expansion, zone->name);
    AppendWhereTerm(expansion);
    return 1;
}
