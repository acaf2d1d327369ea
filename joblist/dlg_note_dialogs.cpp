// The priority-and-note and sticky note dialogs.
#include "joblist/dlg_note_dialogs.h"

#include "joblist/job_dialog_buttons.h"
#include "common/resource_format.h"
#include "common/tmv_error.h"
#include "ui/wx_data_exchange.h"

#include <wx/clipbrd.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>

namespace {

constexpr int IDS_ENTER_MAX_CHARS = 29604;

// Says the note's limit (string 29604) when a key or a paste would pass it.
void SayNoteLimit()
{
    wxBell();
    CommonMessageBox(FormatStringId(IDS_ENTER_MAX_CHARS, {NumberText(kMaxNoteChars)}), IDS_ERROR_CAPTION,
                     MB_OK | MB_ICONEXCLAMATION);
}

// The characters a selection of the edit replaces.
long SelectedLength(const wxTextCtrl* edit)
{
    long from = 0, to = 0;
    edit->GetSelection(&from, &to);
    return to > from ? to - from : 0;
}

wxTextCtrl* NoteEdit(wxWindow* parent)
{
    auto* edit = new wxTextCtrl(parent, IDC_NOTE_TEXT, wxString(), wxDefaultPosition, wxSize(360, 120),
                                wxTE_MULTILINE);
    // The toolkit's multi-line edit has no length limit of its own.  A key
    // or a paste that would take the text past the limit is refused and the
    // limit said, before the text changes; the checks read the edit's
    // character count only, never the whole text.
    edit->Bind(wxEVT_CHAR, [edit](wxKeyEvent& event) {
        const int key = event.GetUnicodeKey();
        const bool inserts = key != WXK_NONE && !event.ControlDown() && !event.AltDown() &&
                             (key >= ' ' || key == WXK_RETURN || key == WXK_TAB) && key != WXK_DELETE;
        if (inserts && edit->GetLastPosition() - SelectedLength(edit) >= kMaxNoteChars) {
            SayNoteLimit();
            return;
        }
        event.Skip();
    });
    edit->Bind(wxEVT_TEXT_PASTE, [edit](wxClipboardTextEvent& event) {
        wxString pasted;
        if (wxTheClipboard->Open()) {
            wxTextDataObject data;
            if (wxTheClipboard->GetData(data)) pasted = data.GetText();
            wxTheClipboard->Close();
        }
        if (edit->GetLastPosition() - SelectedLength(edit) + long(pasted.length()) > kMaxNoteChars) {
            SayNoteLimit();
            return;
        }
        event.Skip();
    });
    // Whatever else reaches the edit (a value set, an input method) is cut
    // back to the limit.
    edit->Bind(wxEVT_TEXT, [edit](wxCommandEvent& event) {
        const long length = edit->GetLastPosition();
        if (length > kMaxNoteChars) {
            const long at = edit->GetInsertionPoint();
            edit->Remove(kMaxNoteChars, length);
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
