// CAdminGroupsDlg: the rows of the privilege list and its New, Modify,
// Delete and OK buttons.
#include "joblist/admin_groups_dlg.h"

#include "common/tmv_error.h"
#include "joblist/group_privileges_dlg.h"
#include "joblist/report_list_context.h"
#include "joblist/report_list_texts.h"
#include "platform/message_box.h"
#include "ui/wx_list_ctrl.h"

#include <wx/button.h>
#include <wx/sizer.h>

// The dialog works directly on the caller's list: New appends to it and Delete removes from it at
// once, not when OK is pressed.
CAdminGroupsDlg::CAdminGroupsDlg(ReportPrivilegeList* list, int editMode, int32_t reportSite, wxWindow* parent)
    : CXDialog(IDD_ADMIN_GROUPS, parent), m_pEntries(list), m_nEditMode(editMode), m_nReportSite(reportSite)
{
}

void CAdminGroupsDlg::BuildTemplate()
{
    SetTitle("Administrative Groups");
    m_pList = new CKPXListCtrl(this, IDC_GROUP_LIST, wxDefaultPosition, wxSize(400, 180));
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    const std::pair<int, const char*> commands[] = {
        {IDC_GROUP_NEW, "&New..."}, {IDC_GROUP_MODIFY, "&Modify..."}, {IDC_GROUP_DELETE, "&Delete"}};
    for (const auto& [id, text] : commands) {
        buttons->Add(new wxButton(this, id, text), 0, wxEXPAND | wxBOTTOM, 4);
        // The id is copied into cmd because a structured binding cannot be captured by name in
        // C++17, and the handler runs long after the loop variable is gone.
        Bind(
            wxEVT_BUTTON,
            [this, cmd = id](wxCommandEvent&) {
                if (cmd == IDC_GROUP_NEW) OnNew();
                else if (cmd == IDC_GROUP_MODIFY) OnModify();
                else OnDelete();
            },
            id);
    }
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, IDOK, "OK"), 0, wxEXPAND | wxBOTTOM, 4);
    buttons->Add(new wxButton(this, IDCANCEL, "Cancel"), 0, wxEXPAND);
    auto* all = new wxBoxSizer(wxHORIZONTAL);
    all->Add(m_pList, 1, wxEXPAND | wxALL, 10);
    all->Add(buttons, 0, wxEXPAND | wxTOP | wxRIGHT | wxBOTTOM, 10);
    SetSizer(all);
    // Activating a row does not go through the Modify button, so the button's enabled state cannot
    // stop it; edit mode 2 has to be tested here.
    m_pList->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) {
        if (m_nEditMode != 2)
            OnModify();
    });
}

// The columns come before the rows that fill them. Rows are added in list order because OnModify
// and OnDelete use a row number as the index into m_pEntries; sorting the control alone would make
// them act on the wrong group.
BOOL CAdminGroupsDlg::OnInitDialog()
{
    CXDialog::OnInitDialog();
    m_pList->AddColumn(ReportListText(IDS_GROUP_NAME), 140, 0);
    for (unsigned id : {IDS_COLUMN_EXECUTE, IDS_COLUMN_MODIFY, IDS_COLUMN_VIEW, IDS_COLUMN_DELETE})
        m_pList->AddColumn(ReportListText(id), 60, 0);
    m_pList->ResizeLastColumnToFit();
    for (const _ReportPrivilegeItem* item : *m_pEntries)
        AddEntryRow(*item);
    UpdateButtons();
    return TRUE;
}

void CAdminGroupsDlg::AddEntryRow(const _ReportPrivilegeItem& item)
{
    const PrivilegeRowTexts r = MakePrivilegeRowTexts(item);
    // The 5 is the number of texts that follow and matches the five columns added in OnInitDialog;
    // the three change together.
    m_pList->AddRow(LIST_ITEM_DATA(item.groupId), 1, 5, r.texts[0].GetString(), r.texts[1].GetString(),
                    r.texts[2].GetString(), r.texts[3].GetString(), r.texts[4].GetString());
}

// Writes all five cells anew from the entry, so the row shows what the entry holds now. The row
// number must be the entry's own.
void CAdminGroupsDlg::RewriteRow(int row, const _ReportPrivilegeItem& item)
{
    const PrivilegeRowTexts r = MakePrivilegeRowTexts(item);
    m_pList->UpdateRow(LIST_ITEM_DATA(item.groupId), row, 5, r.texts[0].GetString(), r.texts[1].GetString(),
                       r.texts[2].GetString(), r.texts[3].GetString(), r.texts[4].GetString());
}

// Called after the rows are filled and after New and Delete, since the states depend on whether a
// row is selected. A button that is not in the window is skipped.
void CAdminGroupsDlg::UpdateButtons()
{
    const GroupButtonState s = ComputeGroupButtons(m_nEditMode, m_pList->GetCurSel() >= 0);
    const std::pair<int, bool> states[] = {{IDC_GROUP_NEW, s.newEnabled},
                                           {IDOK, s.okEnabled},
                                           {IDC_GROUP_MODIFY, s.modifyEnabled},
                                           {IDC_GROUP_DELETE, s.deleteEnabled}};
    for (const auto& [id, on] : states)
        if (wxWindow* w = FindWindow(id))
            w->Enable(on);
}

// Shows the message itself when the list fails the test, so callers only decide whether to go on.
bool CAdminGroupsDlg::CheckValid()
{
    if (PrivilegeListValid(*m_pEntries))
        return true;
    CTMVError::MessageBoxA(ReportListText(IDS_ONE_GROUP_MUST_MODIFY), IDS_ERROR_CAPTION, MB_OK | MB_ICONSTOP, 0);
    return false;
}

// Mode 0 is what OnNew passes for a fresh entry; OnModify passes a nonzero mode. The whole list
// goes along with the entry, and the result is the dialog's end code.
int CAdminGroupsDlg::RunPrivileges(int mode, _ReportPrivilegeItem* item)
{
    CGroupPrivilegesDlg dlg(mode, item, m_pEntries, m_nReportSite, this);
    return dlg.DoModal();
}

// The new entry belongs to this method until it is pushed into the list; every path that does not
// push it deletes it.
void CAdminGroupsDlg::OnNew()
{
    _ReportPrivilegeItem* entry = NewReportPrivilegeItem();
    unsigned long count = 0;
    ReportListContext* ctx = GetReportListContext();
    // When the count cannot be read the dialog runs as for any other count.
    if (ctx && CountAdminGroups(ctx->pool, &count) && count == m_pEntries->size()) {
        CTMVError::MessageBoxA(ReportListText(IDS_ALL_GROUPS_DISPLAYED), IDS_ERROR_CAPTION,
                               MB_OK | MB_ICONINFORMATION, 0);
        delete entry;
        return;
    }
    // OK alone is not enough: an entry that comes back without a group name is dropped as if
    // cancelled.
    if (RunPrivileges(0, entry) == IDOK && entry->groupName[0] != '\0') {
        m_pEntries->push_back(entry);
        AddEntryRow(*entry);
    } else {
        delete entry;
    }
    UpdateButtons();
}

// Cancel in the first dialog leaves at once, with the row untouched. After an OK, Cancel no longer
// ends the work: the message and the dialog come back until the list passes CheckValid.
void CAdminGroupsDlg::OnModify()
{
    const int row = m_pList->GetCurSel();
    if (row < 0 || size_t(row) >= m_pEntries->size())
        return;
    _ReportPrivilegeItem* entry = (*m_pEntries)[size_t(row)];
    // Edit mode 0 is raised to 1, because 0 would tell the privileges dialog that the entry is
    // new. Other modes pass unchanged.
    const int mode = m_nEditMode == 0 ? 1 : m_nEditMode;
    if (RunPrivileges(mode, entry) != IDOK)
        return;
    RewriteRow(row, *entry);
    // Some group must keep the Modify right: the entry is edited again
    // until one does.
    while (!CheckValid())
        if (RunPrivileges(mode, entry) == IDOK)
            RewriteRow(row, *entry);
}

// With no row selected, both tests on the row fail and only the buttons are refreshed.
void CAdminGroupsDlg::OnDelete()
{
    const int row = m_pList->GetCurSel();
    CString name;
    if (row >= 0)
        m_pList->GetItemText(row, 0, name);
    // The group is recognised by the name shown in column 0, so the test depends on that column
    // holding the group name.
    if (row >= 0 && IsEveryoneRowName(name)) {
        CTMVError::MessageBoxA(ReportListText(IDS_CANNOT_DELETE_EVERYONE), IDS_ERROR_CAPTION, MB_OK | MB_ICONSTOP, 0);
        return;
    }
    if (row >= 0 && size_t(row) < m_pEntries->size() &&
        CTMVError::MessageBoxA(ReportListText(IDS_DELETE_GROUP_QUESTION), int(IDS_CONFIRM_CAPTION),
                               MB_YESNO | MB_ICONWARNING, 0) == IDYES) {
        // A null result means that the removal was refused and the list is unchanged. Otherwise
        // the entry is out of the list and is owned here.
        if (_ReportPrivilegeItem* removed = RemovePrivilegeEntryIfValid(*m_pEntries, row)) {
            // The row goes together with its entry, so that the rows below keep matching their
            // places in m_pEntries.
            m_pList->DeleteItemPlus(row, 1);
            delete removed;
        } else {
            // The entry stays: without it no group could modify the report.
            CTMVError::MessageBoxA(ReportListText(IDS_ONE_GROUP_MUST_MODIFY), IDS_ERROR_CAPTION, MB_OK | MB_ICONSTOP,
                                   0);
        }
    }
    UpdateButtons();
}

// The list is tested here as well, because it may have come in without a group that can modify,
// and New does not test it. On failure the dialog stays open.
void CAdminGroupsDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    if (CheckValid())
        EndDialog(IDOK);
}
