// COperationStatusDlg: the modeless Operation Status window of a run over
// many jobs (template 135): the Success, Failure and Total counts, a
// progress bar of one step per job, the failure lines, Cancel and OK.  The
// window shows an OperationStatus state that it owns; the running command
// holds only a weak reference to it (OperationStatusLink), so a window that
// is gone is never written to.  OK stays disabled until the run has ended,
// and the main window, disabled while the window is open, is enabled again
// however the window goes.
#pragma once

#include "joblist/operation_status.h"
#include "ui/wx_dialog.h"

#include <memory>

class wxGauge;
class wxListBox;

constexpr UINT IDD_OPERATION_STATUS = 135;
constexpr int IDC_OPSTATUS_CANCEL = 1082;
constexpr int IDC_OPSTATUS_PROGRESS = 1078;
constexpr int IDC_OPSTATUS_FAILURES = 1006;
constexpr int IDC_OPSTATUS_FAILURE_COUNT = 1080;
constexpr int IDC_OPSTATUS_SUCCESS_COUNT = 1079;
constexpr int IDC_OPSTATUS_TOTAL = 1081;

class COperationStatusDlg : public CXDialog {
public:
    COperationStatusDlg(int total, wxWindow* parent);
    ~COperationStatusDlg() override;

    // Makes and shows the window; FALSE when it cannot be made.
    BOOL Create(UINT templateId = IDD_OPERATION_STATUS, wxWindow* parent = nullptr);
    // The state the run writes to.
    std::shared_ptr<OperationStatus> GetState() const;

    void AddFailure(const CString& text);
    void AddSuccess();
    void SetFinished();
    // Takes the queued input of this window only (a Cancel press).
    void TakeCancelPresses();

    int m_bCancel = 0;

protected:
    void BuildTemplate() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;

private:
    class State;
    void ShowCounts();
    void EnableMainWindow();

    std::shared_ptr<State> m_state;
    wxGauge* m_pProgress = nullptr;
    wxListBox* m_pFailures = nullptr;
    wxWindow* m_pMainWindow = nullptr;
    bool m_mainDisabled = false;
    CString m_strFailure, m_strSuccess, m_strTotal;
};
