// Data exchange between dialog members and toolkit controls.
#include "ui/wx_data_exchange.h"

#include "common/resource_format.h"
#include "common/tmv_error.h"
#include "common/tmv_string.h"
#include "ui/wx_text.h"

#include <wx/checkbox.h>
#include <wx/ctrlsub.h>
#include <wx/datectrl.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>
#include <wx/window.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {
// Moves values between variables and dialog controls, in the direction m_bSaveAndValidate picks,
// and stops a save at the first refused value. The DDX functions find their control through
// PrepareCtrl, which records its id, so a check called right after refers to that control. A
// refusal shows a message, focuses the recorded control and throws, so no later step runs. An
// integer too large for int is not refused at once: its id waits in m_idOutOfRange until
// DDV_MinMaxInt, the lookup of another control or Finish settles it.
constexpr int IDS_ENTER_INTEGER = 29602;
constexpr int IDS_ENTER_INTEGER_RANGE = 29603;
constexpr int IDS_ENTER_MAX_CHARS = 29604;

// Does not return: Fail throws, and callers rely on that to leave their value untouched. The
// message comes first, so the focus is set after the box has closed.
void Refuse(CDataExchange* pDX, const CString& text)
{
    CommonMessageBox(text, IDS_ERROR_CAPTION, MB_OK | MB_ICONEXCLAMATION);
    pDX->Fail();
}

// An integer beyond the 32-bit range without a range check of its own is
// refused as no integer at all.
void RefusePendingOutOfRange(CDataExchange* pDX)
{
    if (pDX->m_idOutOfRange == 0) return;
    // Fail focuses m_idLastControl, so the waiting integer's id goes there before the refusal.
    pDX->m_idLastControl = pDX->m_idOutOfRange;
    pDX->m_idOutOfRange = 0;
    Refuse(pDX, CTMVString(IDS_ENTER_INTEGER, 1));
}
}

void CDataExchange::Finish() { RefusePendingOutOfRange(this); }

wxWindow* CDataExchange::PrepareCtrl(int id)
{
    // Looking up another control means that no range check followed the waiting integer, so it is
    // refused here, before the new control is read.
    if (m_idOutOfRange != 0 && id != m_idOutOfRange) RefusePendingOutOfRange(this);
    m_idLastControl = id;
    return m_pDlgWnd ? m_pDlgWnd->FindWindow(id) : nullptr;
}

void CDataExchange::Fail()
{
    if (m_pDlgWnd && m_idLastControl)
        if (wxWindow* ctrl = m_pDlgWnd->FindWindow(m_idLastControl)) {
            ctrl->SetFocus();
            if (auto* text = dynamic_cast<wxTextCtrl*>(ctrl))
                text->SelectAll();
        }
    // The exception leaves DoDataExchange at once; members saved by earlier steps keep their new
    // values.
    throw CDataExchangeFailure{};
}

void DDX_Text(CDataExchange* pDX, int id, CString& value)
{
    wxWindow* ctrl = pDX->PrepareCtrl(id);
    if (!ctrl)
        return;
    if (auto* text = dynamic_cast<wxTextCtrl*>(ctrl)) {
        // ChangeValue, unlike SetValue, sends no text event, so loading a field does not look like
        // typing.
        if (pDX->m_bSaveAndValidate)
            value = TextFromWx(text->GetValue());
        else
            text->ChangeValue(WxText(value));
    } else if (pDX->m_bSaveAndValidate) {
        value = TextFromWx(ctrl->GetLabel());
    } else {
        ctrl->SetLabel(WxText(value));
    }
}

void DDX_TextStoredAsTyped(CDataExchange* pDX, int id, CString& value)
{
    if (pDX->m_bSaveAndValidate) {
        if (auto* text = dynamic_cast<wxTextCtrl*>(pDX->PrepareCtrl(id))) {
            // The check needs the text as wxWidgets holds it, before conversion, and runs before
            // DDX_Text so that a refusal leaves value as it was.
            const CString refusal = CodePageRefusal(text->GetValue());
            if (!refusal.IsEmpty()) Refuse(pDX, refusal);
        }
    }
    DDX_Text(pDX, id, value);
}

void DDX_Text(CDataExchange* pDX, int id, int& value)
{
    CString text;
    if (!pDX->m_bSaveAndValidate)
        text.Format("%d", value);
    DDX_Text(pDX, id, text);
    if (!pDX->m_bSaveAndValidate)
        return;
    text.Trim();
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an old ERANGE would spoil the test
    // below.
    errno = 0;
    const long number = std::strtol(text, &end, 10);
    // The whole trimmed text must be a number: " 12 " passes, "12a" stops at the "a" and is
    // refused.
    if (text.IsEmpty() || *end)
        Refuse(pDX, CTMVString(IDS_ENTER_INTEGER, 1));
    // Both tests are needed: with a 64-bit long, 3000000000 parses without ERANGE and only the
    // INT_MAX comparison catches it; with a 32-bit long, strtol clamps and sets ERANGE.
    if (errno == ERANGE || number < INT_MIN || number > INT_MAX) {
        // A number, but past what the field can hold: the range check that
        // follows says which numbers it takes.
        value = number < 0 ? INT_MIN : INT_MAX;
        pDX->m_idOutOfRange = id;
        return;
    }
    value = static_cast<int>(number);
}

void DDX_Check(CDataExchange* pDX, int id, int& value)
{
    auto* box = dynamic_cast<wxCheckBox*>(pDX->PrepareCtrl(id));
    if (!box)
        return;
    if (pDX->m_bSaveAndValidate)
        value = box->GetValue() ? 1 : 0;
    else
        box->SetValue(value != 0);
}

void DDX_CBIndex(CDataExchange* pDX, int id, int& index)
{
    auto* items = dynamic_cast<wxItemContainer*>(pDX->PrepareCtrl(id));
    if (!items)
        return;
    // An index outside the list clears the selection: with three entries, both -1 and 3 select
    // nothing.
    if (pDX->m_bSaveAndValidate)
        index = items->GetSelection();
    else
        items->SetSelection(index >= 0 && index < static_cast<int>(items->GetCount()) ? index : wxNOT_FOUND);
}

void DDX_CBString(CDataExchange* pDX, int id, CString& value)
{
    auto* items = dynamic_cast<wxItemContainer*>(pDX->PrepareCtrl(id));
    if (!items)
        return;
    if (pDX->m_bSaveAndValidate)
        value = TextFromWx(items->GetStringSelection());
    else
        items->SetStringSelection(WxText(value));
}

void DDX_LBIndex(CDataExchange* pDX, int id, int& index)
{
    DDX_CBIndex(pDX, id, index);
}

void DDX_DateTimeCtrl(CDataExchange* pDX, int id, DateTimeParts& value)
{
    wxWindow* ctrl = pDX->PrepareCtrl(id);
    // Each picker writes only its own half of value, and a date picker without a valid date leaves
    // it unchanged.
    if (auto* date = dynamic_cast<wxDatePickerCtrl*>(ctrl)) {
        if (pDX->m_bSaveAndValidate) {
            const wxDateTime d = date->GetValue();
            if (d.IsValid()) {
                value.year = d.GetYear();
                // wxDateTime counts months from 0 and DateTimeParts from 1, so March is 2 there
                // and 3 here; loading subtracts the 1 again.
                value.month = d.GetMonth() + 1;
                value.day = d.GetDay();
            }
        } else {
            date->SetValue(wxDateTime(static_cast<wxDateTime::wxDateTime_t>(value.day),
                                      static_cast<wxDateTime::Month>(value.month - 1), value.year));
        }
    } else if (auto* time = dynamic_cast<wxTimePickerCtrl*>(ctrl)) {
        if (pDX->m_bSaveAndValidate) {
            time->GetTime(&value.hour, &value.minute, &value.second);
        } else {
            time->SetTime(value.hour, value.minute, value.second);
        }
    }
}

void DDV_MaxChars(CDataExchange* pDX, const CString& value, int maxChars)
{
    if (pDX->m_bSaveAndValidate && value.GetLength() > maxChars) {
        Refuse(pDX, FormatStringId(IDS_ENTER_MAX_CHARS, {NumberText(maxChars)}));
    }
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minValue, int maxValue)
{
    const bool outOfRange = pDX->m_idOutOfRange != 0 && pDX->m_idOutOfRange == pDX->m_idLastControl;
    if (outOfRange) pDX->m_idOutOfRange = 0;
    // The flag counts as well as the value, which was clamped: 3000000000 became INT_MAX and would
    // pass a check whose maxValue is INT_MAX.
    if (pDX->m_bSaveAndValidate && (outOfRange || value < minValue || value > maxValue)) {
        Refuse(pDX, FormatStringId(IDS_ENTER_INTEGER_RANGE, {NumberText(minValue), NumberText(maxValue)}));
    }
}
