// Date and time entry checks with their messages.
#include "ui/date_entry.h"

#include "ui/validator_feedback.h"

namespace {
// The Check functions answer with a message id, 0 meaning that the text is valid. This turns that
// answer into the validators' 1 or 0, so the sense is reversed here.
int Report(int messageId, IEditControl* edit, int quiet)
{
    if (messageId == 0)
        return 1;
    if (!quiet)
        RefuseWithId(edit, messageId);
    return 0;
}
} // namespace

int ValidateAndLoadDate(CString* text, IEditControl* edit, short* year, short* month, short* day, int quiet)
{
    return Report(CheckDateText(*text, DateTextForm::Entry, year, month, day), edit, quiet);
}

int ValidateDate(CString* text, IEditControl* edit)
{
    // Search form with null pointers: the date is only checked, no parts are loaded, and a refusal
    // is shown because quiet is 0.
    return Report(CheckDateText(*text, DateTextForm::Search, nullptr, nullptr, nullptr), edit, 0);
}

int ValidateAndLoadTime(CString* text, IEditControl* edit, short* hour, short* minute, int quiet)
{
    return Report(CheckTimeText(*text, hour, minute), edit, quiet);
}

int ValidateAndLoadTime(CString* text, IEditControl* edit, short* hour, short* minute, short* second, int quiet)
{
    return Report(CheckTimeTextWithSeconds(*text, hour, minute, second), edit, quiet);
}

int ValidateTime(CString* text, IEditControl* edit) { return ValidateAndLoadTime(text, edit, nullptr, nullptr, 0); }

int ValidateAndLoadDateTime(CString* text, IEditControl* edit, short* year, short* month, short* day, short* hour,
                            short* minute, int quiet)
{
    return Report(CheckDateTimeText(*text, year, month, day, hour, minute, nullptr), edit, quiet);
}

int ValidateAndLoadDateTime(CString* text, IEditControl* edit, short* year, short* month, short* day, short* hour,
                            short* minute, short* second, int quiet)
{
    // The overload without seconds passes null for them. A caller of this overload who doesn't
    // want the seconds still has a place passed, so the two calls stay distinct for
    // CheckDateTimeText.
    short ignored = 0;
    return Report(CheckDateTimeText(*text, year, month, day, hour, minute, second ? second : &ignored), edit, quiet);
}

int ValidateDateTime(CString* text, IEditControl* edit)
{
    // Splits at the first blank: "5/6/2024 14:30" has it at 8, giving "5/6/2024" and "14:30".
    // Without a blank the time is empty and still goes through ValidateTime.
    const int blank = text->Find(' ');
    CString date = blank < 0 ? *text : text->Left(blank);
    CString time = blank < 0 ? CString() : text->Mid(blank + 1);
    // A refused date ends the check, so the time cannot add a second message.
    if (!ValidateDate(&date, edit))
        return 0;
    return ValidateTime(&time, edit);
}
