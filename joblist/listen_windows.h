// The windows of Listen and Download for a job list window: the wait
// cursor, the file transfer window, the Listening... window with Stop and
// the Operation Status window, over the list window's rows (IJobListHost).
#pragma once

#include "joblist/job_commands.h"
#include "joblist/listen_download.h"

class CDlgFileTransfer;
class CDlgListening;
class wxWindow;

class CListenWindows : public IListenHost {
public:
    // owner: the list window; rows: its rows and its status window.
    CListenWindows(wxWindow* owner, IJobListHost& rows);
    ~CListenWindows() override;

    int GetCurSel() override;
    int GetSelectedCount() override { return m_rows.GetSelectedCount(); }
    int GetNextSelected(int after) override { return m_rows.GetNextSelected(after); }
    bool GetRowKey(int item, DWORD& jobId, int& statusIndex) override
    {
        return m_rows.GetRowKey(item, jobId, statusIndex);
    }
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    void OpenTransferWindow(const CString& caption, int range) override;
    void StepTransfer() override;
    void CloseTransferWindow() override;
    void OpenListeningWindow(DWORD jobId) override;
    bool ListeningStopped(int milliseconds) override;
    void CloseListeningWindow() override;
    std::shared_ptr<OperationStatus> OpenStatusWindow(int total) override { return m_rows.OpenStatusWindow(total); }

    // The windows while they are open (tests look at them).
    CDlgFileTransfer* TransferWindow() const { return m_pTransfer; }
    CDlgListening* ListeningWindow() const { return m_pListening; }

private:
    wxWindow* m_pOwner;
    IJobListHost& m_rows;
    CDlgFileTransfer* m_pTransfer = nullptr;
    CDlgListening* m_pListening = nullptr;
    int m_waitCursors = 0;
};
