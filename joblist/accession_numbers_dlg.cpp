// The accession numbers dialog.
#include "joblist/accession_numbers_dlg.h"
#include "joblist/admin_dialog_texts.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>

#include <cstring>

#include "common/records.h"

int AccessionNumbersShown(const _AccessionNumberList& list)
{
    if (list.Count < 0)
        return 0;
    // The limit is tested before the cast, so int() only sees a value that fits the array. A count
    // of -1 has already given 0.
    return list.Count > ZAV_MAX_ACCESSION_NUMBERS ? ZAV_MAX_ACCESSION_NUMBERS : int(list.Count);
}

// Only the pointer is kept, so the list must outlive the dialog.
CAccessionNumbersDlg::CAccessionNumbersDlg(const _AccessionNumberList* list, int32_t jobId, wxWindow* parent)
    : CXDialog(IDD_ACCESSION_NUMBERS, parent), m_pList(list), m_nJobId(jobId)
{
}

// The list box has proportion 1 and the button row 0, so extra height goes to the list.
void CAccessionNumbersDlg::BuildTemplate()
{
    m_pListBox = new wxListBox(this, IDC_ACCESSION_LIST, wxDefaultPosition, wxSize(260, 200), 0, nullptr,
                               wxLB_SINGLE | wxLB_NEEDED_SB);
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(m_pListBox, 1, wxEXPAND | wxALL, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, 1, "OK"), 0);
    all->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(all);
    // The list shows the numbers only: no row stays selected.
    m_pListBox->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { m_pListBox->SetSelection(wxNOT_FOUND); });
}

// The title is set before the list is tested: a null list still opens a dialog that names the job,
// with no rows. BuildTemplate must have run by the time rows are appended, as it creates the list
// box.
BOOL CAccessionNumbersDlg::OnInitDialog()
{
    CXDialog::OnInitDialog();
    SetTitle(wxString::FromUTF8(AdminDialogTextWithNumber(IDS_ACCESSION_TITLE, int(m_nJobId)).GetString()));
    if (!m_pList)
        return TRUE;
    const int shown = AccessionNumbersShown(*m_pList);
    for (int i = 0; i < shown; ++i) {
        const char* text = m_pList->AccessionNumber[i];
        // The length is bounded by the size of one entry, so a number that fills its entry without
        // a terminator does not run into the next one.
        m_pListBox->Append(wxString::FromUTF8(text, strnlen(text, sizeof m_pList->AccessionNumber[i])));
    }
    return TRUE;
}

void ShowAccessionNumbersDialog(const _AccessionNumberList& list, int32_t jobId)
{
    // DoModal returns only when the dialog is closed, so the caller's list is still there for as
    // long as the dialog points to it.
    CAccessionNumbersDlg dialog(&list, jobId, nullptr);
    dialog.DoModal();
}
