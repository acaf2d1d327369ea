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
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "support/program_steps.h"

namespace {

constexpr const char* kFirst = "Ready and Open";
constexpr const char* kSecond = "Chris Davis's jobs";

using Row = std::vector<std::pair<std::string, std::string>>;

std::string Column(const Row& row, const std::string& name)
{
    for (const auto& [column, value] : row)
        if (column == name) return value;
    return "<none>";
}

class CleanExit : public ProgramSteps {
protected:
    // The active job list's columns sized to their texts (F2): its layout
    // changes in the window only.
    void SizeColumns(unsigned long main)
    {
        Focus(main);
        Click(main, 300, 300);  // the job list
        Keys({"F2"});
        // Painted and taking keys once the program has caught up.
        ASSERT_TRUE(Settle()) << "the program did not catch up with the display";
    }
    // After the program's end: its stop audited once, no process of the
    // installation left.
    void ExpectStopAudited()
    {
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

    ExitFromFileMenu(run, main, ClientLog().size());
    ExpectStopAudited();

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
    ExpectEnded(run, mark, logFrom);
    ExpectStopAudited();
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
    const unsigned long main = Start(run, kRobotLogon + "|#26144=ok");
    ASSERT_NE(main, 0ul) << run.Text();
    ASSERT_TRUE(OpenReport(run, main, "Ready", kFirst)) << run.Text();
    ASSERT_GE(run.Find("mdi 2 "), 0) << run.Text();
    // File > Connect from the job list's menu: the server chosen again and
    // the user logged on again.
    size_t mark = run.lines().size();
    Focus(main);
    ASSERT_TRUE(KeyOpensMenu(run, "alt+f")) << run.Text();
    Keys({"e"});
    ASSERT_TRUE(run.WaitFor("window 26144", 30000, mark)) << run.Text();
    ASSERT_TRUE(run.WaitFor("window 28000", 60000, mark)) << run.Text();
    ASSERT_TRUE(run.WaitFor("mdi 1 ", 60000, mark)) << run.Text();
    const std::string fresh = run.lines()[size_t(run.Find("mdi 1 ", mark))];
    EXPECT_FALSE(Contains(fresh, kFirst)) << fresh;
    // The new connection comes up after its attempt's "retrying".
    ASSERT_TRUE(run.WaitFor("status -9", 60000, mark)) << run.Text();
    ASSERT_TRUE(run.WaitFor("status 0", 60000, size_t(run.Find("status -9", mark)))) << run.Text();
    // Painted and taking keys once the program has caught up.
    ASSERT_TRUE(Settle()) << "the program did not catch up with the display";
    EXPECT_TRUE(Shot("cleanexit_connected"));

    // The fresh report list runs a report again, and the program ends.
    const size_t logFrom = ClientLog().size();
    ASSERT_TRUE(OpenReport(run, main, "Ready", kFirst)) << run.Text();
    ExitFromFileMenu(run, main, logFrom);
}

}  // namespace
