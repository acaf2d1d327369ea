// Small building blocks of the logon, password, server and common client
// dialogs: texts by string id, labelled edits, the OK/Cancel row.
#pragma once

#include "platform/wintypes.h"

#include <wx/sizer.h>
#include <wx/string.h>

class wxWindow;
class wxTextCtrl;

// The text of a string id for a window.
wxString IdText(int id);
// A label and an edit of at most `maxChars` characters in a two-column grid.
wxTextCtrl* AddLabelledEdit(wxWindow* parent, wxFlexGridSizer* grid, int labelId, int editId, int maxChars,
                            bool hidden);
// OK (1) and, when asked, Cancel (2), right-aligned.
wxSizer* OkCancelRow(wxWindow* parent, bool cancel = true);
