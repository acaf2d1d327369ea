// Printing through the toolkit's print framework: a job list printed as
// File > Print prints it, its print dialog answered by the robot ("Print
// to File" into a PDF file, or Cancel), the pages read back with
// pdftotext; the same printout rendered without a dialog as PostScript and
// read back with Ghostscript.
#include "support/pdf_reading.h"
#include "support/gui_support.h"
#include "support/print_dialog_robot.h"

#include "platform/message_box.h"
#include "ui/lines_printout.h"
#include "ui/wx_dialog.h"
#include "ui/wx_list_ctrl.h"
#include "ui/wx_printer.h"

#include <wx/cmndata.h>
#include <wx/generic/printps.h>
#include <wx/sizer.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr UINT IDD_PRINT_TEST = 30110;
constexpr int IDC_PRINT_LIST = 30111;
constexpr int kRows = 150;

// The text of each page of a PostScript file, through Ghostscript.
std::vector<std::string> PostScriptPages(const std::string& path, const std::string& folder)
{
    CommandOutput("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite -sOutputFile='" + folder + "/page-%03d.txt' '" +
           path + "' 2>/dev/null");
    std::vector<std::string> pages;
    for (int i = 1;; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/page-%03d.txt", i);
        if (!std::filesystem::exists(folder + name))
            break;
        pages.push_back(CommandOutput("cat '" + folder + name + "'"));
    }
    return pages;
}

// Files of this process may not grow past `bytes` while it lives (a write
// beyond fails with EFBIG instead of raising SIGXFSZ).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_active = getrlimit(RLIMIT_FSIZE, &m_previous) == 0;
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        if (m_active)
            setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        if (m_active)
            setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    bool m_active = false;
    rlimit m_previous{};
    void (*m_handler)(int) = SIG_DFL;
};

std::string RowText(int i)
{
    return "JOB" + std::to_string(10000 + i);
}

class ListDialog : public CXDialog {
public:
    ListDialog() : CXDialog(IDD_PRINT_TEST, nullptr) {}
    CKPXListCtrl* list = nullptr;

protected:
    void BuildTemplate() override
    {
        SetTitle("Jobs");
        list = new CKPXListCtrl(this, IDC_PRINT_LIST, wxDefaultPosition, wxSize(420, 200));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(list, 1, wxEXPAND | wxALL, 6);
        SetSizer(sizer);
    }
};

// Every page begins with `first` on the first page and `header` on every
// page (when given); the rows come once each, in order, over the pages.
void ExpectRowsOverPages(const std::vector<std::string>& pages, const std::string& header, const std::string& first)
{
    int next = 0;
    for (size_t p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        const std::string& text = pages[p];
        const size_t start = text.find_first_not_of(" \n\f");
        if (!header.empty()) {
            EXPECT_EQ(text.compare(start, header.size(), header), 0) << text;
        }
        if (p == 0) {
            EXPECT_NE(text.find(first), std::string::npos) << text;
        }
        for (size_t at = text.find("JOB1"); at != std::string::npos; at = text.find("JOB1", at + 1)) {
            EXPECT_EQ(text.substr(at, RowText(next).size()), RowText(next));
            ++next;
        }
    }
    EXPECT_EQ(next, kRows);
}

class PrintFramework : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZAV_START_TOOLKIT_OR_SKIP();
        RestrictPrintingToFiles();
        m_dialog = new ListDialog;
        ASSERT_TRUE(m_dialog->CreateModeless());
        CKPXListCtrl* list = m_dialog->list;
        list->AddColumn("Job Id", 80, 0);
        list->AddColumn("Author", 150, 0);
        for (int i = 0; i < kRows; ++i)
            list->AddRow(i, 2, RowText(i).c_str(), (i % 2) ? "Smith, John" : "Adams, Mary");
    }
    void TearDown() override
    {
        if (m_dialog)
            m_dialog->Destroy();
        PumpUntilSettled();
    }
    // What File > Print does with the list, the robot answering the dialog.
    DWORD PrintList(const std::string& path, CPrinterObject& printer)
    {
        printer.OutputListControl(m_dialog->list);
        PrintDialogRobot robot(path);
        const DWORD result = printer.ExecutePrint("NoName");
        EXPECT_TRUE(robot.Done()) << robot.Trouble();
        return result;
    }
    ListDialog* m_dialog = nullptr;
    TempFolder m_dir;
};

TEST_F(PrintFramework, printToFileFromTheDialogWritesEveryRowUnderTheHeaderOfEachPage)
{
    const std::string path = m_dir.Path() + "/jobs.pdf";
    ScopedMessageBoxRecorder boxes;
    CPrinterObject printer;
    EXPECT_EQ(PrintList(path, printer), 0u);
    EXPECT_EQ(printer.GetQueuedCount(), 0);
    ASSERT_TRUE(std::filesystem::exists(path));
    const int pages = PdfPages(path);
    EXPECT_GE(pages, 2);
    EXPECT_EQ(size_t(pages), printer.GetPrintedPages());
    std::vector<std::string> texts;
    for (int p = 1; p <= pages; ++p)
        texts.push_back(PdfPageText(path, p));
    // The job list prints its column header once, as its first line.
    ExpectRowsOverPages(texts, "", "Job Id");
    EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(PrintFramework, cancelInTheDialogPrintsNothingAndSaysNothing)
{
    ScopedMessageBoxRecorder boxes;
    CPrinterObject printer;
    EXPECT_EQ(PrintList("", printer), 0u);
    EXPECT_EQ(printer.GetPrintedPages(), 0u);
    EXPECT_TRUE(std::filesystem::is_empty(m_dir.Path()));
    EXPECT_TRUE(boxes.Calls().empty());
}

// Printing fails for certain, whatever the rights of the tests (they run as
// root): the file may not grow past a few bytes, as on a full disk.
TEST_F(PrintFramework, aPrintThatCannotBeWrittenSaysSo)
{
    const std::string path = m_dir.Path() + "/jobs.pdf";
    ScopedMessageBoxRecorder boxes;
    CPrinterObject printer;
    DWORD result = 0;
    {
        FileSizeLimit limit(4096);
        result = PrintList(path, printer);
    }
    EXPECT_NE(result, 0u);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, "Printing of 'NoName' failed. " + CString(std::strerror(EFBIG)) + ".");
}

TEST_F(PrintFramework, thePrintoutRendersWithoutADialog)
{
    std::list<CString> lines;
    m_dialog->list->ToStringList(lines, 0);
    std::deque<CString> queued(lines.begin(), lines.end());
    CLinesPrintout printout("NoName", "WEEKLY LIST", queued);
    const std::string path = m_dir.Path() + "/jobs.ps";
    wxPrintData data;
    data.SetPrintMode(wxPRINT_MODE_FILE);
    data.SetFilename(path);
    data.SetPaperId(wxPAPER_A4);
    wxPrintDialogData dialogData(data);
    dialogData.SetFromPage(1);
    dialogData.SetToPage(9999);
    wxPostScriptPrinter printer(&dialogData);
    ASSERT_TRUE(printer.Print(nullptr, &printout, false));
    const std::vector<std::string> pages = PostScriptPages(path, m_dir.Path());
    EXPECT_GE(pages.size(), 2u);
    EXPECT_EQ(pages.size(), printout.GetPageCount());
    ExpectRowsOverPages(pages, "WEEKLY LIST", "Job Id");
}

}  // namespace
