// Printing from the job-list program itself, as a user prints: the test
// build on a display of its own against the testserver program with the
// demo seed, the menus taken through xdotool, and the toolkit's page setup
// and print dialogs answered inside the program by the dialog robots
// (tests/support/print_dialog_robot.*, loaded there as a GTK module), which
// print into PDF files read back with pdfinfo and pdftotext.  File > Print
// Setup keeps the application's printer settings (Landscape is still set
// when it is opened again), Ctrl+P in a job list starts the print dialog
// from them (landscape pages with longer lines than the portrait print
// before the setup), and a page range chosen in the dialog prints the whole
// list and says so in a box first.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/pdf_reading.h"
#include "support/program_steps.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kReport = "Ready and Open";
// The demo robot's answers: the logon, the password notice, and OK to the
// box that says the whole list is printed.
const std::string kAnswers = kRobotLogon + "|whole list is printed=ok*";

size_t Longest(const std::string& page)
{
    size_t n = 0;
    for (const std::string& line : NonBlankLines(page)) n = std::max(n, line.size());
    return n;
}

// How far right the first page's text reaches, in points (the reader
// leaves out what lies past the page's edge).
double RightmostText(const std::string& path)
{
    const std::string boxes = CommandOutput("pdftotext -bbox -f 1 -l 1 '" + path + "' - 2>/dev/null");
    double right = 0;
    for (size_t at = boxes.find("xMax=\""); at != std::string::npos; at = boxes.find("xMax=\"", at + 1))
        right = std::max(right, std::atof(boxes.c_str() + at + 6));
    return right;
}

// The job rows on the pages: the lines that start with a job id.
int RowsPrinted(const std::vector<std::string>& pages)
{
    int rows = 0;
    for (const std::string& page : pages)
        for (const std::string& line : NonBlankLines(page))
            if (std::isdigit(static_cast<unsigned char>(line[line.find_first_not_of(' ')]))) ++rows;
    return rows;
}

class ProgramPrinting : public ProgramSteps {
protected:
    // The program started as Start does, the report's columns made wide
    // enough (in characters) that its lines do not fit across a portrait
    // page, and the dialog robots loaded into the program with the script
    // (print_dialog_robot.h's StartDialogScript).
    unsigned long StartWithDialogRobots(ProgramRun& run, const std::string& script)
    {
        if (!Install("1.0.0.0") || !StartServer()) return 0;
        if (!SqlChange("SonvUserConfig", "UPDATE Report SET DisplayInformation = '0,10,1,10,2,40,19,50,13,20' "
                                         "WHERE Name COLLATE BINARY = '" + std::string(kReport) + "'"))
            return 0;
        const std::vector<std::pair<std::string, std::string>> settings = {
            {"GTK_MODULES", ZAV_DIALOG_ROBOT_MODULE_PATH},
            {"ZAV_DIALOG_ROBOT_SCRIPT", script},
            {"PORTICO_DEMO_ANSWERS", kAnswers}};
        std::vector<std::pair<std::string, std::optional<std::string>>> kept;
        for (const auto& [name, value] : settings) {
            const char* old = std::getenv(name.c_str());
            kept.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            setenv(name.c_str(), value.c_str(), 1);
        }
        const bool launched = Launch(run);
        for (const auto& [name, value] : kept)
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        if (!launched || !run.WaitFor("status 0", 60000) || !run.WaitFor("reportlist \"", 20000)) return 0;
        const unsigned long main = WaitForWindow(kProgramMainFrame, 20000);
        // Painted and taking keys once the program has caught up.
        return main && Settle() ? main : 0;
    }
    // The line the dialog robot writes once step `n` of its script is over.
    static bool StepOver(ProgramRun& run, int n, const std::string& outcome, size_t from)
    {
        const std::string line = "dialogrobot " + std::to_string(n) + " ";
        if (!run.WaitFor(line, 60000, from)) {
            Shot("printing_step_" + std::to_string(n));
            return false;
        }
        return Contains(run.lines()[size_t(run.Find(line, from))], outcome);
    }
    static std::string StepLine(const ProgramRun& run, int n, size_t from)
    {
        const long at = run.Find("dialogrobot " + std::to_string(n) + " ", from);
        return at < 0 ? "" : run.lines()[size_t(at)];
    }
    // Waits (reading the program's lines meanwhile) until the file is a
    // whole PDF: written to its end, its pages readable.
    static bool WholePdf(ProgramRun& run, const std::string& path)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            const std::string bytes = fs::exists(path) ? ReadFile(path) : "";
            if (bytes.size() > 6 && bytes.find("%%EOF", bytes.size() - 8) != std::string::npos && PdfPages(path) > 0)
                return true;
            run.Drain(100);
        }
        return false;
    }
    // File > Print Setup from the job list's menu.
    static void PrintSetup(ProgramRun& run, unsigned long main)
    {
        Focus(main);
        ASSERT_TRUE(KeyOpensMenu(run, "alt+f")) << run.Text();
        Keys({"r"});
    }
    // Ctrl+P in the job list.
    static void PrintKey(unsigned long main)
    {
        Focus(main);
        Click(main, 300, 300);
        Keys({"ctrl+p"});
    }
};

TEST_F(ProgramPrinting, printSetupKeepsLandscapeAndThePrintsStartFromItAndPrintTheWholeList)
{
    const std::string dir = folder_ + "/prints";
    fs::create_directories(dir);
    const std::string portrait = dir + "/portrait.pdf", landscape = dir + "/landscape.pdf",
                      ranges = dir + "/ranges.pdf";
    // The dialogs in the order the test opens them.
    const std::string script = "print:" + portrait + "|setup:landscape_radio|setup:|print:" + landscape +
                               "|print:" + ranges + ":2-3";
    ProgramRun run;
    const unsigned long main = StartWithDialogRobots(run, script);
    ASSERT_NE(main, 0ul) << run.Text();
    ASSERT_TRUE(OpenReport(run, main, "Ready", kReport)) << run.Text();
    // The rows of the job list, as the program says it shows them.
    const long listed = run.Find("joblist \"" + std::string(kReport) + " - ");
    ASSERT_GE(listed, 0);
    const std::string& line = run.lines()[size_t(listed)];
    const int rows = std::atoi(line.c_str() + line.find(" rows ") + 6);
    ASSERT_GT(rows, 0) << line;

    // Ctrl+P before any setup: a portrait print, the whole list, no box.
    size_t mark = run.lines().size();
    PrintKey(main);
    ASSERT_TRUE(StepOver(run, 1, "print done", mark)) << run.Text();
    ASSERT_TRUE(WholePdf(run, portrait)) << run.Text();
    ASSERT_TRUE(Settle());

    // File > Print Setup: Landscape, Apply.
    PrintSetup(run, main);
    ASSERT_TRUE(StepOver(run, 2, "setup done", mark)) << run.Text();
    ASSERT_TRUE(Settle());
    // Opened again, it shows Landscape; Cancel.
    PrintSetup(run, main);
    ASSERT_TRUE(StepOver(run, 3, "setup done", mark)) << run.Text();
    EXPECT_EQ(StepLine(run, 3, mark), "dialogrobot 3 setup done shown landscape_radio")
        << "Print Setup forgot Landscape";
    ASSERT_TRUE(Settle());

    // Ctrl+P: the print dialog starts from the setup, all pages.
    PrintKey(main);
    ASSERT_TRUE(StepOver(run, 4, "print done", mark)) << run.Text();
    ASSERT_TRUE(WholePdf(run, landscape)) << run.Text();
    ASSERT_TRUE(Settle());
    EXPECT_LT(run.Find("whole list is printed", mark), 0) << "a box for a print of all pages\n" << run.Text();

    // Ctrl+P with the pages 2-3: the box first, then every page.
    const size_t beforeRanges = run.lines().size();
    PrintKey(main);
    ASSERT_TRUE(StepOver(run, 5, "print done", beforeRanges)) << run.Text();
    ASSERT_TRUE(WholePdf(run, ranges)) << run.Text();
    ASSERT_TRUE(Settle());
    EXPECT_GE(run.Find("The whole list is printed, every page of it: a list is not printed in part (pages 2-3 were "
                       "chosen).",
                       beforeRanges),
              0)
        << run.Text();

    const auto [portraitWidth, portraitHeight] = PdfPageSize(portrait);
    const auto [landscapeWidth, landscapeHeight] = PdfPageSize(landscape);
    EXPECT_LT(portraitWidth, portraitHeight);
    EXPECT_GT(landscapeWidth, landscapeHeight) << "the print did not start from Print Setup's Landscape";
    EXPECT_GT(PdfPageSize(ranges).first, PdfPageSize(ranges).second);

    const std::vector<std::string> portraitPages = PdfPageTexts(portrait);
    const std::vector<std::string> landscapePages = PdfPageTexts(landscape);
    const std::vector<std::string> rangesPages = PdfPageTexts(ranges);
    ASSERT_FALSE(portraitPages.empty());
    ASSERT_GE(landscapePages.size(), 3u) << "the list should fill at least three pages";
    // Landscape lines are longer: they reach past where a portrait page
    // ends.
    EXPECT_GT(Longest(landscapePages[0]), Longest(portraitPages[0]));
    EXPECT_GT(RightmostText(landscape), portraitWidth + 20) << landscapePages[0];
    EXPECT_LT(RightmostText(portrait), portraitWidth);
    // Each print is the whole list: its header line first, then every row.
    for (const auto* pages : {&portraitPages, &landscapePages, &rangesPages}) {
        const std::vector<std::string> lines = NonBlankLines(pages->at(0));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0].substr(lines[0].find_first_not_of(' '), 6), "Job Id") << lines[0];
        EXPECT_EQ(RowsPrinted(*pages), rows);
    }
    // The print of pages 2-3 holds every page of the list, as the print of
    // all pages does.
    EXPECT_EQ(rangesPages, landscapePages);
    ExitFromFileMenu(run, main);
}

}  // namespace
