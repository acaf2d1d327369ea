// The progress of a run over many jobs, as the Operation Status window shows
// it: successes, failures with their lines, the total, the cancel flag and
// the finished state.  OperationStatus is the plain state the window shows;
// the running command reaches it through an OperationStatusLink, a weak
// reference that stays valid (and goes quiet) when the window is gone.
#pragma once

#include "platform/cstring.h"

#include <memory>
#include <string>
#include <vector>

class OperationStatus {
public:
    explicit OperationStatus(int total = 0) : m_total(total) {}
    virtual ~OperationStatus() = default;

    // One failure line; one step of the progress.
    virtual void AddFailure(const CString& text);
    virtual void AddSuccess();
    // The run ended: OK may close the window, Cancel has nothing to stop.
    virtual void SetFinished();
    // The user's Cancel: the run stops before its next job and the window
    // is finished at once (OK enabled, Cancel disabled).
    virtual void Cancel();
    // Takes the Cancel button's queued presses (the window reads its
    // queue; the plain state has none).
    virtual void TakeCancelPresses() {}

    int Total() const { return m_total; }
    int Failures() const { return m_failures; }
    int Successes() const { return m_successes; }
    int Progress() const { return m_failures + m_successes; }
    bool Cancelled() const { return m_bCancel != 0; }
    bool Finished() const { return m_finished; }
    const std::vector<CString>& FailureLines() const { return m_lines; }
    // The three count texts ("%d"): the success and failure counts read "0"
    // until their first count, the total is empty until ShowTotal.
    CString FailureText() const { return m_failureText; }
    CString SuccessText() const { return m_successText; }
    CString TotalText() const { return m_totalText; }
    void ShowTotal();

    // Whether OK is enabled and Cancel enabled.
    bool OkEnabled() const { return m_finished; }
    bool CancelEnabled() const { return !m_finished && !m_bCancel; }

protected:
    int m_total = 0;
    int m_failures = 0;
    int m_successes = 0;
    int m_bCancel = 0;
    bool m_finished = false;
    std::vector<CString> m_lines;
    CString m_failureText = "0", m_successText = "0", m_totalText;
};

// What the run holds: a weak reference to the window's state.  Every call
// does nothing once the window is gone.
class OperationStatusLink {
public:
    OperationStatusLink() = default;
    explicit OperationStatusLink(const std::shared_ptr<OperationStatus>& status) : m_status(status) {}
    void AddFailure(const CString& text)
    {
        if (auto s = m_status.lock()) s->AddFailure(text);
    }
    void AddSuccess()
    {
        if (auto s = m_status.lock()) s->AddSuccess();
    }
    void SetFinished()
    {
        if (auto s = m_status.lock()) s->SetFinished();
    }
    void TakeCancelPresses()
    {
        if (auto s = m_status.lock()) s->TakeCancelPresses();
    }
    // A window closed before the end counts as cancelled.
    bool Cancelled() const
    {
        auto s = m_status.lock();
        return !s || s->Cancelled();
    }

private:
    std::weak_ptr<OperationStatus> m_status;
};
