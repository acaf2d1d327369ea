// CKPXListBox, CKPXComboBox and CKPXCheckListBox: the toolkit's list box,
// combo box and check list box with item-data operations (add or insert with
// an item-data value, find and select by item data, move entries, keep and
// restore a selection text, the item data of the checked entries).  Item
// data are wide enough for a pointer.  In a sorted box an entry always goes
// to its sorted place; in a multiple-selection box "the selection" is the
// first selected entry.
#pragma once

#include "platform/cstring.h"
#include "platform/export.h"
#include "platform/wintypes.h"

#include <wx/checklst.h>
#include <wx/combobox.h>
#include <wx/listbox.h>

#include <vector>

class ZAV_API CKPXListBox : public wxListBox {
public:
    CKPXListBox() = default;
    CKPXListBox(wxWindow* parent, wxWindowID id, long style = 0);
    ~CKPXListBox() override;

    int AddStringPlus(DWORD_PTR data, const char* text, int select);
    int AddStringByItemData(DWORD_PTR data, const char* text, int select);
    int InsertStringPlus(int index, DWORD_PTR data, const char* text, int select);
    int DeleteStringPlus(int index, int reselect);
    int GetTextAndData(int index, CString& text, DWORD_PTR& data) const;
    int MoveUp(int index);
    int MoveDown(int index);
    int UpdateStringPlus(int index, const char* text, DWORD_PTR data);
    int UpdateStringPlus(const char* text);
    int SetSelByDeleteCount(int index);
    int FindItemByItemData(DWORD_PTR data) const;
    DWORD_PTR GetCurItemData() const;
    DWORD_PTR GetEntryData(int index) const;

private:
    int CurrentOr(int index) const;
};

class ZAV_API CKPXCheckListBox : public wxCheckListBox {
public:
    CKPXCheckListBox() = default;
    CKPXCheckListBox(wxWindow* parent, wxWindowID id, long style = 0);
    ~CKPXCheckListBox() override;

    // Adds the entry (at its sorted place in a sorted box) with its item
    // data, checked when asked; its index.
    int AddStringPlus(DWORD_PTR data, const char* text, int checked);
    int FindItemByItemData(DWORD_PTR data) const;
    DWORD_PTR GetEntryData(int index) const;
    // The item data of the checked entries, in list order; their number.
    int GetCheckedData(std::vector<DWORD_PTR>& data) const;
    // Checks exactly the entries whose item data are listed; how many.
    int SetCheckedData(const std::vector<DWORD_PTR>& data);
};

class ZAV_API CKPXComboBox : public wxComboBox {
public:
    CKPXComboBox() = default;
    // A drop-down list unless another style is given.
    CKPXComboBox(wxWindow* parent, wxWindowID id, long style = wxCB_READONLY | wxCB_DROPDOWN);
    ~CKPXComboBox() override;

    int AddStringPlus(DWORD_PTR data, const char* text, int select);
    int AddStringByItemData(DWORD_PTR data, const char* text, int select);
    DWORD_PTR GetCurData() const;
    int SetCurSelByData(DWORD_PTR data);
    int DeleteStringPlus(int index);
    int FindItemByItemData(DWORD_PTR data) const;
    int PushSelectionText();
    int PopSelectionText();
    CString GetCurString() const;
    DWORD_PTR GetEntryData(int index) const;

private:
    CString m_strPushed;
};
