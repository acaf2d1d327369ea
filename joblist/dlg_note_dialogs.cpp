// The priority-and-note and sticky note dialogs.
#include "joblist/dlg_note_dialogs.h"

#include "joblist/job_dialog_buttons.h"

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace {

wxTextCtrl* NoteEdit(wxWindow* parent)
{
    auto* edit = new wxTextCtrl(parent, IDC_NOTE_TEXT, wxString(), wxDefaultPosition, wxSize(360, 120),
                                wxTE_MULTILINE);
    // The toolkit's multi-line edit has no length limit of its own: a text
    // past the limit is cut back as it is typed or pasted.
    edit->Bind(wxEVT_TEXT, [edit](wxCommandEvent& event) {
        const wxString value = edit->GetValue();
        if (value.length() > size_t(kMaxNoteChars)) {
            const long at = edit->GetInsertionPoint();
            edit->ChangeValue(value.Left(kMaxNoteChars));
            edit->SetInsertionPoint(std::min<long>(at, kMaxNoteChars));
        }
        event.Skip();
    });
    return edit;
}

}  // namespace

CDlgPriorityAndNote::CDlgPriorityAndNote(wxWindow* parent) : CXDialog(IDD_PRIORITY_AND_NOTE, parent) {}

void CDlgPriorityAndNote::BuildTemplate()
{
    SetTitle("Priority and note..");
    auto* all = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "Change priority to:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    row->Add(new wxTextCtrl(this, IDC_NOTE_PRIORITY, wxString(), wxDefaultPosition, wxSize(60, -1)));
    all->Add(row, 0, wxALL, 8);
    all->Add(new wxStaticText(this, wxID_ANY, "Attach note:"), 0, wxLEFT | wxRIGHT, 8);
    all->Add(NoteEdit(this), 1, wxEXPAND | wxALL, 8);
    all->Add(JobDialogButtons(this), 0, wxEXPAND | wxALL, 8);
    SetSizer(all);
}

void CDlgPriorityAndNote::DoDataExchange(CDataExchange* pDX)
{
    int priority = m_byPriority;
    DDX_Text(pDX, IDC_NOTE_PRIORITY, priority);
    DDV_MinMaxInt(pDX, priority, 1, 250);
    m_byPriority = uint8_t(priority);
    DDX_TextStoredAsTyped(pDX, IDC_NOTE_TEXT, m_strNote);
    DDV_MaxChars(pDX, m_strNote, kMaxNoteChars);
}

CDlgStickyNote::CDlgStickyNote(wxWindow* parent) : CXDialog(IDD_STICKY_NOTE, parent) {}

void CDlgStickyNote::BuildTemplate()
{
    SetTitle("Sticky note...");
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(NoteEdit(this), 1, wxEXPAND | wxALL, 8);
    all->Add(JobDialogButtons(this), 0, wxEXPAND | wxALL, 8);
    SetSizer(all);
}

void CDlgStickyNote::DoDataExchange(CDataExchange* pDX)
{
    DDX_TextStoredAsTyped(pDX, IDC_NOTE_TEXT, m_strNote);
    DDV_MaxChars(pDX, m_strNote, kMaxNoteChars);
}
