// Building blocks of the shared client dialogs.
#include "ui/wx_dialog_parts.h"

#include "common/tmv_string.h"
#include "ui/wx_text.h"

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

// Supplies texts and rows of controls for client dialogs; the new windows belong to the parent
// passed in, while the caller places the returned row in its own layout.
wxString IdText(int id)
{
    return WxText(CTMVString(id, 1));
}

wxTextCtrl* AddLabelledEdit(wxWindow* parent, wxFlexGridSizer* grid, int labelId, int editId, int maxChars,
                            bool hidden)
{
    grid->Add(new wxStaticText(parent, wxID_ANY, IdText(labelId)), 0, wxALIGN_CENTER_VERTICAL);
    auto* edit = new wxTextCtrl(parent, editId, wxString(), wxDefaultPosition, wxSize(220, -1),
                                hidden ? wxTE_PASSWORD : 0);
    // Limits what the user can type; the count is in characters.
    edit->SetMaxLength(static_cast<unsigned long>(maxChars));
    grid->Add(edit, 1, wxEXPAND);
    return edit;
}

wxSizer* OkCancelRow(wxWindow* parent, bool cancel)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->AddStretchSpacer();
    // IDOK and IDCANCEL are the ids that CXDialog::OnButton acts on.
    auto* ok = new wxButton(parent, IDOK, _("OK"));
    ok->SetDefault();
    row->Add(ok, 0, wxRIGHT, 4);
    if (cancel)
        row->Add(new wxButton(parent, IDCANCEL, _("Cancel")), 0);
    return row;
}
