// The password-status, change-password and About dialogs against a server
// that answers from the test.
#include "support/gui_support.h"

#include "support/rights_support.h"

#include "platform/message_box.h"
#include "ui/about.h"
#include "ui/password_rules.h"
#include "ui/wx_password_dialogs.h"

#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// Runs the password dialogs against an in-memory server whose answers are mostly plain fields that
// a test sets before it opens a dialog. The fixture registers Resolve and stores the address of
// the fake in the connection holder, disguised as a connection pointer; when a dialog needs the
// server, Resolve turns that pointer back into the fake. The order matters: set the fields, give
// the dialog its holder, then create it, since the texts and visible controls depend on the
// answers.
class FakeServer : public IPasswordServer {
public:
    int days = 10;
    int noExpiry = 0;
    // Nonzero by default; the About test sets it to 0 to have the password controls hidden.
    long token = 1;
    long updateStatus = 0;
    int updates = 0;
    long GetDaysToPasswordExpiration(const char*, int* d, int* n) override
    {
        *d = days;
        *n = noExpiry;
        return 0;
    }
    // These fixed rules have to let "xyz789" through, because the change test expects that
    // password to reach the server.
    long GetAdminGroupPasswordRules(int, const char*, int* m, int* f) override
    {
        *m = 5;
        *f = 1;
        return 0;
    }
    long UpdateUserPassword(const char*, const char*, const char*) override
    {
        // Counts calls, whatever status is returned, so 0 proves that the dialog stopped before
        // reaching the server.
        ++updates;
        return updateStatus;
    }
    long GetServerVersionData(CString& v) override
    {
        v = "Server 9.1";
        return 0;
    }
    long GetToken() override { return token; }
};

// Undoes the cast made in SetUp. It must go back to FakeServer first, the type the pointer really
// has; the conversion to the interface then follows by the normal rules. A null pointer stays
// null.
IPasswordServer* Resolve(CServerRpcConnection* rpc)
{
    return reinterpret_cast<FakeServer*>(rpc);
}

class PasswordDialogs : public TempRegistry {
protected:
    void SetUp() override
    {
        TempRegistry::SetUp();
        ZAV_START_TOOLKIT_OR_SKIP();
        SetPasswordServerResolver(Resolve);
        holder.SetInfo(reinterpret_cast<CServerRpcConnection*>(&server), nullptr, 0, "jdoe", nullptr);
    }
    void TearDown() override
    {
        // The resolver is set outside the fixture object, so it is reset before that object and
        // its fake server go away.
        SetPasswordServerResolver(nullptr);
        PumpUntilSettled();
        TempRegistry::TearDown();
    }
    // Declared before the holder, so it is destroyed after it and the stored address stays valid
    // for the holder's whole life.
    FakeServer server;
    CConnectionHolder holder;
};

TEST_F(PasswordDialogs, statusShowsTheDaysLeftOrTheExpiredTextWithoutChangeButton)
{
    auto* dialog = new CPasswordStatus(nullptr);
    dialog->SetHolder(&holder);
    ASSERT_TRUE(dialog->CreateModeless());
    EXPECT_EQ(dialog->GetId(), static_cast<int>(IDD_PASSWORD_STATUS));
    wxString days = dynamic_cast<wxStaticText*>(dialog->FindWindow(IDC_PW_MESSAGE))->GetLabel();
    // The label is wrapped to the window with line breaks at places that depend on the font, so
    // they are turned back into spaces before comparing.
    days.Replace("\n", " ");
    EXPECT_TRUE(days.StartsWith("Your password will expire in 10 days. Be sure")) << days;
    // Every wrapped line of the text is inside the window, the last one too.
    wxWindow* message = dialog->FindWindow(IDC_PW_MESSAGE);
    // The label must be at least as tall as its wrapped text needs, and the next check requires
    // its bottom edge to lie within the client area.
    EXPECT_GE(message->GetSize().GetHeight(), message->GetBestSize().GetHeight());
    EXPECT_GE(dialog->GetClientSize().GetHeight(), message->GetRect().GetBottom());
    EXPECT_TRUE(dialog->FindWindow(IDC_PW_CHANGE_NOW)->IsShown());
    EXPECT_TRUE(SaveScreenshot(dialog, "dialog_26154_password_status"));
    // Clearing the box has no effect on the setting until OK stores it as 0.
    dynamic_cast<wxCheckBox*>(dialog->FindWindow(IDC_PW_COUNTDOWN))->SetValue(false);
    ClickButton(dialog, IDOK);
    EXPECT_EQ(ReadPasswordCountdown(), 0);
    dialog->Destroy();

    // A negative number of days stands for an expired password; it is set before the second dialog
    // is created.
    server.days = -1;
    auto* expired = new CPasswordStatus(nullptr);
    expired->SetHolder(&holder);
    ASSERT_TRUE(expired->CreateModeless());
    wxString label = dynamic_cast<wxStaticText*>(expired->FindWindow(IDC_PW_MESSAGE))->GetLabel();
    label.Replace("\n", " ");
    EXPECT_EQ(label, "Your password has expired. Contact your administrator to have your account reinstated.");
    EXPECT_FALSE(expired->FindWindow(IDC_PW_CHANGE_NOW)->IsShown());
    expired->Destroy();
}

// The same dialog shows itself while the setting is on, and for an expired
// password whatever the setting says; it stays hidden only when the setting
// is off and the password still runs.
TEST_F(PasswordDialogs, statusStaysHiddenWhenTheSettingSaysSo)
{
    const struct {
        int countdown;
        int days;
        bool shown;
    } cases[] = {{1, 10, true}, {0, -1, true}, {0, 10, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("countdown " + std::to_string(c.countdown) + ", days " + std::to_string(c.days));
        // The setting and the days are written before DoModal, which decides from them whether to
        // show. With the setting at 0, -1 days still shows the dialog and 10 days does not.
        WritePasswordCountdown(c.countdown);
        server.days = c.days;
        CPasswordStatus dialog(nullptr);
        dialog.SetHolder(&holder);
        std::string message;
        bool shown = false;
        // A hidden dialog runs no modal loop: the watcher then finds none and
        // stops at its first look (the hidden case comes last).
        WhenModal(
            [&] {
                shown = true;
                wxString label = dynamic_cast<wxStaticText*>(dialog.FindWindow(IDC_PW_MESSAGE))->GetLabel();
                label.Replace("\n", " ");
                message = label.ToStdString();
                ClickButton(&dialog, IDOK);
            },
            c.shown ? 5000 : 0);
        // -1 tells a dialog that never appeared from one closed by a button.
        EXPECT_EQ(dialog.DoModal(), c.shown ? IDOK : -1);
        EXPECT_EQ(shown, c.shown);
        if (c.shown) {
            const char* start = c.days < 0 ? "Your password has expired." : "Your password will expire in 10 days.";
            // rfind with position 0 matches only at the very start, so this is a prefix test.
            EXPECT_EQ(message.rfind(start, 0), 0u) << message;
        }
    }
}

TEST_F(PasswordDialogs, changeRefusesTheSamePasswordAndSendsAValidOne)
{
    ScopedMessageBoxRecorder boxes;
    auto* dialog = new CPasswordUpdateDlg(nullptr);
    dialog->SetHolder(&holder);
    ASSERT_TRUE(dialog->CreateModeless());
    EXPECT_EQ(dialog->GetId(), static_cast<int>(IDD_PASSWORD_UPDATE));
    auto set = [&](int id, const char* text) { dynamic_cast<wxTextCtrl*>(dialog->FindWindow(id))->ChangeValue(text); };
    set(IDC_PW_OLD, "abc123");
    set(IDC_PW_NEW, "abc123");
    set(IDC_PW_CONFIRM, "abc123");
    ClickButton(dialog, IDOK);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    // Find returns 0 when the message begins with this text.
    EXPECT_EQ(boxes.Calls()[0].text.Find("The new password is the same"), 0);
    EXPECT_EQ(server.updates, 0);
    set(IDC_PW_NEW, "xyz789");
    set(IDC_PW_CONFIRM, "xyz789");
    EXPECT_TRUE(SaveScreenshot(dialog, "dialog_26150_change_password"));
    ClickButton(dialog, IDOK);
    // The old password is still in its box from the first try, so one more click with a different
    // new password makes exactly one server call.
    EXPECT_EQ(server.updates, 1);
    EXPECT_EQ(dialog->GetResult(), IDOK);
    dialog->Destroy();
}

TEST_F(PasswordDialogs, aboutBoxHidesThePasswordControlsWithoutAToken)
{
    ScopedMessageBoxRecorder boxes;
    // Must be set before the dialog is created. Without a token the text, button and checkbox for
    // the password are hidden, while OK still closes the box.
    server.token = 0;
    auto* dialog = new CZAVAboutDlg(2, nullptr);
    dialog->SetHolder(&holder);
    ASSERT_TRUE(dialog->CreateModeless());
    EXPECT_EQ(dialog->GetId(), static_cast<int>(IDD_ABOUT));
    EXPECT_TRUE(SaveScreenshot(dialog, "dialog_26149_about"));
    EXPECT_FALSE(dialog->FindWindow(IDC_ABOUT_PASSWORD_TEXT)->IsShown());
    EXPECT_FALSE(dialog->FindWindow(IDC_ABOUT_CHANGE_PASSWORD)->IsShown());
    EXPECT_FALSE(dialog->FindWindow(IDC_ABOUT_COUNTDOWN)->IsShown());
    ClickButton(dialog, IDOK);
    EXPECT_EQ(dialog->GetResult(), IDOK);
    dialog->Destroy();
}

}
