// The job-list program ends cleanly with job list windows open: the
// installed test build on a display of its own against the testserver
// program with the demo seed, logged on by its robot, every other step
// typed through xdotool.  Two saved reports are opened from the report
// list; File > Exit, or the main frame's close from the window manager,
// ends the program with status 0, the server's audit table holds the
// client's stop and the client log its last line; each window's layout is
// written when only the window changed it and kept when the report's row
// changed meanwhile.  File > Connect with a job list open closes it and
// opens a fresh report list.
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "mainroad/main_road_world.h"

namespace {

constexpr const char* kMainFrame = "^Orvanta ZAV Docketry$";
constexpr const char* kFirst = "Ready and Open";
constexpr const char* kSecond = "Chris Davis's jobs";
const std::string kLogon = "#28000=logon:demo:Demo-Pass-7*|Password Status=ok*";

using Row = std::vector<std::pair<std::string, std::string>>;

std::string Column(const Row& row, const std::string& name)
{
    for (const auto& [column, value] : row)
        if (column == name) return value;
    return "<none>";
}

class CleanExit : public MainRoadWorld {
protected:
    // The program installed and started against the server, logged on,
    // its report list shown: the main frame's window.
    unsigned long Start(ProgramRun& run, const std::string& answers = kLogon)
    {
        if (!Install("1.0.0.0") || !StartServer()) return 0;
        setenv("PORTICO_DEMO_ANSWERS", answers.c_str(), 1);
        if (!Launch(run)) return 0;
        if (!run.WaitFor("status 0", 60000) || !run.WaitFor("reportlist \"", 20000)) return 0;
        const unsigned long main = WaitForWindow(kMainFrame, 20000);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return main;
    }
    // The title of the active window on the latest "mdi" line from `from`.
    static std::string ActiveTitle(const ProgramRun& run, size_t from)
    {
        for (size_t l = run.lines().size(); l-- > from;) {
            const std::string& line = run.lines()[l];
            const size_t at = line.rfind(" active \"");
            if (line.rfind("mdi ", 0) != 0 || at == std::string::npos) continue;
            return line.substr(at + 9, line.size() - at - 10);
        }
        return "";
    }
    // Waits until the active window's title holds `part` (or, with
    // `holds` false, no longer holds it).
    static bool WaitForActive(ProgramRun& run, size_t from, const std::string& part, bool holds)
    {
        for (int i = 0; i < 200; ++i) {
            const std::string title = ActiveTitle(run, from);
            if (!title.empty() && Contains(title, part) == holds) return true;
            run.Drain(100);
        }
        return false;
    }
    // The saved report run from the report list: the report list made the
    // active window (File > New, when a job list is), its first letters
    // typed into the tree, Enter; true once its job list has loaded.
    bool OpenReport(ProgramRun& run, unsigned long main, const std::string& letters, const std::string& name)
    {
        Focus(main);
        size_t mark = run.lines().size();
        if (Contains(ActiveTitle(run, 0), " matched")) {
            Keys({"alt+f"});
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            Keys({"n"});
            if (!WaitForActive(run, mark, " matched", false)) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        mark = run.lines().size();
        Click(main, 600, 520);  // the empty part of the report tree
        Type(letters);
        Keys({"Return"});
        const bool opened = run.WaitFor("joblist \"" + name + " - ", 20000, mark) && WaitForActive(run, mark, name + " - ", true);
        if (!opened) Shot("cleanexit_not_opened");
        return opened;
    }
    // The active job list's columns sized to their texts (F2): its layout
    // changes in the window only.
    void SizeColumns(unsigned long main)
    {
        Focus(main);
        Click(main, 300, 300);  // the job list
        Keys({"F2"});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    // The program has ended with status 0, its stop audited once and
    // logged after `logFrom`.
    void ExpectCleanEnd(ProgramRun& run, size_t logFrom)
    {
        ASSERT_TRUE(run.WaitFor("result ", 30000)) << run.Text();
        EXPECT_GE(run.Find("result 0"), 0) << run.Text();
        EXPECT_EQ(run.Wait(20000), 0) << run.Text();
        const std::string closing = ClientLog().substr(logFrom);
        EXPECT_TRUE(Contains(closing, "STOP application.")) << closing;
        EXPECT_EQ(SqlCount("SonvAudit",
                           "SELECT COUNT(*) FROM AuditEntries WHERE Event = 100001 AND RTRIM(Who) COLLATE BINARY = 'demo'"),
                  1);
        EXPECT_EQ(InstalledProcesses(), 0);
    }
};

TEST_F(CleanExit, fileExitWithTwoJobListsOpenWritesTheChangedLayoutAndStops)
{
    ProgramRun run;
    const unsigned long main = Start(run);
    ASSERT_NE(main, 0ul) << run.Text();
    const Row firstBefore = ReportRow(kFirst), secondBefore = ReportRow(kSecond);
    ASSERT_FALSE(firstBefore.empty());
    ASSERT_FALSE(secondBefore.empty());
    ASSERT_TRUE(OpenReport(run, main, "Ready", kFirst)) << run.Text();
    ASSERT_TRUE(OpenReport(run, main, "Chris", kSecond)) << run.Text();
    ASSERT_GE(run.Find("mdi 3 "), 0) << run.Text();
    SizeColumns(main);
    EXPECT_TRUE(Shot("cleanexit_two_lists"));

    const size_t logFrom = ClientLog().size();
    Focus(main);
    Keys({"alt+f"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Keys({"x"});
    ExpectCleanEnd(run, logFrom);

    // The second report's row changed in its layout column alone; the first
    // window changed nothing and wrote nothing.
    EXPECT_EQ(ReportRow(kFirst), firstBefore);
    const Row secondAfter = ReportRow(kSecond);
    ASSERT_EQ(secondAfter.size(), secondBefore.size());
    for (size_t c = 0; c < secondBefore.size(); ++c) {
        if (secondBefore[c].first == "DisplayInformation")
            EXPECT_NE(secondAfter[c].second, secondBefore[c].second) << "the layout was not written";
        else
            EXPECT_EQ(secondAfter[c].second, secondBefore[c].second) << secondBefore[c].first << " changed";
    }
}

TEST_F(CleanExit, theMainFramesCloseKeepsALayoutChangedMeanwhileAndWritesTheOther)
{
    ProgramRun run;
    const unsigned long main = Start(run);
    ASSERT_NE(main, 0ul) << run.Text();
    const std::string secondBefore = Column(ReportRow(kSecond), "DisplayInformation");
    ASSERT_TRUE(OpenReport(run, main, "Ready", kFirst)) << run.Text();
    SizeColumns(main);
    // Another client changes the first report's layout while its window is
    // open (and has changed its own).
    const std::string newer = "0,12,1,20,2,20";
    ASSERT_TRUE(SqlChange("SonvUserConfig", "UPDATE Report SET DisplayInformation = '" + newer +
                                                "' WHERE Name COLLATE BINARY = 'Ready and Open'"));
    ASSERT_TRUE(OpenReport(run, main, "Chris", kSecond)) << run.Text();
    SizeColumns(main);

    const size_t logFrom = ClientLog().size();
    const size_t mark = run.lines().size();
    ASSERT_TRUE(AskToClose(main));
    ExpectCleanEnd(run, logFrom);
    // Nothing was shown on the way out.
    for (size_t l = mark; l < run.lines().size(); ++l)
        EXPECT_NE(run.lines()[l].rfind("window ", 0), 0u) << run.lines()[l];
    EXPECT_EQ(Column(ReportRow(kFirst), "DisplayInformation"), newer);
    const std::string secondAfter = Column(ReportRow(kSecond), "DisplayInformation");
    EXPECT_NE(secondAfter, secondBefore);
    EXPECT_NE(secondAfter, "<none>");
}

TEST_F(CleanExit, fileConnectWithAJobListOpenOpensAFreshReportListAndTheProgramGoesOn)
{
    ProgramRun run;
    const unsigned long main = Start(run, kLogon + "|#26144=ok");
    ASSERT_NE(main, 0ul) << run.Text();
    ASSERT_TRUE(OpenReport(run, main, "Ready", kFirst)) << run.Text();
    ASSERT_GE(run.Find("mdi 2 "), 0) << run.Text();
    // File > Connect from the job list's menu: the server chosen again and
    // the user logged on again.
    size_t mark = run.lines().size();
    Focus(main);
    Keys({"alt+f"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Keys({"e"});
    ASSERT_TRUE(run.WaitFor("window 26144", 30000, mark)) << run.Text();
    ASSERT_TRUE(run.WaitFor("window 28000", 60000, mark)) << run.Text();
    ASSERT_TRUE(run.WaitFor("mdi 1 ", 60000, mark)) << run.Text();
    const std::string fresh = run.lines()[size_t(run.Find("mdi 1 ", mark))];
    EXPECT_FALSE(Contains(fresh, kFirst)) << fresh;
    // The new connection comes up after its attempt's "retrying".
    ASSERT_TRUE(run.WaitFor("status -9", 60000, mark)) << run.Text();
    ASSERT_TRUE(run.WaitFor("status 0", 60000, size_t(run.Find("status -9", mark)))) << run.Text();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(Shot("cleanexit_connected"));

    // The fresh report list runs a report again, and the program ends.
    mark = run.lines().size();
    const size_t logFrom = ClientLog().size();
    ASSERT_TRUE(OpenReport(run, main, "Ready", kFirst)) << run.Text();
    Focus(main);
    Keys({"alt+f"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Keys({"x"});
    ASSERT_TRUE(run.WaitFor("result ", 30000, mark)) << run.Text();
    EXPECT_GE(run.Find("result 0", mark), 0) << run.Text();
    EXPECT_EQ(run.Wait(20000), 0) << run.Text();
    EXPECT_TRUE(Contains(ClientLog().substr(logFrom), "STOP application."));
}

}  // namespace
