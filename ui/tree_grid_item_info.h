// CItemInfo: the data of one tree-grid row: the texts of its columns, the
// background colour of each cell, the editor kind and choice list of each
// cell, an image index, a check flag and a colour of its own for the first
// column.  It holds no window; the system window colour comes from a source
// that the window layer installs (white until then).
#pragma once

#include "platform/cstring.h"
#include "platform/cstringarray.h"
#include "platform/export.h"
#include "platform/wintypes.h"

#include <map>

using COLORREF = DWORD;

constexpr COLORREF TreeGridRgb(int r, int g, int b)
{
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr COLORREF TREE_GRID_WHITE = 0xFFFFFF;

// The colour of window backgrounds; the window layer replaces the source
// with the toolkit's own colour.
using SystemWindowColorSource = COLORREF (*)();
ZAV_API SystemWindowColorSource SetSystemWindowColorSource(SystemWindowColorSource source);
ZAV_API COLORREF GetSystemWindowColor();

class ZAV_API CItemInfo {
public:
    enum CONTROLTYPE { none = 0, combobox = 1 };

    CItemInfo() = default;
    CItemInfo(const CItemInfo& other) { CopyObjects(other); }
    CItemInfo& operator=(const CItemInfo& other);
    virtual ~CItemInfo() = default;

    void CopyObjects(const CItemInfo& other);
    void CopyControls(const CItemInfo& other);
    void CopyColors(const CItemInfo& other);

    void SetItemText(const CString& text);
    void SetItemText(const CString& text, COLORREF colour);
    void AddSubItemText(const CString& text);
    void AddSubItemText(const CString& text, COLORREF colour);
    void SetSubItemText(int index, const CString& text);
    void SetSubItemText(int index, const CString& text, COLORREF colour);
    void SetSubItemSize(int count);

    const CString& GetItemText() const { return m_strItemName; }
    // The text of sub-item `index` (column index + 1); empty out of range.
    CString GetSubItem(int index) const;
    int GetItemCount() const { return m_SubItems.GetSize(); }

    void SetControlType(CONTROLTYPE type, int column);
    int GetControlType(int column, CONTROLTYPE& type) const;
    void SetListData(int column, const CStringArray& list);
    int GetListData(int column, CStringArray& list) const;

    COLORREF GetBkColor(int column) const;

    void SetImage(int image) { m_iImage = image; }
    int GetImage() const { return m_iImage; }
    void SetCheck(int check) { m_bCheck = check; }
    int GetCheck() const { return m_bCheck; }
    COLORREF GetItemClr() const { return m_clf; }

private:
    std::map<int, CONTROLTYPE> m_controlType;
    std::map<int, COLORREF> m_colors;
    std::map<int, CStringArray> m_listdata;
    CString m_strItemName;
    CStringArray m_SubItems;
    int32_t m_bCheck = 0;
    int32_t m_iImage = -1;
    COLORREF m_clf = TREE_GRID_WHITE;
};
