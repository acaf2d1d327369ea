// The validators' message boxes and focus.
#include "ui/validator_feedback.h"

#include "common/tmv_error.h"
#include "common/tmv_string.h"
#include "platform/message_box.h"

#include <cstring>

// Turns a validator's refusal into a message box and a focused control. The table text is fetched
// by id, its places are filled here with texts that are already formatted, and RefuseWith shows
// the box, moves the focus and returns 0 for the validator to pass on.
CString FillPlaces(const CString& pattern, std::initializer_list<CString> args)
{
    CString out;
    auto next = args.begin();
    const std::string_view p = pattern.view();
    for (size_t i = 0; i < p.size(); ++i) {
        if (p[i] != '%' || i + 1 >= p.size()) {
            out += p[i];
            continue;
        }
        if (p[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // A conversion: flags, width and length letters, then its kind.
        size_t j = i + 1;
        // Width, flags and length are skipped and not applied: "%5ld" filled with "12" gives "12".
        while (j < p.size() && std::strchr("-+ #0123456789.lhz", p[j]))
            ++j;
        if (j < p.size() && std::strchr("sdicuxX", p[j])) {
            // A place with no text left is dropped: "%s of %s" with just "3" gives "3 of ".
            if (next != args.end())
                out += *next++;
            i = j;
            continue;
        }
        out += p[i];
    }
    return out;
}

CString ValidatorMessage(int id, std::initializer_list<CString> args)
{
    return FillPlaces(CTMVString(id, 1), args);
}

void ShowValidatorBox(const CString& text)
{
    CTMVString caption(IDS_ERROR_CAPTION, 1);
    ShowMessageBox(GetActiveWindow(), text, caption, MB_OK | MB_ICONERROR);
}

void FocusEdit(IEditControl* edit)
{
    if (!edit)
        return;
    edit->SetSel(0, -1);
    edit->SetFocus();
}

int RefuseWith(IEditControl* edit, const CString& text)
{
    ShowValidatorBox(text);
    FocusEdit(edit);
    return 0;
}

int RefuseWithId(IEditControl* edit, int id, std::initializer_list<CString> args)
{
    return RefuseWith(edit, ValidatorMessage(id, args));
}

CString IntText(long long value)
{
    CString text;
    text.Format("%lld", value);
    return text;
}
