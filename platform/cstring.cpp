// CString: the 8-bit text value of the system.
#include "platform/cstring.h"

#include "platform/codepage.h"
#include "platform/resources.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
// A fixed set that does not depend on the locale; the no-break space 0xA0 is not in it.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }
} // namespace

// Null counts as the empty text. Bytes are folded to lower case and compared as unsigned, so 0xC9
// equals 0xE9 and both sort after "z". The result is -1, 0 or 1.
int CompareNoCase1252(const char* a, const char* b, size_t count)
{
    a = a ? a : "";
    b = b ? b : "";
    for (size_t i = 0; i < count; ++i) {
        auto ca = static_cast<unsigned char>(ToLower1252(a[i]));
        auto cb = static_cast<unsigned char>(ToLower1252(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        // The two bytes are equal here, so one zero means that both texts end. This stop also
        // bounds the overload that passes SIZE_MAX.
        if (ca == 0)
            return 0;
    }
    return 0;
}

int CompareNoCase1252(const char* a, const char* b) { return CompareNoCase1252(a, b, SIZE_MAX); }

// Takes exactly `length` bytes, zero bytes included, so the text needs no terminating zero. Null
// or a length below 1 gives the empty text.
CString::CString(const char* text, int length)
{
    if (text && length > 0)
        m_s.assign(text, static_cast<size_t>(length));
}

CString::CString(char ch, int repeat)
{
    if (repeat > 0)
        m_s.assign(static_cast<size_t>(repeat), ch);
}

CString& CString::operator=(const char* text)
{
    m_s = text ? text : "";
    return *this;
}

CString& CString::operator=(char ch)
{
    m_s.assign(1, ch);
    return *this;
}

char CString::GetAt(int index) const
{
    // An index out of range reads as a zero byte, so a loop that stops at zero ends at the text's
    // end.
    if (index < 0 || index >= GetLength())
        return '\0';
    return m_s[static_cast<size_t>(index)];
}

void CString::SetAt(int index, char ch)
{
    // An index out of range is ignored; the text never grows here.
    if (index >= 0 && index < GetLength())
        m_s[static_cast<size_t>(index)] = ch;
}

CString& CString::operator+=(const CString& other)
{
    m_s += other.m_s;
    return *this;
}

CString& CString::operator+=(const char* text)
{
    if (text)
        m_s += text;
    return *this;
}

CString& CString::operator+=(char ch)
{
    m_s += ch;
    return *this;
}

CString& CString::Append(const char* text, int length)
{
    if (text && length > 0)
        m_s.append(text, static_cast<size_t>(length));
    return *this;
}

// strcmp stops at the first zero byte, while operator== on two CStrings compares the whole
// contents.
int CString::Compare(const char* text) const { return Sign(std::strcmp(m_s.c_str(), text ? text : "")); }

int CString::CompareNoCase(const char* text) const { return CompareNoCase1252(m_s.c_str(), text); }

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const
{
    if (first < 0)
        first = 0;
    if (count < 0)
        count = 0;
    int len = GetLength();
    if (first >= len)
        return CString();
    // Compared by subtraction because first + count could overflow. For "abcdef", Mid(4, 10) cuts
    // count to 2 and gives "ef".
    if (count > len - first)
        count = len - first;
    return CString(m_s.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString CString::Left(int count) const { return Mid(0, count); }

CString CString::Right(int count) const
{
    if (count < 0)
        count = 0;
    int len = GetLength();
    if (count >= len)
        return *this;
    return CString(m_s.substr(static_cast<size_t>(len - count)));
}

CString CString::SpanIncluding(const char* chars) const
{
    // When every character is in the set, n is npos and substr takes the whole text. An empty or
    // null set gives the empty text.
    size_t n = m_s.find_first_not_of(chars ? chars : "");
    return CString(m_s.substr(0, n));
}

// `start` is the caller's cursor: begin with 0 and call until it comes back as -1. Runs of
// delimiters are skipped, so no empty token is returned from between them. "a,,b" split at ","
// gives "a" with start 2, then "b" with start 5, then the empty text with start -1.
CString CString::Tokenize(const char* delimiters, int& start) const
{
    if (start < 0 || start >= GetLength()) {
        start = -1;
        return CString();
    }
    std::string_view delims(delimiters ? delimiters : "");
    size_t from = m_s.find_first_not_of(delims, static_cast<size_t>(start));
    if (from == std::string::npos) {
        start = -1;
        return CString();
    }
    size_t to = m_s.find_first_of(delims, from);
    if (to == std::string::npos)
        to = m_s.size();
    // Just past the delimiter, or length + 1 after the last token. That token is thus delivered
    // before the next call reports the end.
    start = static_cast<int>(to + 1);
    return CString(m_s.substr(from, to - from));
}

int CString::Find(char ch, int start) const
{
    if (start < 0)
        start = 0;
    if (start >= GetLength())
        return -1;
    size_t p = m_s.find(ch, static_cast<size_t>(start));
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::Find(const char* sub, int start) const
{
    if (!sub)
        return -1;
    if (start < 0)
        start = 0;
    // Unlike the search for a character, a start equal to the length is allowed: an empty `sub` is
    // found there.
    if (start > GetLength())
        return -1;
    size_t p = m_s.find(sub, static_cast<size_t>(start));
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(char ch) const
{
    size_t p = m_s.rfind(ch);
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::FindOneOf(const char* chars) const
{
    size_t p = m_s.find_first_of(chars ? chars : "");
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

CString& CString::MakeUpper()
{
    for (char& c : m_s)
        c = ToUpper1252(c);
    return *this;
}

CString& CString::MakeLower()
{
    for (char& c : m_s)
        c = ToLower1252(c);
    return *this;
}

// With the right end trimmed first, the left trim has fewer bytes to move.
CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(char ch) { return TrimRight(ch).TrimLeft(ch); }
CString& CString::Trim(const char* chars) { return TrimRight(chars).TrimLeft(chars); }

CString& CString::TrimLeft()
{
    size_t n = 0;
    while (n < m_s.size() && IsBlank(m_s[n]))
        ++n;
    m_s.erase(0, n);
    return *this;
}

CString& CString::TrimLeft(char ch)
{
    size_t n = 0;
    while (n < m_s.size() && m_s[n] == ch)
        ++n;
    m_s.erase(0, n);
    return *this;
}

CString& CString::TrimLeft(const char* chars)
{
    // When every character is in the set, n is npos and erase removes the whole text. A null or
    // empty set removes nothing.
    size_t n = m_s.find_first_not_of(chars ? chars : "");
    m_s.erase(0, n);
    return *this;
}

CString& CString::TrimRight()
{
    while (!m_s.empty() && IsBlank(m_s.back()))
        m_s.pop_back();
    return *this;
}

CString& CString::TrimRight(char ch)
{
    while (!m_s.empty() && m_s.back() == ch)
        m_s.pop_back();
    return *this;
}

CString& CString::TrimRight(const char* chars)
{
    size_t n = m_s.find_last_not_of(chars ? chars : "");
    // n is the last character to keep, so the cut starts one behind it; npos means that none is
    // kept.
    m_s.erase(n == std::string::npos ? 0 : n + 1);
    return *this;
}

int CString::Replace(char from, char to)
{
    int n = 0;
    for (char& c : m_s)
        if (c == from) {
            c = to;
            ++n;
        }
    return n;
}

// Searches from left to right and does not look again at text it has put in: in "aaa", "aa"
// replaced by "b" gives "ba" and the count 1.
int CString::Replace(const char* from, const char* to)
{
    // An empty `from` would match without moving `pos` on, and the loop would not end.
    if (!from || !*from)
        return 0;
    std::string_view f(from), t(to ? to : "");
    int n = 0;
    // The result is built aside, so `from` and `to` may point into this very text.
    std::string out;
    size_t pos = 0;
    for (;;) {
        size_t hit = m_s.find(f, pos);
        if (hit == std::string::npos)
            break;
        out.append(m_s, pos, hit - pos);
        out.append(t);
        pos = hit + f.size();
        ++n;
    }
    if (n) {
        out.append(m_s, pos, std::string::npos);
        m_s = std::move(out);
    }
    return n;
}

int CString::Remove(char ch)
{
    size_t before = m_s.size();
    m_s.erase(std::remove(m_s.begin(), m_s.end(), ch), m_s.end());
    return static_cast<int>(before - m_s.size());
}

int CString::Insert(int index, char ch)
{
    // A negative index inserts at the front, one past the end appends. The return value is the new
    // length.
    index = std::clamp(index, 0, GetLength());
    m_s.insert(static_cast<size_t>(index), 1, ch);
    return GetLength();
}

int CString::Insert(int index, const char* text)
{
    index = std::clamp(index, 0, GetLength());
    if (text)
        m_s.insert(static_cast<size_t>(index), text);
    return GetLength();
}

int CString::Delete(int index, int count)
{
    if (index < 0)
        index = 0;
    // erase itself limits `count` to the characters left behind `index`.
    if (count > 0 && index < GetLength())
        m_s.erase(static_cast<size_t>(index), static_cast<size_t>(count));
    return GetLength();
}

void CString::Truncate(int length)
{
    // Only shortens; a negative or larger length changes nothing.
    if (length >= 0 && length < GetLength())
        m_s.resize(static_cast<size_t>(length));
}

void CString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::FormatV(const char* format, va_list args)
{
    // The old text goes before the arguments are read, so no argument may point into this string.
    // A null format leaves it empty.
    m_s.clear();
    AppendFormatV(format, args);
}

void CString::AppendFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    AppendFormatV(format, args);
    va_end(args);
}

void CString::AppendFormatV(const char* format, va_list args)
{
    if (!format)
        return;
    char small[512];
    va_list copy;
    // vsnprintf uses up the list it is given, so the first pass gets a copy and `args` stays fresh
    // for a second one.
    va_copy(copy, args);
    int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    // A formatting error appends nothing.
    if (n < 0)
        return;
    // n does not count the terminating zero: 511 characters still fit in `small`, 512 need the
    // second pass.
    if (static_cast<size_t>(n) < sizeof small) {
        m_s.append(small, static_cast<size_t>(n));
        return;
    }
    size_t old = m_s.size();
    // One character more than the text, for the zero that vsnprintf writes; the last resize drops
    // it. Growing can move the buffer before the second pass reads the arguments, so none may
    // point into this string.
    m_s.resize(old + static_cast<size_t>(n) + 1);
    std::vsnprintf(m_s.data() + old, static_cast<size_t>(n) + 1, format, args);
    m_s.resize(old + static_cast<size_t>(n));
}

char* CString::GetBuffer(int minLength)
{
    // The buffer only grows, filled with zeros, and the length counts them until ReleaseBuffer
    // sets it. The pointer holds until the text is next changed.
    if (minLength > GetLength())
        m_s.resize(static_cast<size_t>(minLength));
    return m_s.data();
}

void CString::ReleaseBuffer(int newLength)
{
    // The search for the zero is bounded by the size, so a buffer filled to its end keeps all its
    // characters. A newLength above the size is ignored below.
    if (newLength < 0)
        m_s.resize(strnlen(m_s.data(), m_s.size()));
    else if (static_cast<size_t>(newLength) <= m_s.size())
        m_s.resize(static_cast<size_t>(newLength));
}

BOOL CString::LoadString(UINT id)
{
    const char* text = FindResourceString(id);
    if (!text)
        return FALSE;
    m_s = text;
    return TRUE;
}

CString operator+(const CString& a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(const CString& a, const char* b)
{
    CString r(a);
    // A null `b` adds nothing, as operator+= skips it.
    r += b;
    return r;
}

CString operator+(const char* a, const CString& b)
{
    // The constructor turns a null `a` into the empty text.
    CString r(a);
    r += b;
    return r;
}

CString operator+(const CString& a, char b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(char a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}
