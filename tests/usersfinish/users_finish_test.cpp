// The job-list program as its users meet it: the installed test build on a
// display of its own against the testserver program with the demo seed,
// every key typed through xdotool, every wait on the program's own lines.
// A refresh that fails as the server goes (it stops answering while the
// refresh's first request is on its way, then ends) marks the job list's
// title partial and shows one message.  After the server stops and starts
// again on the same address, F5 in a job list reads the jobs again with no
// new logon; Help > About on a program
// whose version records cannot be read names the error after "Error is ";
// File > Upload client log says that the upload worked, and that it did
// not while the server is away.
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/program_steps.h"
#include "support/running_processes.h"
#include "support/wait_until.h"

namespace {

constexpr const char* kReport = "Ready and Open";
constexpr const char* kUploaded = "The client log was uploaded to the server.";
// The server's ports before the world's offset (support/table_ports.h).
constexpr int kTablePorts[] = {4022, 4023, 4024, 4025, 4026, 4050, 4051, 4052, 4053, 4054, 4055, 4056, 4057, 4060, 80};

class UsersFinish : public ProgramSteps {
protected:
    // The process of this world's testserver program (the one whose
    // database folder is this world's), or 0.
    pid_t ServerPid() const
    {
        using namespace std::string_literals;
        return ProcessIdMentioning("--db-dir\0"s + folder_ + "/db\0"s);
    }
    // The bytes sent to the server's table ports that it has not read yet
    // (the requests waiting on a server that does not answer).
    long UnreadBytes() const
    {
        long unread = 0;
        std::ifstream in("/proc/net/tcp");
        std::string line;
        std::getline(in, line);  // the heading
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues;
            fields >> slot >> local >> remote >> state >> queues;
            const size_t colon = local.find(':'), split = queues.find(':');
            if (colon == std::string::npos || split == std::string::npos) continue;
            const int port = std::stoi(local.substr(colon + 1), nullptr, 16) - offset_;
            if (std::find(std::begin(kTablePorts), std::end(kTablePorts), port) == std::end(kTablePorts)) continue;
            unread += std::stol(queues.substr(split + 1), nullptr, 16);
        }
        return unread;
    }
    // Opens a menu of the active window with its key and takes its entry
    // by its letter.
    void Menu(ProgramRun& run, unsigned long main, const std::string& menu, const std::string& entry)
    {
        Focus(main);
        ASSERT_TRUE(KeyOpensMenu(run, menu)) << run.Text();
        Keys({entry});
    }
    // The program ends with File > Exit and status 0.
    void Exit(ProgramRun& run, unsigned long main)
    {
        const size_t mark = run.lines().size();
        Menu(run, main, "alt+f", "x");
        ASSERT_TRUE(run.WaitFor("result ", 30000, mark)) << run.Text();
        EXPECT_GE(run.Find("result 0", mark), 0) << run.Text();
        EXPECT_EQ(run.Wait(20000), 0);
    }
    // The robot's lines of the windows shown from `from` on.
    static std::vector<std::string> WindowLines(const ProgramRun& run, size_t from)
    {
        std::vector<std::string> shown;
        for (size_t l = from; l < run.lines().size(); ++l)
            if (run.lines()[l].rfind("window ", 0) == 0) shown.push_back(run.lines()[l]);
        return shown;
    }
    // Stops the server and waits until the program's check-in has seen it
    // gone; the line where it did, or -1.
    long ServerGone(ProgramRun& run)
    {
        const size_t mark = run.lines().size();
        StopServer();
        if (!run.WaitFor("status -9", 30000, mark)) return -1;
        return run.Find("status -9", mark);
    }
    // Closes a shown window that is not among `before` with Return (its
    // default button); true once it is gone.
    bool CloseNewWindow(const std::vector<std::pair<unsigned long, std::string>>& before)
    {
        const unsigned long box = WaitForNewWindow(before, 20000, nullptr);
        if (!box) return false;
        if (!Settle()) return false;
        Focus(box);
        Keys({"Return"});
        return WaitUntil([&] { return !WaitForNewWindow(before, 0, nullptr); }, 10000, 100);
    }
};

TEST_F(UsersFinish, aRefreshFailingAsTheServerGoesMarksTheTitlePartialWithOneMessage)
{
    ProgramRun run;
    const unsigned long main = Start(run);
    ASSERT_NE(main, 0ul) << run.Text();
    ASSERT_TRUE(OpenReport(run, main, "Ready", kReport)) << run.Text();
    const pid_t server = ServerPid();
    ASSERT_GT(server, 0);

    // The server stops answering: the program's next check-in waits on
    // it, so the program still holds the server for up while F5 runs.
    ASSERT_EQ(::kill(server, SIGSTOP), 0);
    // Whatever ends the test, the server does not stay stopped.
    struct Continue {
        pid_t pid;
        ~Continue() { ::kill(pid, SIGCONT); }
    } resume{server};
    ASSERT_TRUE(WaitUntil([&] { return UnreadBytes() > 0; }, 10000, 20)) << "no check-in came";
    const long waiting = UnreadBytes();
    Focus(main);
    Click(main, 300, 300);  // the job list
    const size_t mark = run.lines().size();
    const auto before = ShownWindows();
    Keys({"F5"});
    // Once the refresh's first request waits on the server too, the server
    // ends: the requests fail at once.
    const bool sent = WaitUntil([&] { return UnreadBytes() > waiting; }, 20000, 20);
    ::kill(server, SIGKILL);
    ASSERT_TRUE(sent) << "the refresh sent nothing";

    // The failure's message, closed by its key, and the title that follows.
    ASSERT_TRUE(run.WaitFor("window ", 60000, mark)) << run.Text();
    EXPECT_TRUE(Shot("usersfinish_refresh_failed"));
    ASSERT_TRUE(CloseNewWindow(before)) << run.Text();
    ASSERT_TRUE(WaitForActive(run, mark, " (partial/cancelled)", true)) << run.Text();
    ASSERT_TRUE(Settle());
    const std::vector<std::string> shown = WindowLines(run, mark);
    EXPECT_EQ(shown.size(), 1u) << ::testing::PrintToString(shown);

    ASSERT_TRUE(StartServer());
    ASSERT_TRUE(run.WaitFor("status 0", 60000, mark)) << run.Text();
    Exit(run, main);
}

TEST_F(UsersFinish, afterTheServerReturnsARefreshReadsTheJobsWithoutANewLogon)
{
    ProgramRun run;
    const unsigned long main = Start(run);
    ASSERT_NE(main, 0ul) << run.Text();
    ASSERT_TRUE(OpenReport(run, main, "Ready", kReport)) << run.Text();

    const long gone = ServerGone(run);
    ASSERT_GE(gone, 0) << run.Text();
    // The same address again: the server knows none of the sessions before.
    ASSERT_TRUE(StartServer());
    ASSERT_TRUE(run.WaitFor("status 0", 60000, size_t(gone))) << run.Text();
    // Painted and taking keys once the program has caught up.
    ASSERT_TRUE(Settle()) << "the program did not catch up with the display";

    // A job opened meanwhile shows as open after F5: the query went to the
    // server that came back.
    const auto first =
        Sql("SonvOnline", "SELECT JobId FROM Aud_Online WHERE CurrentAudioTableIndex = 0 ORDER BY JobId LIMIT 1");
    ASSERT_EQ(first.size(), 1u);
    ASSERT_TRUE(SqlChange("SonvOnline", "UPDATE Aud_Online SET CurrentAudioTableIndex = 1 WHERE JobId = " + first[0][0]));
    const size_t mark = run.lines().size();
    Focus(main);
    Click(main, 300, 300);  // the job list
    Keys({"F5"});
    ASSERT_TRUE(run.WaitFor("\"" + first[0][0] + "\" \"OPN\"", 30000, mark)) << run.Text();
    EXPECT_TRUE(Shot("usersfinish_server_returned"));
    // One logon in all, and no box on the way.
    const std::vector<std::string> shown = WindowLines(run, size_t(gone));
    EXPECT_TRUE(shown.empty()) << ::testing::PrintToString(shown);
    long logons = 0;
    for (const std::string& line : run.lines()) logons += line.rfind("window 28000", 0) == 0;
    EXPECT_EQ(logons, 1) << run.Text();
    Exit(run, main);
}

TEST_F(UsersFinish, aboutNamesTheErrorWhenTheVersionRecordsCannotBeRead)
{
    // The installed program without its version records.
    ASSERT_TRUE(Install("1.0.0.0"));
    std::string out;
    ASSERT_EQ(RunProgram({"/usr/bin/objcopy", "--remove-section", ".zav_version", install_ + "/quillet"}, 60000, &out),
              0)
        << out;
    ASSERT_TRUE(StartServer());
    // The box of the failure is answered by the robot; the About dialog
    // left without its texts is closed by its key.
    setenv("PORTICO_DEMO_ANSWERS", (kRobotLogon + "|Error is=ok").c_str(), 1);
    ProgramRun run;
    ASSERT_TRUE(Launch(run));
    ASSERT_TRUE(run.WaitFor("status 0", 60000) && run.WaitFor("reportlist \"", 20000)) << run.Text();
    const unsigned long main = WaitForWindow(kProgramMainFrame, 20000);
    ASSERT_NE(main, 0ul);
    ASSERT_TRUE(Settle());

    const size_t mark = run.lines().size();
    Menu(run, main, "alt+h", "a");
    ASSERT_TRUE(run.WaitFor("Error is ", 20000, mark)) << run.Text();
    const size_t failed = size_t(run.Find("Error is ", mark));
    // The error after the words: the system's code and its text.
    EXPECT_NE(run.lines()[failed].find("The system failed to retrieve the version information.  Error is 1813 ("),
              std::string::npos)
        << run.lines()[failed];
    // The About dialog follows, without the program's version; closed by
    // its key.
    ASSERT_TRUE(run.WaitFor("window ", 20000, failed + 1)) << run.Text();
    const std::string& line = run.lines()[size_t(run.Find("window ", failed + 1))];
    const size_t open = line.find('"'), close = line.find('"', open + 1);
    ASSERT_NE(close, std::string::npos) << line;
    const unsigned long about = WaitForWindow("^" + line.substr(open + 1, close - open - 1) + "$", 20000);
    ASSERT_NE(about, 0ul) << line;
    EXPECT_TRUE(Shot("usersfinish_about_failed"));
    Focus(about);
    Keys({"Escape"});
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (const auto& [id, name] : ShownWindows())
                if (id == about) return false;
            return true;
        },
        10000, 100));
    Exit(run, main);
}

TEST_F(UsersFinish, uploadClientLogSaysWhetherItWorked)
{
    ProgramRun run;
    const unsigned long main = Start(run, kRobotLogon + "|" + kUploaded + "=ok*");
    ASSERT_NE(main, 0ul) << run.Text();

    // The server takes the log: the program says so.
    size_t mark = run.lines().size();
    Menu(run, main, "alt+f", "u");
    ASSERT_TRUE(run.WaitFor("window ", 60000, mark)) << run.Text();
    std::vector<std::string> shown = WindowLines(run, mark);
    ASSERT_EQ(shown.size(), 1u) << ::testing::PrintToString(shown);
    EXPECT_NE(shown[0].find(kUploaded), std::string::npos) << shown[0];
    ASSERT_TRUE(Settle());

    // The server is away: the upload fails and the program says that,
    // not that it worked.
    ASSERT_GE(ServerGone(run), 0) << run.Text();
    ASSERT_TRUE(Settle());
    mark = run.lines().size();
    const auto before = ShownWindows();
    Menu(run, main, "alt+f", "u");
    ASSERT_TRUE(run.WaitFor("window ", 60000, mark)) << run.Text();
    shown = WindowLines(run, mark);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0].find(kUploaded), std::string::npos) << shown[0];
    EXPECT_TRUE(Shot("usersfinish_upload_failed"));
    ASSERT_TRUE(CloseNewWindow(before)) << run.Text();
    ASSERT_TRUE(StartServer());
    ASSERT_TRUE(run.WaitFor("status 0", 60000, mark)) << run.Text();
    Exit(run, main);
}

}  // namespace
