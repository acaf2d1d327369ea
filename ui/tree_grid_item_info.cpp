// The row data of the tree grid: texts, cell colours, editor kinds and
// choice lists.
#include "ui/tree_grid_item_info.h"

namespace {
// Keeps the data of one grid row and answers with a default where a column has no entry. The
// sub-item texts sit in an array, while colours, editor kinds and choice lists sit in maps keyed
// by the same index, so those may have gaps. The setters without a colour store what the installed
// source returns at that moment. Copy constructor and assignment both go through CopyObjects.
COLORREF WhiteWindow()
{
    return TREE_GRID_WHITE;
}
SystemWindowColorSource g_windowColor = &WhiteWindow;
}

SystemWindowColorSource SetSystemWindowColorSource(SystemWindowColorSource source)
{
    SystemWindowColorSource old = g_windowColor;
    // Null puts the white default back, so the pointer is never null and GetSystemWindowColor can
    // call it unchecked.
    g_windowColor = source ? source : &WhiteWindow;
    return old;
}

COLORREF GetSystemWindowColor()
{
    return g_windowColor();
}

CItemInfo& CItemInfo::operator=(const CItemInfo& other)
{
    if (this != &other)
        CopyObjects(other);
    return *this;
}

void CItemInfo::CopyObjects(const CItemInfo& other)
{
    m_strItemName = other.m_strItemName;
    m_SubItems.Copy(other.m_SubItems);
    CopyControls(other);
    CopyColors(other);
    m_bCheck = other.m_bCheck;
    m_iImage = other.m_iImage;
    m_clf = other.m_clf;
}

void CItemInfo::CopyControls(const CItemInfo& other)
{
    for (int column = 0; column < other.GetItemCount(); ++column) {
        CONTROLTYPE type = none;
        // A column without an editor kind is skipped together with its choice list.
        if (!other.GetControlType(column, type))
            continue;
        SetControlType(type, column);
        CStringArray list;
        if (other.GetListData(column, list))
            SetListData(column, list);
    }
}

void CItemInfo::CopyColors(const CItemInfo& other)
{
    for (int column = 0; column < other.GetItemCount(); ++column) {
        auto it = other.m_colors.find(column);
        if (it != other.m_colors.end())
            m_colors[column] = it->second;
    }
}

void CItemInfo::SetItemText(const CString& text)
{
    SetItemText(text, GetSystemWindowColor());
}

void CItemInfo::SetItemText(const CString& text, COLORREF colour)
{
    m_strItemName = text;
    m_clf = colour;
}

void CItemInfo::AddSubItemText(const CString& text)
{
    AddSubItemText(text, GetSystemWindowColor());
}

void CItemInfo::AddSubItemText(const CString& text, COLORREF colour)
{
    const int index = m_SubItems.Add(text);
    m_colors[index] = colour;
}

void CItemInfo::SetSubItemText(int index, const CString& text)
{
    SetSubItemText(index, text, GetSystemWindowColor());
}

void CItemInfo::SetSubItemText(int index, const CString& text, COLORREF colour)
{
    if (index < 0)
        return;
    // The array grows to reach the index: setting index 3 in a row with one text gives four
    // sub-items. Indexes 1 and 2 get no colour entry, so GetBkColor answers for them with the
    // window colour of the moment.
    m_SubItems.SetAtGrow(index, text);
    m_colors[index] = colour;
}

void CItemInfo::SetSubItemSize(int count)
{
    if (count < 0)
        count = 0;
    m_SubItems.SetSize(count);
    // Every column that remains goes back to the window colour, even one that had a colour of its
    // own.
    for (int column = 0; column < count; ++column)
        m_colors[column] = GetSystemWindowColor();
}

CString CItemInfo::GetSubItem(int index) const
{
    if (index < 0 || index >= m_SubItems.GetSize())
        return CString();
    return m_SubItems.GetAt(index);
}

void CItemInfo::SetControlType(CONTROLTYPE type, int column)
{
    m_controlType[column] = type;
}

int CItemInfo::GetControlType(int column, CONTROLTYPE& type) const
{
    auto it = m_controlType.find(column);
    if (it == m_controlType.end()) {
        type = none;
        return 0;
    }
    type = it->second;
    return 1;
}

void CItemInfo::SetListData(int column, const CStringArray& list)
{
    m_listdata[column].Copy(list);
}

int CItemInfo::GetListData(int column, CStringArray& list) const
{
    auto it = m_listdata.find(column);
    // A miss leaves the caller's list as it was, whereas GetControlType sets its output to none.
    if (it == m_listdata.end())
        return 0;
    list.Copy(it->second);
    return 1;
}

COLORREF CItemInfo::GetBkColor(int column) const
{
    auto it = m_colors.find(column);
    return it == m_colors.end() ? GetSystemWindowColor() : it->second;
}
