// The logon, password, server and common client dialogs, opened by their
// template ids, driven by control ids, with screenshots.
#include "support/gui_support.h"

#include "support/rights_support.h"

#include "platform/message_box.h"
#include "ui/server_selection.h"
#include "ui/service_password.h"
#include "ui/wx_common_dialogs.h"
#include "ui/wx_server_dialogs.h"
#include "ui/wx_list_ctrl.h"
#include "ui/wx_logon.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstring>

namespace {

// Drives dialogs the way a user would, but from code: a test opens one, finds its controls by id,
// fills them, clicks a button and then checks the result, the caller's data block or the stored
// server entries. Control gives a typed pointer to a child window, or null when the id is absent
// or the window has another type. A result of 0 after a click is read as "still open", so some
// tests correct the input and click again in the same dialog. The fixture sets up its registry
// base before the toolkit and takes them down in the opposite order.
template <class T>
T* Control(wxWindow* dialog, int id)
{
    return dynamic_cast<T*>(dialog->FindWindow(id));
}

class Dialogs : public TempRegistry {
protected:
    void SetUp() override
    {
        TempRegistry::SetUp();
        ZAV_START_TOOLKIT_OR_SKIP();
    }
    void TearDown() override
    {
        // Destroy on a top-level window queues the deletion for idle time, so events are pumped
        // here while the registry fixture still stands.
        PumpUntilSettled();
        TempRegistry::TearDown();
    }
};

TEST_F(Dialogs, logonTakesTypedLoginAndPasswordBackIntoTheBlock)
{
    _LogonDialogData data;
    // Zeroing makes every text in the block an empty string, so a field the test leaves alone,
    // such as szPassword, starts empty.
    std::memset(&data, 0, sizeof data);
    SetLogonText(data.szLoginName, "last");
    SetLogonText(data.szServerName, "central");
    SetLogonText(data.szDomainName, "dom");
    auto* dialog = new CLogon(&data, nullptr);
    ASSERT_TRUE(dialog->CreateModeless());
    EXPECT_EQ(dialog->GetId(), static_cast<int>(IDD_LOGON));
    // The server name from the block goes into the title in brackets; the next test leaves it
    // empty and gets the bare title.
    EXPECT_EQ(dialog->GetTitle(), "Corvela [central]");
    auto* login = Control<wxTextCtrl>(dialog, IDC_LOGON_LOGIN);
    auto* password = Control<wxTextCtrl>(dialog, IDC_LOGON_PASSWORD);
    ASSERT_TRUE(login && password);
    EXPECT_EQ(login->GetValue(), "last");
    EXPECT_TRUE(password->HasFlag(wxTE_PASSWORD));
    // All 49 characters are expected back, so szLoginName must hold at least 50 bytes with the
    // terminator.
    const std::string longLogin(49, 'u');
    // ChangeValue sets the text without sending a text event, so the dialog has to read the boxes
    // itself when OK is clicked.
    login->ChangeValue(longLogin);
    password->ChangeValue("s3cret");
    EXPECT_TRUE(SaveScreenshot(dialog, "dialog_28000_logon"));
    ClickButton(dialog, IDOK);
    EXPECT_EQ(dialog->GetResult(), IDOK);
    EXPECT_EQ(std::string(data.szLoginName), longLogin);
    EXPECT_STREQ(data.szPassword, "s3cret");
    // Nothing in the test edits the domain or the server, so OK must hand both back as they came
    // in.
    EXPECT_STREQ(data.szDomainName, "dom");
    EXPECT_STREQ(data.szServerName, "central");
    dialog->Destroy();
}

TEST_F(Dialogs, logonWithoutServerNameAndCancelChangesNothing)
{
    _LogonDialogData data;
    std::memset(&data, 0, sizeof data);
    SetLogonText(data.szLoginName, "keep");
    int result = 0;
    // The callback is registered first because the logon call below blocks until its dialog
    // closes. That call creates the dialog itself and gives out no pointer, so the callback
    // searches the top-level windows for it.
    WhenModal([] {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<CLogon*>(w)) {
                EXPECT_EQ(d->GetTitle(), "Corvela");
                Control<wxTextCtrl>(d, IDC_LOGON_LOGIN)->ChangeValue("other");
                ClickButton(d, IDCANCEL);
            }
    });
    // Two answers come back by different ways: the call returns 0, and the id of the button goes
    // out through the pointer.
    EXPECT_EQ(CorvelaVoiceLogonDlg(&data, &result), 0);
    EXPECT_EQ(result, IDCANCEL);
    // "other" was typed before Cancel, so finding "keep" here shows that the typed text is not
    // copied into the block.
    EXPECT_STREQ(data.szLoginName, "keep");
}

TEST_F(Dialogs, serverSelectionListsEntriesAndOkTakesTheChosenOne)
{
    ASSERT_EQ(SaveServerEntry(nullptr, "alpha", "A.Example", "TCP/IP", false), SaveServerResult::Saved);
    ASSERT_EQ(SaveServerEntry(nullptr, "beta", "b.example", "HTTPS", false), SaveServerResult::Saved);
    auto* dialog = new CDlgServerSelection(0, nullptr);
    // No default has been chosen yet. The constructor alone settles this flag, as the window is
    // created one line further down.
    EXPECT_EQ(dialog->m_bDefaultFound, 0);
    ASSERT_TRUE(dialog->CreateModeless());
    EXPECT_EQ(dialog->GetId(), static_cast<int>(IDD_SERVER_SELECTION));
    auto* list = Control<CKPXListCtrl>(dialog, IDC_SERVER_LIST);
    ASSERT_NE(list, nullptr);
    // This stops the test on a wrong count, because the steps below address row 1 directly.
    ASSERT_EQ(list->GetItemCount(), 2);
    list->SetCurSel(1);
    ClickButton(dialog, IDC_SERVER_SET_DEFAULT);
    CString text;
    list->GetItemText(1, 3, text);
    EXPECT_STREQ(text.GetString(), "Yes");
    EXPECT_TRUE(SaveScreenshot(dialog, "dialog_26144_server_selection"));
    // Row 1 is selected again so that OK does not depend on Set Default leaving the selection in
    // place.
    list->SetCurSel(1);
    ClickButton(dialog, IDOK);
    EXPECT_EQ(dialog->GetResult(), IDOK);
    CString name;
    // The expected name is read from the row instead of being written as "beta", so the check
    // holds whatever order the list shows the entries in.
    list->GetItemText(1, 0, name);
    EXPECT_STREQ(dialog->m_strName.GetString(), name.GetString());
    // Find gives -1 when the text is absent. The dialog must hand out an RPC protocol sequence,
    // which starts with "ncacn_", and not the display name "TCP/IP" or "HTTPS" that was saved.
    EXPECT_FALSE(dialog->m_strProtocol.Find("ncacn_") < 0);
    dialog->Destroy();
    // A second object, whose window is never created, finds the default, so Set Default was stored
    // outside the first dialog.
    CDlgServerSelection again(0, nullptr);
    EXPECT_EQ(again.m_bDefaultFound, 1);
}

TEST_F(Dialogs, registrationRefusesABadNameAndSavesAGoodOne)
{
    ScopedMessageBoxRecorder boxes;
    auto* dialog = new DlgRegisterNewServer(nullptr);
    ASSERT_TRUE(dialog->CreateModeless());
    EXPECT_EQ(dialog->GetId(), static_cast<int>(IDD_REGISTER_SERVER));
    EXPECT_EQ(Control<wxComboBox>(dialog, IDC_REG_PROTOCOL)->GetValue(), "TCP/IP");
    // The literal holds one backslash, the character that separates keys in a registry path.
    Control<wxTextCtrl>(dialog, IDC_REG_NAME)->ChangeValue("bad\\name");
    Control<wxTextCtrl>(dialog, IDC_REG_ADDRESS)->ChangeValue("host.example");
    ClickButton(dialog, IDOK);
    // The refusal raises one message box and leaves the result at 0, so the dialog can be used
    // again; the address typed above stays for the second try.
    EXPECT_EQ(dialog->GetResult(), 0);
    EXPECT_EQ(boxes.Calls().size(), 1u);
    Control<wxTextCtrl>(dialog, IDC_REG_NAME)->ChangeValue("good");
    EXPECT_TRUE(SaveScreenshot(dialog, "dialog_26145_register_server"));
    ClickButton(dialog, IDOK);
    EXPECT_EQ(dialog->GetResult(), IDOK);
    EXPECT_TRUE(ServerEntryExists(HKEY_CURRENT_USER, "good"));
    dialog->Destroy();
}

TEST_F(Dialogs, languageDialogOffersTheNineLanguages)
{
    auto* dialog = new CLanguageSelectionDlg(nullptr);
    ASSERT_TRUE(dialog->CreateModeless());
    EXPECT_EQ(dialog->GetId(), static_cast<int>(IDD_LANGUAGE));
    auto* combo = Control<wxComboBox>(dialog, IDC_LANG_COMBO);
    ASSERT_EQ(combo->GetCount(), 9u);
    EXPECT_TRUE(Control<wxRadioButton>(dialog, IDC_LANG_WINDOWS)->GetValue());
    // Setting the radio button and the combo from code sends no events, so OK must take the choice
    // from the state of the controls.
    Control<wxRadioButton>(dialog, IDC_LANG_CHOSEN)->SetValue(true);
    combo->SetSelection(1);
    Control<wxCheckBox>(dialog, IDC_LANG_DONT_ASK)->SetValue(true);
    EXPECT_TRUE(SaveScreenshot(dialog, "dialog_28003_language"));
    ClickButton(dialog, IDOK);
    EXPECT_EQ(dialog->m_nModel, 1);
    // The combo position has to be translated: entry 1 gives locale id 1031, not the index itself.
    EXPECT_EQ(dialog->m_dwLcid, 1031u);
    EXPECT_EQ(dialog->m_bDontAsk, 1);
    dialog->Destroy();
}

TEST_F(Dialogs, dbFailureInformationShowsTheBlocks)
{
    // The braces zero both blocks, so the fields not filled in below read as 0 or as empty text.
    _DBErrorBlock error{};
    error.nDBError = 10004;
    error.nSeverity = 9;
    error.nOSError = 2;
    std::strcpy(error.szDBErrorText, "Unable to connect");
    _DBInfoBlock info{};
    std::strcpy(info.szServerName, "SQL1");
    auto* pool = new CDBPoolFailureDlg(&error, &info, nullptr);
    ASSERT_TRUE(pool->CreateModeless());
    EXPECT_TRUE(SaveScreenshot(pool, "dialog_28004_db_pool_failure"));
    pool->Destroy();
    auto* dialog = new CDBFailureInfoDlg(&error, &info, nullptr);
    ASSERT_TRUE(dialog->CreateModeless());
    EXPECT_EQ(Control<wxStaticText>(dialog, IDC_DB_SERVER)->GetLabel(), "SQL Server: SQL1");
    // The info block carries a server name and otherwise zeros, and for that state the dialog
    // reports that there is no mapping.
    EXPECT_EQ(Control<wxStaticText>(dialog, IDC_DB_MAPPING)->GetLabel(), "Connection mapping does not exist");
    // The three numbers come from nDBError, nSeverity and nOSError in this order; distinct values
    // (10004, 9, 2) would show up a swap.
    EXPECT_EQ(Control<wxStaticText>(dialog, IDC_DB_ERROR)->GetLabel(), "DBError:<10004>  Severity:<9>  OSError:<2>");
    EXPECT_EQ(Control<wxTextCtrl>(dialog, IDC_DB_ERROR_TEXT)->GetValue(), "Unable to connect");
    EXPECT_TRUE(SaveScreenshot(dialog, "dialog_28005_db_failure_info"));
    dialog->Destroy();
}

TEST_F(Dialogs, identifySqlServerCopiesBackEvenADisabledLogin)
{
    _SQLIdentityInformation identity{};
    std::strcpy(identity.szServerName, "SQL1");
    std::strcpy(identity.szLogin, "sa");
    auto* dialog = new CIdentifySQLServerDlg(&identity, 1, nullptr);
    ASSERT_TRUE(dialog->CreateModeless());
    EXPECT_FALSE(Control<wxTextCtrl>(dialog, IDC_SQL_LOGIN)->IsEnabled());
    Control<wxTextCtrl>(dialog, IDC_SQL_SERVER)->ChangeValue("SQL2");
    Control<wxTextCtrl>(dialog, IDC_SQL_PASSWORD)->ChangeValue("pw");
    EXPECT_TRUE(SaveScreenshot(dialog, "dialog_28006_identify_sql_server"));
    ClickButton(dialog, IDOK);
    EXPECT_STREQ(identity.szServerName, "SQL2");
    // OK copies all three boxes back. A disabled box still gives its text, so "sa" survives and is
    // not blanked.
    EXPECT_STREQ(identity.szLogin, "sa");
    EXPECT_STREQ(identity.szPassword, "pw");
    dialog->Destroy();
}

TEST_F(Dialogs, servicePasswordAdmitsOnlyTheConfiguredPassword)
{
    ScopedMessageBoxRecorder boxes;
    ASSERT_EQ(SetServiceAppPassword("qwertyui"), 1);
    auto* dialog = new CServiceAppPasswordDlg(nullptr);
    ASSERT_TRUE(dialog->CreateModeless());
    EXPECT_EQ(dialog->GetId(), static_cast<int>(IDD_SERVICE_PASSWORD));
    // The same letters in upper case must be refused, so the comparison respects case.
    Control<wxTextCtrl>(dialog, IDC_SERVICE_PASSWORD)->ChangeValue("QWERTYUI");
    ClickButton(dialog, IDOK);
    EXPECT_EQ(dialog->GetResult(), 0);
    // The count is asserted because the next line reads element 0.
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_STREQ(boxes.Calls()[0].text.GetString(), "Invalid password entered.");
    Control<wxTextCtrl>(dialog, IDC_SERVICE_PASSWORD)->ChangeValue("qwertyui");
    EXPECT_TRUE(SaveScreenshot(dialog, "dialog_28002_service_password"));
    ClickButton(dialog, IDOK);
    EXPECT_EQ(dialog->GetResult(), IDOK);
    dialog->Destroy();
}

}

namespace {

TEST_F(Dialogs, renamingOntoAnotherServerAsksFirst)
{
    ASSERT_EQ(SaveServerEntry(nullptr, "alpha", "a.example", "TCP/IP", false), SaveServerResult::Saved);
    ASSERT_EQ(SaveServerEntry(nullptr, "beta", "b.example", "TCP/IP", false), SaveServerResult::Saved);
    ScopedMessageBoxRecorder boxes;
    // The answers are used in the order queued: the first OK click gets No, the second gets Yes.
    boxes.QueueAnswer(IDNO);
    boxes.QueueAnswer(IDYES);
    auto* dialog = new DlgRegisterNewServer("alpha", nullptr);
    ASSERT_TRUE(dialog->CreateModeless());
    // Opened with a name, the dialog loads the stored entry, so the address is there before
    // anything is typed.
    EXPECT_EQ(Control<wxTextCtrl>(dialog, IDC_REG_ADDRESS)->GetValue(), "a.example");
    Control<wxTextCtrl>(dialog, IDC_REG_NAME)->ChangeValue("beta");
    ClickButton(dialog, IDOK);
    EXPECT_EQ(dialog->GetResult(), 0) << "No keeps the dialog open";
    EXPECT_TRUE(ServerEntryExists(HKEY_CURRENT_USER, "alpha"));
    ClickButton(dialog, IDOK);
    EXPECT_EQ(dialog->GetResult(), IDOK);
    ASSERT_EQ(boxes.Calls().size(), 2u);
    EXPECT_STREQ(boxes.Calls()[0].caption.GetString(), "Please confirm!");
    EXPECT_FALSE(ServerEntryExists(HKEY_CURRENT_USER, "alpha"));
    // After Yes, "alpha" is gone and "beta" carries the address that came from "alpha": a.example
    // in place of b.example.
    for (const ServerEntry& e : ReadServerEntries(HKEY_CURRENT_USER)) {
        if (e.name.Compare("beta") == 0) {
            EXPECT_STREQ(e.address.GetString(), "a.example");
        }
    }
    dialog->Destroy();
}

TEST_F(Dialogs, selectionCommandsWithoutARowSelected)
{
    ScopedMessageBoxRecorder boxes;
    auto* dialog = new CDlgServerSelection(0, nullptr);
    ASSERT_TRUE(dialog->CreateModeless());
    // No entry was saved, so no row can be selected. Delete then does nothing and raises no box,
    // unlike the two commands below.
    ClickButton(dialog, IDC_SERVER_DELETE);
    EXPECT_TRUE(boxes.Calls().empty());
    ClickButton(dialog, IDC_SERVER_MODIFY);
    ClickButton(dialog, IDOK);
    // Modify and OK raise one box each, so element 1 is the one from OK.
    ASSERT_EQ(boxes.Calls().size(), 2u);
    EXPECT_STREQ(boxes.Calls()[1].text.GetString(), "No server has been selected.");
    EXPECT_EQ(dialog->GetResult(), 0);
    dialog->Destroy();
}

}
