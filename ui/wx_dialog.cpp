// The dialog base: building from the template, data exchange, OK/Cancel by
// the control ids 1 and 2, and context help.
#include "ui/wx_dialog.h"

#include "ui/wx_cell_editor.h"
#include "ui/wx_dialog_end.h"

#include "ui/wx_text.h"
#include "ui/ui_thread_check.h"

#include <wx/button.h>
#include <wx/log.h>
#include <wx/sizer.h>

// Takes a dialog from creation through modal or modeless display to its end, and routes its keys,
// buttons and help requests. DoModal and CreateModeless both go through EnsureBuilt, which creates
// the window once, has the derived class make the controls and calls OnInitDialog to load them
// from the members. By default OK saves the controls through UpdateData and ends the dialog only
// if that succeeds, while Cancel, Escape and closing the window end it without saving. The help
// map is shared by all dialogs, and each looks up its help id there during initialisation.
CHelpListArray CXDialog::m_dwHelpMap;

// Only stores the arguments. The window is made later in EnsureBuilt, because a virtual
// BuildTemplate called from a base constructor would not reach the derived class.
CXDialog::CXDialog(UINT templateId, wxWindow* parent)
    : m_nTemplateId(templateId), m_pParentWnd(parent), m_nHelpId(static_cast<int>(templateId))
{
}

// With a name instead of an id, the template id and help id stay 0; the window then gets wxID_ANY
// and carries the name as its window name.
CXDialog::CXDialog(const char* templateName, wxWindow* parent)
    : m_strTemplateName(templateName), m_pParentWnd(parent)
{
}

CXDialog::CXDialog(UINT templateId, const CConnectionHolder* holder, wxWindow* parent)
    : m_holder(holder), m_nTemplateId(templateId), m_pParentWnd(parent),
      m_nHelpId(static_cast<int>(templateId))
{
}

CXDialog::CXDialog(const char* templateName, const CConnectionHolder* holder, wxWindow* parent)
    : m_holder(holder), m_strTemplateName(templateName), m_pParentWnd(parent)
{
}

CXDialog::CXDialog() = default;

CXDialog::~CXDialog() = default;

void CXDialog::SetHolder(const CConnectionHolder* holder)
{
    m_holder = CConnectionHolder(holder);
}

void CXDialog::DisplayHelp(UINT context, wxWindow* window)
{
    OpenHelpContext(static_cast<int>(context), HwndOf(window));
}

bool CXDialog::EnsureBuilt(wxWindow* parent)
{
    if (!CheckWindowThread("dialog"))
        return false;
    if (m_bBuilt) {
        // A dialog already on screen is left alone, so that input in its controls is not lost.
        if (IsShown())
            return true;
        // Shown again: the controls are made anew from the template and set
        // up from the members, as a freshly created dialog window would be.
        DestroyChildren();
        // Drops the sizer laid out for the destroyed controls before BuildTemplate installs a new
        // one.
        SetSizer(nullptr);
        BuildTemplate();
        if (GetSizer())
            GetSizer()->SetSizeHints(this);
        m_nResult = 0;
        OnInitDialog();
        return true;
    }
    if (parent)
        m_pParentWnd = parent;
    // The context help style takes effect only if it is set before Create.
    SetExtraStyle(GetExtraStyle() | wxDIALOG_EX_CONTEXTHELP | wxWS_EX_VALIDATE_RECURSIVELY);
    const wxWindowID id = m_nTemplateId ? static_cast<wxWindowID>(m_nTemplateId) : wxID_ANY;
    if (!wxDialog::Create(m_pParentWnd, id, wxString(), wxDefaultPosition, wxDefaultSize,
                          wxDEFAULT_DIALOG_STYLE, m_strTemplateName.IsEmpty()
                                                      ? wxString(wxDialogNameStr)
                                                      : WxText(m_strTemplateName)))
        return false;
    // Set only after Create has succeeded, so a failed attempt can be repeated. BindEvents runs on
    // this path alone; binding again at each rebuild would call the handlers twice.
    m_bBuilt = true;
    BindEvents();
    BuildTemplate();
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    // Cleared before OnInitDialog, so a result set by an EndDialog call in there is kept.
    m_nResult = 0;
    OnInitDialog();
    return true;
}

void CXDialog::BindEvents()
{
    Bind(wxEVT_CHAR_HOOK, &CXDialog::OnCharHook, this);
    Bind(wxEVT_BUTTON, &CXDialog::OnButton, this);
    Bind(wxEVT_CLOSE_WINDOW, &CXDialog::OnCloseWindow, this);
    Bind(wxEVT_HELP, &CXDialog::OnHelpEvent, this);
}

int CXDialog::DoModal()
{
    // -1 differs from IDOK (1) and IDCANCEL (2), so callers can tell a failed creation from a
    // choice.
    if (!EnsureBuilt(nullptr))
        return -1;
    CentreOnParent();
    return ShowModal();
}

BOOL CXDialog::CreateModeless(wxWindow* parent)
{
    if (!EnsureBuilt(parent))
        return FALSE;
    Show();
    return TRUE;
}

void CXDialog::EndDialog(int result)
{
    m_nResult = result;
    EndDialogWindow(*this, result);
}

BOOL CXDialog::UpdateData(BOOL saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    try {
        DoDataExchange(&dx);
        // Finish can refuse a waiting integer by throwing, so it must stay inside the try block.
        dx.Finish();
    } catch (const CDataExchangeFailure&) {
        return FALSE;
    }
    return TRUE;
}

BOOL CXDialog::OnInitDialog()
{
    UpdateData(FALSE);
    m_nHelpId = MapHelpId(m_dwHelpMap, m_nHelpId);
    return TRUE;
}

void CXDialog::DoDataExchange(CDataExchange*)
{
}

void CXDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CXDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

LRESULT CXDialog::OnCommandHelp(WPARAM, LPARAM lParam)
{
    const int context = CommandHelpContext(static_cast<int>(lParam), m_nHelpId);
    if (context == 0)
        return 0;
    OpenHelpContext(context, HwndOf(this));
    return 1;
}

void CXDialog::OnCharHook(wxKeyEvent& event)
{
    // A cell editor keeps Return and Escape: they end the edit, not the dialog.
    switch (RouteKeyToCellEditor(FindFocus(), event)) {
    case CellEditorKeyRoute::Taken:
        return;
    // Skip passes the key on to the editor; returning here keeps Escape from reaching OnCancel
    // below.
    case CellEditorKeyRoute::ToEditor:
        event.Skip();
        return;
    case CellEditorKeyRoute::NoEditor:
        break;
    }
    const int key = event.GetKeyCode();
    switch (DecideHelpKey(key == WXK_F1, key == WXK_HELP, event.ShiftDown())) {
    case HelpKeyAction::OpenHelp:
        DisplayHelp(static_cast<UINT>(m_nHelpId), this);
        return;
    case HelpKeyAction::Swallow:
        return;
    case HelpKeyAction::PassOn:
        break;
    }
    // Handled here, so Escape cancels even in a dialog that has no Cancel button.
    if (key == WXK_ESCAPE) {
        OnCancel();
        return;
    }
    event.Skip();
}

void CXDialog::OnButton(wxCommandEvent& event)
{
    // Button events travel up from the controls to the dialog. Other ids are skipped so that
    // further handlers still see them.
    if (event.GetId() == IDOK)
        OnOK();
    else if (event.GetId() == IDCANCEL)
        OnCancel();
    else
        event.Skip();
}

void CXDialog::OnCloseWindow(wxCloseEvent&)
{
    // The window is ended or hidden but not destroyed, so the same object can be shown again.
    OnCancel();
}

void CXDialog::OnHelpEvent(wxHelpEvent&)
{
    OnCommandHelp(0, 0);
}

void DisableAllDialogItems(wxWindow* dialog)
{
    if (!dialog)
        return;
    for (wxWindow* child : dialog->GetChildren()) {
        // Dialogs owned by this one are also among its children and must stay usable.
        if (child->IsTopLevel())
            continue;
        if (child->GetId() != IDOK && child->GetId() != IDCANCEL)
            child->Disable();
    }
}
