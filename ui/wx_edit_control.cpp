// Edit control of the validators on wxTextCtrl.
#include "ui/wx_edit_control.h"

#include "ui/wx_text.h"

#include <wx/textctrl.h>

// Passes text, selection and focus calls to a wxTextCtrl, and without one reads as empty and
// ignores the rest.
CString CWxEditControl::GetText() const
{
    return m_control ? TextFromWx(m_control->GetValue()) : CString();
}

void CWxEditControl::SetText(const char* text)
{
    if (m_control)
        m_control->ChangeValue(WxText(text));
}

void CWxEditControl::SetSel(int start, int end)
{
    if (!m_control)
        return;
    // 0 and -1 mean the whole text; any other negative end, as in (3, -1), reaches to the last
    // position.
    if (start == 0 && end == -1)
        m_control->SelectAll();
    else
        m_control->SetSelection(start, end < 0 ? m_control->GetLastPosition() : end);
}

void CWxEditControl::SetFocus()
{
    if (m_control)
        m_control->SetFocus();
}
