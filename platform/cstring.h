// CString: the system's 8-bit text value (Windows-1252 bytes), with the
// behaviour of the class library's string that the code relies on: clamped
// Mid/Left/Right, -1 for "not found", buffers that the caller fills, and
// formatting with printf conversions.
#pragma once

#include "platform/export.h"
#include "platform/wintypes.h"

#include <cstdarg>
#include <string>
#include <string_view>

class ZAV_API CString {
public:
    CString() = default;
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString(const char* text) : m_s(text ? text : "") {}
    CString(const unsigned char* text) : CString(reinterpret_cast<const char*>(text)) {}
    CString(const char* text, int length);
    CString(char ch, int repeat = 1);
    explicit CString(std::string_view text) : m_s(text) {}
    explicit CString(std::string text) : m_s(std::move(text)) {}
    ~CString() = default;

    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(const char* text);
    CString& operator=(char ch);

    // Size and access.
    int GetLength() const { return static_cast<int>(m_s.size()); }
    bool IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }
    char GetAt(int index) const;
    void SetAt(int index, char ch);
    char operator[](int index) const { return GetAt(index); }
    operator const char*() const { return m_s.c_str(); }
    const char* GetString() const { return m_s.c_str(); }
    const std::string& str() const { return m_s; }
    std::string_view view() const { return m_s; }

    // Concatenation.
    CString& operator+=(const CString& other);
    CString& operator+=(const char* text);
    CString& operator+=(char ch);
    CString& Append(const char* text, int length);
    void AppendChar(char ch) { m_s += ch; }

    // Comparison: Compare is byte-wise, CompareNoCase folds Windows-1252 case.
    int Compare(const char* text) const;
    int CompareNoCase(const char* text) const;
    int Collate(const char* text) const { return Compare(text); }

    // Extraction; arguments out of range are clamped.
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Left(int count) const;
    CString Right(int count) const;
    CString SpanIncluding(const char* chars) const;
    CString Tokenize(const char* delimiters, int& start) const;

    // Searching; -1 when not found.
    int Find(char ch, int start = 0) const;
    int Find(const char* sub, int start = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(const char* chars) const;

    // Changing in place.
    CString& MakeUpper();
    CString& MakeLower();
    CString& Trim();
    CString& Trim(char ch);
    CString& Trim(const char* chars);
    CString& TrimLeft();
    CString& TrimLeft(char ch);
    CString& TrimLeft(const char* chars);
    CString& TrimRight();
    CString& TrimRight(char ch);
    CString& TrimRight(const char* chars);
    int Replace(char from, char to);
    int Replace(const char* from, const char* to);
    int Remove(char ch);
    int Insert(int index, char ch);
    int Insert(int index, const char* text);
    int Delete(int index, int count = 1);
    void Truncate(int length);

    // Formatting with printf conversions.  The result has no size limit;
    // callers that need one cut it themselves.
    void Format(const char* format, ...) ZAV_PRINTF(2, 3);
    void FormatV(const char* format, va_list args) ZAV_PRINTF(2, 0);
    void AppendFormat(const char* format, ...) ZAV_PRINTF(2, 3);
    void AppendFormatV(const char* format, va_list args) ZAV_PRINTF(2, 0);

    // A buffer of at least `minLength` characters (and a terminating zero)
    // that the caller fills; ReleaseBuffer(-1) takes the text up to its first
    // zero, ReleaseBuffer(n) keeps n characters.
    char* GetBuffer(int minLength = 0);
    void ReleaseBuffer(int newLength = -1);

    // Loads a text of the process's string tables by id; false (and the text
    // unchanged) when no table holds it.
    BOOL LoadString(UINT id);

private:
    std::string m_s;
};

ZAV_API CString operator+(const CString& a, const CString& b);
ZAV_API CString operator+(const CString& a, const char* b);
ZAV_API CString operator+(const char* a, const CString& b);
ZAV_API CString operator+(const CString& a, char b);
ZAV_API CString operator+(char a, const CString& b);

inline bool operator==(const CString& a, const CString& b) { return a.str() == b.str(); }
inline bool operator==(const CString& a, const char* b) { return a.Compare(b) == 0; }
inline bool operator==(const char* a, const CString& b) { return b.Compare(a) == 0; }
inline bool operator!=(const CString& a, const CString& b) { return !(a == b); }
inline bool operator!=(const CString& a, const char* b) { return !(a == b); }
inline bool operator!=(const char* a, const CString& b) { return !(b == a); }
inline bool operator<(const CString& a, const CString& b) { return a.str() < b.str(); }
inline bool operator<(const CString& a, const char* b) { return a.Compare(b) < 0; }
inline bool operator>(const CString& a, const CString& b) { return b < a; }
inline bool operator<=(const CString& a, const CString& b) { return !(b < a); }
inline bool operator>=(const CString& a, const CString& b) { return !(a < b); }

// Case-insensitive comparison of two texts in Windows-1252 (lstrcmpi/_stricmp).
ZAV_API int CompareNoCase1252(const char* a, const char* b);
ZAV_API int CompareNoCase1252(const char* a, const char* b, size_t count);
