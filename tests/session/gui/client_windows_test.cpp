// The framework's windows on a display: the status bar of the frames and
// of a dialog built on CClientDlg, its panes and icons, and the
// please-wait note.  Screenshots go into the build tree.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/stattext.h>

#include "framework/client_dlg.h"
#include "framework/client_frames.h"
#include "framework/please_wait_dlg.h"
#include "support/gui_support.h"

namespace {

// The connection state as a test sets it.
struct FakeSource : CClientStatusSource {
    // The fields are plain and writable so that a test can change the state while a window is on
    // screen; the window learns of it at its next refresh. The tests here use 0 for the up icon,
    // -9 for retrying and -11 for down.
    long status = 0;
    const char* protocol = "ncacn_ip_tcp";
    BOOL secure = FALSE;
    long GetConnectionStatus() const override { return status; }
    // The two ping times differ so that the pane text "12 (345)" also proves which comes first and
    // which stands in brackets.
    unsigned long GetPingTime() const override { return 12; }
    unsigned long GetMaxPingTime() const override { return 345; }
    CString GetStatusServerAddress() const override { return "127.0.0.1"; }
    CString GetStatusUserName() const override { return "jdoe"; }
    CString GetStatusProtocol() const override { return protocol; }
    BOOL GetStatusSecure() const override { return secure; }
};

class ClientWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZAV_START_TOOLKIT_OR_SKIP();
        SetClientStatusSource(&source_);
    }
    // googletest runs this even when SetUp skipped or failed. The registered pointer refers to a
    // member of the fixture, so it has to be withdrawn before the fixture is destroyed.
    void TearDown() override { SetClientStatusSource(nullptr); }
    FakeSource source_;
};

std::string Pane(wxStatusBar* bar, int pane) { return bar->GetStatusText(pane).ToStdString(); }

TEST_F(ClientWindows, mdiFrameShowsServerPingAndIconsPerProtocol)
{
    // Frames live on the heap and end through Destroy(), which for a top-level window only
    // schedules the deletion; the event loop must run afterwards to carry it out, which is why the
    // test ends with PumpUntilSettled.
    auto* frame = new CClientMDIFrame();
    // The indicators are added before OnCreate, and the bar then has seven fields, against the
    // five of the frame with a bar in the next test, which adds none.
    const UINT ids[] = {59137, 59138};
    frame->AddIndicators(ids, 2);
    ASSERT_EQ(frame->OnCreate(nullptr, "Docketry", wxDefaultPosition, wxSize(800, 400)), 0);
    frame->Show();
    CClientStatus& status = frame->GetClientStatus();
    wxStatusBar* bar = status.GetStatusBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetFieldsCount(), 7);
    EXPECT_EQ(status.ServerPane(), 3);
    EXPECT_EQ(status.SecurePane(), 6);
    EXPECT_EQ(Pane(bar, 3), "Server: 127.0.0.1, User: jdoe");
    EXPECT_EQ(Pane(bar, 5), "12 (345)");
    EXPECT_EQ(status.GetStatusIcon(), IDI_STATUS_UP);
    // An icon id of 0 means that no secure icon is shown, as for plain ncacn_ip_tcp.
    EXPECT_EQ(status.GetSecureIcon(), 0u);

    const struct {
        long status;
        const char* protocol;
        BOOL secure;
        UINT statusIcon, secureIcon;
        const char* shot;
    } cases[] = {
        {-9, "ncacn_http", FALSE, IDI_STATUS_RETRYING, IDI_SECURE_HTTP, "session_mdi_frame_http_retrying"},
        {0, "ncacn_https", TRUE, IDI_STATUS_UP, IDI_SECURE_HTTPS, "session_mdi_frame_https_up"},
        {-11, "ncacn_ip_tcp", FALSE, IDI_STATUS_DOWN, 0, "session_mdi_frame_tcp_down"},
    };
    // Each row must give a status icon different from the one before it; here the order is up,
    // retrying, up, down. The wait below watches only that icon, so with a repeated one it would
    // end at once and the secure icon could be read before the refresh.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shot);
        source_.status = c.status;
        source_.protocol = c.protocol;
        source_.secure = c.secure;
        // The frame's own refresh picks the change up within its second.
        EXPECT_TRUE(PumpUntil([&] { return status.GetStatusIcon() == c.statusIcon; }, 10000));
        EXPECT_EQ(status.GetSecureIcon(), c.secureIcon);
        EXPECT_TRUE(PumpUntilDrawn(frame)) << "the frame was not drawn";
        EXPECT_TRUE(SaveScreenshot(frame, c.shot));
    }
    frame->Destroy();
    EXPECT_TRUE(PumpUntilSettled()) << "the frame was not deleted";
}

TEST_F(ClientWindows, frameWithoutBarStaysQuiet)
{
    // The argument 0 leaves the status bar out; the default constructor further down builds a
    // frame with one.
    auto* frame = new CClientFrame(0);
    ASSERT_EQ(frame->OnCreate(nullptr, "No bar", wxDefaultPosition, wxSize(400, 200)), 0);
    frame->Show();
    EXPECT_EQ(frame->GetClientStatus().GetStatusBar(), nullptr);
    EXPECT_EQ(frame->GetStatusBar(), nullptr);
    // The handlers are called directly to show that they cope with a missing bar, and OnUpdatePing
    // with a null event too. A new wxUpdateUIEvent starts out not enabled, so GetEnabled() being
    // true proves that OnUpdateStatus enabled it.
    wxUpdateUIEvent ui(ID_INDICATOR_STATUS);
    frame->OnUpdateStatus(&ui);
    frame->OnUpdatePing(nullptr);
    EXPECT_TRUE(ui.GetEnabled());
    frame->Destroy();

    auto* sdi = new CClientFrame();
    ASSERT_EQ(sdi->OnCreate(nullptr, "With bar", wxDefaultPosition, wxSize(600, 200)), 0);
    sdi->Show();
    ASSERT_NE(sdi->GetStatusBar(), nullptr);
    EXPECT_EQ(sdi->GetStatusBar()->GetFieldsCount(), 5);
    EXPECT_TRUE(PumpUntilDrawn(sdi)) << "the frame was not drawn";
    EXPECT_TRUE(SaveScreenshot(sdi, "session_sdi_frame"));
    sdi->Destroy();
    EXPECT_TRUE(PumpUntilSettled()) << "the frames were not deleted";
}

// A dialog of two buttons in a sizer, as the program's dialogs are built.
class TwoButtonDlg : public CClientDlg {
public:
    TwoButtonDlg() : CClientDlg(4711u, nullptr) {}
    wxSize templateClient;
    // Filled in OnInitDialog and read by the test once the bar has been added, as the state to
    // compare with.
    wxPoint first, second;

protected:
    void BuildTemplate() override
    {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxButton(this, wxID_OK, "OK"), 0, wxALL, 8);
        row->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, 8);
        SetSizer(row);
    }
    // The order matters: the sizer fits the dialog to its buttons, Layout places them, the sizes
    // are noted, and only then does the base class run and add the bar. Measured after the base
    // call, the growth could no longer be told from the template's own size.
    BOOL OnInitDialog() override
    {
        // What the template alone gives, before the bar joins.
        GetSizer()->SetSizeHints(this);
        templateClient = GetClientSize();
        Layout();
        first = FindWindow(wxID_OK)->GetPosition();
        second = FindWindow(wxID_CANCEL)->GetPosition();
        return CClientDlg::OnInitDialog();
    }
};

TEST_F(ClientWindows, dialogGrowsByTheBarAndKeepsItsControls)
{
    // Set before the dialog exists so that its first icon is the retrying one; the later change to
    // 0 then has a visible effect to wait for.
    source_.status = -9;
    auto* dlg = new TwoButtonDlg();
    ASSERT_TRUE(dlg->CreateModeless(nullptr));
    ASSERT_TRUE(dlg->IsStatusBarCreated());
    wxStatusBar* bar = dlg->GetClientStatus().GetStatusBar();
    ASSERT_NE(bar, nullptr);
    // The display applies the grown size when it gets to it: the bar ends
    // at the client area's bottom once it has.
    EXPECT_TRUE(PumpUntil([&] { return bar->GetPosition().y + bar->GetSize().GetHeight() == dlg->GetClientSize().GetHeight(); },
                          10000));
    wxSize client = dlg->GetClientSize();
    // One pixel of slack is allowed: a template 50 high with a bar 20 high needs a client height
    // of at least 69.
    EXPECT_GE(client.GetHeight(), dlg->templateClient.GetHeight() + bar->GetSize().GetHeight() - 1);
    EXPECT_EQ(bar->GetPosition().y + bar->GetSize().GetHeight(), client.GetHeight());
    // The height of OK must stay the same, which shows that the bar went below the buttons.
    // Sideways only the gap between the buttons is compared, so a shift common to both would pass.
    EXPECT_EQ(dlg->FindWindow(wxID_OK)->GetPosition().y, dlg->first.y);
    wxPoint gap = dlg->FindWindow(wxID_CANCEL)->GetPosition() - dlg->FindWindow(wxID_OK)->GetPosition();
    EXPECT_EQ(gap, dlg->second - dlg->first);
    EXPECT_EQ(dlg->GetClientStatus().GetStatusIcon(), IDI_STATUS_RETRYING);
    source_.status = 0;
    EXPECT_TRUE(PumpUntil([&] { return dlg->GetClientStatus().GetStatusIcon() == IDI_STATUS_UP; }, 10000));
    EXPECT_TRUE(SaveScreenshot(dlg, "session_client_dialog"));
    dlg->Destroy();
    EXPECT_TRUE(PumpUntilSettled()) << "the dialog was not deleted";
}

TEST_F(ClientWindows, pleaseWaitNoteShowsItsTexts)
{
    auto* note = new PleaseWaitDlg("Connecting to Corvela Server...", "127.0.0.1", "TCP/IP");
    EXPECT_STREQ(note->GetServerText(), "127.0.0.1 (TCP/IP)");
    ASSERT_EQ(note->StartModeless(), 1);
    // The note is already up modeless and nobody is there to close it, so DoModal has to come back
    // by itself, with 2.
    EXPECT_EQ(note->DoModal(), 2);
    EXPECT_TRUE(PumpUntilDrawn(note)) << "the note was not drawn";
    // The cast gives null both when the id is not found and when it belongs to another kind of
    // control, so the assertion covers both before the label is read.
    auto* server = dynamic_cast<wxStaticText*>(note->FindWindow(IDC_WAIT_SERVER));
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->GetLabel().ToStdString(), "127.0.0.1 (TCP/IP)");
    // The text is changed while the note is shown, and the label is read back from the control
    // itself.
    note->SetMessageText("Connecting to Corvela Commander...");
    auto* message = dynamic_cast<wxStaticText*>(note->FindWindow(IDC_WAIT_MESSAGE));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->GetLabel().ToStdString(), "Connecting to Corvela Commander...");
    EXPECT_EQ(note->GetTitle().ToStdString(), "Please wait...");
    EXPECT_TRUE(SaveScreenshot(note, "session_please_wait"));
    note->Destroy();
    EXPECT_TRUE(PumpUntilSettled()) << "the note was not deleted";
}

}  // namespace
