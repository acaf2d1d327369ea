// The printer object printing PostScript into a file.
#include "support/gui_support.h"

#include "platform/message_box.h"
#include "ui/print_layout.h"
#include "ui/wx_printer.h"

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <gtest/gtest.h>

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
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

int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class Printer : public ::testing::Test {
protected:
    void SetUp() override { ZAV_START_TOOLKIT_OR_SKIP(); }
    void TearDown() override { CPrinterObject::SetPrinterChooser(m_previous); }
    void PrintTo(const std::string& path)
    {
        CPrinterObject::PrinterChooser chooser = CPrinterObject::PostScriptFileChooser(path.c_str());
        CPrinterObject::PrinterChooser old = CPrinterObject::SetPrinterChooser(chooser);
        if (!m_saved) {
            m_previous = old;
            m_saved = true;
        }
    }
    TempFolder m_dir;
    CPrinterObject::PrinterChooser m_previous;
    bool m_saved = false;
};

TEST_F(Printer, everyPageStartsWithTheHeaderAndHoldsWhatThePaginationDecided)
{
    const std::string path = m_dir.Path() + "/list.ps";
    PrintTo(path);
    CPrinterObject printer;
    ASSERT_EQ(printer.GetConnected(), 1);
    ASSERT_GT(printer.GetLineHeight(), 0);
    printer.SetHeaderLine("HEADER-LINE");
    // Enough lines for two and a half pages.
    const int count = printer.GetPageHeight() / printer.GetLineHeight() * 5 / 2;
    for (int i = 0; i < count; ++i)
        printer.AddLine(CString("line-" + std::to_string(i)).GetString());
    printer.AddBlankLine(2);
    EXPECT_EQ(printer.GetQueuedCount(), count + 2);
    std::deque<CString> copy(static_cast<size_t>(count + 2), CString("x"));
    const size_t expectedPages =
        PaginateLines("HEADER-LINE", copy, printer.GetLineHeight(), printer.GetPageHeight() - 60).size();
    ASSERT_GT(expectedPages, 2u);
    EXPECT_EQ(printer.ExecutePrint("NoName"), 0u);
    EXPECT_EQ(printer.GetQueuedCount(), 0);
    const std::string ps = ReadFile(path);
    EXPECT_EQ(ps.rfind("%!PS", 0), 0u);
    EXPECT_EQ(Count(ps, "HEADER-LINE"), static_cast<int>(expectedPages));
    EXPECT_EQ(Count(ps, "%%Page:"), static_cast<int>(expectedPages));
    EXPECT_NE(ps.find("line-" + std::to_string(count - 1)), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(path + ".partial"));
}

TEST_F(Printer, cancelledPrinterQueuesStringsButPrintsNothing)
{
    CPrinterObject::PrinterChooser old =
        CPrinterObject::SetPrinterChooser([](PrinterChoice&) { return false; });
    m_previous = old;
    m_saved = true;
    CPrinterObject printer;
    EXPECT_EQ(printer.GetConnected(), 0);
    printer.AddLine(CString("queued"));
    printer.AddLine("ignored");
    printer.AddBlankLine(3);
    EXPECT_EQ(printer.GetQueuedCount(), 1);
    EXPECT_EQ(printer.ExecutePrint("NoName"), 0u);
}

// Printing fails for certain, whatever the rights of the tests (they run as
// root): the file may not grow past a few bytes, as on a full disk.  The
// failure is reported once and nothing is left under the name.
TEST_F(Printer, aFailedPrintIsReportedAndLeavesNoFile)
{
    const std::string path = m_dir.Path() + "/list.ps";
    PrintTo(path);
    ScopedMessageBoxRecorder boxes;
    CPrinterObject printer;
    ASSERT_EQ(printer.GetConnected(), 1);
    for (int i = 0; i < 500; ++i)
        printer.AddLine(CString("line-" + std::to_string(i)).GetString());
    DWORD code = 0;
    {
        FileSizeLimit limit(4096);
        code = printer.ExecutePrint("NoName");
    }
    EXPECT_NE(code, 0u);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, "Printing of 'NoName' failed.");
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(std::filesystem::is_empty(m_dir.Path())) << "a part file is left";

    // A file whose folder is a file cannot even be begun: the printer does
    // not open, and nothing is made.
    const std::string file = m_dir.Path() + "/plain-file";
    std::ofstream(file) << "not a folder";
    PrintTo(file + "/list.ps");
    CPrinterObject unopened;
    EXPECT_EQ(unopened.GetConnected(), 0);
    EXPECT_EQ(ReadFile(file), "not a folder");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.Path()), std::filesystem::directory_iterator()), 1);
}

} // namespace
