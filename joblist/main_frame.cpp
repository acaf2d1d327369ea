// The main frame: menus, toolbar, enabling rules, File > Connect, and the
// window rectangle.
#include "joblist/main_frame.h"

#include <wx/menu.h>
#include <wx/mdi.h>
#include <wx/statusbr.h>

#include <iterator>
#include <utility>

#include "common/tmv_string.h"
#include "common/window_placement.h"
#include "framework/zav_client.h"
#include "joblist/quillet_ids.h"
#include "joblist/quillet_pictures.h"
#include "ui/wx_bitmap_button.h"
#include "ui/wx_text.h"

std::atomic<int> ListBusyFlag{0};

namespace {

// The text of a program string (an empty text when there is none).
wxString Text(int id) { return WxText(CTMVString(id, 1)); }

// The status-bar prompt and the tool tip of a command ("prompt\ntip").
void PromptAndTip(int command, wxString* prompt, wxString* tip)
{
    wxString text = Text(command);
    *prompt = text.BeforeFirst('\n');
    *tip = text.Contains("\n") ? text.AfterFirst('\n') : *prompt;
}

struct MenuRow {
    int command;  // 0 for a separator
    int label;
};
constexpr MenuRow kFileMenu[] = {
    {ID_FILE_NEW, 1101},        {ID_FILE_CONNECT, 1102}, {ID_FILE_CLOSE, 1103}, {0, 0},
    {ID_FILE_PRINT_SETUP, 1105}, {ID_FILE_UPLOAD_CLIENT_LOG, 1106}, {0, 0}, {ID_APP_EXIT, 1107},
};
constexpr MenuRow kHelpMenu[] = {
    {ID_HELP_CONTENTS, 1108}, {ID_HELP_USINGHELP, 1109}, {0, 0}, {ID_APP_ABOUT, 1110},
};

template <std::size_t N>
wxMenu* MakeMenu(const MenuRow (&rows)[N])
{
    auto* menu = new wxMenu;
    for (const MenuRow& r : rows) {
        if (!r.command) {
            menu->AppendSeparator();
            continue;
        }
        wxString prompt, tip;
        PromptAndTip(r.command, &prompt, &tip);
        menu->Append(WxId(r.command), Text(r.label), prompt);
    }
    return menu;
}

// The toolbar's four buttons, in the order of their pictures in bitmap 128:
// New, Print, Help Contents, Refresh.
const int kTools[] = {ID_FILE_NEW, ID_FILE_PRINT, ID_HELP_CONTENTS, ID_VIEW_REFRESH};

// Button `index`'s picture from the toolbar's strip.
wxBitmap ToolPicture(const wxBitmap& strip, int index)
{
    const wxRect place(index * QUILLET_PICTURE_SIZE, 0, QUILLET_PICTURE_SIZE, QUILLET_PICTURE_SIZE);
    if (!strip.IsOk() || place.GetRight() >= strip.GetWidth()) return wxBitmap(QUILLET_PICTURE_SIZE, QUILLET_PICTURE_SIZE);
    wxBitmap picture = strip.GetSubBitmap(place);
    picture.SetMask(new wxMask(picture, QUILLET_PICTURE_MASK));
    return picture;
}

}  // namespace

CMainFrame::CMainFrame() : CClientMDIFrame(1) {}

CMainFrame::~CMainFrame() = default;

bool CMainFrame::FileNewEnabled(long connectionStatus) { return ListBusyFlag.load() == 0 && connectionStatus == 0; }

bool CMainFrame::CloseOrExitEnabled() { return ListBusyFlag.load() == 0; }

BOOL CMainFrame::LoadFrame(CMainFrameOwner* owner, wxWindow* parent)
{
    m_pOwner = owner;
    if (CClientMDIFrame::OnCreate(parent, Text(IDR_MAINFRAME), wxDefaultPosition, wxSize(900, 640)) != 0)
        return FALSE;
    SetWindowStyleFlag(GetWindowStyleFlag() | wxDEFAULT_FRAME_STYLE);
    // The program's bitmaps: the toolbar's (128) and the report tree's (272).
    RegisterQuilletPictures();
    BuildMenus();
    if (CreateMainToolBar() != 0) return FALSE;
    BindCommands();
    RememberNormalRect();
    return TRUE;
}

void CMainFrame::BuildMenus()
{
    auto* bar = new wxMenuBar;
    bar->Append(MakeMenu(kFileMenu), Text(IDS_QUILLET_MENU_FILE));
    bar->Append(MakeMenu(kHelpMenu), Text(IDS_QUILLET_MENU_HELP));
    SetMenuBar(bar);
}

int CMainFrame::CreateMainToolBar()
{
    // The toolkit keeps window ids below 32767, so the bar's standard id
    // (59392) is not its window id.
    wxToolBar* bar = CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT | wxTB_TOP, wxID_ANY);
    if (!bar) return -1;
    bar->SetToolBitmapSize(wxSize(QUILLET_PICTURE_SIZE, QUILLET_PICTURE_SIZE));
    const wxBitmap strip = FindBitmapResource(QUILLET_TOOLBAR_BITMAP);
    for (int i = 0; i < int(std::size(kTools)); ++i) {
        const int command = kTools[i];
        wxString prompt, tip;
        PromptAndTip(command, &prompt, &tip);
        bar->AddTool(WxId(command), tip, ToolPicture(strip, i), tip, wxITEM_NORMAL);
        bar->SetToolLongHelp(WxId(command), prompt);
    }
    if (!bar->Realize()) return -1;
    m_pToolBar = bar;
    return 0;
}

void CMainFrame::BindCommands()
{
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnCloseWindow, this);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnFileConnect(); }, WxId(ID_FILE_CONNECT));
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        if (wxMDIChildFrame* child = GetActiveChild()) child->Close();
    }, WxId(ID_FILE_CLOSE));
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnClose(); }, WxId(ID_APP_EXIT));
    // The frame's own help commands end in the application's help hook:
    // the index and help on help open the book, the finder is dropped.
    const std::pair<int, UINT> help[] = {{ID_HELP_INDEX, HELP_INDEX},     {ID_HELP_USING, HELP_HELPONHELP},
                                         {ID_HELP, HELP_FINDER},          {ID_CONTEXT_HELP, HELP_FINDER},
                                         {ID_DEFAULT_HELP, HELP_FINDER}};
    for (const auto& [id, command] : help)
        Bind(wxEVT_MENU, [this, command = command](wxCommandEvent&) {
            if (m_pOwner) m_pOwner->WinHelp(0, command);
        }, WxId(id));
    // The context menu of the frame does nothing.
    Bind(wxEVT_CONTEXT_MENU, [](wxContextMenuEvent&) {});
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) {
        e.Enable(FileNewEnabled(m_pOwner ? m_pOwner->GetConnectionStatus() : -11));
    }, WxId(ID_FILE_NEW));
    for (int id : {ID_FILE_CLOSE, ID_APP_EXIT})
        Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) { e.Enable(CloseOrExitEnabled()); }, WxId(id));
    // View > Toolbar and View > Status Bar show and hide the frame's bars.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { ShowBar(m_pToolBar, !(m_pToolBar && m_pToolBar->IsShown())); },
         WxId(ID_VIEW_TOOLBAR));
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Check(m_pToolBar && m_pToolBar->IsShown()); },
         WxId(ID_VIEW_TOOLBAR));
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        ShowBar(GetStatusBar(), !(GetStatusBar() && GetStatusBar()->IsShown()));
    }, WxId(ID_VIEW_STATUS_BAR));
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Check(GetStatusBar() && GetStatusBar()->IsShown()); },
         WxId(ID_VIEW_STATUS_BAR));
    // The tabbed frame has no child windows to cascade, tile or arrange.
    for (int id : {ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ, ID_WINDOW_ARRANGE})
        Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) { e.Enable(false); }, WxId(id));
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        e.Skip();
        RememberNormalRect();
    });
    Bind(wxEVT_MOVE, [this](wxMoveEvent& e) {
        e.Skip();
        RememberNormalRect();
    });
}

void CMainFrame::ShowBar(wxWindow* bar, bool show)
{
    if (!bar || bar->IsShown() == show) return;
    bar->Show(show);
    SendSizeEvent();
}

void CMainFrame::RememberNormalRect()
{
    if (IsMaximized() || IsIconized() || IsFullScreen()) return;
    const wxRect r = GetRect();
    m_normal = {LONG(r.x), LONG(r.y), LONG(r.x + r.width), LONG(r.y + r.height)};
}

void CMainFrame::OnCloseWindow(wxCloseEvent& event)
{
    if (!m_bSaved) {
        RememberNormalRect();
        RECT r = m_normal;
        SaveMainWindowPlacement(QUILLET_APP_INDEX, &r);
        m_bSaved = true;
    }
    // The documents close first, so that each saves its window's layout
    // while the window is there; the frame and its children go after.
    const bool mayRefuse = event.CanVeto();
    if (m_pOwner && !m_pOwner->CloseDocumentsBeforeExit(mayRefuse) && mayRefuse) {
        event.Veto();
        return;
    }
    event.Skip();
}

void CMainFrame::OnClose() { Close(true); }

void CMainFrame::OnFileConnect()
{
    if (!m_pOwner) return;
    const long result = m_pOwner->SelectNewServerConnection();
    if (result == ZAV_RESULT_MUST_END) {
        OnClose();
        return;
    }
    if (result != 0) return;
    if (m_pOwner->CreateDBPool()) {
        m_pOwner->CloseAllDocuments();
        m_pOwner->OnFileNew();
    }
}
