// Data exchange for list boxes by text, radio groups and sliders.
#include "ui/wx_data_exchange_controls.h"

#include "ui/wx_text.h"

#include <wx/listbox.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/slider.h>

#include <vector>

namespace {

// The buttons of the group that starts at first: the following radio
// buttons among its siblings, up to the next one that starts a group.
std::vector<wxRadioButton*> RadioGroup(wxRadioButton* first)
{
    // The first button is in the group from the start, so the result is never empty, even without
    // a parent.
    std::vector<wxRadioButton*> group{first};
    wxWindow* parent = first->GetParent();
    if (!parent) return group;
    const wxWindowList& siblings = parent->GetChildren();
    wxWindowList::compatibility_iterator node = siblings.Find(first);
    for (node = node ? node->GetNext() : nullptr; node; node = node->GetNext()) {
        auto* button = dynamic_cast<wxRadioButton*>(node->GetData());
        // A child of another kind ends the group too: after buttons A, B and a label, a further
        // button C is not counted. Controls of one group must therefore be created one after the
        // other.
        if (!button || button->HasFlag(wxRB_GROUP)) break;
        group.push_back(button);
    }
    return group;
}

}  // namespace

void DDX_LBString(CDataExchange* pDX, int id, CString& value)
{
    auto* list = dynamic_cast<wxListBox*>(pDX->PrepareCtrl(id));
    if (!list) return;
    if (pDX->m_bSaveAndValidate) {
        const int at = list->GetSelection();
        // No selection saves an empty string, so the old value does not survive.
        value = at == wxNOT_FOUND ? CString() : TextFromWx(list->GetString(unsigned(at)));
    } else {
        // FindString ignores case unless told otherwise, so "abc" selects an entry "ABC". Text
        // that matches no entry clears the selection.
        const int at = list->FindString(WxText(value));
        if (at == wxNOT_FOUND)
            list->SetSelection(wxNOT_FOUND);
        else
            list->SetSelection(at);
    }
}

void DDX_Radio(CDataExchange* pDX, int id, int& value)
{
    wxWindow* ctrl = pDX->PrepareCtrl(id);
    if (auto* box = dynamic_cast<wxRadioBox*>(ctrl)) {
        // A radio box keeps its selection when value is out of range, whereas a button group is
        // cleared in that case.
        if (pDX->m_bSaveAndValidate)
            value = box->GetSelection();
        else if (value >= 0 && unsigned(value) < box->GetCount())
            box->SetSelection(value);
        return;
    }
    auto* first = dynamic_cast<wxRadioButton*>(ctrl);
    if (!first) return;
    const std::vector<wxRadioButton*> group = RadioGroup(first);
    if (pDX->m_bSaveAndValidate) {
        // Stays -1 when no button is checked; otherwise the loop stores the zero-based position,
        // so the second button gives 1.
        value = -1;
        for (size_t i = 0; i < group.size(); ++i)
            if (group[i]->GetValue()) value = int(i);
    } else if (value >= 0 && size_t(value) < group.size()) {
        group[size_t(value)]->SetValue(true);
    } else {
        for (wxRadioButton* b : group) b->SetValue(false);
    }
}

void DDX_Slider(CDataExchange* pDX, int id, int& value)
{
    auto* slider = dynamic_cast<wxSlider*>(pDX->PrepareCtrl(id));
    if (!slider) return;
    if (pDX->m_bSaveAndValidate)
        value = slider->GetValue();
    else
        slider->SetValue(value);
}
