// The OK and Cancel row of the job commands' dialogs.
#pragma once

class wxSizer;
class wxWindow;

// OK (1) and, when asked, Cancel (2), right-aligned.
wxSizer* JobDialogButtons(wxWindow* parent, bool cancel = true);
