// The user's main road through the job-list program, end to end, as one
// story on the display: the installed program finds the server through the
// commander, fetches the newer program file the server offers and ends
// with -12; the watcher puts it in place; started again, the program
// fetches nothing, takes the logon typed on the keyboard, shows the
// password status and its status bar; a saved report is run from the
// report list and its rows match the seed's SQL; jobs are marked ready,
// downloaded and listened to; the list is saved as CSV through the save
// dialog; the server stops and comes back without a
// prompt; the job list window closes, writing only its column layout; the
// report is run again and the program ends cleanly with File > Exit while
// its job list is open.  Every key reaches the real windows through
// xdotool; every step leaves a screenshot.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "support/main_road_world.h"
#include "support/wait_until.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kPassword = "Demo-Pass-7";
constexpr const char* kMainFrame = "^Orvanta ZAV Docketry$";
constexpr const char* kReport = "Ready and Open";
// A point of the job list's rows in the main window.
constexpr int kListY = 300;
// The test server gives the demo user this many days until its password
// expires.
constexpr int kServerPasswordDays = 90;

// The quoted texts of an output line, in order.
std::vector<std::string> QuotedTexts(const std::string& line)
{
    std::vector<std::string> texts;
    size_t at = 0;
    for (;;) {
        const size_t open = line.find('"', at);
        if (open == std::string::npos) break;
        const size_t close = line.find('"', open + 1);
        if (close == std::string::npos) break;
        texts.push_back(line.substr(open + 1, close - open - 1));
        at = close + 1;
    }
    return texts;
}

// A regular expression that matches exactly the text.
std::string Exactly(const std::string& text)
{
    std::string pattern = "^";
    for (char c : text) {
        if (std::string(".^$|()[]{}*+?\\").find(c) != std::string::npos) pattern += '\\';
        pattern += c;
    }
    return pattern + "$";
}

// The fields of a CSV line (quotes around a field removed, doubled quotes
// made single).
std::vector<std::string> CsvFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.push_back(field);
            field.clear();
        } else if (c != '\r') {
            field += c;
        }
    }
    fields.push_back(field);
    return fields;
}

// A path of the server's text with its separators made "/".
std::string Backslashes(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

class MainRoad : public MainRoadWorld {
protected:
    // The title of the box that the program's line `index` describes
    // ("window <id> \"<title>\" ...").
    std::string TitleOf(const ProgramRun& run, long index) const
    {
        if (index < 0) return "";
        const auto texts = QuotedTexts(run.lines()[size_t(index)]);
        return texts.empty() ? "" : texts[0];
    }
    // Answers the box named on the line with the keys, as the user would.
    void AnswerBox(const ProgramRun& run, long index, const std::vector<std::string>& keys, const std::string& shot)
    {
        const std::string title = TitleOf(run, index);
        const unsigned long box = WaitForWindow(Exactly(title), 20000);
        ASSERT_NE(box, 0ul) << "no window \"" << title << "\" shown";
        // Painted and taking keys once the program has caught up.
        ASSERT_TRUE(Settle()) << "the program did not catch up with the display";
        EXPECT_TRUE(Shot(shot));
        Focus(box);
        Keys(keys);
    }
    // Selects the job list's row alone: a click into the list, Home, and
    // Down to the row.
    void ClickRow(unsigned long main, int row)
    {
        Click(main, 40, kListY);
        std::vector<std::string> keys = {"Home"};
        for (int i = 0; i < row; ++i) keys.push_back("Down");
        Keys(keys);
    }
    // Opens a menu of the active window with its key, typed where the
    // keyboard focus is (the job list after a row's click).
    void OpenMenu(ProgramRun& run, const std::string& key) { ASSERT_TRUE(KeyOpensMenu(run, key)) << run.Text(); }
    // Waits for the job list to say that exactly these rows are selected.
    bool WaitForSelection(ProgramRun& run, const std::string& rows, size_t from)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            for (size_t l = from; l < run.lines().size(); ++l) {
                const std::string& line = run.lines()[l];
                const std::string tail = " selected " + rows;
                if (line.rfind("joblist ", 0) == 0 && line.size() >= tail.size() &&
                    line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
                    return true;
            }
            run.Drain(100);
        }
        return false;
    }
    // The cells of the first rows as the job list said them last.
    std::vector<std::vector<std::string>> LatestRows(ProgramRun& run)
    {
        run.Drain(300);
        std::vector<std::vector<std::string>> rows;
        for (size_t l = run.lines().size(); l-- > 0;) {
            if (run.lines()[l].rfind("joblist ", 0) != 0) continue;
            for (size_t r = l + 1; r < run.lines().size() && run.lines()[r].rfind("row ", 0) == 0; ++r)
                rows.push_back(QuotedTexts(run.lines()[r]));
            break;
        }
        return rows;
    }
    // Waits for the Operation Status window to finish with `success`
    // successes of as many jobs and no failure, then closes it with OK.
    bool CloseOperationStatus(ProgramRun& run, size_t from, const std::string& success, const std::string& shot)
    {
        // The counts: the successes, no failure (a count of 0), the total.
        const std::string done = "opstatus \"" + success + "\" \"0\" \"" + success + "\" ok 1";
        if (!run.WaitFor(done, 60000, from)) return false;
        const unsigned long window = WaitForWindow("^Operation Status$", 10000);
        if (!window) return false;
        // Painted and taking keys once the program has caught up.
        if (!Settle()) return false;
        EXPECT_TRUE(Shot(shot));
        // OK is the button in the window's lower right corner.
        int width = 0, height = 0;
        std::istringstream geometry(Xdo({"getwindowgeometry", "--shell", std::to_string(window)}));
        for (std::string line; std::getline(geometry, line);) {
            if (line.rfind("WIDTH=", 0) == 0) width = std::atoi(line.c_str() + 6);
            if (line.rfind("HEIGHT=", 0) == 0) height = std::atoi(line.c_str() + 7);
        }
        if (width < 100 || height < 60) return false;
        Focus(window);
        Click(window, width - 45, height - 24);
        return WaitUntil([&] { return !WaitForWindow("^Operation Status$", 0); }, 5000, 100);
    }
};

TEST_F(MainRoad, theWholeRoadByTheKeyboardFromTheUpgradeToTheClose)
{
    // 1. The upgrade: the installed program is older than the server's.
    ASSERT_TRUE(Install("1.0.0.0"));
    ASSERT_TRUE(WriteProgram(folder_ + "/new-quillet", "1.0.1.0"));
    const std::string fresh = ReadFile(folder_ + "/new-quillet");
    ASSERT_FALSE(fresh.empty());
    ASSERT_NE(fresh, ReadFile(install_ + "/quillet"));
    Offer("QUILLET.EXE", "1.0.1.0", fresh);
    ASSERT_TRUE(StartServer());
    {
        ProgramRun first;
        ASSERT_TRUE(Launch(first));
        ASSERT_TRUE(first.WaitFor("newer software", 60000)) << first.Text();
        // The server was found through the commander.
        EXPECT_GE(first.Find("Connecting to Corvela Commander"), 0) << first.Text();
        AnswerBox(first, first.Find("newer software"), {"Return"}, "1_newer_software");
        ASSERT_TRUE(first.WaitFor("must be restarted", 60000)) << first.Text();
        AnswerBox(first, first.Find("must be restarted"), {"Return"}, "1_must_restart");
        ASSERT_TRUE(first.WaitFor("result ", 30000)) << first.Text();
        EXPECT_GE(first.Find("result -12"), 0) << first.Text();
        EXPECT_EQ(first.Wait(20000), 256 - 12);
        // It ended before the logon.
        EXPECT_LT(first.Find("window 28000"), 0) << first.Text();
    }
    const std::string upgradeLog = ClientLog();
    EXPECT_TRUE(Contains(upgradeLog, "version <1.0.0.0>")) << upgradeLog;
    EXPECT_TRUE(Contains(upgradeLog, "brought back <\"QUILLET.EXE\">")) << upgradeLog;
    EXPECT_TRUE(Contains(upgradeLog, "Spawning vigilo application")) << upgradeLog;
    // The watcher waits for the program's end and puts the file in place.
    // A program slow to end makes the watcher ask for the programs to be
    // closed; the user answers OK and it goes on waiting.
    WaitUntil(
        [&] {
            if (!WatcherRuns() && ReadFile(install_ + "/quillet") == fresh) return true;
            if (const unsigned long box = WaitForWindow("^ZAV auto upgrade$", 0)) {
                EXPECT_TRUE(Shot("1_watcher_waits"));
                Focus(box);
                Keys({"Return"});
            }
            return false;
        },
        40000, 100);
    ASSERT_FALSE(WatcherRuns()) << "the watcher still runs";
    EXPECT_FALSE(WatcherMutexExists());
    ASSERT_TRUE(ReadFile(install_ + "/quillet") == fresh) << "the program file was not replaced";
    EXPECT_TRUE(fs::exists(install_ + "/BACKUP_quillet"));
    EXPECT_FALSE(fs::exists(install_ + "/UPD_TEMP")) << "downloads left in the holding folder";

    // 2. The restart: nothing more to fetch; the logon typed in.
    ProgramRun run;
    ASSERT_TRUE(Launch(run));
    ASSERT_TRUE(run.WaitFor("window 28000", 60000)) << run.Text();
    const unsigned long logon = WaitForWindow("^Corvela$", 20000);
    ASSERT_NE(logon, 0ul);
    // Painted and taking keys once the program has caught up.
    ASSERT_TRUE(Settle()) << "the program did not catch up with the display";
    Focus(logon);
    Keys({"ctrl+a"});
    Type("demo");
    Keys({"Tab"});
    Type(kPassword);
    EXPECT_TRUE(Shot("2_logon"));
    Keys({"Return"});
    ASSERT_TRUE(run.WaitFor("window 26154", 60000)) << run.Text();
    const std::string status = run.lines()[size_t(run.Find("window 26154"))];
    EXPECT_TRUE(Contains(status, "\"Password Status\"")) << status;
    EXPECT_TRUE(Contains(status, "expire in " + std::to_string(kServerPasswordDays) + " days")) << status;
    // The box closes with Escape (its one button is OK).
    AnswerBox(run, run.Find("window 26154"), {"Escape"}, "2_password_status");
    ASSERT_TRUE(run.WaitFor("status 0", 60000)) << run.Text();
    EXPECT_LT(run.Find("newer software"), 0) << run.Text();
    EXPECT_TRUE(Contains(ClientLog().substr(upgradeLog.size()), "version <1.0.1.0>"));
    EXPECT_FALSE(Contains(ClientLog().substr(upgradeLog.size()), "brought back")) << ClientLog();
    EXPECT_FALSE(Contains(ClientLog().substr(upgradeLog.size()), "Spawning vigilo"));
    // The status bar: the server, the user and a ping time "<ms> (<max>)".
    ASSERT_TRUE(run.WaitFor("statusbar \"Server: 127.0.0.1, User: demo\" \"", 20000)) << run.Text();
    {
        const auto texts = QuotedTexts(run.lines()[size_t(run.Find("statusbar \"Server: 127.0.0.1, User: demo\""))]);
        ASSERT_EQ(texts.size(), 2u);
        unsigned ms = 0, most = 0;
        char end = 0;
        EXPECT_EQ(std::sscanf(texts[1].c_str(), "%u (%u%c", &ms, &most, &end), 3) << texts[1];
        EXPECT_EQ(end, ')') << texts[1];
    }
    // The report list: the user's site and every report of it that the
    // user's group may see (its group's privilege row, else the report's
    // default row, else full rights; a mask of 0 hides it).
    ASSERT_TRUE(run.WaitFor("reportlist \"", 20000)) << run.Text();
    {
        const auto site = Sql("SonvUserConfig",
                              "SELECT s.Name, s.UniqueId, u.AdminGroupPointer FROM VoiceUserBio u JOIN Site s ON "
                              "s.UniqueId = u.Site WHERE RTRIM(u.UserId) COLLATE BINARY = 'demo'");
        ASSERT_EQ(site.size(), 1u);
        const auto reports = Sql(
            "SonvUserConfig",
            "SELECT r.Name FROM Report r WHERE r.P_Site = " + site[0][1] +
                " AND COALESCE((SELECT m.PrivilegeMask FROM ReportPrivilegeMap m WHERE m.ReportPointer = r.UniqueId "
                "AND m.AdminGroupPointer = " + site[0][2] +
                "), (SELECT m.PrivilegeMask FROM ReportPrivilegeMap m WHERE m.ReportPointer = r.UniqueId AND "
                "m.AdminGroupPointer IS NULL), 255) <> 0");
        ASSERT_GT(reports.size(), 1u);
        std::vector<std::string> shown = QuotedTexts(run.lines()[size_t(run.Find("reportlist \""))]);
        ASSERT_GE(shown.size(), 2u);
        EXPECT_EQ(shown.front(), site[0][0]);
        EXPECT_EQ(shown.back(), "Audit Access");
        std::vector<std::string> names(shown.begin() + 1, shown.end() - 1), expected;
        for (const auto& r : reports) expected.push_back(r[0]);
        std::sort(names.begin(), names.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected);
    }
    const unsigned long main = WaitForWindow(kMainFrame, 20000);
    ASSERT_NE(main, 0ul);
    // Painted and taking keys once the program has caught up.
    ASSERT_TRUE(Settle()) << "the program did not catch up with the display";
    EXPECT_TRUE(Shot("2_report_list"));

    // 3. A saved report run from the report list: its name typed into
    // the tree (which finds the item by its first letters), Enter.
    const auto reportBefore = ReportRow(kReport);
    ASSERT_FALSE(reportBefore.empty());
    const long limit = SqlCount("SonvUserConfig", std::string("SELECT SelectRowCount FROM Report WHERE Name COLLATE BINARY = '") +
                                                      kReport + "'");
    const long matching =
        SqlCount("SonvOnline", "SELECT COUNT(*) FROM Aud_Online WHERE CurrentAudioTableIndex IN (0, 1)");
    ASSERT_GT(matching, 0);
    Focus(main);
    Click(main, 600, 520);  // the empty part of the report tree
    Type("Ready");
    Keys({"Return"});
    const std::string listLine = std::string("joblist \"") + kReport + " - ";
    ASSERT_TRUE(run.WaitFor(listLine, 60000)) << run.Text();
    const size_t listAt = size_t(run.Find(listLine));
    ASSERT_TRUE(run.WaitFor("row 2 ", 10000, listAt)) << run.Text();
    const std::string title = QuotedTexts(run.lines()[listAt]).at(0);
    EXPECT_EQ(title.rfind(std::string(kReport) + " - " + std::to_string(matching) + " matched [limit " +
                              std::to_string(limit) + "]",
                          0),
              0u)
        << title;
    const long shown = std::min(matching, limit);
    EXPECT_TRUE(Contains(run.lines()[listAt], " rows " + std::to_string(shown))) << run.lines()[listAt];
    // The first rows are the lowest job ids of the report's statuses; the
    // job id, status and length cells are the seed's.
    const auto lowest = Sql("SonvOnline",
                            "SELECT JobId, CurrentAudioTableIndex, Length FROM Aud_Online WHERE "
                            "CurrentAudioTableIndex IN (0, 1) ORDER BY JobId LIMIT 3");
    ASSERT_EQ(lowest.size(), 3u);
    std::vector<std::vector<std::string>> cells;
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_GT(run.lines().size(), listAt + 1 + i);
        const std::string& line = run.lines()[listAt + 1 + i];
        ASSERT_EQ(line.rfind("row " + std::to_string(i) + " ", 0), 0u) << line;
        cells.push_back(QuotedTexts(line));
        ASSERT_EQ(cells.back().size(), 5u) << line;
        EXPECT_EQ(cells.back()[0], lowest[i][0]) << line;
        EXPECT_EQ(cells.back()[1], lowest[i][1] == "0" ? "RDY" : "OPN") << line;
        EXPECT_EQ(cells.back()[4], lowest[i][2]) << line;
    }
    EXPECT_TRUE(Shot("3_job_list"));

    // 4. Mark Ready on an open job among the first rows: the row clicked,
    // Job > Mark > Ready, Yes; the Operation Status window counts it.
    size_t openRow = 0;
    while (openRow < 3 && lowest[openRow][1] != "1") ++openRow;
    ASSERT_LT(openRow, 3u) << "no open job among the first rows";
    const std::string openJob = lowest[openRow][0];
    size_t mark = run.lines().size();
    ClickRow(main, int(openRow));
    ASSERT_TRUE(WaitForSelection(run, std::to_string(openRow), mark)) << run.Text();
    mark = run.lines().size();
    OpenMenu(run, "alt+j");
    // The submenu is said as it opens, too.
    ASSERT_TRUE(KeyOpensMenu(run, "m")) << run.Text();
    EXPECT_TRUE(Shot("4_mark_menu"));
    Keys({"r"});
    ASSERT_TRUE(run.WaitFor("Please confirm!", 20000, mark)) << run.Text();
    AnswerBox(run, run.Find("Please confirm!", mark), {"Return"}, "4_confirm");
    ASSERT_TRUE(CloseOperationStatus(run, mark, "1", "4_operation_status")) << run.Text();
    ASSERT_TRUE(run.WaitFor("row " + std::to_string(openRow) + " \"" + openJob + "\" \"RDY\"", 20000, mark))
        << run.Text();
    EXPECT_EQ(SqlCount("SonvOnline", "SELECT CurrentAudioTableIndex FROM Aud_Online WHERE JobId = " + openJob), 0);
    EXPECT_TRUE(Shot("4_marked_ready"));

    // 5. Two jobs downloaded (the first two rows, Job > Download): the
    // files are the server's audio.  Then one listened to: the player got
    // the file, which is gone afterwards, and the job is not left locked.
    const std::string docketry = folder_ + "/appdata/Orvanta/Docketry";
    mark = run.lines().size();
    ClickRow(main, 0);
    Keys({"shift+Down"});
    ASSERT_TRUE(WaitForSelection(run, "0,1", mark)) << run.Text();
    mark = run.lines().size();
    OpenMenu(run, "alt+j");
    Keys({"w"});
    ASSERT_TRUE(CloseOperationStatus(run, mark, "2", "5_download_status")) << run.Text();
    for (size_t i = 0; i < 2; ++i) {
        const std::string job = lowest[i][0];
        const std::string local = ReadFile(docketry + "/" + job + ".WAV");
        EXPECT_FALSE(local.empty()) << job << ".WAV not downloaded";
        const auto path = Sql("SonvOnline", "SELECT AudioFilePath FROM Aud_Online WHERE JobId = " + job);
        ASSERT_EQ(path.size(), 1u);
        const std::string name = fs::path(Backslashes(path[0][0])).filename().string();
        const std::string server = ReadFile(folder_ + "/db/audio/" + name);
        ASSERT_FALSE(server.empty()) << "the server's audio " << name << " of job " << job;
        EXPECT_TRUE(local == server) << job << ": " << local.size() << " bytes, the server's " << server.size();
    }
    mark = run.lines().size();
    ClickRow(main, 0);
    ASSERT_TRUE(WaitForSelection(run, "0", mark)) << run.Text();
    OpenMenu(run, "alt+j");
    Keys({"l"});
    const std::string listened = docketry + "/" + lowest[0][0] + ".WAV";
    WaitUntil([&] { return Contains(ReadFile(played_), "\n"); }, 20000, 100);
    EXPECT_EQ(ReadFile(played_), "played " + listened + "\n");
    EXPECT_TRUE(WaitUntil([&] { return !fs::exists(listened); }, 10000, 100)) << "the listened file is left";
    // The job's lock goes once the listening has ended.
    const std::string locks = "SELECT COUNT(*) FROM LockList WHERE JobId = " + lowest[0][0];
    WaitUntil([&] { return SqlCount("SonvOnline", locks) == 0; }, 10000, 100);
    EXPECT_EQ(SqlCount("SonvOnline", locks), 0);
    EXPECT_TRUE(Shot("5_listened"));

    // 6. Saved as CSV: File > Save as CSV, the path typed into the save
    // dialog.
    const std::string csv = folder_ + "/exported.csv";
    const auto rowsNow = LatestRows(run);
    ASSERT_EQ(rowsNow.size(), 3u) << run.Text();
    const auto before = ShownWindows();
    OpenMenu(run, "alt+f");
    Keys({"s"});
    {
        std::string name;
        const unsigned long dialog = WaitForNewWindow(before, 20000, &name);
        ASSERT_NE(dialog, 0ul) << "no save dialog";
        // Painted and taking keys once the program has caught up.
        ASSERT_TRUE(Settle()) << "the program did not catch up with the display";
        EXPECT_TRUE(Shot("6_save_dialog")) << name;
        Focus(dialog);
        Keys({"ctrl+a"});
        Type(csv);
        EXPECT_TRUE(Shot("6_save_as_csv"));
        Keys({"Return"});
    }
    // The file is whole once it holds its header and a line per job.
    WaitUntil([&] { return long(Lines(ReadFile(csv)).size()) >= shown + 1; }, 10000, 100);
    const std::vector<std::string> exported = Lines(ReadFile(csv));
    ASSERT_EQ(long(exported.size()), shown + 1) << "header and one line per job";
    EXPECT_EQ(CsvFields(exported[0]).size(), 5u) << exported[0];
    EXPECT_EQ(CsvFields(exported[0])[0], "Job Id") << exported[0];
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(CsvFields(exported[i + 1]), rowsNow[i]) << exported[i + 1];

    // 7. The server stops: retrying, then down; it starts again: up, and
    // no box was shown on the way.
    mark = run.lines().size();
    StopServer();
    ASSERT_TRUE(run.WaitFor("status -9", 30000, mark)) << run.Text();
    long down = -1;
    for (int i = 0; i < 300 && down < 0; ++i) {
        run.Drain(100);
        for (size_t l = size_t(run.Find("status -9", mark)); l < run.lines().size() && down < 0; ++l)
            if (run.lines()[l].rfind("status ", 0) == 0 && run.lines()[l] != "status -9" &&
                run.lines()[l] != "status 0")
                down = long(l);
    }
    ASSERT_GE(down, 0) << run.Text();
    // Painted and taking keys once the program has caught up.
    ASSERT_TRUE(Settle()) << "the program did not catch up with the display";
    EXPECT_TRUE(Shot("7_server_down"));
    ASSERT_TRUE(StartServer());
    ASSERT_TRUE(run.WaitFor("status 0", 60000, size_t(down))) << run.Text();
    const long up = run.Find("status 0", size_t(down));
    for (long l = long(mark); l <= up; ++l) EXPECT_NE(run.lines()[size_t(l)].rfind("window ", 0), 0u) << run.lines()[size_t(l)];
    // Painted and taking keys once the program has caught up.
    ASSERT_TRUE(Settle()) << "the program did not catch up with the display";
    EXPECT_TRUE(Shot("7_server_back"));

    // 8. The job list window: its columns sized to their texts (F2), then
    // File > Close.  The report row changes in its layout column only.
    Focus(main);
    Click(main, 300, 300);  // a row of the job list
    Keys({"F2"});
    // Painted and taking keys once the program has caught up.
    ASSERT_TRUE(Settle()) << "the program did not catch up with the display";
    EXPECT_TRUE(Shot("8_sized_to_fit"));
    OpenMenu(run, "alt+f");
    EXPECT_TRUE(Shot("8_file_menu"));
    Keys({"c", "c", "Return"});  // Connect and Close share their letter
    std::vector<std::pair<std::string, std::string>> reportAfter;
    WaitUntil([&] { return (reportAfter = ReportRow(kReport)) != reportBefore; }, 10000, 100);
    ASSERT_EQ(reportAfter.size(), reportBefore.size());
    for (size_t c = 0; c < reportBefore.size(); ++c) {
        if (reportBefore[c].first == "DisplayInformation")
            EXPECT_NE(reportAfter[c].second, reportBefore[c].second) << "the layout was not saved";
        else
            EXPECT_EQ(reportAfter[c].second, reportBefore[c].second) << reportBefore[c].first << " changed";
    }
    EXPECT_TRUE(Shot("8_job_list_closed"));
    // The run's audit entries: the client's start, the report's run begun
    // and ended.
    // (The client's start is audited before the logon: without a user.)
    EXPECT_GE(SqlCount("SonvAudit", "SELECT COUNT(*) FROM AuditEntries WHERE Event = 100000"), 1);
    const std::string audits = "SELECT COUNT(*) FROM AuditEntries WHERE RTRIM(Who) COLLATE BINARY = 'demo' AND ";
    EXPECT_EQ(SqlCount("SonvAudit", audits + "Event = 300005 AND RTRIM(String1) COLLATE BINARY = '" + kReport + "'"), 1);
    EXPECT_EQ(SqlCount("SonvAudit", audits + "Event = 300006 AND RTRIM(String1) COLLATE BINARY = '" + kReport + "'"), 1);

    // 9. The report run again, and the program closed with File > Exit
    // while its job list is open.
    mark = run.lines().size();
    Focus(main);
    Click(main, 600, 520);
    Type("Ready");
    Keys({"Return"});
    ASSERT_TRUE(run.WaitFor(listLine, 60000, mark)) << run.Text();
    ASSERT_TRUE(run.WaitFor("row 2 ", 10000, mark)) << run.Text();
    // Painted and taking keys once the program has caught up.
    ASSERT_TRUE(Settle()) << "the program did not catch up with the display";
    EXPECT_TRUE(Shot("9_job_list_again"));
    ExitFromFileMenu(run, main, ClientLog().size());
    // The server was told: the client's stop is in its audit log.
    EXPECT_EQ(SqlCount("SonvAudit", "SELECT COUNT(*) FROM AuditEntries WHERE Event = 100001"), 1);
    // No process of the installation is left.
    EXPECT_EQ(InstalledProcesses(), 0);
    // The window changed nothing: the layout saved before stays.
    EXPECT_EQ(ReportRow(kReport), reportAfter);
    EXPECT_TRUE(Shot("9_program_closed"));
}

}  // namespace
