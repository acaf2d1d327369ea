// The windows of Listen and Download on a display, against the testserver
// program: the file transfer window's start text and its progress bar, the
// Listening window whose Stop button ends a player that would run for a
// minute, and Download reporting into the real Operation Status window.
#include <gtest/gtest.h>

#include "support/gui_support.h"
#include "joblist/dlg_file_transfer.h"
#include "joblist/job_command_windows.h"
#include "joblist/listen_windows.h"
#include "joblist/operation_status_dlg.h"
#include "support/listen_support.h"
#include "platform/resources.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <algorithm>
#include <cmath>

#include <gdk/gdk.h>
#include <gtk/gtk.h>

namespace {

// The command windows of a list window over a plain list of rows.
class RowWindows : public CJobCommandWindows {
public:
    explicit RowWindows(wxWindow* owner) : CJobCommandWindows(owner, nullptr, nullptr, nullptr) {}
    std::vector<ListenRow> rows;
    int GetSelectedCount() override { return SelectedRowCount(rows); }
    int GetNextSelected(int after) override { return NextSelectedRow(rows, after); }
    bool GetRowKey(int item, DWORD& id, int& index) override { return RowKeyOf(rows, item, id, index); }
    void SetRowStatus(int, int) override {}
    void DeleteRow(int) override {}
    void RedrawAllRows() override {}
    uint32_t RequeryChangedLookups(ResultRow&, uint32_t) override { return 0; }
    int RefreshTargetTime(ResultRow&) override { return 0; }
    bool GetColumnText(const ResultRow&, int, int&, CString&) override { return false; }
    void UpdateCol(int, int, const CString&) override {}
};

class ListenWindows : public ListenTest {
protected:
    void SetUp() override
    {
        ListenTest::SetUp();
        ZAV_START_TOOLKIT_OR_SKIP();
        main_ = new wxFrame(nullptr, wxID_ANY, "Job list", wxDefaultPosition, wxSize(640, 420));
        wxTheApp->SetTopWindow(main_);
        main_->Show();
        ASSERT_TRUE(PumpUntilDrawn(main_)) << "the main window was not drawn";
    }
    void TearDown() override
    {
        for (wxWindow* w : wxTopLevelWindows)
            if (w != main_) w->Destroy();
        if (main_) main_->Destroy();
        PumpUntilSettled();
        ListenTest::TearDown();
    }
    // The share of a bar's width drawn in the theme's (blue) fill colour,
    // read back from the display: what a user sees, not the gauge's value.
    static double DrawnShare(wxGauge* bar)
    {
        auto* widget = static_cast<GtkWidget*>(bar->GetHandle());
        GtkWidget* top = gtk_widget_get_toplevel(widget);
        int x = 0, y = 0;
        if (!gtk_widget_translate_coordinates(widget, top, 0, 0, &x, &y)) return -1;
        const int width = gtk_widget_get_allocated_width(widget), height = gtk_widget_get_allocated_height(widget);
        GdkPixbuf* shot = gdk_pixbuf_get_from_window(gtk_widget_get_window(top), x, y, width, height);
        if (!shot) return -1;
        const guchar* pixels = gdk_pixbuf_get_pixels(shot);
        const int stride = gdk_pixbuf_get_rowstride(shot), channels = gdk_pixbuf_get_n_channels(shot);
        int filled = 0;
        for (int row = 0; row < height; ++row) {
            int blue = 0;
            for (int column = 0; column < width; ++column) {
                const guchar* p = pixels + row * stride + column * channels;
                blue += p[2] > p[0] + 60;
            }
            filled = std::max(filled, blue);
        }
        g_object_unref(shot);
        return double(filled) / width;
    }
    // The drawn share once the toolkit has painted it: a loaded machine may
    // paint the bar some time after the count, so this waits (at most 5 s)
    // for a share within `tolerance` of `expected` before answering.
    static double SettledShare(wxGauge* bar, double expected, double tolerance)
    {
        double share = -1;
        PumpUntil(
            [&] {
                share = DrawnShare(bar);
                return std::abs(share - expected) <= tolerance;
            },
            5000);
        return share;
    }
    static wxString Label(wxWindow* dlg, int id) { return static_cast<wxStaticText*>(dlg->FindWindow(id))->GetLabel(); }

    wxFrame* main_ = nullptr;
};

}  // namespace

TEST_F(ListenWindows, transferWindowStartsPreparingThenCountsBlocks)
{
    RowWindows rows(main_);
    CListenWindows windows(main_, rows);
    windows.OpenTransferWindow(FindResourceString(IDS_PLEASE_WAIT), 0);
    CDlgFileTransfer* wait = windows.TransferWindow();
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(wait->GetId(), int(IDD_FILE_TRANSFER));
    EXPECT_TRUE(wait->IsShown());
    EXPECT_EQ(wait->GetTitle(), "Please wait...");
    EXPECT_EQ(Label(wait, IDC_TRANSFER_STATUS), "Server preparing audio file...");
    EXPECT_FALSE(wait->FindWindow(IDC_TRANSFER_PROGRESS)->IsShown());
    SaveScreenshot(wait, "listen_file_transfer_wait");

    windows.OpenTransferWindow(FindResourceString(IDS_TRANSFERRING_AUDIO), 3);
    CDlgFileTransfer* transfer = windows.TransferWindow();
    ASSERT_NE(transfer, nullptr);
    EXPECT_EQ(transfer->GetTitle(), "Transferring audio file...");
    auto* bar = static_cast<wxGauge*>(transfer->FindWindow(IDC_TRANSFER_PROGRESS));
    EXPECT_TRUE(bar->IsShown());
    EXPECT_EQ(bar->GetRange(), 3);
    windows.StepTransfer();
    windows.StepTransfer();
    EXPECT_EQ(bar->GetValue(), 2);
    EXPECT_NEAR(SettledShare(bar, 2.0 / 3, 0.1), 2.0 / 3, 0.1);
    // Escape does not close it: its caller does.
    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    transfer->GetEventHandler()->ProcessEvent(escape);
    EXPECT_TRUE(transfer->IsShown());
    SaveScreenshot(transfer, "listen_file_transfer_blocks");
    windows.CloseTransferWindow();
    EXPECT_EQ(windows.TransferWindow(), nullptr);
}

TEST_F(ListenWindows, stopInTheListeningWindowEndsThePlayer)
{
    SetVerb(".WAV", "Play", dir_ + "/slow-player.sh");
    const DWORD job = 20044;
    RowWindows rows(main_);
    rows.rows = {{job, StatusOf(job), true}};
    CListenWindows windows(main_, rows);
    CListenCommands commands(windows, &rpc_);
    commands.SetPollInterval(100);

    // Stop is pressed once the player has started and the window is up.
    bool shown = false, pressed = false;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        CDlgListening* listening = windows.ListeningWindow();
        if (pressed || !listening || !listening->IsShown() || !FileExists(dir_ + "/played")) return;
        shown = true;
        EXPECT_EQ(listening->GetTitle(), "Listening...");
        EXPECT_EQ(Label(listening, IDC_LISTENING_TEXT),
                  "Job " + std::to_string(job) + " is playing.  Stop ends the player and the viewer.");
        SaveScreenshot(listening, "listen_listening_window");
        // The list window takes no input meanwhile; the Listening window does.
        EXPECT_TRUE(listening->IsEnabled());
        ClickButton(listening, IDC_LISTENING_STOP);
        pressed = true;
    });
    timer.Start(100);
    // A player that is never stopped would hold the test for a minute.
    wxTimer guard;
    guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (CDlgListening* l = windows.ListeningWindow()) ClickButton(l, IDC_LISTENING_STOP);
    });
    guard.StartOnce(20000);
    const auto start = std::chrono::steady_clock::now();
    commands.OnJobListen(0);
    timer.Stop();
    guard.Stop();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(pressed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    EXPECT_EQ(commands.LastResult(), 0);
    EXPECT_EQ(windows.ListeningWindow(), nullptr);
    const int pid = std::atoi(ReadBytes(dir_ + "/played.pid").c_str());
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(PumpUntil([&] { return ::kill(pid, 0) != 0; }, 5000));
    EXPECT_TRUE(FolderEntries().empty());
    EXPECT_FALSE(Locked(job));
}

TEST_F(ListenWindows, downloadReportsEachJobInTheOperationStatusWindow)
{
    RowWindows rows(main_);
    rows.rows = {{20051, StatusOf(20051), true}, {20052, StatusOf(20052), true}};
    CListenWindows windows(main_, rows);
    CListenCommands commands(windows, &rpc_);
    commands.SetJobPause(0);
    // The second job's file cannot be made: a folder stands in its place.
    CString folder;
    ASSERT_EQ(PrepareListenFolder(folder), 0);
    std::filesystem::create_directory(WavePath(20052));
    commands.OnJobDownload();

    COperationStatusDlg* status = nullptr;
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<COperationStatusDlg*>(w)) status = d;
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(Label(status, IDC_OPSTATUS_SUCCESS_COUNT), "1");
    EXPECT_EQ(Label(status, IDC_OPSTATUS_FAILURE_COUNT), "1");
    auto* lines = static_cast<wxListBox*>(status->FindWindow(IDC_OPSTATUS_FAILURES));
    ASSERT_EQ(lines->GetCount(), 1u);
    EXPECT_EQ(lines->GetString(0), wxString::FromUTF8(DownloadFailureLine(20052, -91).GetString()));
    EXPECT_TRUE(status->FindWindow(IDOK)->IsEnabled());
    // Both jobs were counted: the bar stands full.
    auto* bar = static_cast<wxGauge*>(status->FindWindow(IDC_OPSTATUS_PROGRESS));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetRange(), 2);
    EXPECT_EQ(bar->GetValue(), 2);
    EXPECT_GT(SettledShare(bar, 1.0, 0.1), 0.9);
    SaveScreenshot(status, "listen_download_status");
    EXPECT_EQ(ReadBytes(WavePath(20051)), ServerAudio(20051));
    EXPECT_FALSE(Locked(20051));
    EXPECT_FALSE(Locked(20052));
}
