// The job commands' small dialogs on a display: the time zone dialog's
// texts and modes, the priority-and-note dialog's range check and note
// limit, and the sticky note dialog's note kept on Cancel.
#include <gtest/gtest.h>

#include "support/gui_support.h"
#include "support/scoped_time_zone.h"
#include "joblist/dlg_note_dialogs.h"
#include "joblist/dlg_time_zone.h"
#include "joblist/time_zone_texts.h"
#include "platform/message_box.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <string>

namespace {

TEST(JobDialogs, timeZoneDialog)
{
    ZAV_START_TOOLKIT_OR_SKIP();
    // Fixes the local zone, so that the text expected below does not depend on the machine's
    // setting.
    ScopedTimeZone zone("America/New_York");
    CDlgTimeZone dlg(nullptr, TZM_GMT);
    // 360 minutes are six hours. A positive span means behind GMT, which is why it is shown as
    // "(GMT -6:00)".
    dlg.m_spanServer = CTimeSpan(360 * 60);
    dlg.m_bShowInTitle = 1;
    int shownMode = -1;
    std::string local, server;
    bool titleChecked = false;
    WhenModal([&] {
        auto* radio = static_cast<wxRadioButton*>(dlg.FindWindow(IDC_TZ_GMT));
        // Stays -1 unless the dialog opened with the GMT button chosen, the mode given to the
        // constructor.
        shownMode = radio->GetValue() ? 0 : -1;
        local = static_cast<wxStaticText*>(dlg.FindWindow(IDC_TZ_LOCAL_TEXT))->GetLabel().ToStdString();
        server = static_cast<wxStaticText*>(dlg.FindWindow(IDC_TZ_SERVER_TEXT))->GetLabel().ToStdString();
        titleChecked = static_cast<wxCheckBox*>(dlg.FindWindow(IDC_TZ_SHOW_IN_TITLE))->GetValue();
        EXPECT_FALSE(dlg.FindWindow(IDC_TZ_OTHER)->IsEnabled());
        // SetValue sends no radio button event, so the chosen mode has to be picked up from the
        // buttons themselves when OK is pressed.
        static_cast<wxRadioButton*>(dlg.FindWindow(IDC_TZ_SERVER))->SetValue(true);
        SaveScreenshot(&dlg, "joblistops_time_zone");
        ClickButton(&dlg, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(shownMode, 0);
    EXPECT_TRUE(titleChecked);
    // New York is at -05:00 in winter and -04:00 in summer. Stopping the comparison after the
    // first zero lets the test pass all year.
    EXPECT_EQ(local.rfind("(GMT-0", 0), 0u);
    EXPECT_NE(local.find("America/New_York"), std::string::npos);
    EXPECT_EQ(server, "(GMT -6:00)");
    EXPECT_EQ(dlg.m_nMode, TZM_SERVER);
    EXPECT_EQ(dlg.m_spanResult.GetTotalSeconds(), 360 * 60);
}

TEST(JobDialogs, priorityAndNoteChecksThePriority)
{
    ZAV_START_TOOLKIT_OR_SKIP();
    ScopedMessageBoxRecorder boxes;
    CDlgPriorityAndNote dlg(nullptr);
    long limit = -1;
    WhenModal([&] {
        // Confirmed at once: the priority 0 is refused and the dialog stays.
        ClickButton(&dlg, IDOK);
        // Waits for the refusal to be recorded before checking that the dialog is still open.
        PumpUntil([&] { return !boxes.Calls().empty(); }, 5000);  // the refusal's message
        EXPECT_TRUE(dlg.IsShown());
        EXPECT_EQ(boxes.Calls().size(), 1u);
        // 250 lies in the accepted range and also fits a single byte.
        static_cast<wxTextCtrl*>(dlg.FindWindow(IDC_NOTE_PRIORITY))->ChangeValue("250");
        auto* note = static_cast<wxTextCtrl*>(dlg.FindWindow(IDC_NOTE_TEXT));
        // Five characters over the limit: 4005 are given and 4000 must remain, both in the control
        // and in the stored note.
        note->SetValue(std::string(kMaxNoteChars + 5, 'n'));  // the edit keeps 4000
        limit = long(note->GetValue().length());
        SaveScreenshot(&dlg, "joblistops_priority_and_note");
        ClickButton(&dlg, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(limit, kMaxNoteChars);
    EXPECT_EQ(dlg.m_byPriority, 250);
    EXPECT_EQ(dlg.m_strNote.GetLength(), kMaxNoteChars);
}

TEST(JobDialogs, stickyNoteShowsTheNoteAndCancelKeepsIt)
{
    ZAV_START_TOOLKIT_OR_SKIP();
    CDlgStickyNote dlg(nullptr);
    dlg.m_strNote = "Call the ward";
    std::string shown;
    WhenModal([&] {
        auto* note = static_cast<wxTextCtrl*>(dlg.FindWindow(IDC_NOTE_TEXT));
        shown = note->GetValue().ToStdString();
        // The control now differs from the member, so the check after Cancel can tell whether the
        // edit was copied back.
        note->ChangeValue("changed");
        ClickButton(&dlg, IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(shown, "Call the ward");
    EXPECT_EQ(dlg.m_strNote, "Call the ward");

    // The counterpart: the same edit confirmed with OK must reach m_strNote.
    CDlgStickyNote edit(nullptr);
    edit.m_strNote = "old";
    WhenModal([&] {
        static_cast<wxTextCtrl*>(edit.FindWindow(IDC_NOTE_TEXT))->ChangeValue("new note");
        SaveScreenshot(&edit, "joblistops_sticky_note");
        ClickButton(&edit, IDOK);
    });
    EXPECT_EQ(edit.DoModal(), IDOK);
    EXPECT_EQ(edit.m_strNote, "new note");
}

// A key past the note's limit is refused and the limit said; the text is
// not rewritten.
TEST(JobDialogs, aKeyPastTheNoteLimitSaysTheLimit)
{
    ZAV_START_TOOLKIT_OR_SKIP();
    ScopedMessageBoxRecorder boxes;
    CDlgStickyNote dlg(nullptr);
    // Filled exactly to the limit, so the very next character is the first one too many.
    dlg.m_strNote = CString(std::string(kMaxNoteChars, 'n').c_str());
    long length = -1;
    WhenModal([&] {
        auto* note = static_cast<wxTextCtrl*>(dlg.FindWindow(IDC_NOTE_TEXT));
        note->SetInsertionPointEnd();
        // The event carries the character in both key fields, so a handler reading either one sees
        // 'x'. ProcessEvent runs the handlers before it returns, so the length can be read
        // straight afterwards.
        wxKeyEvent key(wxEVT_CHAR);
        key.m_uniChar = 'x';
        key.m_keyCode = 'x';
        key.SetEventObject(note);
        note->GetEventHandler()->ProcessEvent(key);
        length = note->GetLastPosition();
        ClickButton(&dlg, IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(length, kMaxNoteChars);
    // One refused key gives one message, not a repeated one.
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, "Please enter no more than 4000 characters.");
}

// A character the code page cannot hold is refused with one message naming
// it, and nothing is taken until the text can be stored as typed.
TEST(JobDialogs, aNoteCharacterWithoutACodePageFormIsRefused)
{
    ZAV_START_TOOLKIT_OR_SKIP();
    ScopedMessageBoxRecorder boxes;
    CDlgStickyNote dlg(nullptr);
    dlg.m_strNote = "old";
    bool stayed = false;
    WhenModal([&] {
        auto* note = static_cast<wxTextCtrl*>(dlg.FindWindow(IDC_NOTE_TEXT));
        // These four UTF-8 bytes are the single character U+1F600, the form in which the message
        // must name it.
        note->ChangeValue(wxString::FromUTF8("smile \xf0\x9f\x98\x80 please"));
        ClickButton(&dlg, IDOK);
        stayed = dlg.IsShown();
        // The é is two bytes in UTF-8 but has a one-byte code page form, 0xE9, which is what the
        // stored note is compared with below.
        note->ChangeValue(wxString::FromUTF8("caf\xc3\xa9"));
        ClickButton(&dlg, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(stayed);
    // OK was pressed twice but only the first press may give a message; the second has to close
    // the dialog.
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_NE(std::string(boxes.Calls()[0].text.GetString()).find("U+1F600"), std::string::npos)
        << boxes.Calls()[0].text.GetString();
    EXPECT_EQ(dlg.m_strNote, "caf\xe9");
}

}  // namespace
