// The access audit search on a display, against the test server with the
// demo seed: start-up state, search, reset, the CSV file and a failed
// write, the date pickers' check boxes as bounds, F2 and Shift+F2 from any
// control, the resize rule, and a screenshot.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/datectrl.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "admindialogs/audit_rows.h"
#include "dbclient/db_rpc_pool.h"
#include "support/gui_support.h"
#include "joblist/checked_date_picker.h"
#include "joblist/dlg_access_audit.h"
#include "joblist/quillet_db_pool.h"
#include "platform/message_box.h"
#include "rpc/server_rpc_connection.h"
#include "support/logged_on_demo.h"
#include "ui/wx_list_ctrl.h"

namespace {

class AccessAuditWindow : public LoggedOnDemo {
protected:
    void SetUp() override
    {
        ZAV_START_TOOLKIT_OR_SKIP();
        ASSERT_NO_FATAL_FAILURE(StartLoggedOn({}, true));
        dialog_ = new CDlgAccessAudit(nullptr);
        ASSERT_TRUE(dialog_->CreateModeless(nullptr));
        ASSERT_TRUE(PumpUntilDrawn(dialog_)) << "the dialog was not drawn";
    }
    void TearDown() override
    {
        if (dialog_) dialog_->Destroy();
        PumpUntilSettled();
        LoggedOnDemo::TearDown();
    }
    wxTextCtrl* Edit(int id) { return dynamic_cast<wxTextCtrl*>(dialog_->FindWindow(id)); }
    std::set<uint32_t> ListIds()
    {
        std::set<uint32_t> ids;
        for (int r = 0; r < dialog_->GetList()->GetItemCount(); ++r)
            ids.insert(uint32_t(dialog_->GetList()->GetItemData(r)));
        return ids;
    }
    // The UniqueIds that the server's engine gives for `where`.
    std::set<uint32_t> ServerIds(const std::string& where) { return ServerAuditIds(dbDir_, where); }

    CDlgAccessAudit* dialog_ = nullptr;
};

TEST_F(AccessAuditWindow, searchResetAndSaveFollowTheFields)
{
    ScopedMessageBoxRecorder boxes;
    CKPXListCtrl* list = dialog_->GetList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetColumnCount(), kAccessAuditColumnCount);
    // Both bounds start checked over today, 00:00:00 to 23:59:59.
    EXPECT_TRUE(dialog_->GetDateCheck(0)->GetValue());
    EXPECT_TRUE(dialog_->GetDateCheck(1)->GetValue());
    const AccessAuditSearch start = dialog_->GetSearch();
    EXPECT_EQ(start.from.hour * 3600 + start.from.minute * 60 + start.from.second, 0);
    EXPECT_EQ(start.to.hour * 3600 + start.to.minute * 60 + start.to.second, 23 * 3600 + 59 * 60 + 59);
    ClickButton(dialog_, IDC_AUDIT_SEARCH);  // today: none of the seeded days
    EXPECT_EQ(list->GetItemCount(), 0);

    dialog_->GetDateBound(0)->SetChecked(false);
    dialog_->GetDateBound(1)->SetChecked(false);
    ClickButton(dialog_, IDC_AUDIT_SEARCH);
    EXPECT_EQ(list->GetItemCount(), 12);
    EXPECT_EQ(ListIds(), ServerIds(""));

    Edit(IDC_AUDIT_JOB_ID)->SetValue("20003");
    Edit(IDC_AUDIT_VIEWER_LAST)->SetValue("O'Neill");
    ClickButton(dialog_, IDC_AUDIT_SEARCH);
    EXPECT_EQ(ListIds(), ServerIds("WHERE VoiceJobId = 20003 AND ViewerLastName = 'O''Neill'"));
    EXPECT_EQ(list->GetItemCount(), 3);
    EXPECT_TRUE(SaveScreenshot(dialog_, "access_audit_search"));

    ClickButton(dialog_, IDC_AUDIT_RESET);
    EXPECT_EQ(Edit(IDC_AUDIT_JOB_ID)->GetValue(), "");
    EXPECT_EQ(Edit(IDC_AUDIT_VIEWER_LAST)->GetValue(), "O'Neill");
    EXPECT_EQ(list->GetItemCount(), 3);  // the list is not touched

    Edit(IDC_AUDIT_VIEWER_LAST)->SetValue("");
    ClickButton(dialog_, IDC_AUDIT_SEARCH);
    ASSERT_EQ(list->GetItemCount(), 12);
    TempFolder out;
    const std::string file = out.Path() + "/audit.csv";
    auto previous = CKPXListCtrl::SetSaveAsChooser(
        [&](wxWindow*, const CString& initial, const char* ext, const char*, CString& path) {
            EXPECT_EQ(initial, "DocketryAccessAudit.CSV");
            EXPECT_STREQ(ext, "csv");
            path = file.c_str();
            return true;
        });
    ClickButton(dialog_, IDC_AUDIT_SAVE);
    CKPXListCtrl::SetSaveAsChooser(previous);
    std::ifstream in(file, std::ios::binary);
    std::stringstream whole;
    whole << in.rdbuf();
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(whole, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0].substr(0, 22), "Job Id,Date of access,");
    for (const std::string& l : lines) EXPECT_EQ(std::count(l.begin(), l.end(), ','), 17) << l;
    EXPECT_NE(whole.str().find("first line second line"), std::string::npos);
    EXPECT_TRUE(boxes.Calls().empty());

    // A file that cannot be written is reported with its path, and nothing
    // is left behind.
    const std::string unwritable = out.Path() + "/no such folder/audit.csv";
    previous = CKPXListCtrl::SetSaveAsChooser([&](wxWindow*, const CString&, const char*, const char*, CString& path) {
        path = unwritable.c_str();
        return true;
    });
    ClickButton(dialog_, IDC_AUDIT_SAVE);
    CKPXListCtrl::SetSaveAsChooser(previous);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_NE(boxes.Calls()[0].text.Find(unwritable.c_str()), -1) << boxes.Calls()[0].text.GetString();
    EXPECT_FALSE(std::filesystem::exists(unwritable));
}

TEST_F(AccessAuditWindow, eachDatePickersCheckBoxMakesItsBound)
{
    // The template's date ids name the pickers, each with its own box.
    for (int which : {0, 1}) {
        auto* bound = dynamic_cast<CCheckedDatePicker*>(dialog_->FindWindow(which ? IDC_AUDIT_TO_DATE : IDC_AUDIT_FROM_DATE));
        ASSERT_NE(bound, nullptr);
        EXPECT_EQ(bound, dialog_->GetDateBound(which));
        EXPECT_EQ(dialog_->GetDateCheck(which)->GetParent(), bound);
        bound->SetChecked(false);
        EXPECT_FALSE(dialog_->GetDatePicker(which)->IsEnabled());
        EXPECT_FALSE(bound->GetValue().IsValid());
        bound->SetChecked(true);
        EXPECT_TRUE(dialog_->GetDatePicker(which)->IsEnabled());
    }
    const wxDateTime first(2, wxDateTime::Dec, 2026, 7, 16, 0);
    const wxDateTime last(2, wxDateTime::Dec, 2026, 12, 0, 0);
    const struct {
        bool from, to;
        const char* where;
    } cases[] = {
        {true, false, "WHERE WhenAccessed > '12/02/2026 07:16:00'"},
        {false, true, "WHERE WhenAccessed < '12/02/2026 12:00:00'"},
        {true, true, "WHERE WhenAccessed >= '12/02/2026 07:16:00' AND WhenAccessed <= '12/02/2026 12:00:00'"},
        {false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        dialog_->GetDateBound(0)->SetValue(first);
        dialog_->GetTimePicker(0)->SetValue(first);
        dialog_->GetDateBound(1)->SetValue(last);
        dialog_->GetTimePicker(1)->SetValue(last);
        dialog_->GetDateBound(0)->SetChecked(c.from);
        dialog_->GetDateBound(1)->SetChecked(c.to);
        ClickButton(dialog_, IDC_AUDIT_SEARCH);
        const std::set<uint32_t> expected = ServerIds(c.where);
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(ListIds(), expected);
    }
}

TEST_F(AccessAuditWindow, functionKeysFitTheColumnsFromAnyControlAndTheListFollowsTheSize)
{
    CKPXListCtrl* list = dialog_->GetList();
    dialog_->GetDateBound(0)->SetChecked(false);
    dialog_->GetDateBound(1)->SetChecked(false);
    ClickButton(dialog_, IDC_AUDIT_SEARCH);
    ASSERT_EQ(list->GetItemCount(), 12);
    dialog_->Raise();
    PumpUntil([&] { return dialog_->IsActive(); }, 5000);
    wxUIActionSimulator sim;
    auto narrowAll = [&] {
        for (int c = 0; c < kAccessAuditColumnCount; ++c) list->SetColumnWidth(c, 5);
    };
    // The key goes to the display's focus: on a loaded machine the dialog may
    // not hold it yet when the first press is sent, so the press is repeated
    // (at most three times) after the focus is set again.
    auto press = [&](wxWindow* focus, int modifiers) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            dialog_->Raise();
            focus->SetFocus();
            PumpUntil([&] { return dialog_->IsActive() && wxWindow::FindFocus() == focus; }, 5000);
            sim.Char(WXK_F2, modifiers);
            if (PumpUntil([&] { return list->GetColWidth(0) > 5; })) return true;
        }
        return false;
    };
    // F2 from an edit: every column fits its data (the "Job Id" cells).
    narrowAll();
    EXPECT_TRUE(press(Edit(IDC_AUDIT_MRN), wxMOD_NONE));
    const int dataOnly = list->GetColWidth(3);  // "Access type": data shorter than some headings
    // Shift+F2 from the list: headings count too.
    narrowAll();
    EXPECT_TRUE(press(list, wxMOD_SHIFT));
    EXPECT_GE(list->GetColWidth(3), dataOnly);
    EXPECT_GT(list->GetColWidth(17), 5);

    dialog_->SetSize(1100, 700);
    PumpUntil([&] { return list->GetSize().GetWidth() == dialog_->GetClientSize().GetWidth() - 20; }, 5000);
    EXPECT_EQ(list->GetSize().GetWidth(), dialog_->GetClientSize().GetWidth() - 20);
    EXPECT_EQ(list->GetPosition().y + list->GetSize().GetHeight(), dialog_->GetClientSize().GetHeight() - 30);
    EXPECT_TRUE(SaveScreenshot(dialog_, "access_audit_resized"));
}

}  // namespace
