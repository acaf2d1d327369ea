// CJobFlagsDlg: two sorted lists of flag codes, moves between them, and the
// code text of the selected flags (in table order) on OK.
#include "joblist/job_flags_dlg.h"

#include "common/tmv_error.h"
#include "joblist/report_sheet_rules.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {

// Fills two list boxes with the flags that have a code, lets entries move between them and turns
// the selected side back into a code text. OnInitDialog makes one heap item per offered flag, and
// the list entries carry raw pointers to these items as client data. A move hands the pointer to
// the other box, and OnOK collects the masks behind the selected pointers, so the shown text is
// not parsed back. Without a toCodes function there is nothing to offer and the result is empty.
CString CodeOf(const JobFlagItem& item)
{
    const JobFlagCodeFunctions& f = GetJobFlagCodeFunctions();
    if (!f.toCodes)
        return CString();
    return item.word == 0 ? f.toCodes(item.mask, 0) : f.toCodes(0, item.mask);
}

}  // namespace

std::vector<JobFlagItem> OfferedJobFlags()
{
    std::vector<JobFlagItem> items;
    if (!GetJobFlagCodeFunctions().toCodes)
        return items;
    // A bit is offered when converting it alone yields a text, so no second list of flags has to
    // be kept in step with the table. The second word is probed at bits 0 to 2 only, masks 1, 2
    // and 4.
    for (uint32_t word = 0; word < 2; ++word)
        for (int bit = 0; bit < (word == 0 ? 32 : 3); ++bit) {
            const JobFlagItem item{word, 1u << bit};
            if (!CodeOf(item).IsEmpty())
                items.push_back(item);
        }
    return items;
}

CJobFlagsDlg::CJobFlagsDlg(wxWindow* parent) : CXDialog(IDD_JOB_FLAGS, parent) {}

void CJobFlagsDlg::BuildTemplate()
{
    SetTitle("Flags");
    auto* lists = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(new wxStaticText(this, wxID_ANY, "Available Flags"));
    m_pAvailable = new wxListBox(this, IDC_FLAGS_AVAILABLE, wxDefaultPosition, wxSize(120, 220), 0, nullptr, wxLB_SORT);
    left->Add(m_pAvailable, 1, wxEXPAND);
    auto* middle = new wxBoxSizer(wxVERTICAL);
    auto* add = new wxButton(this, IDC_FLAGS_ADD, "Add >>");
    auto* remove = new wxButton(this, IDC_FLAGS_REMOVE, "<< Remove");
    middle->Add(add, 0, wxBOTTOM, 6);
    middle->Add(remove, 0);
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(new wxStaticText(this, wxID_ANY, "Selected Flags"));
    m_pSelected = new wxListBox(this, IDC_FLAGS_SELECTED, wxDefaultPosition, wxSize(120, 220), 0, nullptr, wxLB_SORT);
    right->Add(m_pSelected, 1, wxEXPAND);
    lists->Add(left, 1, wxEXPAND | wxALL, 8);
    lists->Add(middle, 0, wxTOP, 40);
    lists->Add(right, 1, wxEXPAND | wxALL, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, IDOK, "OK"), 0, wxRIGHT, 8);
    buttons->Add(new wxButton(this, IDCANCEL, "Cancel"), 0);
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(lists, 1, wxEXPAND);
    all->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizer(all);
    // A double-click in a list does the same as the button for it. The handlers may hold this
    // because the controls are children of the dialog and go with it.
    add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); });
    remove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemove(); });
    m_pAvailable->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnAdd(); });
    m_pSelected->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnRemove(); });
}

BOOL CJobFlagsDlg::OnInitDialog()
{
    CXDialog::OnInitDialog();
    for (const JobFlagItem& offered : OfferedJobFlags()) {
        // Each item has its own allocation, so its address stays good when m_items grows.
        m_items.push_back(std::make_unique<JobFlagItem>(offered));
        const CString code = CodeOf(offered);
        wxListBox* target = m_strFlags.Find(code) >= 0 ? m_pSelected : m_pAvailable;
        target->Append(wxString::FromUTF8(code.GetString()), m_items.back().get());
    }
    return TRUE;
}

void CJobFlagsDlg::OnAdd() { Move(m_pAvailable, m_pSelected); }
void CJobFlagsDlg::OnRemove() { Move(m_pSelected, m_pAvailable); }

void CJobFlagsDlg::Move(wxListBox* from, wxListBox* to)
{
    const int sel = from->GetSelection();
    // Nothing selected and an entry without an item both end as null and share the one error box.
    auto* item = sel == wxNOT_FOUND ? nullptr : static_cast<JobFlagItem*>(from->GetClientData(unsigned(sel)));
    if (!item) {
        CTMVError::KVErrorBox(-181, -1, nullptr, nullptr);
        return;
    }
    // The client data had to be read before this, as the index now stands for another entry. Only
    // the entry goes; m_items still owns the item.
    from->Delete(unsigned(sel));
    // The selection stays at the same row so that repeated moves walk down the list. Removing
    // index 4 of 5 leaves 4 entries and selects min(4, 3) = 3.
    if (from->GetCount() > 0)
        from->SetSelection(std::min(sel, int(from->GetCount()) - 1));
    to->Append(wxString::FromUTF8(CodeOf(*item).GetString()), item);
}

void CJobFlagsDlg::OnOK()
{
    uint32_t words[2] = {0, 0};
    for (unsigned i = 0; i < m_pSelected->GetCount(); ++i)
        if (auto* item = static_cast<JobFlagItem*>(m_pSelected->GetClientData(i)))
            words[item->word & 1] |= item->mask;
    const JobFlagCodeFunctions& f = GetJobFlagCodeFunctions();
    // This is the dialog's one write to m_strFlags. The text follows the table's order, not the
    // sorted order of the list box.
    m_strFlags = f.toCodes ? f.toCodes(words[0], words[1]) : CString();
    EndDialog(IDOK);
}
