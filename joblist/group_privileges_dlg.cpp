// CGroupPrivilegesDlg: the group combo box, the four rights and OK.
#include "joblist/group_privileges_dlg.h"

#include "joblist/report_list_context.h"
#include "joblist/report_list_texts.h"
#include "ui/wx_small_controls.h"
#include "ui/wx_text.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cstring>

// Edits one privilege entry in place through the caller's pointer. OnInitDialog fills m_choices
// and the combo box, either from the entry's own group or from the groups still on offer, and OnOK
// writes the selected group and rights back. BuildTemplate must have run first, because both use
// the controls it creates. The item and the list are held as plain pointers, so they must outlive
// the dialog.
CGroupPrivilegesDlg::CGroupPrivilegesDlg(int mode, _ReportPrivilegeItem* item, const ReportPrivilegeList* listed,
                                         int32_t reportSite, wxWindow* parent)
    : CXDialog(IDD_GROUP_PRIVILEGES, parent), m_nMode(mode), m_pItem(item), m_pListed(listed),
      m_nReportSite(reportSite)
{
}

void CGroupPrivilegesDlg::BuildTemplate()
{
    SetTitle("Privileges");
    m_pGroups = new CKPXComboBox(this, IDC_PRIV_GROUP);
    // The order of this table fixes what each index of m_checks means; OnInitDialog and OnOK read
    // the boxes by the same indexes, so a reordering must be made in all three.
    const struct {
        int id;
        unsigned text;
    } boxes[4] = {{IDC_PRIV_EXECUTE, IDS_COLUMN_EXECUTE},
                  {IDC_PRIV_MODIFY, IDS_COLUMN_MODIFY},
                  {IDC_PRIV_VIEW, IDS_COLUMN_VIEW},
                  {IDC_PRIV_DELETE, IDS_COLUMN_DELETE}};
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(new wxStaticText(this, wxID_ANY, WxText(ReportListText(IDS_GROUP_NAME))), 0, wxLEFT | wxTOP, 10);
    all->Add(m_pGroups, 0, wxEXPAND | wxALL, 10);
    for (int i = 0; i < 4; ++i) {
        m_checks[i] = new wxCheckBox(this, boxes[i].id, WxText(ReportListText(boxes[i].text)));
        all->Add(m_checks[i], 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    }
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->AddStretchSpacer();
    row->Add(new wxButton(this, IDOK, "OK"), 0, wxRIGHT, 8);
    row->Add(new wxButton(this, IDCANCEL, "Cancel"), 0);
    all->Add(row, 0, wxEXPAND | wxALL, 10);
    SetSizer(all);
}

BOOL CGroupPrivilegesDlg::OnInitDialog()
{
    CXDialog::OnInitDialog();
    m_choices.clear();
    // An existing entry gets its own group as the only choice, so OnOK writes the same group back
    // and just the rights can change.
    if (m_nMode == 1 || m_nMode == 2) {
        GroupChoice fixed;
        fixed.id = m_pItem->groupId;
        fixed.name = MakePrivilegeRowTexts(*m_pItem).texts[0];
        m_choices.push_back(fixed);
        m_pGroups->Enable(false);
        const uint16_t mask = uint16_t(m_pItem->mask);
        m_checks[0]->SetValue(mask & REPORT_PRIVILEGE_EXECUTE);
        m_checks[1]->SetValue(mask & REPORT_PRIVILEGE_MODIFY);
        m_checks[2]->SetValue(mask & REPORT_PRIVILEGE_VIEW);
        m_checks[3]->SetValue(mask & REPORT_PRIVILEGE_DELETE);
    } else {
        ReportListContext* ctx = GetReportListContext();
        // Without a list context there is no pool to read from, and the site counts as having no
        // groups.
        const std::vector<GroupChoice> siteGroups =
            ctx ? ReadSiteAdminGroups(ctx->pool, m_nReportSite) : std::vector<GroupChoice>();
        static const ReportPrivilegeList none;
        m_choices = GroupCandidates(m_pListed ? *m_pListed : none, siteGroups);
    }
    // The combo box is unsorted: index i is choice i.
    for (const GroupChoice& c : m_choices)
        m_pGroups->AddStringPlus(c.id, c.name, 0);
    if (!m_choices.empty())
        m_pGroups->SetSelection(0);
    // OK needs a group to write and a mode that may write.
    if (wxWindow* ok = FindWindow(IDOK))
        ok->Enable(m_nMode != 2 && !m_choices.empty());
    return TRUE;
}

void CGroupPrivilegesDlg::OnOK()
{
    // Without a chosen group there is nothing to write.
    const int index = m_pGroups->GetSelection();
    if (m_nMode == 2 || index < 0 || size_t(index) >= m_choices.size())
        return;
    const int16_t mask = MaskFromChecks(m_checks[0]->GetValue(), m_checks[1]->GetValue(), m_checks[2]->GetValue(),
                                        m_checks[3]->GetValue());
    // The item is first written here, so Cancel leaves it as it was.
    ApplyGroupChoice(m_pItem, mask, m_choices[size_t(index)]);
    EndDialog(IDOK);
}
