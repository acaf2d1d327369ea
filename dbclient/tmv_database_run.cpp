// The checks on the administration statements' values and the runners that
// send them (see tmv_database_run.h).
#include "dbclient/tmv_database_run.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbclient/db_connection.h"

namespace tmvdb {

namespace {

// Provides the checks on values that go into a statement and the runners that send it. The checks
// parse by hand and accept only the forms they know, refusing null and everything else. The
// runners go through Execute, which cancels, sends and reports; a query then binds its column,
// fetches one row and drains the rest, so that the connection is ready for the next statement. A
// missing row is no failure: the result is still 1.
constexpr unsigned kIntBind = 3;
constexpr unsigned kNtbStringBind = 11;
constexpr int kMaxName = 128;

bool NameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '@' || c == '#'; }
bool NameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '@' || c == '#' || c == '$';
}

// The length of the plain name at p, 0 when none starts there.
size_t NameAt(const char* p)
{
    if (!NameStart(*p)) return 0;
    size_t n = 1;
    while (NameChar(p[n])) ++n;
    return n <= kMaxName ? n : 0;
}

std::string Trim(const char* text)
{
    std::string s(text);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    size_t first = s.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : s.substr(first);
}

std::string Upper(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Splits at commas, each item trimmed.
std::vector<std::string> Items(const char* text)
{
    std::vector<std::string> out;
    std::string all(text);
    size_t at = 0;
    for (;;) {
        size_t comma = all.find(',', at);
        // For the last item comma is npos and the length exceeds the text, which substr cuts to
        // what is there. Empty items are kept, so a,,b yields a blank middle item that the list
        // checks refuse.
        out.push_back(Trim(all.substr(at, comma - at).c_str()));
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return out;
}

std::string Unquoted(const char* text)
{
    std::string s = Trim(text);
    if (s.size() >= 2 && s.front() == '\'' && s.back() == '\'') s = s.substr(1, s.size() - 2);
    return s;
}

bool Digits(const std::string& s, size_t at, size_t count, int& value)
{
    if (at + count > s.size()) return false;
    value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
        value = value * 10 + (s[i] - '0');
    }
    return true;
}

// Reads 1 to maxCount digits at pos.
bool Number(const std::string& s, size_t& pos, size_t maxCount, int& value)
{
    size_t start = pos;
    value = 0;
    // Stopping at maxCount keeps value far from overflow and leaves any extra digit for the
    // caller's next test: in 123/1/2024 the month reads 12, and the 3 then fails where a slash is
    // expected.
    while (pos < s.size() && pos - start < maxCount && std::isdigit(static_cast<unsigned char>(s[pos])))
        value = value * 10 + (s[pos++] - '0');
    return pos > start;
}

bool RealDate(int year, int month, int day)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 1753 is the first year SQL Server's datetime can hold. The month test must also come before
    // the table is indexed below.
    if (year < 1753 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= days[month - 1] + (month == 2 && leap);
}

bool TimeOfDay(const std::string& s, size_t pos)
{
    // A date without a time is complete. Once a time starts, hour and minute are required, while
    // seconds and up to three digits of fraction are optional: 9:05 and 23:59:59.997 both pass.
    if (pos == s.size()) return true;
    if (s[pos] != ' ') return false;
    while (pos < s.size() && s[pos] == ' ') ++pos;
    int hour = 0, minute = 0, second = 0, fraction = 0;
    if (!Number(s, pos, 2, hour) || pos >= s.size() || s[pos++] != ':' || !Number(s, pos, 2, minute)) return false;
    if (pos < s.size() && s[pos] == ':') {
        ++pos;
        if (!Number(s, pos, 2, second)) return false;
        if (pos < s.size() && s[pos] == '.') {
            ++pos;
            if (!Number(s, pos, 3, fraction)) return false;
        }
    }
    return pos == s.size() && hour < 24 && minute < 60 && second < 60;
}

}  // namespace

bool PlainName(const char* text)
{
    if (!text) return false;
    size_t n = NameAt(text);
    return n > 0 && text[n] == '\0';
}

bool ObjectName(const char* text)
{
    if (!text) return false;
    const char* p = text;
    int parts = 0, dots = 0;
    for (;;) {
        size_t n = NameAt(p);
        if (n == 0) return false;
        p += n;
        ++parts;
        if (*p == '\0') break;
        if (*p != '.') return false;
        ++p, ++dots;
        // The owner may be left out only after the first part. pubs..authors counts two parts and
        // two dots, pubs.dbo.authors three and two; pubs..dbo.authors gets through the loop, but
        // its three dots fail the last test.
        if (*p == '.' && parts == 1) ++p, ++dots;  // "db..table"
    }
    return parts <= 3 && dots <= 2;
}

bool NameList(const char* text)
{
    if (!text) return false;
    for (const std::string& item : Items(text))
        if (!PlainName(item.c_str())) return false;
    return true;
}

bool TypeText(const char* text)
{
    if (!text) return false;
    std::string s = Trim(text);
    size_t n = NameAt(s.c_str());
    if (n == 0) return false;
    size_t pos = n;
    while (pos < s.size() && s[pos] == ' ') ++pos;
    if (pos == s.size()) return true;
    if (s[pos++] != '(') return false;
    int value = 0;
    while (pos < s.size() && s[pos] == ' ') ++pos;
    // decimal(10, 2) is read as name, bracket, 10, comma, 2 and the closing bracket, which must be
    // the last character; varchar(max) is refused because a digit is required here.
    if (!Number(s, pos, 5, value)) return false;
    while (pos < s.size() && s[pos] == ' ') ++pos;
    if (pos < s.size() && s[pos] == ',') {
        ++pos;
        while (pos < s.size() && s[pos] == ' ') ++pos;
        if (!Number(s, pos, 5, value)) return false;
        while (pos < s.size() && s[pos] == ' ') ++pos;
    }
    return pos + 1 == s.size() && s[pos] == ')';
}

bool PermissionList(const char* text)
{
    if (!text) return false;
    static const char* const known[] = {"ALL", "ALL PRIVILEGES", "SELECT", "INSERT", "UPDATE", "DELETE",
                                        "EXECUTE", "EXEC", "REFERENCES"};
    for (const std::string& item : Items(text)) {
        std::string word = Upper(item);
        bool found = false;
        for (const char* k : known) found = found || word == k;
        if (!found) return false;
    }
    return true;
}

bool DatabaseOption(const char* text)
{
    if (!text) return false;
    static const char* const known[] = {"ANSI NULL DEFAULT", "ANSI NULLS", "ANSI PADDING", "ANSI WARNINGS",
                                        "ARITHABORT", "AUTOCLOSE", "AUTOCREATE STATISTICS", "AUTOSHRINK",
                                        "AUTOUPDATE STATISTICS", "CONCAT NULL YIELDS NULL",
                                        "CURSOR CLOSE ON COMMIT", "DBO USE ONLY", "DEFAULT TO LOCAL CURSOR",
                                        "MERGE PUBLISH", "NO CHKPT ON RECOVERY", "NUMERIC ROUNDABORT", "OFFLINE",
                                        "PUBLISHED", "QUOTED IDENTIFIER", "READ ONLY", "RECURSIVE TRIGGERS",
                                        "SELECT INTO/BULKCOPY", "SINGLE USER", "SUBSCRIBED", "TORN PAGE DETECTION",
                                        "TRUNC. LOG ON CHKPT."};
    std::string s = Trim(text);
    // Remembered because the words are compared without their quotes, yet a name with spaces or a
    // slash can stand in the statement only inside them: SELECT INTO/BULKCOPY passes quoted and
    // fails bare.
    bool quoted = s.size() >= 2 && s.front() == '\'' && s.back() == '\'';
    std::string word = Upper(Unquoted(text));
    for (const char* k : known)
        if (word == k) return quoted || PlainName(word.c_str());
    return false;
}

bool OptionValue(const char* text)
{
    if (!text) return false;
    std::string word = Upper(Unquoted(text));
    return word == "TRUE" || word == "FALSE" || word == "ON" || word == "OFF";
}

bool DateText(const char* text)
{
    if (!text) return false;
    const std::string s(text);
    int year = 0, month = 0, day = 0;
    size_t pos = 0;
    // Two forms are read: year-month-day with fixed widths, and month/day/year with one or two
    // digits for month and day. The length test comes first and keeps s[4] and s[7] inside the
    // string. 2024-02-30 matches the form but fails RealDate.
    if (s.size() >= 10 && s[4] == '-') {
        if (!Digits(s, 0, 4, year) || !Digits(s, 5, 2, month) || s[7] != '-' || !Digits(s, 8, 2, day)) return false;
        pos = 10;
    } else {
        if (!Number(s, pos, 2, month) || pos >= s.size() || s[pos++] != '/' || !Number(s, pos, 2, day) ||
            pos >= s.size() || s[pos++] != '/')
            return false;
        size_t start = pos;
        if (!Number(s, pos, 4, year) || pos - start != 4) return false;
    }
    // TimeOfDay must reach the end of the text, so an accepted date holds only digits, separators
    // and spaces and can stand between quotes as it is.
    return RealDate(year, month, day) && TimeOfDay(s, pos);
}

CString Quoted(const char* text)
{
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p) {
        // A text such as it's becomes it''s, which the server reads back as one quote; null gives
        // an empty text.
        if (*p == '\'') out += '\'';
        out += *p;
    }
    return CString(out.c_str());
}

// Returns 0 like a statement that could not be sent, so callers pass it straight on and only the
// error number tells the two apart.
int Refuse(long* error)
{
    SetError(error, TMV_ERROR_REFUSED_VALUE);
    return 0;
}

int Execute(CDBConnection& c, const CString& sql, long* error)
{
    SetError(error, 0);
    c.Cancel();
    if (!c.Cmd(sql)) {
        SetError(error, c.GetLastConnectionError());
        return 0;
    }
    const int r = c.ExecuteAndGetResults();
    if (r != 1) SetError(error, c.GetLastConnectionError());
    return r;
}

void Drain(CDBConnection& c)
{
    // Bounded by what the server has: each round reads one row or one result.
    for (;;) {
        // GetNextRow answers -1 for a row; any other answer leaves the inner loop, and Results
        // then moves to the next result set.
        while (c.GetNextRow() == -1) {
        }
        if (c.Results() != 1) break;
    }
}

int Command(CDBConnection& c, const CString& sql, long* error)
{
    const int r = Execute(c, sql, error);
    if (r == 1) Drain(c);
    return r;
}

int Exists(CDBConnection& c, const CString& sql, long* error, int* exists)
{
    if (exists) *exists = 0;
    const int r = Execute(c, sql, error);
    if (r != 1) return r;
    char name[256] = {};
    c.Bind(1, kNtbStringBind, sizeof name, reinterpret_cast<unsigned char*>(name));
    // The row itself is the answer; what the name says is not looked at. The buffer must outlive
    // Drain, which fetches into the same binding.
    if (c.GetNextRow() == -1 && exists) *exists = 1;
    Drain(c);
    return r;
}

int Number(CDBConnection& c, const CString& sql, long* error, long* value)
{
    const int r = Execute(c, sql, error);
    if (r != 1) return r;
    int32_t v = 0;
    c.Bind(1, kIntBind, sizeof v, reinterpret_cast<unsigned char*>(&v));
    // The value is copied before Drain, whose fetches could overwrite v. Without a row the
    // caller's value stays as it was and the result is still 1.
    if (c.GetNextRow() == -1 && value) *value = v;
    Drain(c);
    return r;
}

int Text(CDBConnection& c, const CString& sql, long* error, CString& out)
{
    const int r = Execute(c, sql, error);
    if (r != 1) return r;
    // 2048 characters and the terminator: the longest answer fits whole.
    std::vector<char> text(2049, '\0');
    c.Bind(1, kNtbStringBind, unsigned(text.size()), reinterpret_cast<unsigned char*>(text.data()));
    // Without a row out keeps its old content.
    if (c.GetNextRow() == -1) out = text.data();
    Drain(c);
    return r;
}

}  // namespace tmvdb
