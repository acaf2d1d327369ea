// The printer object's decisions on the print dialog's answers.
#include "ui/print_choice.h"

#include "common/resource_format.h"

namespace {
constexpr int IDS_PRINT_FAILED = 29601;
constexpr int IDS_PRINT_WHOLE_LIST = 29610;
constexpr int IDS_PRINT_PAGES_RANGES = 29611;
constexpr int IDS_PRINT_PAGES_SOME_SHEETS = 29612;
constexpr int IDS_PRINT_PAGES_CURRENT = 29613;
}

CString WholeListNotice(const PrintPagesChoice& choice)
{
    if (choice.WholeList())
        return CString();
    // The first thing the dialog narrowed is named; all of them are undone.
    CString asked;
    if (!choice.ranges.IsEmpty())
        asked = FormatStringId(IDS_PRINT_PAGES_RANGES, {choice.ranges});
    else if (choice.currentOrSelection)
        asked = FormatStringId(IDS_PRINT_PAGES_CURRENT, {});
    else
        asked = FormatStringId(IDS_PRINT_PAGES_SOME_SHEETS, {});
    return FormatStringId(IDS_PRINT_WHOLE_LIST, {asked});
}

CString PrintFailedText(const CString& documentName, const CString& reason)
{
    CString text = FormatStringId(IDS_PRINT_FAILED, {documentName});
    CString why = reason;
    why.Trim();
    if (!why.IsEmpty()) {
        text += " " + why;
        // The toolkit's reasons end without a full stop.
        const char last = why[why.GetLength() - 1];
        if (last != '.' && last != '!' && last != '?')
            text += '.';
    }
    return text;
}
