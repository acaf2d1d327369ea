// The windows of Listen and Download.
#include "joblist/listen_windows.h"

#include "joblist/dlg_file_transfer.h"

#include <wx/app.h>
#include <wx/gauge.h>
#include <wx/utils.h>

#include <chrono>
#include <thread>

// Keeps at most one transfer window and one Listening window over the owner, and asks the job list
// about rows. A null pointer means that window is not open, whether closed or never created, and
// the step, poll and close calls all accept this. While a command runs without returning to the
// event loop, the windows stay alive through the yields made here.
CListenWindows::CListenWindows(wxWindow* owner, IJobListHost& rows) : m_pOwner(owner), m_rows(rows) {}

CListenWindows::~CListenWindows()
{
    CloseTransferWindow();
    CloseListeningWindow();
    while (m_waitCursors > 0) EndWaitCursor();
}

int CListenWindows::GetCurSel() { return m_rows.GetNextSelected(-1); }

void CListenWindows::BeginWaitCursor()
{
    // Counted because busy cursors nest: the destructor ends as many as are still open.
    ++m_waitCursors;
    wxBeginBusyCursor();
}

void CListenWindows::EndWaitCursor()
{
    // An end without its begin is dropped, so it cannot end a busy cursor begun elsewhere.
    if (m_waitCursors == 0) return;
    --m_waitCursors;
    wxEndBusyCursor();
}

void CListenWindows::OpenTransferWindow(const CString& caption, int range)
{
    CloseTransferWindow();
    m_pTransfer = new CDlgFileTransfer(m_pOwner);
    if (!m_pTransfer->CreateModeless(m_pOwner)) {
        m_pTransfer->Destroy();
        m_pTransfer = nullptr;
        return;
    }
    m_pTransfer->SetTitle(wxString::FromUTF8(caption.GetString()));
    if (range > 0) {
        m_pTransfer->m_ctlProgress->SetRange(range);
        m_pTransfer->m_ctlProgress->SetValue(0);
        m_pTransfer->m_ctlProgress->Show();
    } else {
        m_pTransfer->m_ctlProgress->Hide();
    }
    if (m_pOwner) m_pTransfer->CentreOnParent();
    else m_pTransfer->CentreOnScreen();
    // Shown now; the other windows take no input meanwhile.
    wxSafeYield(m_pTransfer, true);
}

void CListenWindows::StepTransfer()
{
    if (!m_pTransfer) return;
    wxGauge* bar = m_pTransfer->m_ctlProgress;
    // Steps beyond the range leave the bar full.
    if (bar->GetValue() < bar->GetRange()) bar->SetValue(bar->GetValue() + 1);
    m_pTransfer->Refresh();
    wxSafeYield(m_pTransfer, true);
}

void CListenWindows::CloseTransferWindow()
{
    if (!m_pTransfer) return;
    m_pTransfer->Destroy();
    m_pTransfer = nullptr;
}

void CListenWindows::OpenListeningWindow(DWORD jobId)
{
    CloseListeningWindow();
    m_pListening = new CDlgListening(m_pOwner, jobId);
    if (!m_pListening->CreateModeless(m_pOwner)) {
        m_pListening->Destroy();
        m_pListening = nullptr;
        return;
    }
    if (m_pOwner) m_pListening->CentreOnParent();
    else m_pListening->CentreOnScreen();
    m_pListening->Show();
    m_pListening->Raise();
}

bool CListenWindows::ListeningStopped(int milliseconds)
{
    if (!m_pListening) {
        // Waits even without a window, so that a polling caller keeps its pace instead of
        // spinning.
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return false;
    }
    // Only the Listening window takes input meanwhile; the others repaint.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // The body runs at least once, so even 0 milliseconds yields and looks at Stop; with 200 it
    // looks roughly every 20.
    do {
        wxSafeYield(m_pListening, true);
        if (m_pListening->StopPressed()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < end);
    // Picks up a press made during the last sleep.
    wxSafeYield(m_pListening, true);
    return m_pListening->StopPressed();
}

void CListenWindows::CloseListeningWindow()
{
    if (!m_pListening) return;
    m_pListening->Destroy();
    m_pListening = nullptr;
}
