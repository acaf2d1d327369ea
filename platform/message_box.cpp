// The message-box interface and its recording implementation.
#include "platform/message_box.h"

#include <atomic>
#include <cstdio>

namespace {
// ShowMessageBox packs its arguments into a MessageBoxCall and passes it to the installed
// presenter, or to an echoing recorder when none is installed. Presenters are borrowed, so one
// must be replaced before it is destroyed. The two process-wide pointers are atomic, and each
// recorder guards its own lists with a mutex.
RecordingMessageBox& DefaultPresenter()
{
    static RecordingMessageBox presenter(true);
    return presenter;
}

std::atomic<IMessageBoxPresenter*> g_presenter{nullptr};
std::atomic<ActiveWindowProvider> g_activeWindow{nullptr};
} // namespace

IMessageBoxPresenter* SetMessageBoxPresenter(IMessageBoxPresenter* presenter)
{
    IMessageBoxPresenter* previous = g_presenter.exchange(presenter);
    return previous;
}

int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT style)
{
    MessageBoxCall call;
    call.owner = owner;
    call.text = text;
    call.caption = caption;
    call.style = style;
    // Loaded once, so the null test and the call see the same presenter.
    IMessageBoxPresenter* p = g_presenter.load();
    return p ? p->Show(call) : DefaultPresenter().Show(call);
}

void SetActiveWindowProvider(ActiveWindowProvider provider) { g_activeWindow = provider; }

HWND GetActiveWindow()
{
    ActiveWindowProvider p = g_activeWindow.load();
    return p ? p() : nullptr;
}

int RecordingMessageBox::Show(const MessageBoxCall& call)
{
    std::lock_guard guard(m_lock);
    if (m_echo)
        std::fprintf(stderr, "[%s] %s\n", call.caption.GetString(), call.text.GetString());
    m_calls.push_back(call);
    // With IDYES and IDNO queued, three boxes get IDYES, IDNO and then the default answer.
    if (!m_answers.empty()) {
        int a = m_answers.front();
        m_answers.pop_front();
        return a;
    }
    return m_default;
}

void RecordingMessageBox::QueueAnswer(int answer)
{
    std::lock_guard guard(m_lock);
    m_answers.push_back(answer);
}

void RecordingMessageBox::SetDefaultAnswer(int answer)
{
    std::lock_guard guard(m_lock);
    m_default = answer;
}

std::vector<MessageBoxCall> RecordingMessageBox::Calls() const
{
    std::lock_guard guard(m_lock);
    return m_calls;
}

// The default answer and the echo setting are kept.
void RecordingMessageBox::Clear()
{
    std::lock_guard guard(m_lock);
    m_calls.clear();
    m_answers.clear();
}

// Nested recorders must end in reverse order, or a destructor would reinstall one that is already
// gone.
ScopedMessageBoxRecorder::ScopedMessageBoxRecorder() : m_previous(SetMessageBoxPresenter(this)) {}

ScopedMessageBoxRecorder::~ScopedMessageBoxRecorder() { SetMessageBoxPresenter(m_previous); }
