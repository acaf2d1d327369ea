// The progress window of a download on a display: it shows the item's
// line and steps once per block, and Cancel pressed at the second block
// abandons the step (nothing listed, no part file, later packages do
// nothing).
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include "support/au_fixture.h"
#include "support/gui_support.h"
#include "ui/wx_message_box.h"

namespace {

class AutoUpgradeProgressWindow : public AutoUpgradeFixture {};

// The top-level window of template 17001, or null.
wxWindow* ProgressWindow()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (w->GetId() == 17001 && w->IsShown()) return w;
    return nullptr;
}

TEST_F(AutoUpgradeProgressWindow, cancelAtTheSecondBlockAbandonsTheStep)
{
    ZAV_START_TOOLKIT_OR_SKIP();
    AddItem("ZAV", "Slow", "big.dat", "1.0.0.0", true, TestBytes(6 * 32768));
    AddItem("ZAV", "Slow", "after.dat", "1.0.0.0", true, "after");
    ASSERT_TRUE(StartServer({"--au-slow-ms", "60"}));
    CAutoUpgradeRpcConnection c("unit-client");
    Bind(c);
    c.SetShowProgressDialogs(1);

    // Watches the window from the toolkit's timer while the download runs.
    std::string line, title;
    int range = 0, valueAtCancel = -1;
    bool shot = false;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        wxWindow* dialog = ProgressWindow();
        if (!dialog || valueAtCancel >= 0) return;
        auto* gauge = dynamic_cast<wxGauge*>(dialog->FindWindow(17000));
        // The window's own id is the download line's too: look among its children.
        wxStaticText* text = nullptr;
        for (wxWindow* child : dialog->GetChildren())
            if (child->GetId() == 17001) text = dynamic_cast<wxStaticText*>(child);
        if (!gauge || !text) return;
        line = text->GetLabel().ToStdString();
        title = dialog->GetLabel().ToStdString();
        range = gauge->GetRange();
        if (!shot) shot = SaveScreenshot(dialog, "autoupgrade_progress");
        if (gauge->GetValue() >= 2) {
            valueAtCancel = gauge->GetValue();
            ClickButton(dialog, 2);
        }
    });
    timer.Start(10);
    CStringArray files;
    int status = 0;
    EXPECT_EQ(c.UpgradeThisPackage("ZAV", "Slow", 0, 0, files, status), 0);
    timer.Stop();

    EXPECT_EQ(title, "Upgrading ZAV software...");
    EXPECT_EQ(line, "Downloading big.dat v1.0.0.0... (196608 bytes)");
    EXPECT_EQ(range, 7);
    EXPECT_EQ(valueAtCancel, 2);
    EXPECT_TRUE(files.IsEmpty());
    EXPECT_TRUE(c.IsCancelled());
    EXPECT_EQ(c.GetUpdatedFileCount(), 1);
    EXPECT_TRUE(HoldingFiles().empty());
    // The window is gone, and the object does no further package work.
    PumpUntil([] { return ProgressWindow() == nullptr; }, 5000);
    EXPECT_EQ(ProgressWindow(), nullptr);
    EXPECT_EQ(c.UpgradeThisPackage("ZAV", "Slow", 0, 0, files, status), 0);
    EXPECT_TRUE(HoldingFiles().empty());
}

TEST_F(AutoUpgradeProgressWindow, completeDownloadClosesTheWindow)
{
    ZAV_START_TOOLKIT_OR_SKIP();
    AddItem("ZAV", "Quick", "small.dat", "2.0.0.1", true, TestBytes(40000));
    ASSERT_TRUE(StartServer());
    CAutoUpgradeRpcConnection c("unit-client");
    Bind(c);
    c.SetShowProgressDialogs(1);
    CStringArray files;
    int status = 0;
    EXPECT_EQ(c.UpgradeThisPackage("ZAV", "Quick", 0, 0, files, status), 1);
    ASSERT_EQ(files.GetSize(), 1);
    EXPECT_STREQ(files[0], "\"small.dat\"");
    PumpUntil([] { return ProgressWindow() == nullptr; }, 5000);
    EXPECT_EQ(ProgressWindow(), nullptr);
}

TEST_F(AutoUpgradeProgressWindow, questionIsAToolkitBoxAndYesFetchesTheNewerItem)
{
    ZAV_START_TOOLKIT_OR_SKIP();
    WriteFile(client + "/a.dat", "old a");
    SetMTime(client + "/a.dat", 1000000000);
    AddItem("ZAV", "Newer", "a.dat", "", false, "new a", "2026-01-01 00:00:00");
    ASSERT_TRUE(StartServer());
    CAutoUpgradeRpcConnection c("unit-client");
    Bind(c);
    InstallWindowMessageBoxes();
    std::string caption;
    WhenModal([&] {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal()) {
                caption = d->GetTitle().ToStdString();
                SaveScreenshot(d, "autoupgrade_question");
                d->EndModal(wxID_YES);
            }
    });
    CStringArray files;
    int status = 0;
    EXPECT_EQ(c.UpgradeThisPackage("ZAV", "Newer", 0, 0, files, status), 1);
    UninstallWindowMessageBoxes();
    EXPECT_EQ(caption, "Information");
    ASSERT_EQ(files.GetSize(), 1);
    EXPECT_EQ(ReadFile(Holding("a.dat")), "new a");
}

}  // namespace
