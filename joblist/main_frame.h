// CMainFrame: the job-list program's MDI main frame on the framework's
// CClientMDIFrame: its menus and toolbar, the command-enabling rules that
// read the list-busy flag and the connection status, File > Connect, and
// the window rectangle saved when it closes.  What the commands do to the
// application (a new server connection, a new pool, closing the documents,
// File > New) goes through CMainFrameOwner, which the application
// implements.
#pragma once

#include <atomic>

#include <wx/toolbar.h>

#include "framework/client_frames.h"
#include "platform/window_geometry.h"

// Set while a job list loads its rows; every command-enabling rule of the
// program tests it.
extern std::atomic<int> ListBusyFlag;

// The main window's style (overlapped window, document name in the title).
constexpr long QUILLET_MAINFRAME_STYLE = 0x00CF8000;
// The program's row of the client-program table.
constexpr int QUILLET_APP_INDEX = 2;

class CMainFrameOwner {
public:
    virtual ~CMainFrameOwner() = default;
    // Unregisters and asks for a new server: 0, -12 (the program must end)
    // or another failure.
    virtual long SelectNewServerConnection() = 0;
    virtual BOOL CreateDBPool() = 0;
    // Closes every document without asking.
    virtual void CloseAllDocuments() = 0;
    // Closes every document before the program ends, while its windows
    // still exist (each saves what it saves); with mayRefuse a document that
    // cannot close yet stops the closing: false then.
    virtual bool CloseDocumentsBeforeExit(bool mayRefuse) = 0;
    virtual void OnFileNew() = 0;
    // The connection status: 0 up, -9 retrying, other values down.
    virtual long GetConnectionStatus() const = 0;
    // The application's help hook (data, system help command).
    virtual void WinHelp(DWORD data, UINT command) = 0;
};

class CMainFrame : public CClientMDIFrame {
public:
    CMainFrame();
    ~CMainFrame() override;

    // Makes the window from resource 128 (title and menus) with its status
    // bar and toolbar: TRUE, or FALSE when it could not be made.
    BOOL LoadFrame(CMainFrameOwner* owner, wxWindow* parent = nullptr);
    wxToolBar* GetToolBar() const override { return m_pToolBar; }
    // The close handler: saves the rectangle, closes the documents while
    // their windows exist, then closes the frame.
    void OnClose();
    void OnFileConnect();
    // The normal (not maximised, not minimised) rectangle of the window.
    RECT GetNormalRect() const { return m_normal; }

    // The enabling rules, as the update handlers apply them.
    static bool FileNewEnabled(long connectionStatus);
    static bool CloseOrExitEnabled();

private:
    int CreateMainToolBar();
    void BuildMenus();
    void BindCommands();
    void RememberNormalRect();
    // Shows or hides the toolbar or the status bar, the client area taking
    // the room.
    void ShowBar(wxWindow* bar, bool show);
    void OnCloseWindow(wxCloseEvent& event);

    CMainFrameOwner* m_pOwner = nullptr;
    wxToolBar* m_pToolBar = nullptr;
    RECT m_normal{};
    bool m_bSaved = false;
};
