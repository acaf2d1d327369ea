// The dialog and property-sheet bases: the connection holder, the help map
// with its key rule (these without a display); template ids, data exchange
// with its refusals, context help through the help map, and the message
// boxes of the toolkit.
#include "support/gui_support.h"

#include "platform/message_box.h"
#include "ui/connection_holder.h"
#include "ui/help_map.h"
#include "ui/wx_dialog.h"
#include "ui/wx_edit_control.h"
#include "ui/wx_help.h"
#include "ui/wx_message_box.h"
#include "ui/wx_property_sheet.h"
#include "ui/wx_text.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include <fstream>

#include <gtest/gtest.h>

namespace {

// Drives the dialog and property-sheet bases through small test dialogs: BuildTemplate creates the
// controls, data exchange moves text between controls and members, and OK or Apply is refused when
// a check fails. Further tests follow a help key through the help map to the opener, run the
// toolkit's message boxes and open a real help book. The help map, help file path, help opener and
// message box hook are shared by the whole process, so a test that changes one puts it back. The
// last four tests use no window.
constexpr UINT IDD_NAME_TEST = 30300;
constexpr int IDC_NAME = 30301;
// Template ids and control ids share one number range because both become window ids, and the
// tests find windows by them. They have to differ from each other.
constexpr UINT IDD_PAGE_ONE = 30310, IDD_PAGE_TWO = 30320;
constexpr int IDC_PAGE_ONE_EDIT = 30311, IDC_PAGE_TWO_EDIT = 30321;

// Smallest dialog with a checked text field: one edit bound to m_strName, plus OK and Cancel.
class NameDialog : public CXDialog {
public:
    explicit NameDialog(const CConnectionHolder* holder = nullptr)
        : CXDialog(IDD_NAME_TEST, holder, nullptr) {}
    CString m_strName = "start";
    // Gives the test access to the protected holder, to check that the caller's connection values
    // arrived.
    const CConnectionHolder& Holder() const { return m_holder; }

protected:
    void BuildTemplate() override
    {
        SetTitle("Name");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(new wxTextCtrl(this, IDC_NAME), 0, wxEXPAND | wxALL, 6);
        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        // The ids IDOK and IDCANCEL tie the buttons to the base dialog's handling, so no handlers
        // are bound here.
        buttons->Add(new wxButton(this, IDOK, "OK"), 0, wxALL, 4);
        buttons->Add(new wxButton(this, IDCANCEL, "Cancel"), 0, wxALL, 4);
        sizer->Add(buttons);
        SetSizer(sizer);
    }
    void DoDataExchange(CDataExchange* pDX) override
    {
        CXDialog::DoDataExchange(pDX);
        // The exchange has to come before the check, because DDV_MaxChars tests the value that
        // DDX_Text has just read. With a limit of 8, the starting text of 5 characters passes.
        DDX_Text(pDX, IDC_NAME, m_strName);
        DDV_MaxChars(pDX, m_strName, 8);
    }
};

// Replaces the help opener for its own lifetime and notes the contexts asked for. The opener holds
// a pointer to this object, so a recorder must not be copied or moved; the destructor puts the
// previous opener back.
struct HelpRecorder {
    HelpRecorder()
    {
        previous = SetHelpOpener([this](const CString&, int context, HWND) {
            contexts.push_back(context);
            return 1;
        });
    }
    ~HelpRecorder() { SetHelpOpener(previous); }
    std::vector<int> contexts;
    HelpOpener previous;
};

// Sends a key straight to the window's handler as a char hook, so no real key press or keyboard
// focus is needed.
void SendKey(wxWindow* window, int key, bool shift)
{
    wxKeyEvent press(wxEVT_CHAR_HOOK);
    press.m_keyCode = key;
    press.SetShiftDown(shift);
    press.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(press);
}

class DialogBases : public ::testing::Test {
protected:
    void SetUp() override { ZAV_START_TOOLKIT_OR_SKIP(); }
    void TearDown() override { PumpUntilSettled(); }
};

TEST_F(DialogBases, dataExchangeFillsControlsAndRefusesTooLongText)
{
    // A made-up address, used for comparison alone.
    auto* rpc = reinterpret_cast<CServerRpcConnection*>(0x10);
    CConnectionHolder holder(rpc, nullptr, 4, "jdoe", nullptr);
    auto* dialog = new NameDialog(&holder);
    ASSERT_TRUE(dialog->CreateModeless());
    EXPECT_EQ(dialog->Holder().m_pRpc, rpc);
    EXPECT_EQ(dialog->Holder().m_strName, "jdoe");
    ASSERT_EQ(wxWindow::FindWindowById(IDD_NAME_TEST), dialog);
    auto* edit = dynamic_cast<wxTextCtrl*>(dialog->GetDlgItem(IDC_NAME));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetValue(), "start");
    // Has to exist before the click, so that the refusal is recorded and no box waits for an
    // answer.
    ScopedMessageBoxRecorder boxes;
    edit->SetValue("far too long");
    ClickButton(dialog, IDOK);
    // The text has 12 characters and the limit is 8, so OK is refused: the result stays 0 and the
    // dialog remains open.
    EXPECT_EQ(dialog->GetResult(), 0);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, "Please enter no more than 8 characters.");
    // The control holds Unicode while the member holds one byte per character: the two UTF-8 bytes
    // of the accented e come back as the single byte e9.
    edit->SetValue(wxString::FromUTF8("Ren\xc3\xa9"));
    EXPECT_TRUE(SaveScreenshot(dialog, "dialog_base_name"));
    ClickButton(dialog, IDOK);
    EXPECT_EQ(dialog->GetResult(), IDOK);
    EXPECT_EQ(dialog->m_strName, "Ren\xe9");
    dialog->Destroy();
}

TEST_F(DialogBases, f1OpensTheMappedContextAndShiftF1IsPassedOn)
{
    CXDialog::m_dwHelpMap.Add({static_cast<int32_t>(IDD_NAME_TEST), 7001});
    // A second row for the same template must not replace the first, so 7001 is expected below.
    CXDialog::m_dwHelpMap.Add({static_cast<int32_t>(IDD_NAME_TEST), 7002});
    HelpRecorder help;
    auto* dialog = new NameDialog;
    ASSERT_TRUE(dialog->CreateModeless());
    EXPECT_EQ(dialog->GetHelpId(), 7001);
    SendKey(dialog, WXK_F1, false);
    SendKey(dialog, WXK_F1, true);
    SendKey(dialog, WXK_HELP, false);
    // Three keys were sent but one context was recorded: F1 opened help, while Shift+F1 and the
    // Help key did not.
    EXPECT_EQ(help.contexts, std::vector<int>{7001});
    // A context given with the command goes ahead of the mapped one, so 42 is opened and not 7001.
    EXPECT_EQ(dialog->OnCommandHelp(0, 42), 1);
    EXPECT_EQ(help.contexts.back(), 42);
    // The map belongs to the class and not to this dialog, so rows left here would affect later
    // tests.
    CXDialog::m_dwHelpMap.RemoveAll();
    dialog->Destroy();

    // With template id 0 and no context in the command there is nothing to open, and the command
    // reports 0.
    CXDialog unmapped(0u, nullptr);
    ASSERT_TRUE(unmapped.CreateModeless());
    EXPECT_EQ(unmapped.OnCommandHelp(0, 0), 0);
    unmapped.Destroy();
}

TEST_F(DialogBases, modalRunsEndWithTheButtonPressed)
{
    NameDialog dialog;
    // Has to be queued first, since DoModal does not return until the dialog is closed.
    WhenModal([&] { ClickButton(&dialog, IDCANCEL); });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.m_strName, "start");
}

// Page with one edit limited to 5 characters. It records when it was set up and how often it was
// applied, so the sheet test can see what happened to each page.
class EditPage : public CXPropertyPage {
public:
    EditPage(UINT templateId, UINT captionId, int editId, const char* value)
        : CXPropertyPage(templateId, captionId), m_value(value), m_editId(editId) {}
    CString m_value;
    int m_applied = 0;

protected:
    void BuildTemplate() override
    {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(new wxTextCtrl(this, m_editId), 0, wxEXPAND | wxALL, 6);
        SetSizer(sizer);
    }
    BOOL OnInitDialog() override
    {
        CXPropertyPage::OnInitDialog();
        // Set after the base has done its part, so the test can tell a page that has been shown
        // from one that has not.
        m_bInitialized = 1;
        return TRUE;
    }
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, m_editId, m_value);
        DDV_MaxChars(pDX, m_value, 5);
    }
    // Counts in place of the base handler; a count of 0 shows that the sheet stopped before
    // applying.
    void OnOK() override { ++m_applied; }

private:
    int m_editId;
};

TEST_F(DialogBases, pagesBuildTheirControlsWhenFirstShownAndApplyRefusesBadPages)
{
    auto* sheet = new CXPropertySheet("Report", nullptr, 0);
    auto* one = new EditPage(IDD_PAGE_ONE, 25230, IDC_PAGE_ONE_EDIT, "one");
    auto* two = new EditPage(IDD_PAGE_TWO, 25350, IDC_PAGE_TWO_EDIT, "two");
    sheet->AddPage(one);
    sheet->AddPage(two);
    ASSERT_TRUE(sheet->CreateModeless());
    EXPECT_TRUE(one->IsInitialized());
    // The second page already exists as a window under its template id, but its edit is not
    // created until the page is first shown.
    EXPECT_FALSE(two->IsInitialized());
    EXPECT_EQ(wxWindow::FindWindowById(IDC_PAGE_TWO_EDIT), nullptr);
    EXPECT_EQ(wxWindow::FindWindowById(IDD_PAGE_TWO), two);
    EXPECT_TRUE(SaveScreenshot(sheet, "dialog_property_sheet"));

    ASSERT_TRUE(sheet->SetActivePage(1));
    EXPECT_TRUE(two->IsInitialized());
    auto* edit = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowById(IDC_PAGE_TWO_EDIT));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetValue(), "two");

    ScopedMessageBoxRecorder boxes;
    edit->SetValue("much too long");
    ClickButton(sheet, ID_APPLY_NOW);
    // The bad text is on page two, yet page one is not applied either: one refused page stops the
    // whole Apply before a page is changed.
    EXPECT_EQ(one->m_applied, 0);
    EXPECT_FALSE(two->IsValidated());
    EXPECT_EQ(boxes.Calls().size(), 1u);
    edit->SetValue("ok");
    ClickButton(sheet, IDOK);
    EXPECT_TRUE(two->IsValidated());
    // Once the text fits, OK applies both pages, including the one that is not in front.
    EXPECT_EQ(one->m_applied, 1);
    EXPECT_EQ(two->m_applied, 1);
    EXPECT_EQ(two->m_value, "ok");
    EXPECT_EQ(sheet->GetResult(), IDOK);
    sheet->Destroy();
}

TEST_F(DialogBases, toolkitMessageBoxAnswersWithTheButtonPressed)
{
    InstallWindowMessageBoxes();
    WhenModal([] {
        // ShowMessageBox creates the box itself and gives out no pointer, so it is looked up among
        // the open top-level windows.
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* box = dynamic_cast<wxGenericMessageDialog*>(w)) {
                EXPECT_EQ(box->GetMessage(), WxText("Delete the r\xe9port?"));
                SaveScreenshot(box, "dialog_message_box");
                box->EndModal(wxID_NO);
            }
    });
    EXPECT_EQ(ShowMessageBox(nullptr, "Delete the r\xe9port?", "Error", MB_YESNO | MB_ICONQUESTION), IDNO);
    UninstallWindowMessageBoxes();
    // The byte 80 stands for the euro sign in this code page and survives the round trip. The
    // Chinese character has no byte there and becomes a question mark.
    EXPECT_EQ(TextFromWx(WxText("\x80 \xe9")), "\x80 \xe9");
    EXPECT_EQ(TextFromWx(wxString::FromUTF8("\xe2\x82\xac \xe4\xb8\xad")), "\x80 ?");
}

// A long message is wrapped: the box stays narrower than the screen and
// every word of the text is shown.
TEST_F(DialogBases, toolkitMessageBoxWrapsALongText)
{
    InstallWindowMessageBoxes();
    std::string text = "The operation failed because the server did not answer in time; please reconnect and try "
                       "your operation again.  The following characters are the only valid characters: ";
    // Adds the 94 printable characters from ! to ~ as one word without a blank, so the wrapping
    // also meets text with no natural break.
    for (char c = '!'; c <= '~'; ++c) text += c;
    int width = 0;
    wxString shown;
    WhenModal([&] {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* box = dynamic_cast<wxGenericMessageDialog*>(w)) {
                // The box is gone once ShowMessageBox returns, so its width and text are copied
                // out while it is open.
                width = box->GetSize().GetWidth();
                shown = box->GetMessage();
                SaveScreenshot(box, "dialog_message_box_wrapped");
                box->EndModal(wxID_OK);
            }
    });
    EXPECT_EQ(ShowMessageBox(nullptr, text.c_str(), "Error", MB_OK | MB_ICONERROR), IDOK);
    UninstallWindowMessageBoxes();
    EXPECT_GT(width, 0);
    EXPECT_LT(width, wxGetDisplaySize().GetWidth() * 6 / 10);
    // Two line breaks mean at least three lines.
    EXPECT_GE(shown.Freq('\n'), 2u);
    // Wrapping may turn a blank into a line break or add one, so both texts are compared with
    // blanks and breaks removed.
    shown.Replace("\n", " ");
    shown.Replace(" ", "");
    wxString expected = wxString::FromUTF8(text.c_str());
    expected.Replace(" ", "");
    EXPECT_EQ(shown, expected);
}

TEST_F(DialogBases, validatorEditControlSelectsAndFocusesTheTextControl)
{
    auto* dialog = new NameDialog;
    ASSERT_TRUE(dialog->CreateModeless());
    auto* edit = dynamic_cast<wxTextCtrl*>(dialog->GetDlgItem(IDC_NAME));
    CWxEditControl control(edit);
    control.SetText("Caf\xe9 12");
    EXPECT_EQ(edit->GetValue(), wxString::FromUTF8("Caf\xc3\xa9 12"));
    EXPECT_EQ(control.GetText(), "Caf\xe9 12");
    control.SetSel(0, -1);
    long from = -1, to = -1;
    edit->GetSelection(&from, &to);
    EXPECT_EQ(from, 0);
    // The text has 7 characters though its UTF-8 form has 8 bytes, so selections count characters.
    // An end of -1 means the end of the text.
    EXPECT_EQ(to, 7);
    control.SetSel(1, 3);
    edit->GetSelection(&from, &to);
    EXPECT_EQ(from, 1);
    EXPECT_EQ(to, 3);
    control.SetFocus();
    PumpUntil([edit] { return wxWindow::FindFocus() == edit; }, 1000);
    dialog->Destroy();
}

TEST_F(DialogBases, helpBookOpensAtTheContextOfItsContents)
{
    TempFolder dir;
    // A small help project: client.hhp names the contents file, and the entry in toc.hhc ties
    // context 7001 to name.htm. Each stream is a temporary that closes at the end of its
    // statement, so the files are complete before the book is opened.
    const std::string book = dir.Path() + "/client.hhp";
    std::ofstream(book) << "[OPTIONS]\nContents file=toc.hhc\nTitle=Client help\n"
                           "Default topic=name.htm\n\n[FILES]\nname.htm\n";
    std::ofstream(dir.Path() + "/toc.hhc")
        << "<HTML><BODY><UL><LI><OBJECT type=\"text/sitemap\">"
           "<param name=\"Name\" value=\"Name dialog\"><param name=\"ID\" value=7001>"
           "<param name=\"Local\" value=\"name.htm\"></OBJECT></UL></BODY></HTML>\n";
    std::ofstream(dir.Path() + "/name.htm") << "<html><body><h1>Name</h1></body></html>\n";
    InstallHtmlHelp();
    SetHelpFilePath(book.c_str());
    EXPECT_EQ(OpenHelpContext(7001, nullptr), 1);
    // A context missing from the contents gives 0, and so does a book file that does not exist.
    EXPECT_EQ(OpenHelpContext(9999, nullptr), 0);
    SetHelpFilePath((dir.Path() + "/none.hhp").c_str());
    EXPECT_EQ(OpenHelpContext(7001, nullptr), 0);
    ShutdownHtmlHelp();
    SetHelpFilePath("");
    // The help window is deleted from the event loop, so events are run until nothing is left
    // over.
    EXPECT_TRUE(PumpUntilSettled()) << "the help window was not deleted";
}

// From here on the tests are plain TESTs: without the fixture the toolkit is not started, so they
// also run where there is no display.
TEST(ConnectionHolder, defaultIsEmptyAndCopiesKeepAllFiveValues)
{
    CConnectionHolder empty;
    EXPECT_EQ(empty.m_pRpc, nullptr);
    EXPECT_EQ(empty.m_pSecurity, nullptr);
    EXPECT_EQ(empty.GetDBPool(), nullptr);
    EXPECT_EQ(empty.m_dwId, 0u);
    EXPECT_TRUE(empty.m_strName.IsEmpty());

    auto* rpc = reinterpret_cast<CServerRpcConnection*>(0x1000);
    auto* pool = reinterpret_cast<CDBPool*>(0x2000);
    CConnectionHolder full(rpc, nullptr, 7, "jdoe", pool);
    CConnectionHolder copy(&full);
    EXPECT_EQ(copy.m_pRpc, rpc);
    EXPECT_EQ(copy.GetDBPool(), pool);
    EXPECT_EQ(copy.m_dwId, 7u);
    EXPECT_EQ(copy.m_strName, "jdoe");
    full.SetInfo(nullptr, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(copy.m_strName, "jdoe");
    copy = full;
    EXPECT_TRUE(copy.m_strName.IsEmpty());
    // A null source is allowed and gives an empty holder. The cast is needed to pick the pointer
    // constructor.
    EXPECT_EQ(CConnectionHolder(static_cast<const CConnectionHolder*>(nullptr)).m_pRpc, nullptr);
}

TEST(HelpMap, firstRowWinsAndUnmappedTemplatesKeepTheirId)
{
    // A map of its own, so neither the rows in the shared CXDialog map nor the test order can
    // change the result.
    CHelpListArray map;
    map.Add({278, 5000});
    map.Add({278, 6000});
    map.Add({100, 0});
    EXPECT_EQ(MapHelpId(map, 278), 5000);
    EXPECT_EQ(MapHelpId(map, 26155), 26155);
    EXPECT_EQ(MapHelpId(map, 100), 0);
}

TEST(HelpMap, keyRuleAndCommandContext)
{
    EXPECT_EQ(DecideHelpKey(true, false, false), HelpKeyAction::OpenHelp);
    EXPECT_EQ(DecideHelpKey(true, false, true), HelpKeyAction::PassOn);
    EXPECT_EQ(DecideHelpKey(false, true, false), HelpKeyAction::Swallow);
    EXPECT_EQ(DecideHelpKey(false, false, false), HelpKeyAction::PassOn);
    EXPECT_EQ(CommandHelpContext(0, 0), 0);
    EXPECT_EQ(CommandHelpContext(0, 5000), 5000);
    EXPECT_EQ(CommandHelpContext(42, 5000), 42);
}

TEST(HelpMap, openerReceivesTheHelpFileContextAndOwner)
{
    SetHelpFilePath("/opt/orvanta/help/quillet.htb");
    CString file;
    int context = 0;
    HelpOpener previous = SetHelpOpener([&](const CString& f, int c, HWND) {
        file = f;
        context = c;
        return 1;
    });
    EXPECT_EQ(OpenHelpContext(5000, nullptr), 1);
    EXPECT_EQ(file, "/opt/orvanta/help/quillet.htb");
    EXPECT_EQ(context, 5000);
    SetHelpOpener(previous);
    SetHelpFilePath("");
}

} // namespace
