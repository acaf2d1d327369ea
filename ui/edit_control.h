// The edit control as the validators see it: its text, its selection and
// the focus.  The window layer implements it for its text controls; the
// memory implementation serves tests and runs without a display.
#pragma once

#include "platform/cstring.h"
#include "platform/export.h"

class ZAV_API IEditControl {
public:
    virtual ~IEditControl() = default;
    virtual CString GetText() const = 0;
    virtual void SetText(const char* text) = 0;
    // Selects from `start` to `end`; (0, -1) selects the whole text.
    virtual void SetSel(int start, int end) = 0;
    virtual void SetFocus() = 0;
};

// An edit control without a window: keeps the text, the last selection and
// how often it was given the focus.
class ZAV_API MemoryEditControl : public IEditControl {
public:
    MemoryEditControl() = default;
    explicit MemoryEditControl(const char* text) : m_text(text) {}
    CString GetText() const override { return m_text; }
    void SetText(const char* text) override { m_text = text; }
    void SetSel(int start, int end) override
    {
        m_selStart = start;
        m_selEnd = end;
    }
    void SetFocus() override { ++m_focusCount; }

    int FocusCount() const { return m_focusCount; }
    // Whether the whole text was selected and the control focused.
    bool WholeTextSelectedAndFocused() const { return m_selStart == 0 && m_selEnd == -1 && m_focusCount > 0; }

private:
    CString m_text;
    int m_selStart = -2;
    int m_selEnd = -2;
    int m_focusCount = 0;
};
