// The password-status and change-password dialogs and the About box on a
// real server connection to the test server: a password that expires today,
// one that expired, a change the server accepts and one it refuses, the
// About box's server version line and its password line shown whole.  No
// fake stands in for the connection: the library's own resolver turns it
// into the dialogs' server interface.
#include "support/gui_support.h"

#include "support/rights_support.h"
#include "support/testserver_process.h"

#include "platform/message_box.h"
#include "rpcui/password_server_rpc.h"
#include "rpc/server_rpc_connection.h"
#include "ui/about.h"
#include "ui/password_rules.h"
#include "ui/wx_password_dialogs.h"

#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <memory>

#include <gtest/gtest.h>

namespace {

wxDialog* ModalDialog()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal())
            return d;
    return nullptr;
}

wxString Label(wxWindow* dialog, int id)
{
    auto* text = dynamic_cast<wxStaticText*>(dialog->FindWindow(id));
    if (!text)
        return "(none)";
    wxString label = text->GetLabel();
    label.Replace("\n", " ");
    return label;
}

void SetText(wxWindow* dialog, int id, const char* text)
{
    dynamic_cast<wxTextCtrl*>(dialog->FindWindow(id))->ChangeValue(text);
}

class PasswordServerWindow : public TempRegistry {
protected:
    static void SetUpTestSuite()
    {
        s_server = new TestServerProcess;
        if (!s_server->Start({}, false)) {
            delete s_server;
            s_server = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override
    {
        TempRegistry::SetUp();
        ASSERT_NE(s_server, nullptr) << "the test server did not start";
        ZAV_START_TOOLKIT_OR_SKIP();
        InstallPasswordServerRpcResolver();
        ASSERT_EQ(ConnectToTestServer(rpc, *s_server, false), 0);
    }
    void TearDown() override
    {
        PumpUntilSettled();
        TempRegistry::TearDown();
    }
    CConnectionHolder HolderFor(const char* login)
    {
        CConnectionHolder holder;
        holder.SetInfo(&rpc, nullptr, 0, login, nullptr);
        return holder;
    }
    void Register()
    {
        DWORD token = 0;
        ASSERT_EQ(rpc.RegisterClient("", "station-7", "HOST", "bwhite", 3, 1, &token), 0);
        ASSERT_NE(rpc.GetToken(), 0u);
    }
    static TestServerProcess* s_server;
    CServerRpcConnection rpc;
};

TestServerProcess* PasswordServerWindow::s_server = nullptr;

TEST_F(PasswordServerWindow, statusShowsAPasswordThatExpiresTodayAndOneThatExpired)
{
    // Expires today: shown while the countdown setting is on.
    CConnectionHolder today = HolderFor("bwhite");
    CPasswordStatus status(nullptr);
    status.SetHolder(&today);
    wxString shown;
    bool changeShown = false;
    WhenModal([&] {
        wxDialog* d = ModalDialog();
        shown = Label(d, IDC_PW_MESSAGE);
        changeShown = d->FindWindow(IDC_PW_CHANGE_NOW)->IsShown();
        ClickButton(d, IDOK);
    });
    EXPECT_EQ(status.DoModal(), IDOK);
    EXPECT_TRUE(shown.StartsWith("Your password will expire in 0 days.")) << shown;
    EXPECT_TRUE(changeShown);

    // With the setting off, a password with days left (0 of them) is not shown...
    WritePasswordCountdown(0);
    CPasswordStatus silent(nullptr);
    silent.SetHolder(&today);
    EXPECT_EQ(silent.DoModal(), -1);

    // ...but an expired one always is, without Change Password Now.
    CConnectionHolder expired = HolderFor("asmith");
    CPasswordStatus gone(nullptr);
    gone.SetHolder(&expired);
    WhenModal([&] {
        wxDialog* d = ModalDialog();
        shown = Label(d, IDC_PW_MESSAGE);
        changeShown = d->FindWindow(IDC_PW_CHANGE_NOW)->IsShown();
        ClickButton(d, IDOK);
    });
    EXPECT_EQ(gone.DoModal(), IDOK);
    EXPECT_EQ(shown, "Your password has expired. Contact your administrator to have your account reinstated.");
    EXPECT_FALSE(changeShown);

    // A password that never expires: nothing to show.
    CConnectionHolder never = HolderFor("jdoe");
    CPasswordStatus none(nullptr);
    none.SetHolder(&never);
    EXPECT_EQ(none.DoModal(), -1);
}

TEST_F(PasswordServerWindow, changeIsRefusedByTheServerThenAcceptedAndTheOldPasswordIsChecked)
{
    ScopedMessageBoxRecorder boxes;
    CConnectionHolder holder = HolderFor("jdoe");
    auto* dialog = new CPasswordUpdateDlg(nullptr);
    dialog->SetHolder(&holder);
    ASSERT_TRUE(dialog->CreateModeless());

    // The server refuses a password that holds the login name.
    SetText(dialog, IDC_PW_OLD, "Secret1");
    SetText(dialog, IDC_PW_NEW, "JDoe2027");
    SetText(dialog, IDC_PW_CONFIRM, "JDoe2027");
    ClickButton(dialog, IDOK);
    EXPECT_EQ(dialog->GetResult(), 0);
    EXPECT_TRUE(dialog->IsShown());
    ASSERT_EQ(boxes.Calls().size(), 1u);

    // A wrong old password: -263, the dialog stays.
    SetText(dialog, IDC_PW_OLD, "wrong1");
    SetText(dialog, IDC_PW_NEW, "Better2027");
    SetText(dialog, IDC_PW_CONFIRM, "Better2027");
    ClickButton(dialog, IDOK);
    EXPECT_EQ(dialog->GetResult(), 0);
    EXPECT_EQ(boxes.Calls().size(), 2u);

    // The group's rules come from the server: 6 characters at least for jdoe.
    SetText(dialog, IDC_PW_OLD, "Secret1");
    SetText(dialog, IDC_PW_NEW, "Ab12");
    SetText(dialog, IDC_PW_CONFIRM, "Ab12");
    ClickButton(dialog, IDOK);
    ASSERT_EQ(boxes.Calls().size(), 3u);
    EXPECT_EQ(boxes.Calls()[2].text,
              "The string must be at least 6 characters in length.  You have entered 4 characters.");

    SetText(dialog, IDC_PW_NEW, "Better2027");
    SetText(dialog, IDC_PW_CONFIRM, "Better2027");
    ClickButton(dialog, IDOK);
    EXPECT_EQ(dialog->GetResult(), IDOK);
    EXPECT_EQ(boxes.Calls().size(), 3u);
    dialog->Destroy();

    // The server now knows the new password.
    EXPECT_EQ(rpc.VerifyLogonClientUser("jdoe", "Better2027"), 0);
    EXPECT_NE(rpc.VerifyLogonClientUser("jdoe", "Secret1"), 0);
}

TEST_F(PasswordServerWindow, aboutBoxShowsTheServerVersionAndTheDaysLeft)
{
    ScopedMessageBoxRecorder boxes;
    // Not registered yet: no password controls, the server version still shows.
    CConnectionHolder holder = HolderFor("bwhite");
    auto* before = new CZAVAboutDlg(2, nullptr);
    before->SetHolder(&holder);
    ASSERT_TRUE(before->CreateModeless());
    EXPECT_EQ(Label(before, IDC_ABOUT_SERVER_VERSION), "Sonvale test server 9.5.1");
    EXPECT_FALSE(before->FindWindow(IDC_ABOUT_PASSWORD_TEXT)->IsShown());
    before->Destroy();

    Register();
    auto* about = new CZAVAboutDlg(2, nullptr);
    about->SetHolder(&holder);
    ASSERT_TRUE(about->CreateModeless());
    EXPECT_TRUE(about->FindWindow(IDC_ABOUT_PASSWORD_TEXT)->IsShown());
    EXPECT_TRUE(Label(about, IDC_ABOUT_PASSWORD_TEXT).StartsWith("Your password will expire in 0 days."))
        << Label(about, IDC_ABOUT_PASSWORD_TEXT);
    EXPECT_TRUE(about->FindWindow(IDC_ABOUT_CHANGE_PASSWORD)->IsShown());
    EXPECT_EQ(Label(about, IDC_ABOUT_SERVER_VERSION), "Sonvale test server 9.5.1");
    EXPECT_TRUE(SaveScreenshot(about, "lists_about_on_the_test_server"));
    about->Destroy();
    EXPECT_TRUE(boxes.Calls().empty());
}

// The password line is wrapped within the box: the text's best size fits
// the room it is given, that room lies inside the box, and every word of
// the line is there.
TEST_F(PasswordServerWindow, aboutBoxShowsThePasswordLineWhole)
{
    ScopedMessageBoxRecorder boxes;
    Register();
    CConnectionHolder holder = HolderFor("bwhite");
    auto* about = new CZAVAboutDlg(2, nullptr);
    about->SetHolder(&holder);
    ASSERT_TRUE(about->CreateModeless());
    auto* line = dynamic_cast<wxStaticText*>(about->FindWindow(IDC_ABOUT_PASSWORD_TEXT));
    ASSERT_NE(line, nullptr);
    ASSERT_TRUE(line->IsShown());
    ASSERT_TRUE(PumpUntil([about] { return about->IsShownOnScreen(); }, 5000));
    EXPECT_EQ(Label(about, IDC_ABOUT_PASSWORD_TEXT),
              "Your password will expire in 0 days. Be sure to change it before that time or you will not be able "
              "to access your account.");
    const wxSize best = line->GetBestSize();
    const wxRect room = line->GetRect();
    EXPECT_LE(best.GetWidth(), room.GetWidth()) << "best " << best.GetWidth() << " shown " << room.GetWidth();
    EXPECT_LE(best.GetHeight(), room.GetHeight()) << "best " << best.GetHeight() << " shown " << room.GetHeight();
    EXPECT_LE(room.GetRight(), about->GetClientSize().GetWidth());
    EXPECT_LE(room.GetBottom(), about->GetClientSize().GetHeight());
    EXPECT_GE(line->GetLabel().Freq('\n'), 1u);
    EXPECT_TRUE(SaveScreenshot(about, "about_password_line_whole"));
    about->Destroy();
    EXPECT_TRUE(boxes.Calls().empty());
}

}  // namespace
