// The DJT validation queue dialog's window.
#include "joblist/djt_validation_dlg.h"
#include "joblist/admin_dialog_texts.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include "common/tmv_error.h"
#include "dbclient/db_pool.h"
#include "joblist/quillet_app.h"
#include "platform/message_box.h"
#include "ui/sonvale_security.h"
#include "ui/wx_list_ctrl.h"

namespace {
// The error code OnClear hands to KVErrorBox when no selected row leads to an entry of m_rows.
constexpr int kNoItemSelected = -207;
}  // namespace

CDJTValidationDlg::CDJTValidationDlg(int32_t userSite, int visibility, wxWindow* parent)
    : CXDialog(IDD_DJT_VALIDATION, parent), m_nUserSite(userSite), m_nVisibility(visibility)
{
}

void CDJTValidationDlg::BuildTemplate()
{
    SetTitle("Jobs waiting for DJT validation");
    m_pList = new CKPXListCtrl(this, IDC_DJT_LIST, wxDefaultPosition, wxSize(480, 240));
    m_pList->Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& e) {
        wxBusyCursor wait;
        m_pList->SortItemsByColumn(e.GetColumn(), 0);
    });
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, IDC_DJT_CLEAR, "&Clear"), 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, IDC_DJT_REFRESH, "&Refresh"), 0, wxRIGHT, 6);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, 1, "OK"), 0);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnClear(); }, IDC_DJT_CLEAR);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRefresh(); }, IDC_DJT_REFRESH);
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(m_pList, 1, wxEXPAND | wxALL, 10);
    all->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(all);
}

// The columns go in before Fill, because the rows it adds need them; their order is the order of
// the four texts in Fill's AddRow call.
BOOL CDJTValidationDlg::OnInitDialog()
{
    CXDialog::OnInitDialog();
    m_pList->AddColumn(AdminDialogText(IDS_HEAD_SOURCE_JOB_ID), 90, 0);
    m_pList->AddColumn(AdminDialogText(IDS_HEAD_SENDING_SYSTEM), 140, 0);
    m_pList->AddColumn(AdminDialogText(IDS_HEAD_SCRIPT_USED), 140, 0);
    m_pList->AddColumn(AdminDialogText(IDS_HEAD_TARGET_JOB_ID), 90, 0);
    Fill();
    return TRUE;
}

// Replaces m_rows as a whole but only appends to the list. The list must therefore be empty on
// entry, or old rows would carry indexes into the new vector; OnRefresh sees to that.
void CDJTValidationDlg::Fill()
{
    m_rows = LoadDJTValidationQueue(GetGlobalPool(), m_nUserSite, m_nVisibility);
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const DJTValidationRow& r = m_rows[i];
        CString source, target;
        source.Format("%u", unsigned(r.sourceJobId));
        target.Format("%u", unsigned(r.targetJobId));
        m_pList->AddRow(LIST_ITEM_DATA(i), 4, source.GetString(), r.systemName.GetString(), r.scriptName.GetString(),
                        target.GetString());
    }
    // An empty queue also gets a title: a count of 0 takes the plural text.
    SetTitle(DJTValidationTitle(m_pList->GetItemCount()).GetString());
}

void CDJTValidationDlg::OnRefresh()
{
    m_pList->ResetContent();
    Fill();
}

// Works in three steps: collect the indexes of the selected rows, ask, then delete and list again.
// m_rows stays unchanged until OnRefresh, so the collected indexes hold throughout the deletion.
void CDJTValidationDlg::OnClear()
{
    std::vector<size_t> chosen;
    for (long s = m_pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); s >= 0;
         s = m_pList->GetNextItem(s, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
        // The index comes from the item data, not from the list position s: after a sort, the row
        // loaded as m_rows[3] may stand at position 0 and still yields 3.
        const size_t index = size_t(m_pList->GetItemData(int(s)));
        if (index < m_rows.size())
            chosen.push_back(index);
    }
    if (chosen.empty()) {
        CTMVError::KVErrorBox(kNoItemSelected, "%s", "");
        return;
    }
    // Only Yes goes on; No, Cancel and closing the box leave the queue as it is.
    if (ShowMessageBox(nullptr, AdminDialogText(IDS_DJT_CONFIRM_CLEAR), "Warning", MB_YESNOCANCEL | MB_ICONINFORMATION) != IDYES)
        return;
    {
        wxBusyCursor wait;
        for (size_t index : chosen) RemoveDJTValidationRow(GetGlobalPool(), m_rows[index]);
    }
    OnRefresh();
}

void ShowDJTValidationDialog()
{
    // Without an application object or its rights, site 0 and visibility 0 remain, and the queue
    // is then filtered to site 0.
    int32_t site = 0;
    int visibility = 0;
    if (CQuilletApp* app = GetQuilletApp())
        if (const SonvaleSecurity* rights = app->GetSecurityObject()) {
            site = rights->GetSite().UniqueId;
            visibility = static_cast<unsigned char>(rights->GetSite().VisibilityFlag);
        }
    CDJTValidationDlg dialog(site, visibility, nullptr);
    dialog.DoModal();
}
