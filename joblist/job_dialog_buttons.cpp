// The OK and Cancel row of the job commands' dialogs.
#include "joblist/job_dialog_buttons.h"

#include "platform/wintypes.h"

#include <wx/button.h>
#include <wx/sizer.h>

wxSizer* JobDialogButtons(wxWindow* parent, bool cancel)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->AddStretchSpacer();
    auto* ok = new wxButton(parent, IDOK, "OK");
    ok->SetDefault();
    row->Add(ok, 0, wxRIGHT, cancel ? 8 : 0);
    if (cancel) row->Add(new wxButton(parent, IDCANCEL, "Cancel"));
    return row;
}
