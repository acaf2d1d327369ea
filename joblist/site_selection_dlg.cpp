// CSiteSelectionDlg: the check list of sites and the text written on OK.
#include "joblist/site_selection_dlg.h"

#include "common/tmv_error.h"
#include "joblist/report_list_texts.h"
#include "joblist/site_selection.h"
#include "platform/message_box.h"
#include "ui/wx_small_controls.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include <vector>

// The dialog only borrows these pointers, so they must outlive it. A null `selection` starts with
// nothing checked and stores nothing; a null `governing` leaves the list empty.
CSiteSelectionDlg::CSiteSelectionDlg(CDBPool* pool, CString* selection, const _SiteFixedRecord* governing,
                                     int maxLength, wxWindow* parent)
    : CXDialog(IDD_SITE_SELECTION, parent), m_pPool(pool), m_pSelection(selection), m_pGoverning(governing),
      m_nMaxLength(maxLength)
{
}

void CSiteSelectionDlg::BuildTemplate()
{
    SetTitle("Site Selection...");
    // The control sorts its entries itself, so an entry's position says nothing about the query's
    // order. The id therefore travels as the entry's data.
    m_pList = new CKPXCheckListBox(this, IDC_SITE_LIST, wxLB_SORT);
    m_pList->SetMinSize(wxSize(260, 200));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->AddStretchSpacer();
    row->Add(new wxButton(this, IDOK, "OK"), 0, wxRIGHT, 8);
    row->Add(new wxButton(this, IDCANCEL, "Cancel"), 0);
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(m_pList, 1, wxEXPAND | wxALL, 10);
    all->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizer(all);
}

BOOL CSiteSelectionDlg::OnInitDialog()
{
    CXDialog::OnInitDialog();
    m_chosen.clear();
    for (int32_t id : ParseSiteSelectionText(m_pSelection ? m_pSelection->GetString() : ""))
        m_chosen.insert(id);
    // Only sites the governing site may choose are listed. A selected id outside them is not
    // shown, and OnOK, which writes just the checked entries, leaves it out.
    if (m_pGoverning)
        for (const SiteChoice& site : LoadSelectableSites(m_pPool, *m_pGoverning))
            m_pList->AddStringPlus(DWORD_PTR(uint32_t(site.id)), site.name, m_chosen.count(site.id) ? 1 : 0);
    return TRUE;
}

void CSiteSelectionDlg::OnOK()
{
    std::vector<DWORD_PTR> checked;
    m_pList->GetCheckedData(checked);
    std::vector<int32_t> ids;
    for (DWORD_PTR d : checked)
        ids.push_back(int32_t(uint32_t(d)));
    const CString text = BuildSiteSelectionText(ids);
    // The limit counts characters, commas included: with 5, "12,34" fits and "12,345" does not.
    // The dialog then stays open and the caller's text is untouched. -1 means no limit.
    if (m_nMaxLength != -1 && text.GetLength() > m_nMaxLength) {
        CTMVError::MessageBoxA(ReportListText(IDS_TOO_MANY_SITES), IDS_ERROR_CAPTION, MB_OK | MB_ICONSTOP, 0);
        return;
    }
    if (m_pSelection)
        *m_pSelection = text;
    EndDialog(IDOK);
}
