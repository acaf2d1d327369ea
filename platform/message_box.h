// Message boxes go through one interface.  The window toolkit supplies the
// implementation that shows them; the recording implementation keeps what
// would have been shown and answers from a queue, for tests and for runs
// without a display (it is the default until the toolkit installs its own).
#pragma once

#include "platform/cstring.h"
#include "platform/export.h"
#include "platform/wintypes.h"

#include <deque>
#include <mutex>
#include <vector>

struct MessageBoxCall {
    HWND owner = nullptr;
    CString text;
    CString caption;
    UINT style = 0;
};

class ZAV_API IMessageBoxPresenter {
public:
    virtual ~IMessageBoxPresenter() = default;
    // Shows the box modally and returns the button pressed (IDOK...).
    virtual int Show(const MessageBoxCall& call) = 0;
};

// Installs a presenter for the process and returns the one it replaces; null
// restores the default recording presenter.
ZAV_API IMessageBoxPresenter* SetMessageBoxPresenter(IMessageBoxPresenter* presenter);
ZAV_API int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT style);

// The calling thread's active window (the owner of boxes that ask for it);
// the window layer supplies it, null without one.
using ActiveWindowProvider = HWND (*)();
ZAV_API void SetActiveWindowProvider(ActiveWindowProvider provider);
ZAV_API HWND GetActiveWindow();

class ZAV_API RecordingMessageBox : public IMessageBoxPresenter {
public:
    // With `echo`, every box is also written to standard error.
    explicit RecordingMessageBox(bool echo = false) : m_echo(echo) {}
    int Show(const MessageBoxCall& call) override;

    // Answers given in order; after them, `defaultAnswer`.
    void QueueAnswer(int answer);
    void SetDefaultAnswer(int answer);
    std::vector<MessageBoxCall> Calls() const;
    void Clear();

private:
    mutable std::mutex m_lock;
    std::vector<MessageBoxCall> m_calls;
    std::deque<int> m_answers;
    int m_default = IDOK;
    bool m_echo;
};

// Installs a recording presenter for the life of the object (tests).
class ZAV_API ScopedMessageBoxRecorder : public RecordingMessageBox {
public:
    ScopedMessageBoxRecorder();
    ~ScopedMessageBoxRecorder() override;
    ScopedMessageBoxRecorder(const ScopedMessageBoxRecorder&) = delete;
    ScopedMessageBoxRecorder& operator=(const ScopedMessageBoxRecorder&) = delete;

private:
    IMessageBoxPresenter* m_previous;
};
