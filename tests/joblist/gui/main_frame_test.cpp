// The job-list program's windows in process: the main frame (menus,
// toolbar, status bar, the enabling rules, File > Connect and the saved
// rectangle), the two document templates, the help book, and the pool
// failure dialog of a pool whose database channel does not answer.
// Screenshots go into the build tree.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/html/helpfrm.h>
#include <wx/html/helpwnd.h>
#include <wx/html/htmlwin.h>
#include <wx/accel.h>
#include <wx/menu.h>
#include <wx/toolbar.h>
#include <wx/mdi.h>
#include <wx/statusbr.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/window_placement.h"
#include "dbclient/db_rpc_pool.h"
#include "framework/zav_client.h"
#include "support/gui_support.h"
#include "joblist/job_list_doc_template.h"
#include "joblist/job_list_menu.h"
#include "joblist/report_list_menu.h"
#include "joblist/main_frame.h"
#include "joblist/quillet_db_pool.h"
#include "joblist/quillet_ids.h"
#include "joblist/quillet_resources.h"
#include "joblist/report_list_doc_template.h"
#include "platform/message_box.h"
#include "rpc/server_rpc_connection.h"
#include "support/session_fixture.h"
#include "ui/help_map.h"
#include "ui/wx_help.h"

namespace {

// What the frame asks of the application, answered as a test sets it.
struct FrameOwner : CMainFrameOwner {
    // With the defaults, a zero connect result and a pool that succeeds, File > Connect runs
    // through to closing the documents and opening a new one.
    long connectResult = 0;
    BOOL poolResult = TRUE;
    long status = 0;
    // Counts since the struct was last reset; a test that runs several cases assigns a fresh
    // FrameOwner between them.
    int connects = 0, pools = 0, closes = 0, news = 0, exitCloses = 0;
    long SelectNewServerConnection() override
    {
        ++connects;
        return connectResult;
    }
    BOOL CreateDBPool() override
    {
        ++pools;
        return poolResult;
    }
    void CloseAllDocuments() override { ++closes; }
    bool CloseDocumentsBeforeExit(bool) override
    {
        ++exitCloses;
        return true;
    }
    void OnFileNew() override { ++news; }
    long GetConnectionStatus() const override { return status; }
    void WinHelp(DWORD data, UINT command) override { help.push_back({data, command}); }
    std::vector<std::pair<DWORD, UINT>> help;
};

// The frame keeps a pointer to owner_, so a test steers the frame by setting the owner's answers
// and reads its counters afterwards. Tests that need no main frame leave frame_ null.
class QuilletWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZAV_START_TOOLKIT_OR_SKIP();
        ASSERT_TRUE(registry_.Create("joblist_gui_"));
    }
    void TearDown() override
    {
        // frame_ is null when the test made no frame or when FrameGone saw it deleted, so a dead
        // window is not destroyed a second time.
        if (frame_) frame_->Destroy();
        // Destroy on a top-level window only schedules the deletion. Pumping lets it happen here,
        // while owner_ still exists.
        PumpUntilSettled();
        // The flag lives outside the fixture; a value left at 1 would keep File > New, Close and
        // Exit disabled in the tests that follow.
        ListBusyFlag = 0;
    }
    CMainFrame* MakeFrame()
    {
        frame_ = new CMainFrame;
        EXPECT_TRUE(frame_->LoadFrame(&owner_));
        frame_->Show();
        wxTheApp->SetTopWindow(frame_);
        return frame_;
    }
    bool Enabled(int id)
    {
        // Asks the frame's update handler directly, so the answer reflects the current status and
        // busy flag without waiting for idle time or reading a menu's cached state.
        wxUpdateUIEvent e(WxId(id));
        e.SetEventObject(frame_);
        frame_->ProcessWindowEvent(e);
        return e.GetEnabled();
    }
    void Command(int id)
    {
        wxCommandEvent e(wxEVT_MENU, WxId(id));
        e.SetEventObject(frame_);
        // The event is handled before this returns, not queued, so the owner's counters can be
        // checked straight after.
        frame_->ProcessWindowEvent(e);
    }
    // Waits for the frame to be gone (the close ends in its deletion).
    bool FrameGone()
    {
        // The pointer is only compared with the list of live top-level windows, never
        // dereferenced, since the frame may already be deleted. After 3000 ms without a deletion
        // frame_ keeps its value and TearDown destroys the frame.
        bool gone = PumpUntil([this] { return !wxTopLevelWindows.Member(frame_); }, 3000);
        if (gone) frame_ = nullptr;
        return gone;
    }

    TestRegistryFolder registry_;
    FrameOwner owner_;
    CMainFrame* frame_ = nullptr;
};

TEST_F(QuilletWindows, mainFrameHasItsMenusToolbarAndStatusBar)
{
    MakeFrame();
    EXPECT_EQ(frame_->GetTitle(), "Orvanta ZAV Docketry");
    wxMenuBar* bar = frame_->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->GetMenuCount(), 2u);
    EXPECT_EQ(bar->GetMenuLabelText(0), "File");
    EXPECT_EQ(bar->GetMenuLabelText(1), "Help");
    for (int id : {ID_FILE_NEW, ID_FILE_CONNECT, ID_FILE_CLOSE, ID_FILE_PRINT_SETUP, ID_FILE_UPLOAD_CLIENT_LOG,
                   ID_APP_EXIT, ID_HELP_CONTENTS, ID_HELP_USINGHELP, ID_APP_ABOUT})
        EXPECT_NE(bar->FindItem(WxId(id)), nullptr) << id;
    EXPECT_EQ(bar->FindItem(WxId(ID_FILE_NEW))->GetHelp(), "Open the report list");
    wxToolBar* tools = frame_->GetToolBar();
    ASSERT_NE(tools, nullptr);
    // The count covers separators too, so exactly these four tools stand side by side, and the
    // assertion guards the lookups by position below.
    ASSERT_EQ(tools->GetToolsCount(), 4u);
    const int ids[] = {ID_FILE_NEW, ID_FILE_PRINT, ID_HELP_CONTENTS, ID_VIEW_REFRESH};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(tools->GetToolByPos(i)->GetId(), WxId(ids[i]));
    EXPECT_EQ(tools->GetToolShortHelp(WxId(ID_FILE_PRINT)), "Print");
    EXPECT_EQ(tools->GetToolLongHelp(WxId(ID_FILE_PRINT)), "Print the active window");
    EXPECT_NE(frame_->GetClientStatus().GetStatusBar(), nullptr);
    EXPECT_TRUE(SaveScreenshot(frame_, "joblist_main_frame"));
}

TEST_F(QuilletWindows, menuItemsShowTheKeysOfTheirCommands)
{
    MakeFrame();
    // These two bars are never attached to a window, so the test must delete them. The main
    // frame's bar in the table below belongs to the frame and is held as a plain pointer.
    std::unique_ptr<wxMenuBar> jobList(BuildJobListMenuBar());
    std::unique_ptr<wxMenuBar> reportList(BuildReportListMenuBar());
    const struct {
        const char* window;
        wxMenuBar* bar;
        int command;
        const char* key;
        int flags;
        int code;
    } cases[] = {
        {"main frame", frame_->GetMenuBar(), ID_FILE_NEW, "Ctrl+N", wxACCEL_CTRL, 'N'},
        {"job list", jobList.get(), ID_FILE_NEW, "Ctrl+N", wxACCEL_CTRL, 'N'},
        {"job list", jobList.get(), ID_FILE_PRINT, "Ctrl+P", wxACCEL_CTRL, 'P'},
        {"job list", jobList.get(), ID_VIEW_REFRESH, "F5", wxACCEL_NORMAL, WXK_F5},
        {"job list", jobList.get(), 32803, "F2", wxACCEL_NORMAL, WXK_F2},
        {"job list", jobList.get(), 32802, "Shift+F2", wxACCEL_SHIFT, WXK_F2},
        {"report list", reportList.get(), ID_VIEW_REFRESH, "F5", wxACCEL_NORMAL, WXK_F5},
    };
    for (const auto& c : cases) {
        wxMenuItem* item = c.bar->FindItem(WxId(c.command));
        ASSERT_NE(item, nullptr) << c.window << " " << c.command;
        // wxWidgets keeps the key in the label after a tab, for example "\tCtrl+N". This checks
        // the text the user sees; the accelerator checks below cover the key that really fires.
        EXPECT_TRUE(item->GetItemLabel().EndsWith(wxString("\t") + c.key)) << c.window << " " << item->GetItemLabel();
        // GetAccel returns a new object that the caller owns, or null when the label holds no key
        // it can parse.
        std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
        ASSERT_NE(accel, nullptr) << c.window << " " << c.command;
        EXPECT_EQ(accel->GetFlags(), c.flags) << c.window << " " << c.key;
        EXPECT_EQ(accel->GetKeyCode(), c.code) << c.window << " " << c.key;
    }
}

TEST_F(QuilletWindows, reportListMenusAreMenu130AndTheTabbedFrameDisablesTheArrangements)
{
    MakeFrame();
    auto* child = new wxMDIChildFrame(frame_, wxID_ANY, "Report List");
    // The child window takes ownership of the menu bar here, so unlike the bars built in the key
    // test it is not deleted by hand.
    child->SetMenuBar(BuildReportListMenuBar());
    child->Show();
    ASSERT_TRUE(PumpUntilDrawn(child)) << "the child window was not drawn";
    wxMenuBar* bar = child->GetMenuBar();
    ASSERT_EQ(bar->GetMenuCount(), 4u);
    // Labels are compared raw, with mnemonics and keys. GetMenuItems also returns separators, so
    // an additional entry of whatever kind makes the lists differ.
    const std::vector<std::vector<std::string>> expected = {
        {"&Close", "Co&nnect...", "E&xit", "&Upload client log"},
        {"&Toolbar", "&Status Bar"},
        {"&Cascade", "&Tile", "&Arrange Icons", "&Refresh\tF5"},
        {"Contents", "Using Help", "&About..."}};
    const char* titles[] = {"File", "View", "Window", "Help"};
    for (size_t m = 0; m < expected.size(); ++m) {
        EXPECT_EQ(bar->GetMenuLabelText(m), titles[m]);
        std::vector<std::string> labels;
        for (wxMenuItem* item : bar->GetMenu(m)->GetMenuItems()) labels.push_back(item->GetItemLabel().utf8_string());
        EXPECT_EQ(labels, expected[m]) << titles[m];
        // Sends the update events of this menu's items through the child, as opening the menu
        // would. The enabled and checked states read after the loop depend on it.
        bar->GetMenu(m)->UpdateUI(child);
    }
    for (int id : {ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ, ID_WINDOW_ARRANGE})
        EXPECT_FALSE(bar->IsEnabled(WxId(id))) << id;
    for (int id : {ID_VIEW_REFRESH, ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, ID_APP_EXIT})
        EXPECT_TRUE(bar->IsEnabled(WxId(id))) << id;
    EXPECT_TRUE(bar->IsChecked(WxId(ID_VIEW_TOOLBAR)));
    EXPECT_TRUE(bar->IsChecked(WxId(ID_VIEW_STATUS_BAR)));
    // View > Toolbar from the child's menu hides the main frame's bar.
    wxCommandEvent toggle(wxEVT_MENU, WxId(ID_VIEW_TOOLBAR));
    // The event starts at the child, not at the frame as in Command, so the test also covers the
    // way from a child window to the main frame's handler.
    toggle.SetEventObject(child);
    child->ProcessWindowEvent(toggle);
    EXPECT_FALSE(frame_->GetToolBar()->IsShown());
    // The check mark changes only when the View menu, index 1, is updated again; without this it
    // would still show the state from before the toggle.
    bar->GetMenu(1)->UpdateUI(child);
    EXPECT_FALSE(bar->IsChecked(WxId(ID_VIEW_TOOLBAR)));
    // The child is destroyed and its deletion awaited here, before TearDown destroys its parent
    // frame.
    child->Destroy();
    EXPECT_TRUE(PumpUntilSettled()) << "the child window was not deleted";
}

TEST_F(QuilletWindows, commandsFollowTheBusyFlagAndTheConnection)
{
    MakeFrame();
    // New needs a status of 0 and no busy flag, while Close and Exit need only the flag to be
    // clear. So -9 with flag 0 disables New alone, and 0 with flag 1 disables all three.
    const struct {
        long status;
        int busy;
        bool newEnabled, closeEnabled;
    } cases[] = {
        {0, 0, true, true},
        {-9, 0, false, true},
        {-11, 0, false, true},
        {0, 1, false, false},
        {-9, 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.status << "/" << c.busy);
        owner_.status = c.status;
        ListBusyFlag = c.busy;
        EXPECT_EQ(Enabled(ID_FILE_NEW), c.newEnabled);
        EXPECT_EQ(Enabled(ID_FILE_CLOSE), c.closeEnabled);
        EXPECT_EQ(Enabled(ID_APP_EXIT), c.closeEnabled);
    }
    owner_.status = -9;
    ListBusyFlag = 0;
    frame_->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    // The toolbar button holds its own state, which may follow the update event later, so the test
    // waits up to 5000 ms. The result of the wait is ignored because the next line checks the
    // state itself.
    PumpUntil([&] { return !frame_->GetToolBar()->GetToolEnabled(WxId(ID_FILE_NEW)); }, 5000);
    EXPECT_FALSE(frame_->GetToolBar()->GetToolEnabled(WxId(ID_FILE_NEW)));
    EXPECT_TRUE(SaveScreenshot(frame_, "joblist_main_frame_retrying"));
}

TEST_F(QuilletWindows, connectThatMustEndSavesTheRectangleAndCloses)
{
    MakeFrame();
    frame_->SetSize(60, 70, 820, 610);
    PumpUntilSettled();  // the display has answered the move
    // The position is compared with what the frame reports, since a window manager may place it
    // elsewhere than at 60, 70. The size is compared with the requested 820 by 610.
    const RECT expected = frame_->GetNormalRect();
    // This result ends the command before the pool is renewed, which is why the pool counter stays
    // at 0 below.
    owner_.connectResult = ZAV_RESULT_MUST_END;
    Command(ID_FILE_CONNECT);
    EXPECT_EQ(owner_.connects, 1);
    EXPECT_EQ(owner_.pools, 0);
    ASSERT_TRUE(FrameGone());
    RECT saved{};
    // The rectangle is read back only after the frame is gone, through the same placement
    // functions the program uses; 1 means that one was found.
    ASSERT_EQ(LoadMainWindowPlacement(QUILLET_APP_INDEX, &saved), 1);
    EXPECT_EQ(saved.left, expected.left);
    EXPECT_EQ(saved.top, expected.top);
    EXPECT_EQ(saved.right - saved.left, 820);
    EXPECT_EQ(saved.bottom - saved.top, 610);
}

TEST_F(QuilletWindows, connectRenewsThePoolThenClosesTheDocumentsAndOpensNew)
{
    MakeFrame();
    // Each step depends on the one before. A result of 0 with a good pool gives one pool, one
    // close and one new document; a failed pool stops after the pool, so the open documents stay;
    // a cancelled selection does not even reach the pool.
    const struct {
        long result;
        BOOL pool;
        int pools, closes, news;
    } cases[] = {
        {0, TRUE, 1, 1, 1},
        {0, FALSE, 1, 0, 0},
        {ZAV_RESULT_SELECTION_CANCELLED, TRUE, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        // Assigning in place clears the counters and keeps the address, which the frame still
        // holds from LoadFrame.
        owner_ = FrameOwner{};
        owner_.connectResult = c.result;
        owner_.poolResult = c.pool;
        Command(ID_FILE_CONNECT);
        EXPECT_EQ(owner_.connects, 1);
        EXPECT_EQ(owner_.pools, c.pools);
        EXPECT_EQ(owner_.closes, c.closes);
        EXPECT_EQ(owner_.news, c.news);
    }
    // None of the three outcomes closes the frame, in contrast to ZAV_RESULT_MUST_END.
    EXPECT_TRUE(wxTopLevelWindows.Member(frame_));
}

TEST_F(QuilletWindows, frameHelpCommandsEndInTheApplicationsHelpHook)
{
    MakeFrame();
    for (int id : {ID_HELP_INDEX, ID_HELP_USING, ID_HELP, ID_CONTEXT_HELP, ID_DEFAULT_HELP}) Command(id);
    // Pairs of data and command in the order the commands were sent. The last three ids share
    // HELP_FINDER, and the data is 0 throughout.
    const std::vector<std::pair<DWORD, UINT>> expected = {
        {0, HELP_INDEX}, {0, HELP_HELPONHELP}, {0, HELP_FINDER}, {0, HELP_FINDER}, {0, HELP_FINDER}};
    EXPECT_EQ(owner_.help, expected);
}

TEST_F(QuilletWindows, templatesOpenUntitledDocumentsInChildFramesOfTheMainFrame)
{
    MakeFrame();
    // The manager is local to the test, so its documents have to be closed before the end of the
    // test, while the main frame that holds their child windows still exists.
    wxDocManager manager;
    CMultiDocTemplate* jobs = CreateJobListTemplate(&manager);
    CMultiDocTemplate* reports = CreateReportListTemplate(&manager);
    EXPECT_EQ(jobs->GetResourceId(), IDR_JOBLIST_TEMPLATE);
    EXPECT_EQ(reports->GetResourceId(), IDR_REPORTLIST_TEMPLATE);
    EXPECT_EQ(FindFirstView(reports), nullptr);
    wxDocument* doc = OpenNewDocument(reports);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetTitle(), "Report List");
    wxView* view = FindFirstView(reports);
    ASSERT_NE(view, nullptr);
    // The search is kept to one template: the open report list is not found through the job list
    // template.
    EXPECT_EQ(FindFirstView(jobs), nullptr);
    auto* child = dynamic_cast<wxDocMDIChildFrame*>(view->GetFrame());
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetMDIParent(), frame_);
    wxDocument* list = OpenNewDocument(jobs);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetTitle(), "Job List");
    EXPECT_EQ(manager.GetDocumentsVector().size(), 2u);
    EXPECT_TRUE(PumpUntilDrawn(frame_)) << "the main window was not drawn";
    EXPECT_TRUE(SaveScreenshot(frame_, "joblist_main_frame_documents"));
    // File > New's rule: a report list that exists is activated.
    EXPECT_EQ(FindFirstView(reports), view);
    // True forces the close, so no document can refuse it. The views may disappear only as events
    // are processed, hence the wait before the final check.
    manager.CloseDocuments(true);
    PumpUntil([&] { return FindFirstView(reports) == nullptr; }, 5000);
    EXPECT_EQ(FindFirstView(reports), nullptr);
}

TEST_F(QuilletWindows, helpBookOpensAtEveryContextOfItsPages)
{
    // The viewer and the help path are set for the whole process; both are undone at the end of
    // the test so that later tests start without them.
    InstallHtmlHelp();
    const std::string book = std::string(ZAV_QUILLET_HELP_DIR) + "/" + QUILLET_HELP_BOOK;
    ASSERT_TRUE(std::filesystem::exists(book));
    SetHelpFilePath(book.c_str());
    // What the viewer shows: the page rendered (its title taken from its
    // markup), not the markup as text.
    auto shown = [] {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* help = dynamic_cast<wxHtmlHelpFrame*>(w); help && help->GetHelpWindow())
                return help->GetHelpWindow()->GetHtmlWindow();
        // The cast gives both return statements the same type, which the lambda's deduced return
        // type requires. Null means that no help window is open yet, so callers test it first.
        return static_cast<wxHtmlWindow*>(nullptr);
    };
    for (std::size_t i = 0; i < g_quilletHelpPages_count; ++i) {
        EXPECT_EQ(OpenHelpContext(g_quilletHelpPages[i].context, nullptr), 1) << g_quilletHelpPages[i].title;
        // The viewer may still show the previous page when OpenHelpContext returns, so a window
        // alone is not enough; the wait ends when the title is that of the page asked for.
        PumpUntil([&] { return shown() && shown()->GetOpenedPageTitle() == wxString::FromUTF8(g_quilletHelpPages[i].title); }, 5000);
        wxHtmlWindow* page = shown();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->GetOpenedPageTitle(), wxString::FromUTF8(g_quilletHelpPages[i].title));
        // ToText gives the text as displayed. A tag in it would mean that the page was loaded as
        // plain text.
        EXPECT_FALSE(page->ToText().Contains("<h1>")) << page->ToText();
    }
    // A context outside the book is reported with 0, where each page above gave 1.
    EXPECT_EQ(OpenHelpContext(9999, nullptr), 0);
    PumpUntilSettled();
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* top = dynamic_cast<wxTopLevelWindow*>(w); top && top->GetTitle().Contains("Docketry Help"))
            SaveScreenshot(top, "joblist_help_book");
    ShutdownHtmlHelp();
    SetHelpFilePath("");
    EXPECT_TRUE(PumpUntilSettled()) << "the help window was not deleted";
}

TEST(QuilletPoolFailure, aPoolWhoseChannelDoesNotAnswerShowsThePoolFailureDialog)
{
    ZAV_START_TOOLKIT_OR_SKIP();
    SessionServer server;
    ASSERT_TRUE(server.Start({"--db-fault", "@@version"}));
    TestClient client;
    client.script.push_back({"jdoe", "Secret1"});
    ASSERT_EQ(client.Init(), 0);
    // Records message boxes over both Create calls below, so the single box expected at the end
    // also shows that the first failure used its dialog and no message box.
    ScopedMessageBoxRecorder boxes;
    CQuilletDBPool pool;
    wxString title;
    // This has to be set up before Create, which stays inside the modal dialog until EndModal is
    // called. The title is captured while the dialog is open; an empty one afterwards would mean
    // that none was found.
    WhenModal([&title] {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal()) {
                title = d->GetTitle();
                SaveScreenshot(d, "joblist_pool_failure");
                d->EndModal(wxID_OK);
            }
    });
    EXPECT_FALSE(pool.Create(client.GetRpc()));
    EXPECT_FALSE(title.empty());
    // The pool stays the global pool, not initialised.
    ASSERT_NE(pool.Get(), nullptr);
    EXPECT_EQ(GetGlobalPool(), pool.Get());
    EXPECT_EQ(pool.Get()->GetInitialized(), 0);
    // Ends the first pool before the second attempt, so the null global pool checked last is not
    // the failed pool from above.
    pool.Destroy();

    // Without a connection: error -206 only.
    EXPECT_FALSE(pool.Create(nullptr));
    // One box in total, from the attempt without a connection. That attempt leaves no global pool,
    // while the one with a connection left an uninitialised pool in place.
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_STREQ(boxes.Calls()[0].text, "Database pool initialization failed.");
    EXPECT_EQ(GetGlobalPool(), nullptr);
}

}  // namespace
