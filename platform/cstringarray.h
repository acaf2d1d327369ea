// CStringArray: the class library's growable array of texts.
#pragma once

#include "platform/cobject.h"
#include "platform/cstring.h"

#include <vector>

// Holds CString values in a std::vector and presents them with int sizes and indexes. Element
// access by index runs through GetAt or ElementAt, so the bounds check sits in those two, and
// SetAt and both operator[] inherit it. Growing on demand is left to SetAtGrow and InsertAt.
class ZAV_API CStringArray : public CObject {
    DECLARE_DYNAMIC(CStringArray)
public:
    CStringArray() = default;
    CStringArray(const CStringArray&) = default;
    CStringArray& operator=(const CStringArray&) = default;

    int GetSize() const { return static_cast<int>(m_items.size()); }
    int GetCount() const { return GetSize(); }
    bool IsEmpty() const { return m_items.empty(); }
    void SetSize(int size);

    // A negative index turns into a huge size_t in the cast, so at() throws std::out_of_range for
    // it just as for one past the end.
    const CString& GetAt(int index) const { return m_items.at(static_cast<size_t>(index)); }
    CString& ElementAt(int index) { return m_items.at(static_cast<size_t>(index)); }
    void SetAt(int index, const CString& value) { ElementAt(index) = value; }
    void SetAtGrow(int index, const CString& value);
    CString& operator[](int index) { return ElementAt(index); }
    const CString& operator[](int index) const { return GetAt(index); }

    int Add(const CString& value);
    int Append(const CStringArray& other);
    void Copy(const CStringArray& other) { m_items = other.m_items; }
    void InsertAt(int index, const CString& value, int count = 1);
    void RemoveAt(int index, int count = 1);
    void RemoveAll() { m_items.clear(); }

    // These are the vector's own iterators, so a call that adds or removes elements inside a
    // range-for can invalidate them.
    auto begin() { return m_items.begin(); }
    auto end() { return m_items.end(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<CString> m_items;
};
