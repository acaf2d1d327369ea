// The file transfer and Listening windows.
#include "joblist/dlg_file_transfer.h"

#include "joblist/listen_download.h"
#include "platform/resources.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <string>

namespace {

wxString TextOf(UINT id)
{
    // An id without a string yields an empty text instead of passing a null pointer on.
    const char* text = FindResourceString(id);
    return wxString::FromUTF8(text ? text : "");
}

}  // namespace

CDlgFileTransfer::CDlgFileTransfer(wxWindow* parent) : CXDialog(IDD_FILE_TRANSFER, parent) {}

void CDlgFileTransfer::BuildTemplate()
{
    SetTitle("Transferring file...");
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(new wxStaticText(this, IDC_TRANSFER_STATUS, wxString(), wxDefaultPosition, wxSize(320, -1)), 0,
             wxEXPAND | wxALL, 10);
    // The member is null until this runs. The range of 1 is only a starting value; the caller
    // drives the bar through the pointer.
    m_ctlProgress = new wxGauge(this, IDC_TRANSFER_PROGRESS, 1, wxDefaultPosition, wxSize(320, 18));
    all->Add(m_ctlProgress, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizer(all);
}

BOOL CDlgFileTransfer::OnInitDialog()
{
    CXDialog::OnInitDialog();
    const char* text = FindResourceString(IDS_SERVER_PREPARING_AUDIO);
    m_strStatus = text ? text : "";
    // Copies m_strStatus into the status control. A caller that changes the text later has to do
    // the same.
    UpdateData(FALSE);
    return TRUE;
}

void CDlgFileTransfer::DoDataExchange(CDataExchange* pDX) { DDX_Text(pDX, IDC_TRANSFER_STATUS, m_strStatus); }

CDlgListening::CDlgListening(wxWindow* parent, DWORD jobId) : CXDialog(IDD_LISTENING, parent), m_jobId(jobId) {}

void CDlgListening::BuildTemplate()
{
    SetTitle(TextOf(IDS_LISTENING_CAPTION));
    wxString text = TextOf(IDS_LISTENING_TEXT);
    // Puts the job id in place of the first "%d" only, as the false argument asks: "Job %d" with
    // id 4711 becomes "Job 4711".
    text.Replace("%d", std::to_string(m_jobId), false);
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(new wxStaticText(this, IDC_LISTENING_TEXT, text), 0, wxALL, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, IDC_LISTENING_STOP, "&Stop"));
    all->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizer(all);
    // Stop takes the same path as Escape and the close box.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, IDC_LISTENING_STOP);
}

void CDlgListening::OnCancel()
{
    // Only records the request and leaves the window open. Whoever owns it has to look at
    // StopPressed and end the playing; the disabled button shows that the press was taken.
    m_stop = true;
    if (wxWindow* stop = FindWindow(IDC_LISTENING_STOP)) stop->Disable();
}
