// Ending a dialog window the way both dialog bases do: a modal dialog ends
// its modal loop with the result, a modeless one keeps the result as its
// return code and hides.
#pragma once

#include <wx/dialog.h>

inline void EndDialogWindow(wxDialog& dialog, int result)
{
    if (dialog.IsModal()) {
        dialog.EndModal(result);
    } else {
        dialog.SetReturnCode(result);
        dialog.Hide();
    }
}
