// CDlgFileTransfer (template 162 "Transferring file..."): the modeless
// window shown while a job's audio is prepared and fetched for listening,
// with a progress bar (1102) and a status text (1106) that starts as
// "Server preparing audio file...".  Its caller sets the title, drives the
// progress bar and destroys it.  CDlgListening: the modeless Listening...
// window shown while the desktop's player and viewer run, whose Stop
// button (1107) ends them.
#pragma once

#include "ui/wx_dialog.h"

class wxGauge;

constexpr UINT IDD_FILE_TRANSFER = 162;
constexpr int IDC_TRANSFER_PROGRESS = 1102;
constexpr int IDC_TRANSFER_STATUS = 1106;
constexpr UINT IDD_LISTENING = 163;
constexpr int IDC_LISTENING_TEXT = 1108;
constexpr int IDC_LISTENING_STOP = 1107;

class CDlgFileTransfer : public CXDialog {
public:
    explicit CDlgFileTransfer(wxWindow* parent);

    wxGauge* m_ctlProgress = nullptr;
    CString m_strStatus;

protected:
    void BuildTemplate() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // No handlers of its own: Escape and the close box do nothing.
    void OnOK() override {}
    void OnCancel() override {}
};

class CDlgListening : public CXDialog {
public:
    CDlgListening(wxWindow* parent, DWORD jobId);
    bool StopPressed() const { return m_stop; }

protected:
    void BuildTemplate() override;
    void OnOK() override {}
    // Stop, Escape and the close box.
    void OnCancel() override;

private:
    DWORD m_jobId;
    bool m_stop = false;
};
