// The accession numbers and skipped jobs dialogs on a display: counts of 0,
// below 0 and beyond the list's room; the skipped jobs search against the
// test server's demo rows, its count text, and Print writing the CSV under
// the application data and handing it to a recording "Print" program.
#include <gtest/gtest.h>

#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "common/records.h"
#include "dbclient/db_rpc_pool.h"
#include "support/gui_support.h"
#include "joblist/accession_numbers_dlg.h"
#include "joblist/quillet_db_pool.h"
#include "joblist/skipped_jobs_dlg.h"
#include "platform/message_box.h"
#include "platform/registry_api.h"
#include "rpc/server_rpc_connection.h"
#include "support/logged_on_demo.h"
#include "ui/wx_list_ctrl.h"

namespace {

// Reads in binary, so carriage returns survive for the header check. A file that is missing yields
// an empty string, which lets the wait for the print record poll before the program has written
// anything.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(AccessionNumbersWindow, showsTheCountWithinTheListsRoom)
{
    ZAV_START_TOOLKIT_OR_SKIP();
    // Pairs the Count given to the dialog with the rows expected in its list box. Negative counts
    // show nothing and counts past the array's room stop at 18, so -5 gives 0 while 19 and 1000000
    // both give 18.
    const struct {
        int32_t count;
        unsigned shown;
    } cases[] = {{0, 0}, {3, 3}, {-5, 0}, {18, 18}, {19, 18}, {1000000, 18}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        _AccessionNumberList list{};
        // Every slot is filled whatever the count, so the number of rows shown can only come from
        // Count and not from blank entries.
        for (int i = 0; i < ZAV_MAX_ACCESSION_NUMBERS; ++i) std::snprintf(list.AccessionNumber[i], 26, "ACC-%02d", i);
        list.Count = c.count;
        auto* dialog = new CAccessionNumbersDlg(&list, 20011, nullptr);
        ASSERT_TRUE(dialog->CreateModeless(nullptr));
        ASSERT_TRUE(PumpUntilDrawn(dialog)) << "the dialog was not drawn";
        EXPECT_EQ(dialog->GetTitle(), "Accession numbers for job 20011");
        ASSERT_EQ(dialog->GetListBox()->GetCount(), c.shown);
        // shown is unsigned, so shown - 1 would wrap around at 0; the row checks run only when
        // there is a last row. For 3 that row is ACC-02.
        if (c.shown) {
            EXPECT_EQ(dialog->GetListBox()->GetString(0), "ACC-00");
            EXPECT_EQ(dialog->GetListBox()->GetString(c.shown - 1), wxString::Format("ACC-%02u", c.shown - 1));
        }
        if (c.count == 19) {
            EXPECT_TRUE(SaveScreenshot(dialog, "accession_numbers_full"));
        }
        dialog->Destroy();
        // Destroy only schedules the deletion of a top-level window. Pumping here lets it finish
        // before list, whose address the dialog was given, goes out of scope.
        EXPECT_TRUE(PumpUntilSettled()) << "the dialog was not deleted";
    }
}

class SkippedJobsWindow : public LoggedOnDemo {
protected:
    void SetUp() override
    {
        ZAV_START_TOOLKIT_OR_SKIP();
        StartLoggedOn({}, true);
    }
    // Writes the default value of the .csv Print verb. RegCreateKeyEx opens the key if it already
    // exists, so a second call replaces the command. The function returns void because ASSERT_EQ
    // needs that.
    static void SetPrintCommand(const std::string& command)
    {
        HKEY k = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, ".csv\\shell\\Print\\command", 0, nullptr, 0, KEY_WRITE, nullptr,
                                 &k, nullptr),
                  ERROR_SUCCESS);
        // The size of a REG_SZ value includes the terminating null, hence the + 1.
        ASSERT_EQ(RegSetValueEx(k, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                                DWORD(command.size() + 1)),
                  ERROR_SUCCESS);
        RegCloseKey(k);
    }
};

TEST_F(SkippedJobsWindow, searchCountsTheVisibleRowsAndPrintReachesTheVerb)
{
    ScopedMessageBoxRecorder boxes;
    auto* dialog = new CSkippedJobsDlg({1, 0}, nullptr);  // site 1, sees only itself
    ASSERT_TRUE(dialog->CreateModeless(nullptr));
    ASSERT_TRUE(PumpUntilDrawn(dialog)) << "the dialog was not drawn";
    CKPXListCtrl* list = dialog->GetList();
    EXPECT_EQ(list->GetColumnCount(), 5);
    auto count = [&] { return static_cast<wxStaticText*>(dialog->FindWindow(IDC_SKIPPED_COUNT))->GetLabel(); };
    ClickButton(dialog, IDC_SKIPPED_SEARCH);
    EXPECT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(count(), "Records Matched: 2");
    // A user without visible skipped jobs empties the list and resets the count text. Clearing the
    // field afterwards must bring both rows back, since the print checks below need them.
    static_cast<wxTextCtrl*>(dialog->FindWindow(IDC_SKIPPED_USER))->SetValue("asmith");
    ClickButton(dialog, IDC_SKIPPED_SEARCH);
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_EQ(count(), "Records Matched: 0");
    static_cast<wxTextCtrl*>(dialog->FindWindow(IDC_SKIPPED_USER))->SetValue("");
    ClickButton(dialog, IDC_SKIPPED_SEARCH);
    ASSERT_EQ(list->GetItemCount(), 2);
    EXPECT_TRUE(SaveScreenshot(dialog, "skipped_jobs"));

    // Print: the file under the application data, then the verb's program.
    TempFolder home;
    const char* before = std::getenv("APPDATA");
    // The value is copied because setenv may invalidate the pointer from getenv. Later, before
    // serves only to tell whether the variable was set at all.
    const std::string saved = before ? before : "";
    setenv("APPDATA", home.Path().c_str(), 1);
    const std::string recorded = home.Path() + "/printed.txt";
    const std::string script = home.Path() + "/record-print.sh";
    {
        std::ofstream s(script);
        // Appends its first argument as one line per run, so the record shows both how often the
        // verb ran and with which path.
        s << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" << recorded << "\"\n";
    }
    ::chmod(script.c_str(), 0755);
    // The inner quotes keep the script path and the file path each a single argument, even with
    // spaces in them.
    SetPrintCommand("\"" + script + "\" \"%1\"");
    const std::string expected = home.Path() + "/Orvanta/Docketry/_skippedjobs.csv";
    EXPECT_EQ(std::string(dialog->OnPrint().GetString()), expected);
    const std::string csv = ReadAll(expected);
    // Compares the first line up to its carriage return, which is why the file must be read
    // unconverted.
    EXPECT_EQ(csv.substr(0, csv.find('\r')), "SEQ#,User,Job,Date/Time,Description");
    // Text holding printf conversions must reach the file literally.
    EXPECT_NE(csv.find("abcdef%n%x"), std::string::npos);
    // Twice: the second file replaces the first.
    ClickButton(dialog, IDC_SKIPPED_PRINT);
    EXPECT_EQ(ReadAll(expected), csv);
    // The print program runs on its own time, so its record is polled. Two lines are expected: one
    // from the direct OnPrint call, one from the button.
    const bool reached = PumpUntil([&] { return ReadAll(recorded) == expected + "\n" + expected + "\n"; }, 5000);
    EXPECT_TRUE(reached) << ReadAll(recorded);
    EXPECT_TRUE(boxes.Calls().empty());
    // A verb whose program is missing is reported with the file's path.
    SetPrintCommand("\"" + home.Path() + "/no such program\" \"%1\"");
    ClickButton(dialog, IDC_SKIPPED_PRINT);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_NE(boxes.Calls()[0].text.Find("could not be printed"), -1) << boxes.Calls()[0].text.GetString();
    EXPECT_NE(boxes.Calls()[0].text.Find(expected.c_str()), -1) << boxes.Calls()[0].text.GetString();
    // A file that cannot be put in place (a folder stands there) is reported
    // with its path and the reason, and nothing is left beside it.
    std::filesystem::remove(expected);
    std::filesystem::create_directory(expected);
    EXPECT_EQ(std::string(dialog->OnPrint().GetString()), "");
    ASSERT_EQ(boxes.Calls().size(), 2u);
    EXPECT_NE(boxes.Calls()[1].text.Find(("The file '" + expected + "' could not be written: ").c_str()), -1)
        << boxes.Calls()[1].text.GetString();
    EXPECT_TRUE(std::filesystem::is_directory(expected));
    // The folder standing at the target path is itself the one entry; a leftover temporary file
    // would make it two.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(home.Path() + "/Orvanta/Docketry"))
        ++entries;
    EXPECT_EQ(entries, 1);
    // Without any application data folder nothing is written anywhere.
    unsetenv("APPDATA");
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // An empty saved string stands for "not set" when the variables are restored below.
    const std::string savedXdg = xdg ? xdg : "", savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    EXPECT_EQ(std::string(dialog->OnPrint().GetString()), "");
    EXPECT_FALSE(std::filesystem::exists("DocketryListen"));
    if (!savedHome.empty()) setenv("HOME", savedHome.c_str(), 1);
    if (!savedXdg.empty()) setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    if (before) setenv("APPDATA", saved.c_str(), 1);
    else unsetenv("APPDATA");
    // Still two: the missing data folder makes OnPrint return an empty path without a message box.
    EXPECT_EQ(boxes.Calls().size(), 2u);
    dialog->Destroy();
    EXPECT_TRUE(PumpUntilSettled()) << "the dialog was not deleted";
}

}  // namespace
