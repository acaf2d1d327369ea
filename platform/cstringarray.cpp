// CStringArray.
#include "platform/cstringarray.h"

#include <stdexcept>

// These members change the array's length or fill slots, all on the one vector m_items. Bad
// indexes and counts throw before anything is changed, while an index past the end makes SetAtGrow
// and InsertAt lengthen the array first.
IMPLEMENT_DYNAMIC(CStringArray, CObject)

void CStringArray::SetSize(int size) { m_items.resize(size > 0 ? static_cast<size_t>(size) : 0); }

void CStringArray::SetAtGrow(int index, const CString& value)
{
    if (index < 0)
        throw std::out_of_range("CStringArray::SetAtGrow");
    // With 2 elements and index 5 the size becomes 6, and elements 2 to 4 are default-constructed
    // texts.
    if (index >= GetSize())
        SetSize(index + 1);
    m_items[static_cast<size_t>(index)] = value;
}

int CStringArray::Add(const CString& value)
{
    m_items.push_back(value);
    return GetSize() - 1;
}

int CStringArray::Append(const CStringArray& other)
{
    // Taken before the insert, so it is the index of the first appended element, or the unchanged
    // size when other is empty.
    int first = GetSize();
    m_items.insert(m_items.end(), other.m_items.begin(), other.m_items.end());
    return first;
}

void CStringArray::InsertAt(int index, const CString& value, int count)
{
    if (index < 0 || count < 0)
        throw std::out_of_range("CStringArray::InsertAt");
    if (index > GetSize())
        SetSize(index);
    m_items.insert(m_items.begin() + index, static_cast<size_t>(count), value);
}

void CStringArray::RemoveAt(int index, int count)
{
    if (index < 0 || count < 0 || index + count > GetSize())
        throw std::out_of_range("CStringArray::RemoveAt");
    m_items.erase(m_items.begin() + index, m_items.begin() + index + count);
}
