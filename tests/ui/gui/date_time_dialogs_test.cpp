// The date and time selector dialogs, opened by their template ids and
// driven by their control ids.
#include "support/gui_support.h"

#include "ui/wx_date_time_dialogs.h"

#include <wx/choice.h>
#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>

#include <gtest/gtest.h>

namespace {

// Opens the two date and time dialogs, sets their controls as a user would and checks the text
// they hand back. Control finds a window by its id among the open windows and gives null when
// there is none or it has another type, so a test needs its dialog created first. Modeless tests
// create the dialog on the heap and end with Destroy; modal tests queue their clicks with
// WhenModal before DoModal blocks.
template <class T>
T* Control(int id)
{
    return dynamic_cast<T*>(wxWindow::FindWindowById(id));
}

class DateTimeDialogs : public ::testing::Test {
protected:
    void SetUp() override { ZAV_START_TOOLKIT_OR_SKIP(); }
    // Destroy on a top-level window is carried out later from the event loop, so pending events
    // are run here before the next test looks up the same ids.
    void TearDown() override { PumpUntilSettled(); }
};

TEST_F(DateTimeDialogs, basicSelectorShowsTheNewTimeAtOnceAndReturnsIt)
{
    auto* dialog = new CBasicDateTimeSelector(nullptr);
    ASSERT_TRUE(dialog->CreateModeless());
    ASSERT_EQ(wxWindow::FindWindowById(IDD_BASIC_DATE_TIME_SELECTOR), dialog);
    auto* date = Control<wxDatePickerCtrl>(IDC_DTP_DATE);
    auto* time = Control<wxTimePickerCtrl>(IDC_DTP_TIME);
    auto* result = Control<wxTextCtrl>(IDC_SELECTOR_RESULT);
    ASSERT_TRUE(date && time && result);
    date->SetValue(wxDateTime(5, wxDateTime::Jan, 2026));
    time->SetTime(14, 5, 0);
    // Setting a picker from code sends no change event, so one is built by hand. Its handler reads
    // both pickers, which is why the date set above shows up in the result as well.
    wxDateEvent changed(time, time->GetValue(), wxEVT_TIME_CHANGED);
    time->GetEventHandler()->ProcessEvent(changed);
    EXPECT_EQ(result->GetValue(), "01/05/2026 14:05");
    EXPECT_TRUE(SaveScreenshot(dialog, "dialog_278_date_time_selector"));
    ClickButton(dialog, IDOK);
    EXPECT_EQ(dialog->GetResult(), IDOK);
    EXPECT_EQ(dialog->m_strResult, "01/05/2026 14:05");
    dialog->Destroy();
}

TEST_F(DateTimeDialogs, basicSelectorRunsModallyAndClosingCancels)
{
    CBasicDateTimeSelector dialog(nullptr);
    WhenModal([&] { dialog.Close(); });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    CBasicDateTimeSelector again(nullptr);
    WhenModal([&] { ClickButton(&again, IDOK); });
    EXPECT_EQ(again.DoModal(), IDOK);
    // No picker is set here, so the length is compared: ten characters of date, a blank and five
    // of time make 16.
    EXPECT_EQ(again.m_strResult.GetLength(), 16);
}

TEST_F(DateTimeDialogs, afterCriterionOpensInTheFirstRowAndIsWrittenBackUnchanged)
{
    CString criterion = ">1/5/2026 08:00:00";
    // The dialog keeps hold of the caller's string and writes to it on OK, so criterion has to be
    // alive until then.
    auto* dialog = new CDlgDateTimePicker(criterion, nullptr);
    ASSERT_TRUE(dialog->CreateModeless());
    ASSERT_EQ(wxWindow::FindWindowById(IDD_DATE_TIME_PICKER), dialog);
    EXPECT_EQ(Control<wxChoice>(IDC_RANGE_SELECTION)->GetSelection(), 0);
    const wxDateTime date = Control<wxDatePickerCtrl>(IDC_FIRST_DATE)->GetValue();
    EXPECT_EQ(date.GetYear(), 2026);
    EXPECT_EQ(date.GetMonth(), wxDateTime::Jan);
    EXPECT_EQ(date.GetDay(), 5);
    int h = -1, m = -1, s = -1;
    Control<wxTimePickerCtrl>(IDC_FIRST_TIME)->GetTime(&h, &m, &s);
    EXPECT_EQ(h, 8);
    EXPECT_EQ(m, 0);
    // An after criterion has one date, so the second row is switched off.
    EXPECT_FALSE(Control<wxDatePickerCtrl>(IDC_SECOND_DATE)->IsEnabled());
    EXPECT_FALSE(Control<wxTimePickerCtrl>(IDC_SECOND_TIME)->IsEnabled());
    EXPECT_TRUE(SaveScreenshot(dialog, "dialog_26155_date_time_criteria"));
    ClickButton(dialog, IDOK);
    EXPECT_EQ(dialog->GetResult(), IDOK);
    EXPECT_EQ(criterion, ">1/5/2026 08:00:00");
    dialog->Destroy();
}

TEST_F(DateTimeDialogs, switchingBetweenToBeforeDisablesTheSecondRow)
{
    CString criterion = "12/24/2025 23:59:10-1/2/2026 00:00:05";
    auto* dialog = new CDlgDateTimePicker(criterion, nullptr);
    ASSERT_TRUE(dialog->CreateModeless());
    auto* range = Control<wxChoice>(IDC_RANGE_SELECTION);
    EXPECT_EQ(range->GetSelection(), 2);
    EXPECT_TRUE(Control<wxDatePickerCtrl>(IDC_SECOND_DATE)->IsEnabled());
    // SetSelection changes the choice without telling the dialog; the event sent below is what
    // disables the second row.
    range->SetSelection(1);
    wxCommandEvent picked(wxEVT_CHOICE, IDC_RANGE_SELECTION);
    picked.SetEventObject(range);
    picked.SetInt(1);
    range->GetEventHandler()->ProcessEvent(picked);
    EXPECT_FALSE(Control<wxDatePickerCtrl>(IDC_SECOND_DATE)->IsEnabled());
    ClickButton(dialog, IDOK);
    // Entry 1 is before, so the second date is dropped and the first is written with a leading <.
    EXPECT_EQ(criterion, "<12/24/2025 23:59:10");
    dialog->Destroy();
}

TEST_F(DateTimeDialogs, betweenIsWrittenWithBothRowsAndCancelLeavesTheCriterion)
{
    CString criterion = "3/4/2026 10:11:12-3/5/2026 13:14:15";
    {
        // The inner scope ends this dialog before the next one opens, so a look-up by control id
        // cannot find the wrong one.
        CDlgDateTimePicker dialog(criterion, nullptr);
        WhenModal([&] { ClickButton(&dialog, IDOK); });
        EXPECT_EQ(dialog.DoModal(), IDOK);
    }
    EXPECT_EQ(criterion, "3/4/2026 10:11:12-3/5/2026 13:14:15");
    {
        CDlgDateTimePicker dialog(criterion, nullptr);
        WhenModal([&] {
            // The changed time has to be lost on Cancel, so the criterion below still starts with
            // 10:11:12.
            Control<wxTimePickerCtrl>(IDC_FIRST_TIME)->SetTime(1, 2, 3);
            ClickButton(&dialog, IDCANCEL);
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
    EXPECT_EQ(criterion, "3/4/2026 10:11:12-3/5/2026 13:14:15");
}

} // namespace
