// Look-up of the job dialogs' texts (the table is sorted by id by the
// table generator).
#include "joblist/job_dialog_texts.h"

#include "platform/resources.h"

#include <algorithm>
#include <cstddef>

extern const ResourceString g_quilletJobDialogStrings[];
extern const std::size_t g_quilletJobDialogStrings_count;

CString JobDialogText(unsigned id)
{
    if (const char* text = FindResourceString(id)) return CString(text);
    const ResourceString* end = g_quilletJobDialogStrings + g_quilletJobDialogStrings_count;
    const ResourceString* it = std::lower_bound(g_quilletJobDialogStrings, end, id,
                                                [](const ResourceString& r, unsigned v) { return r.id < v; });
    return it != end && it->id == id ? CString(it->text) : CString();
}
