// List box and combo box with item data.
#include "ui/wx_small_controls.h"

#include "ui/list_selection.h"
#include "ui/wx_text.h"

#include <algorithm>
#include <vector>

namespace {
// Gives the toolkit's list, combo and check list boxes one integer per entry, kept in the untyped
// client-data pointer. Searches run through FindData, and reads through each class's GetEntryData,
// which checks the range first. Moving an entry or changing its text means deleting it and
// inserting it again, so text and data are fetched before the deletion. A refused index or failed
// search yields -1, and missing data yields kNoData.
constexpr DWORD_PTR kNoData = static_cast<DWORD_PTR>(-1);

// The number itself is stored in place of an address. Untyped client data is not freed by the
// control, so nothing is ever released through it.
void* AsClientData(DWORD_PTR data) { return reinterpret_cast<void*>(data); }

std::vector<uintptr_t> AllData(const wxItemContainer& box)
{
    std::vector<uintptr_t> data;
    for (unsigned i = 0; i < box.GetCount(); ++i)
        data.push_back(reinterpret_cast<uintptr_t>(box.GetClientData(i)));
    return data;
}

// With duplicate data the first entry in display order wins.
int FindData(const wxItemContainer& box, DWORD_PTR data)
{
    for (unsigned i = 0; i < box.GetCount(); ++i)
        if (reinterpret_cast<DWORD_PTR>(box.GetClientData(i)) == data)
            return static_cast<int>(i);
    return -1;
}
}

// List box ----------------------------------------------------------------

CKPXListBox::CKPXListBox(wxWindow* parent, wxWindowID id, long style)
    : wxListBox(parent, id, wxDefaultPosition, wxDefaultSize, 0, nullptr, style)
{
}

CKPXListBox::~CKPXListBox() = default;

DWORD_PTR CKPXListBox::GetEntryData(int index) const
{
    if (index < 0 || index >= static_cast<int>(GetCount()))
        return kNoData;
    return reinterpret_cast<DWORD_PTR>(GetClientData(static_cast<unsigned>(index)));
}

int CKPXListBox::CurrentOr(int index) const
{
    // Only -1 stands for the current selection. Any other index is passed through unchecked, so
    // callers must still test the range.
    if (index != -1)
        return index;
    // The toolkit refuses GetSelection on a multiple-selection box.
    if (HasMultipleSelection()) {
        wxArrayInt selected;
        // Several entries may be selected; the first one reported stands for the current entry.
        return GetSelections(selected) > 0 ? selected[0] : -1;
    }
    return GetSelection();
}

int CKPXListBox::AddStringPlus(DWORD_PTR data, const char* text, int select)
{
    const int index = Append(WxText(text), AsClientData(data));
    if (select && index >= 0)
        SetSelection(index);
    return index;
}

int CKPXListBox::AddStringByItemData(DWORD_PTR data, const char* text, int select)
{
    // The position is worked out from the data of all present entries. In a sorted box
    // InsertStringPlus ignores it and the text decides.
    return InsertStringPlus(InsertPositionByItemDataUnsigned(AllData(*this), data), data, text, select);
}

int CKPXListBox::InsertStringPlus(int index, DWORD_PTR data, const char* text, int select)
{
    // With three entries, both -1 and 7 become 3 and append. Other negative values, such as -2,
    // are refused below.
    if (index == -1 || index > static_cast<int>(GetCount()))
        index = static_cast<int>(GetCount());
    if (index < 0)
        return -1;
    // A sorted box keeps its order: the entry goes to its sorted place.
    const int at = IsSorted() ? Append(WxText(text), AsClientData(data))
                              : Insert(WxText(text), static_cast<unsigned>(index), AsClientData(data));
    // Selects by the returned position, which in a sorted box can differ from the requested index.
    if (select && at >= 0)
        SetSelection(at);
    return at;
}

int CKPXListBox::DeleteStringPlus(int index, int reselect)
{
    index = CurrentOr(index);
    if (index < 0 || index >= static_cast<int>(GetCount()))
        return -1;
    Delete(static_cast<unsigned>(index));
    const int remaining = static_cast<int>(GetCount());
    // Works with the count after the deletion, so that the new choice fits the shortened list.
    const int next = ReselectAfterRemoval(remaining, index);
    if (reselect && next >= 0)
        SetSelection(next);
    // The result is the number of entries left, not an index: 0 means the box is now empty, -1
    // that nothing was deleted.
    return remaining;
}

int CKPXListBox::GetTextAndData(int index, CString& text, DWORD_PTR& data) const
{
    index = CurrentOr(index);
    if (index < 0 || index >= static_cast<int>(GetCount()))
        return -1;
    text = TextFromWx(GetString(static_cast<unsigned>(index)));
    data = GetEntryData(index);
    return index;
}

int CKPXListBox::MoveUp(int index)
{
    index = CurrentOr(index);
    // Refuses the top entry, which cannot rise, and also -1 when nothing is selected.
    if (index <= 0 || index >= static_cast<int>(GetCount()))
        return -1;
    CString text;
    DWORD_PTR data = 0;
    GetTextAndData(index, text, data);
    Delete(static_cast<unsigned>(index));
    // The entry above kept its index, so inserting at index - 1 lands before it: in A B C, moving
    // 2 leaves A B, then inserts at 1 to give A C B.
    return InsertStringPlus(index - 1, data, text, 1);
}

int CKPXListBox::MoveDown(int index)
{
    index = CurrentOr(index);
    if (index < 0 || index >= static_cast<int>(GetCount()) - 1)
        return -1;
    CString text;
    DWORD_PTR data = 0;
    GetTextAndData(index, text, data);
    Delete(static_cast<unsigned>(index));
    // The deletion pulled the following entries up by one, so index + 1 lies just past the next
    // entry: in A B C, moving 0 leaves B C, then inserts at 1 to give B A C.
    return InsertStringPlus(index + 1, data, text, 1);
}

int CKPXListBox::UpdateStringPlus(int index, const char* text, DWORD_PTR data)
{
    if (index < 0 || index >= static_cast<int>(GetCount()))
        return -1;
    // kNoData asks to keep the entry's present data, which must be read before the Delete below
    // discards it.
    if (data == kNoData)
        data = GetEntryData(index);
    Delete(static_cast<unsigned>(index));
    // The entry is always selected afterwards, and in a sorted box the new text may give it
    // another position, which is the one returned.
    return InsertStringPlus(index, data, text, 1);
}

int CKPXListBox::UpdateStringPlus(const char* text)
{
    const int index = CurrentOr(-1);
    if (index < 0)
        return -1;
    return UpdateStringPlus(index, text, kNoData);
}

int CKPXListBox::SetSelByDeleteCount(int index)
{
    bool select = false;
    const int count = static_cast<int>(GetCount());
    const int choice = ChooseEntryAfterDelete(count, index, select);
    // This 0 means that no selection was made; it is not a sign that entry 0 was chosen.
    if (!select)
        return 0;
    if (choice >= 0 && choice < count)
        SetSelection(choice);
    return choice;
}

int CKPXListBox::FindItemByItemData(DWORD_PTR data) const
{
    return FindData(*this, data);
}

DWORD_PTR CKPXListBox::GetCurItemData() const
{
    // With nothing selected CurrentOr gives -1, which GetEntryData answers with kNoData.
    return GetEntryData(CurrentOr(-1));
}

// Combo box ---------------------------------------------------------------

CKPXComboBox::CKPXComboBox(wxWindow* parent, wxWindowID id, long style)
    : wxComboBox(parent, id, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr, style)
{
}

CKPXComboBox::~CKPXComboBox() = default;

DWORD_PTR CKPXComboBox::GetEntryData(int index) const
{
    if (index < 0 || index >= static_cast<int>(GetCount()))
        return kNoData;
    return reinterpret_cast<DWORD_PTR>(GetClientData(static_cast<unsigned>(index)));
}

int CKPXComboBox::AddStringPlus(DWORD_PTR data, const char* text, int select)
{
    const int index = Append(WxText(text), AsClientData(data));
    if (select && index >= 0)
        SetSelection(index);
    return index;
}

int CKPXComboBox::AddStringByItemData(DWORD_PTR data, const char* text, int select)
{
    // wxWidgets does not allow Insert at a position in a sorted control, so a sorted box takes
    // Append and the position by data is not computed.
    const int at = IsSorted() ? Append(WxText(text), AsClientData(data))
                              : Insert(WxText(text),
                                       static_cast<unsigned>(InsertPositionByItemDataUnsigned(AllData(*this), data)),
                                       AsClientData(data));
    if (select && at >= 0)
        SetSelection(at);
    return at;
}

DWORD_PTR CKPXComboBox::GetCurData() const
{
    return GetEntryData(GetSelection());
}

int CKPXComboBox::SetCurSelByData(DWORD_PTR data)
{
    const int index = FindData(*this, data);
    if (index >= 0) {
        SetSelection(index);
        return index;
    }
    // Unknown data still selects the first entry, but -1 tells the caller that there was no match.
    if (GetCount() > 0)
        SetSelection(0);
    return -1;
}

int CKPXComboBox::DeleteStringPlus(int index)
{
    if (index < 0 || index >= static_cast<int>(GetCount()))
        return -1;
    Delete(static_cast<unsigned>(index));
    const int remaining = static_cast<int>(GetCount());
    // The entry before the deleted one is selected: deleting 2 selects 1, and deleting 0 selects
    // the new 0. Unlike the list box version, -1 is refused and does not mean the current entry.
    if (remaining > 0)
        SetSelection(index > 0 ? index - 1 : 0);
    return remaining;
}

int CKPXComboBox::FindItemByItemData(DWORD_PTR data) const
{
    return FindData(*this, data);
}

int CKPXComboBox::PushSelectionText()
{
    const int index = GetSelection();
    if (index < 0)
        return -1;
    // There is a single slot, not a stack: a second push replaces the first, and a push without a
    // selection leaves the earlier text in place.
    m_strPushed = TextFromWx(GetString(static_cast<unsigned>(index)));
    return index;
}

int CKPXComboBox::PopSelectionText()
{
    std::vector<CString> entries;
    for (unsigned i = 0; i < GetCount(); ++i)
        entries.push_back(TextFromWx(GetString(i)));
    // The search goes by text, not by index, so it still works after the box was refilled. The
    // stored text is kept, so the same selection can be restored again.
    const int index = FindEntryByPrefix(entries, m_strPushed);
    if (index >= 0)
        SetSelection(index);
    else if (!entries.empty())
        SetSelection(0);
    return index;
}

CString CKPXComboBox::GetCurString() const
{
    const int index = GetSelection();
    // Reads the selected entry, not the edit field; without a selection the result is empty.
    return index < 0 ? CString() : TextFromWx(GetString(static_cast<unsigned>(index)));
}

// Check list box ----------------------------------------------------------

CKPXCheckListBox::CKPXCheckListBox(wxWindow* parent, wxWindowID id, long style)
    : wxCheckListBox(parent, id, wxDefaultPosition, wxDefaultSize, 0, nullptr, style)
{
}

CKPXCheckListBox::~CKPXCheckListBox() = default;

int CKPXCheckListBox::AddStringPlus(DWORD_PTR data, const char* text, int checked)
{
    const int index = Append(WxText(text), AsClientData(data));
    if (index >= 0)
        Check(static_cast<unsigned>(index), checked != 0);
    return index;
}

int CKPXCheckListBox::FindItemByItemData(DWORD_PTR data) const
{
    return FindData(*this, data);
}

DWORD_PTR CKPXCheckListBox::GetEntryData(int index) const
{
    if (index < 0 || index >= static_cast<int>(GetCount()))
        return kNoData;
    return reinterpret_cast<DWORD_PTR>(GetClientData(static_cast<unsigned>(index)));
}

int CKPXCheckListBox::GetCheckedData(std::vector<DWORD_PTR>& data) const
{
    // Earlier contents of the caller's vector are dropped; the result follows display order.
    data.clear();
    for (unsigned i = 0; i < GetCount(); ++i)
        if (IsChecked(i))
            data.push_back(GetEntryData(static_cast<int>(i)));
    return static_cast<int>(data.size());
}

int CKPXCheckListBox::SetCheckedData(const std::vector<DWORD_PTR>& data)
{
    int checked = 0;
    for (unsigned i = 0; i < GetCount(); ++i) {
        const DWORD_PTR mine = GetEntryData(static_cast<int>(i));
        const bool on = std::find(data.begin(), data.end(), mine) != data.end();
        // Called for every entry, so those whose data is not in the list lose their check mark.
        Check(i, on);
        checked += on ? 1 : 0;
    }
    // Counts entries, not values: for 5 and 9 with only one entry holding 5 the result is 1, and
    // two entries that share 5 count as 2.
    return checked;
}
