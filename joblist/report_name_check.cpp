// The report tree's label edit: the name check (see the header).
#include "joblist/report_name_check.h"

#include "common/resource_format.h"
#include "joblist/job_dialog_texts.h"
#include "joblist/report_list_store.h"

namespace {
constexpr int IDS_STRING_TOO_SHORT = 25645;
}  // namespace

bool CheckReportName(const char* typed, CString* name, CString* reason)
{
    reason->Empty();
    if (NormalizeReportName(typed, name))
        return true;
    // The refusal carries no cause, so the text is trimmed again to tell which limit was missed;
    // null counts as empty. Blanks alone report a minimum of 1 and a length of 0, a refused
    // 60-letter name reports 50 and 60.
    CString text(typed ? typed : "");
    text.Trim();
    if (text.IsEmpty()) {
        *reason = FormatStringId(IDS_STRING_TOO_SHORT, {NumberText(1), NumberText(0)});
        return false;
    }
    *reason = FillResourceText(JobDialogText(IDS_VALUE_TOO_LONG),
                               {NumberText(REPORT_NAME_CHARS), NumberText(text.GetLength())});
    return false;
}
