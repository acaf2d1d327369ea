// The Operation Status window over its state.
#include "joblist/operation_status_dlg.h"


#include <wx/app.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>

// The state the run writes: each change also shows in the window while it
// is there.
class COperationStatusDlg::State : public OperationStatus {
public:
    // The dialog constructor passes itself before its controls exist, so only the pointer is kept
    // here and nothing is called through it.
    State(COperationStatusDlg* dlg, int total) : OperationStatus(total), m_dlg(dlg) {}
    void AddFailure(const CString& text) override
    {
        // The counts are changed first because the window reads its text back from this state. In
        // the other order it would show the count from before this failure.
        OperationStatus::AddFailure(text);
        if (m_dlg) m_dlg->AddFailure(text);
    }
    void AddSuccess() override
    {
        OperationStatus::AddSuccess();
        if (m_dlg) m_dlg->AddSuccess();
    }
    void SetFinished() override
    {
        OperationStatus::SetFinished();
        if (m_dlg) m_dlg->SetFinished();
    }
    void Cancel() override { OperationStatus::Cancel(); }
    void TakeCancelPresses() override
    {
        if (m_dlg) m_dlg->TakeCancelPresses();
    }
    // A plain back pointer, not an owner. The dialog's destructor sets it to null, after which the
    // overrides still keep the counts but touch no window.
    COperationStatusDlg* m_dlg;
};

COperationStatusDlg::COperationStatusDlg(int total, wxWindow* parent)
    : CXDialog(IDD_OPERATION_STATUS, parent), m_state(std::make_shared<State>(this, total))
{
}

COperationStatusDlg::~COperationStatusDlg()
{
    // Whoever still holds the state can outlive the window, so the link is cut before the controls
    // go away.
    m_state->m_dlg = nullptr;
    EnableMainWindow();
}

std::shared_ptr<OperationStatus> COperationStatusDlg::GetState() const { return m_state; }

// The template id is ignored, since the constructor has already passed the fixed one to the base
// class.
BOOL COperationStatusDlg::Create(UINT, wxWindow* parent) { return CreateModeless(parent); }

void COperationStatusDlg::BuildTemplate()
{
    SetTitle("Operation Status");
    auto* all = new wxBoxSizer(wxVERTICAL);
    auto* counts = new wxFlexGridSizer(2, 4, 8);
    counts->Add(new wxStaticText(this, wxID_ANY, "Success"));
    counts->Add(new wxStaticText(this, IDC_OPSTATUS_SUCCESS_COUNT, wxString(), wxDefaultPosition, wxSize(60, -1)));
    counts->Add(new wxStaticText(this, wxID_ANY, "Failure"));
    counts->Add(new wxStaticText(this, IDC_OPSTATUS_FAILURE_COUNT, wxString(), wxDefaultPosition, wxSize(60, -1)));
    counts->Add(new wxStaticText(this, wxID_ANY, "Total"));
    counts->Add(new wxStaticText(this, IDC_OPSTATUS_TOTAL, wxString(), wxDefaultPosition, wxSize(60, -1)));
    all->Add(counts, 0, wxALL, 8);
    // The range of 1 only holds the place until OnInitDialog sets it from the total.
    m_pProgress = new wxGauge(this, IDC_OPSTATUS_PROGRESS, 1, wxDefaultPosition, wxSize(360, 18));
    all->Add(m_pProgress, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "Failure Details");
    m_pFailures = new wxListBox(group->GetStaticBox(), IDC_OPSTATUS_FAILURES, wxDefaultPosition, wxSize(360, 120),
                                0, nullptr, wxLB_SINGLE | wxLB_HSCROLL | wxLB_ALWAYS_SB);
    group->Add(m_pFailures, 1, wxEXPAND | wxALL, 4);
    all->Add(group, 1, wxEXPAND | wxALL, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, IDC_OPSTATUS_CANCEL, "&Cancel"), 0, wxRIGHT, 8);
    auto* ok = new wxButton(this, IDOK, "OK");
    ok->Disable();
    buttons->Add(ok);
    all->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizer(all);
    // The button has its own id instead of the standard cancel id, so it is tied to OnCancel here.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, IDC_OPSTATUS_CANCEL);
}

BOOL COperationStatusDlg::OnInitDialog()
{
    m_pMainWindow = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    // With no top window set, wxWidgets answers with the first top-level window, which can be this
    // dialog. Disabling that would lock the user out of Cancel.
    if (m_pMainWindow == this) m_pMainWindow = nullptr;
    // The flag is set only when this window did the disabling, so a main window that something
    // else had disabled is not enabled on the way out.
    if (m_pMainWindow && m_pMainWindow->IsEnabled()) {
        m_pMainWindow->Disable();
        m_mainDisabled = true;
    }
    CXDialog::OnInitDialog();
    CentreOnScreen();
    m_state->ShowTotal();
    m_strTotal = m_state->TotalText();
    m_strSuccess = m_state->SuccessText();
    m_strFailure = m_state->FailureText();
    // The range is kept at 1 or more: a total of 12 gives 12 steps, and a total of 0 gives an
    // empty bar of range 1.
    m_pProgress->SetRange(m_state->Total() > 0 ? m_state->Total() : 1);
    m_pProgress->SetValue(0);
    Enable();
    UpdateData(FALSE);
    return TRUE;
}

// UpdateData(FALSE) runs this to copy the three strings into the controls, so a string must be
// renewed before that call for its count to show.
void COperationStatusDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_OPSTATUS_FAILURE_COUNT, m_strFailure);
    DDX_Text(pDX, IDC_OPSTATUS_SUCCESS_COUNT, m_strSuccess);
    DDX_Text(pDX, IDC_OPSTATUS_TOTAL, m_strTotal);
}

void COperationStatusDlg::ShowCounts()
{
    // wxGauge does not accept a value past its range, so progress 13 on a range of 12 is shown as
    // 12.
    m_pProgress->SetValue(std::min(m_state->Progress(), m_pProgress->GetRange()));
    UpdateData(FALSE);
    // Drawn now, while the run holds the loop; the toolkit lays the bar's
    // new length out only at its next frame, so the bar is drawn once more
    // then (else the drawn bar stays a step behind the counts).
    Update();
    m_pProgress->Refresh();
}

void COperationStatusDlg::AddFailure(const CString& text)
{
    // The text is read as UTF-8; bytes that are not valid UTF-8 would give an empty line.
    m_pFailures->Append(wxString::FromUTF8(text.GetString()));
    m_strFailure = m_state->FailureText();
    ShowCounts();
}

void COperationStatusDlg::AddSuccess()
{
    m_strSuccess = m_state->SuccessText();
    ShowCounts();
}

void COperationStatusDlg::SetFinished()
{
    if (wxWindow* ok = FindWindow(IDOK)) ok->Enable();
    if (wxWindow* cancel = FindWindow(IDC_OPSTATUS_CANCEL)) cancel->Disable();
}

// The Cancel handler runs inside this call, so the state can have changed by the time it returns.
// The second argument makes a nested call return quietly while another yield is running.
void COperationStatusDlg::TakeCancelPresses()
{
    // Only this window's input is taken; every other window waits.
    wxSafeYield(this, true);
}

void COperationStatusDlg::OnCancel()
{
    // Cancel, Escape and the close box: the run stops before its next job
    // and the window is finished (OK enabled, Cancel disabled).
    m_bCancel = 1;
    // The window is not destroyed here; that is left to OnOK, which refuses until the state is
    // finished.
    m_state->Cancel();
}

void COperationStatusDlg::OnOK()
{
    if (!m_state->Finished()) return;
    // The main window is enabled before this one goes, so that it can take the focus back. The
    // destructor calls this again later and finds nothing to do.
    EnableMainWindow();
    Destroy();
}

void COperationStatusDlg::EnableMainWindow()
{
    if (!m_mainDisabled) return;
    // Cleared first, so that a second call neither enables the main window nor takes the focus
    // again.
    m_mainDisabled = false;
    if (m_pMainWindow) {
        m_pMainWindow->Enable();
        m_pMainWindow->SetFocus();
    }
}
