// Printing as the user asks for it in the toolkit's dialogs: a list prints
// whole whatever pages the print dialog was given (and says so before it
// prints), on the orientation that the page setup chose, and a print that
// cannot be written says why.  The dialogs are answered by the robots
// through XTEST, "Print to File" writes a PDF file, read back with
// pdftotext and pdfinfo.
#include "support/pdf_reading.h"
#include "support/gui_support.h"
#include "support/print_dialog_robot.h"

#include "platform/message_box.h"
#include "ui/print_setup.h"
#include "ui/wx_dialog.h"
#include "ui/wx_list_ctrl.h"
#include "ui/wx_printer.h"

#include <wx/sizer.h>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr UINT IDD_PRINT_FINISH_TEST = 30112;
constexpr int IDC_PRINT_FINISH_LIST = 30113;
constexpr const char* kHeader = "WEEKLY LIST";

std::string RowText(int i)
{
    return "JOB" + std::to_string(10000 + i);
}

int RowsOn(const std::string& page)
{
    int rows = 0;
    for (size_t at = page.find("JOB1"); at != std::string::npos; at = page.find("JOB1", at + 1))
        ++rows;
    return rows;
}

class ListDialog : public CXDialog {
public:
    ListDialog() : CXDialog(IDD_PRINT_FINISH_TEST, nullptr) {}
    CKPXListCtrl* list = nullptr;

protected:
    void BuildTemplate() override
    {
        SetTitle("Jobs");
        list = new CKPXListCtrl(this, IDC_PRINT_FINISH_LIST, wxDefaultPosition, wxSize(420, 200));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(list, 1, wxEXPAND | wxALL, 6);
        SetSizer(sizer);
    }
};

// Root passes over the modes of files and folders; while this lives, the
// calling thread (the one that writes the print) does not.
class WithoutFileModeOverride {
public:
    WithoutFileModeOverride()
    {
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        m_header.pid = 0;
        m_active = ::syscall(SYS_capget, &m_header, m_saved) == 0;
        if (!m_active)
            return;
        __user_cap_data_struct lowered[2];
        std::memcpy(lowered, m_saved, sizeof lowered);
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        m_active = ::syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~WithoutFileModeOverride()
    {
        if (m_active)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    WithoutFileModeOverride(const WithoutFileModeOverride&) = delete;
    WithoutFileModeOverride& operator=(const WithoutFileModeOverride&) = delete;

private:
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
    bool m_active = false;
};

class PrintFinish : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZAV_START_TOOLKIT_OR_SKIP();
        RestrictPrintingToFiles();
        m_dialog = new ListDialog;
        ASSERT_TRUE(m_dialog->CreateModeless());
    }
    void TearDown() override
    {
        CPrintSetup::SetApplication(nullptr);
        if (m_dialog)
            m_dialog->Destroy();
        PumpUntilSettled();
    }
    void FillList(int rows, int authorWidth = 150, const std::string& note = "")
    {
        CKPXListCtrl* list = m_dialog->list;
        list->Reset();
        list->AddColumn("Job Id", 80, 0);
        list->AddColumn("Author", authorWidth, 0);
        for (int i = 0; i < rows; ++i)
            list->AddRow(i, 2, RowText(i).c_str(), (((i % 2) ? "Smith, John " : "Adams, Mary ") + note).c_str());
    }
    // File > Print with the header line of every page, the robot answering
    // the dialog (the ranges typed when given).
    DWORD Print(const std::string& path, const std::string& pages = "")
    {
        CPrinterObject printer;
        printer.SetHeaderLine(kHeader);
        printer.OutputListControl(m_dialog->list);
        PrintDialogRobot robot(path, pages);
        const DWORD result = printer.ExecutePrint("NoName");
        EXPECT_TRUE(robot.Done()) << robot.Trouble();
        return result;
    }
    // Rows for a list of exactly four pages: a long list printed once
    // tells how many rows the first page and the others hold.
    int FourPageRows()
    {
        const std::string path = m_dir.Path() + "/measure.pdf";
        FillList(400);
        ScopedMessageBoxRecorder boxes;
        EXPECT_EQ(Print(path), 0u);
        const std::vector<std::string> pages = PdfPageTexts(path);
        std::filesystem::remove(path);
        if (pages.size() < 3)
            return 0;
        const int first = RowsOn(pages[0]);
        const int next = RowsOn(pages[1]);
        return first + 2 * next + std::max(1, next / 2);
    }
    ListDialog* m_dialog = nullptr;
    TempFolder m_dir;
};

// Every page starts with the header line, and the rows come once each, in
// order, over the pages.
void ExpectWholeList(const std::vector<std::string>& pages, int rows)
{
    int next = 0;
    for (size_t p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        const std::vector<std::string> lines = NonBlankLines(pages[p]);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0].substr(lines[0].find_first_not_of(' '), std::strlen(kHeader)), kHeader) << pages[p];
        for (size_t at = pages[p].find("JOB1"); at != std::string::npos; at = pages[p].find("JOB1", at + 1)) {
            EXPECT_EQ(pages[p].substr(at, RowText(next).size()), RowText(next));
            ++next;
        }
    }
    EXPECT_EQ(next, rows);
}

TEST_F(PrintFinish, everyPageRangeOfTheDialogPrintsTheWholeListAndSaysSoFirst)
{
    const int rows = FourPageRows();
    ASSERT_GT(rows, 0);
    FillList(rows);
    const struct {
        const char* pages;  // typed into the dialog; empty: all pages
        const char* named;  // the ranges the box names; empty: no box
    } cases[] = {{"", ""}, {"2-3", "2-3"}, {"3", "3"}, {"5", "5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("pages \"") + c.pages + "\"");
        const std::string path = m_dir.Path() + "/jobs-" + std::string(*c.pages ? c.pages : "all") + ".pdf";
        ScopedMessageBoxRecorder boxes;
        EXPECT_EQ(Print(path, c.pages), 0u);
        ASSERT_TRUE(std::filesystem::exists(path));
        const std::vector<std::string> pages = PdfPageTexts(path);
        EXPECT_EQ(pages.size(), 4u);
        ExpectWholeList(pages, rows);
        if (!*c.named) {
            EXPECT_TRUE(boxes.Calls().empty());
            continue;
        }
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(std::string(boxes.Calls()[0].text.GetString()),
                  "The whole list is printed, every page of it: a list is not printed in part (pages " +
                      std::string(c.named) + " were chosen).");
    }
}

TEST_F(PrintFinish, aLandscapePrintSetupPrintsLandscapePagesWithLongerLines)
{
    // Lines longer than a portrait page is wide.
    FillList(20, 2400, std::string(300, 'W'));
    const std::string portrait = m_dir.Path() + "/portrait.pdf";
    ScopedMessageBoxRecorder boxes;
    ASSERT_EQ(Print(portrait), 0u);

    CPrintSetup setup;
    CPrintSetup::SetApplication(&setup);
    {
        PageSetupRobot robot("landscape_radio");
        EXPECT_TRUE(setup.ShowDialog(m_dialog));
        EXPECT_TRUE(robot.Done()) << robot.Trouble();
    }
    EXPECT_EQ(setup.GetPrintData().GetOrientation(), wxLANDSCAPE);
    const std::string landscape = m_dir.Path() + "/landscape.pdf";
    ASSERT_EQ(Print(landscape), 0u);

    EXPECT_FALSE(PdfLandscape(portrait));
    EXPECT_TRUE(PdfLandscape(landscape));
    auto longest = [](const std::string& path) {
        size_t n = 0;
        for (const std::string& line : NonBlankLines(PdfPageTexts(path).at(0)))
            n = std::max(n, line.size());
        return n;
    };
    EXPECT_GT(longest(landscape), longest(portrait) + 10);
    ExpectWholeList(PdfPageTexts(landscape), 20);
    EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(PrintFinish, aCancelledPrintSetupKeepsTheSettings)
{
    FillList(5);
    CPrintSetup setup;
    CPrintSetup::SetApplication(&setup);
    {
        PageSetupRobot robot("landscape_radio");
        EXPECT_TRUE(setup.ShowDialog(m_dialog));
        EXPECT_TRUE(robot.Done()) << robot.Trouble();
    }
    {
        PageSetupRobot robot("");
        EXPECT_FALSE(setup.ShowDialog(m_dialog));
        EXPECT_TRUE(robot.Done()) << robot.Trouble();
    }
    EXPECT_EQ(setup.GetPrintData().GetOrientation(), wxLANDSCAPE);
    const std::string path = m_dir.Path() + "/jobs.pdf";
    ScopedMessageBoxRecorder boxes;
    ASSERT_EQ(Print(path), 0u);
    EXPECT_TRUE(PdfLandscape(path));
}

TEST_F(PrintFinish, aPrintIntoAFolderThatCannotBeWrittenNamesTheReason)
{
    FillList(30);
    const std::string folder = m_dir.Path() + "/locked";
    ASSERT_EQ(::mkdir(folder.c_str(), 0555), 0);
    const std::string path = folder + "/jobs.pdf";
    ScopedMessageBoxRecorder boxes;
    DWORD result = 0;
    {
        WithoutFileModeOverride rights;
        result = Print(path);
    }
    ::chmod(folder.c_str(), 0755);
    EXPECT_NE(result, 0u);
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_EQ(boxes.Calls().size(), 1u);
    const std::string text = boxes.Calls()[0].text.GetString();
    const std::string failed = "Printing of 'NoName' failed. ";
    EXPECT_EQ(text.substr(0, failed.size()), failed) << text;
    EXPECT_NE(text.find(std::strerror(EACCES)), std::string::npos) << text;
}

}  // namespace
