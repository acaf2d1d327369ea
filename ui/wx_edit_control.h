// The validators' edit control on a toolkit text control.
#pragma once

#include "ui/edit_control.h"

class wxTextCtrl;

class ZAV_API CWxEditControl : public IEditControl {
public:
    explicit CWxEditControl(wxTextCtrl* control) : m_control(control) {}
    CString GetText() const override;
    void SetText(const char* text) override;
    void SetSel(int start, int end) override;
    void SetFocus() override;
    wxTextCtrl* Control() const { return m_control; }

private:
    wxTextCtrl* m_control;
};
