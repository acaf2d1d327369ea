// Property pages built on first display, and the sheet that routes its
// buttons to virtual operations.
#include "ui/wx_property_sheet.h"
#include "ui/wx_dialog_end.h"

#include "common/tmv_string.h"
#include "ui/help_map.h"
#include "ui/wx_cell_editor.h"
#include "ui/wx_dialog.h"
#include "ui/wx_text.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/sizer.h>

// Builds tabbed dialogs whose pages come to life in two stages: an empty window when the sheet
// attaches the page, then controls and initial data when the page is first shown. EnsureBuilt
// creates the sheet window once, adds the buttons, binds the events and attaches the waiting
// pages; before that, AddPage, SetActivePage and HideApplyButton just record what they are given.
// Leaving a page runs its OnKillActive, which can refuse. OK and Apply both go through ApplyAll,
// which passes over pages that have no controls yet.
IMPLEMENT_DYNCREATE(CXPropertyPage, CObject)
IMPLEMENT_DYNAMIC(CXPropertySheet, CObject)

CXPropertyPage::CXPropertyPage() = default;

CXPropertyPage::CXPropertyPage(UINT templateId, UINT captionId)
    : m_nTemplateId(templateId), m_nCaptionId(captionId), m_nHelpId(static_cast<int>(templateId))
{
}

CXPropertyPage::CXPropertyPage(UINT templateId, const CConnectionHolder* holder, UINT captionId)
    : m_holder(holder), m_nTemplateId(templateId), m_nCaptionId(captionId),
      m_nHelpId(static_cast<int>(templateId))
{
}

// A page made by name has no template number, so its window gets wxID_ANY and its help id starts
// at 0. The name doubles as the caption when captionId is 0.
CXPropertyPage::CXPropertyPage(const char* templateName, UINT captionId)
    : m_strTemplateName(templateName), m_nCaptionId(captionId)
{
}

CXPropertyPage::~CXPropertyPage() = default;

void CXPropertyPage::SetHolder(const CConnectionHolder* holder)
{
    m_holder = CConnectionHolder(holder);
}

CString CXPropertyPage::GetCaption() const
{
    if (m_nCaptionId)
        return CTMVString(static_cast<int>(m_nCaptionId), 1);
    return m_strTemplateName;
}

// The constructors leave the panel without a native window, because the book that must be its
// parent exists only once the sheet is built. This is the second step of that creation.
bool CXPropertyPage::CreatePage(wxWindow* book)
{
    const wxWindowID id = m_nTemplateId ? static_cast<wxWindowID>(m_nTemplateId) : wxID_ANY;
    if (!wxPanel::Create(book, id))
        return false;
    Bind(wxEVT_CHAR_HOOK, &CXPropertyPage::OnCharHook, this);
    return true;
}

bool CXPropertyPage::EnsureControls()
{
    if (m_bControls)
        return true;
    if (!GetHandle())
        return false;
    // Set before OnInitDialog runs: the UpdateData(FALSE) in there returns without loading
    // anything while this flag is false. It also keeps a nested call from building the controls
    // twice.
    m_bControls = true;
    BuildTemplate();
    if (GetSizer())
        GetSizer()->Layout();
    OnInitDialog();
    Layout();
    return true;
}

BOOL CXPropertyPage::UpdateData(BOOL saveAndValidate)
{
    // A page that was never shown has nothing to read back, so it counts as valid and its members
    // keep their values.
    if (!m_bControls)
        return TRUE;
    CDataExchange dx(this, saveAndValidate);
    // A refused field arrives as an exception, which leaves DoDataExchange at that point, so the
    // fields after it are not exchanged.
    try {
        DoDataExchange(&dx);
        dx.Finish();
    } catch (const CDataExchangeFailure&) {
        return FALSE;
    }
    return TRUE;
}

BOOL CXPropertyPage::OnInitDialog()
{
    UpdateData(FALSE);
    // The mapped id replaces the original one, so this must run once per page; EnsureControls sees
    // to that.
    m_nHelpId = MapHelpId(CXDialog::m_dwHelpMap, m_nHelpId);
    return TRUE;
}

void CXPropertyPage::DoDataExchange(CDataExchange*)
{
}

BOOL CXPropertyPage::OnKillActive()
{
    const BOOL ok = UpdateData(TRUE);
    SetInvalid(ok ? 0 : 1);
    return ok;
}

void CXPropertyPage::SetModified(BOOL changed)
{
    m_bModified = changed ? TRUE : FALSE;
    // The page's direct parent is the book, so the sheet is found by walking up. A page without a
    // window has no parent and just keeps the flag, which EnsureBuilt picks up through
    // UpdateApplyButton.
    for (wxWindow* w = GetParent(); w; w = w->GetParent())
        if (auto* sheet = dynamic_cast<CXPropertySheet*>(w)) {
            sheet->UpdateApplyButton();
            break;
        }
}

// By default Apply runs the page's OnOK, so an OnOK override is called on every Apply as well as
// on OK, and must bear repeated calls.
BOOL CXPropertyPage::OnApply()
{
    OnOK();
    return TRUE;
}

LRESULT CXPropertyPage::OnCommandHelp(WPARAM, LPARAM lParam)
{
    const int context = CommandHelpContext(static_cast<int>(lParam), m_nHelpId);
    if (context == 0)
        return 0;
    OpenHelpContext(context, HwndOf(this));
    return 1;
}

void CXPropertyPage::OnCharHook(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    switch (DecideHelpKey(key == WXK_F1, key == WXK_HELP, event.ShiftDown())) {
    case HelpKeyAction::OpenHelp:
        OpenHelpContext(m_nHelpId, HwndOf(this));
        return;
    case HelpKeyAction::Swallow:
        return;
    case HelpKeyAction::PassOn:
        // Skipping lets the key travel on to the sheet's own OnCharHook; the other two outcomes
        // consume it here.
        event.Skip();
        return;
    }
}

CXPropertySheet::CXPropertySheet(UINT captionId, wxWindow* parent, UINT selectPage)
    : m_strCaption(CTMVString(static_cast<int>(captionId), 1)), m_pParentWnd(parent),
      m_nStartPage(selectPage)
{
}

CXPropertySheet::CXPropertySheet(const char* caption, wxWindow* parent, UINT selectPage)
    : m_strCaption(caption), m_pParentWnd(parent), m_nStartPage(selectPage)
{
}

// Attached pages are child windows of the book, and wxWidgets destroys them with it; deleting them
// here as well would free them twice.
CXPropertySheet::~CXPropertySheet()
{
    // Pages never given a window are still ours.
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (!m_attached[i])
            delete m_pages[i];
}

void CXPropertySheet::AddPage(CXPropertyPage* page)
{
    if (!page)
        return;
    m_pages.push_back(page);
    // Both vectors share one index, so they must grow together.
    m_attached.push_back(false);
    if (m_bBuilt)
        AttachPage(page);
}

void CXPropertySheet::AttachPage(CXPropertyPage* page)
{
    // The flag makes a second call for the same page harmless. It is set only after the window was
    // created, so a page whose creation failed stays owned by the sheet.
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i] == page && !m_attached[i] && page->CreatePage(GetBookCtrl())) {
            m_attached[i] = true;
            GetBookCtrl()->AddPage(page, WxText(page->GetCaption()));
        }
}

CXPropertyPage* CXPropertySheet::GetPage(int index) const
{
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
}

int CXPropertySheet::GetActiveIndex() const
{
    if (!m_bBuilt)
        return static_cast<int>(m_nStartPage);
    wxWindow* current = GetBookCtrl()->GetCurrentPage();
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i] == current)
            return static_cast<int>(i);
    return -1;
}

CXPropertyPage* CXPropertySheet::GetActivePage() const
{
    return GetPage(GetActiveIndex());
}

BOOL CXPropertySheet::SetActivePage(int index)
{
    if (!m_bBuilt) {
        // Stored unchecked, since pages may still be added. EnsureBuilt replaces an index outside
        // the list by 0; -1 becomes the largest UINT and so falls back too.
        m_nStartPage = static_cast<UINT>(index);
        return TRUE;
    }
    CXPropertyPage* page = GetPage(index);
    if (!page)
        return FALSE;
    const int bookIndex = GetBookCtrl()->FindPage(page);
    if (bookIndex == wxNOT_FOUND)
        return FALSE;
    // SetSelection raises the book's change events, so the page being left is asked through
    // OnPageChanging.
    GetBookCtrl()->SetSelection(static_cast<size_t>(bookIndex));
    page->EnsureControls();
    page->OnSetActive();
    return TRUE;
}

bool CXPropertySheet::EnsureBuilt(wxWindow* parent)
{
    if (m_bBuilt)
        return true;
    if (parent)
        m_pParentWnd = parent;
    // wxWidgets needs this extra style in place before Create for the caption's help button to
    // appear.
    SetExtraStyle(GetExtraStyle() | wxDIALOG_EX_CONTEXTHELP);
    if (!wxPropertySheetDialog::Create(m_pParentWnd, wxID_ANY, WxText(m_strCaption)))
        return false;
    // Set before the pages are attached, because UpdateApplyButton below does nothing while it is
    // false.
    m_bBuilt = true;
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, IDOK, _("OK")), 0, wxALL, 4);
    buttons->Add(new wxButton(this, IDCANCEL, _("Cancel")), 0, wxALL, 4);
    auto* apply = new wxButton(this, ID_APPLY_NOW, _("&Apply"));
    buttons->Add(apply, 0, wxALL, 4);
    GetInnerSizer()->Add(buttons, 0, wxEXPAND | wxALL, 4);
    apply->Show(!m_bHideApply);
    Bind(wxEVT_BUTTON, &CXPropertySheet::OnButton, this);
    Bind(wxEVT_CHAR_HOOK, &CXPropertySheet::OnCharHook, this);
    Bind(wxEVT_CLOSE_WINDOW, &CXPropertySheet::OnCloseWindow, this);
    GetBookCtrl()->Bind(wxEVT_BOOKCTRL_PAGE_CHANGING, &CXPropertySheet::OnPageChanging, this);
    GetBookCtrl()->Bind(wxEVT_BOOKCTRL_PAGE_CHANGED, &CXPropertySheet::OnPageChanged, this);
    for (CXPropertyPage* page : m_pages)
        AttachPage(page);
    UpdateApplyButton();
    const int start = m_nStartPage < m_pages.size() ? static_cast<int>(m_nStartPage) : 0;
    if (CXPropertyPage* first = GetPage(start)) {
        first->EnsureControls();
        // ChangeSelection sends no events, so no page is asked to leave and OnPageChanged does not
        // run; controls and OnSetActive are therefore handled by hand here.
        GetBookCtrl()->ChangeSelection(static_cast<size_t>(GetBookCtrl()->FindPage(first)));
        first->OnSetActive();
    }
    // Comes last so that the dialog is sized with the first page's controls in place.
    LayoutDialog();
    return true;
}

int CXPropertySheet::DoModal()
{
    if (!EnsureBuilt(nullptr))
        return -1;
    return ShowModal();
}

BOOL CXPropertySheet::CreateModeless(wxWindow* parent)
{
    if (!EnsureBuilt(parent))
        return FALSE;
    Show();
    return TRUE;
}

void CXPropertySheet::EndDialog(int result)
{
    // Kept for GetResult, because a modeless sheet has no ShowModal call to return the result
    // from.
    m_nResult = result;
    EndDialogWindow(*this, result);
}

bool CXPropertySheet::ApplyAll()
{
    // Only the active page is validated here; leaving a page runs the same check in
    // OnPageChanging.
    if (CXPropertyPage* active = GetActivePage())
        if (!active->OnKillActive())
            return false;
    for (size_t i = 0; i < m_pages.size(); ++i) {
        CXPropertyPage* page = m_pages[i];
        if (!page->HasControls())
            continue;
        // There is no rollback: if the third page refuses, the first two have already been
        // applied. The refusing page is brought to the front and the sheet stays open.
        if (!page->OnApply()) {
            SetActivePage(static_cast<int>(i));
            return false;
        }
    }
    return true;
}

void CXPropertySheet::OnApplyNow()
{
    if (!ApplyAll())
        return;
    // Reached only when no page refused, so after a refusal the modified flags, and with them the
    // Apply button, stay as they were.
    for (CXPropertyPage* page : m_pages)
        page->SetModified(FALSE);
    UpdateApplyButton();
}

void CXPropertySheet::HideApplyButton(bool hide)
{
    m_bHideApply = hide;
    if (wxWindow* apply = m_bBuilt ? FindWindow(ID_APPLY_NOW) : nullptr) {
        apply->Show(!hide);
        Layout();
    }
}

void CXPropertySheet::UpdateApplyButton()
{
    if (!m_bBuilt)
        return;
    bool modified = false;
    for (CXPropertyPage* page : m_pages)
        modified = modified || page->IsModified();
    if (wxWindow* apply = FindWindow(ID_APPLY_NOW))
        apply->Enable(modified);
}

void CXPropertySheet::OnCharHook(wxKeyEvent& event)
{
    // Return and Escape in a cell editor end the edit; Escape elsewhere
    // cancels the sheet, as its Cancel button does.
    switch (RouteKeyToCellEditor(FindFocus(), event)) {
    case CellEditorKeyRoute::Taken:
        return;
    case CellEditorKeyRoute::ToEditor:
        event.Skip();
        return;
    case CellEditorKeyRoute::NoEditor:
        break;
    }
    if (event.GetKeyCode() == WXK_ESCAPE) {
        OnCancel();
        return;
    }
    event.Skip();
}

void CXPropertySheet::OnOK()
{
    if (ApplyAll())
        EndDialog(IDOK);
}

void CXPropertySheet::OnCancel()
{
    // Pages are told of the cancel without OnKillActive, so invalid input cannot keep the sheet
    // open.
    for (CXPropertyPage* page : m_pages)
        if (page->HasControls())
            page->OnCancel();
    EndDialog(IDCANCEL);
}

void CXPropertySheet::OnButton(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case ID_APPLY_NOW: OnApplyNow(); break;
    case IDOK: OnOK(); break;
    case IDCANCEL: OnCancel(); break;
    default: event.Skip(); break;
    }
}

void CXPropertySheet::OnPageChanging(wxBookCtrlEvent& event)
{
    // Book events travel up the window tree, so a book nested inside a page also reaches this
    // handler; its page numbers mean nothing to the sheet.
    if (event.GetEventObject() != GetBookCtrl()) {
        event.Skip();
        return;
    }
    CXPropertyPage* old = GetPage(event.GetOldSelection());
    if (old && old->HasControls() && !old->OnKillActive())
        event.Veto();
}

void CXPropertySheet::OnPageChanged(wxBookCtrlEvent& event)
{
    if (event.GetEventObject() != GetBookCtrl()) {
        event.Skip();
        return;
    }
    if (auto* page = dynamic_cast<CXPropertyPage*>(GetBookCtrl()->GetPage(static_cast<size_t>(event.GetSelection())))) {
        // A page opened for the first time gets its controls here; on later visits the call
        // returns at once.
        page->EnsureControls();
        page->OnSetActive();
    }
}

void CXPropertySheet::OnCloseWindow(wxCloseEvent&)
{
    // The event is not skipped, so the toolkit's own close handling stays out and the close box
    // takes the same path as Cancel.
    OnCancel();
}
