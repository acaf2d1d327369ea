// The job-list program's menus, keys and help as a user meets them: the
// installed test build on a display of its own against the testserver
// program with the demo seed, every key typed through xdotool.  Help >
// Contents shows the book's index page rendered and F1 in a dialog its
// topic (read from the viewer: the page's title, not its markup); the
// report list's View menu shows and hides the main frame's bars; F5
// refreshes the report list and the job list after the database changed
// meanwhile; Ctrl+N comes back to the report list and Ctrl+P prints from a
// job list; the save dialog starts in the folder used last, else in the
// documents folder; Enter on the password notice takes its OK.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/program_steps.h"
#include "support/wait_until.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kReport = "Ready and Open";

class MenusAndHelp : public ProgramSteps {
protected:
    // Opens a menu of the active window with its key and takes its entry
    // by its letter.
    void Menu(ProgramRun& run, unsigned long main, const std::string& menu, const std::string& entry)
    {
        Focus(main);
        ASSERT_TRUE(KeyOpensMenu(run, menu)) << run.Text();
        Keys({entry});
    }
    static bool Shown(unsigned long window)
    {
        for (const auto& [id, name] : ShownWindows())
            if (id == window) return true;
        return false;
    }
    // The title that a robot line "window <id> "<title>" ..." names.
    static std::string TitleOn(const std::string& line)
    {
        const size_t open = line.find('"');
        const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
        return close == std::string::npos ? "" : line.substr(open + 1, close - open - 1);
    }
};

TEST_F(MenusAndHelp, helpContentsShowsTheIndexPageAndF1InADialogItsTopic)
{
    ProgramRun run;
    const unsigned long main = Start(run);
    ASSERT_NE(main, 0ul) << run.Text();
    // Help > Contents: the menu opened by its key, its first entry taken.
    size_t mark = run.lines().size();
    auto beforeHelp = ShownWindows();
    Menu(run, main, "alt+h", "Return");
    ASSERT_TRUE(run.WaitFor("help \"Docketry Help\"", 30000, mark)) << run.Text();
    EXPECT_GE(run.Find("help \"Docketry Help\" source 0", mark), 0) << run.Text();
    // Painted and taking keys once the program has caught up.
    ASSERT_TRUE(Settle()) << "the program did not catch up with the display";
    EXPECT_TRUE(Shot("menushelp_contents"));
    // The viewer closed as a window manager closes it.
    unsigned long viewer = WaitForNewWindow(beforeHelp, 10000, nullptr);
    ASSERT_NE(viewer, 0ul);
    ASSERT_TRUE(AskToClose(viewer));
    WaitUntil([&] { return !Shown(viewer); }, 10000, 100);
    ASSERT_FALSE(Shown(viewer));

    // F1 in the time zone dialog of a job list opens the dialog's topic.
    ASSERT_TRUE(OpenReport(run, main, "Ready", kReport)) << run.Text();
    mark = run.lines().size();
    Menu(run, main, "alt+v", "z");
    ASSERT_TRUE(run.WaitFor("window 172 ", 20000, mark)) << run.Text();
    const std::string title = TitleOn(run.lines()[size_t(run.Find("window 172 ", mark))]);
    const unsigned long dialog = WaitForWindow("^" + title + "$", 10000);
    ASSERT_NE(dialog, 0ul) << title;
    beforeHelp = ShownWindows();
    Focus(dialog);
    Keys({"F1"});
    ASSERT_TRUE(run.WaitFor("help \"Select Time Zone\"", 30000, mark)) << run.Text();
    EXPECT_GE(run.Find("help \"Select Time Zone\" source 0", mark), 0) << run.Text();
    // Painted and taking keys once the program has caught up.
    ASSERT_TRUE(Settle()) << "the program did not catch up with the display";
    EXPECT_TRUE(Shot("menushelp_dialog_topic"));
    // The viewer closed, then the dialog with Escape.
    viewer = WaitForNewWindow(beforeHelp, 10000, nullptr);
    ASSERT_NE(viewer, 0ul);
    ASSERT_TRUE(AskToClose(viewer));
    WaitUntil([&] { return !Shown(viewer); }, 10000, 100);
    Focus(dialog);
    Keys({"Escape"});
    WaitUntil([&] { return !Shown(dialog); }, 10000, 100);
    if (Shown(dialog)) Shot("menushelp_dialog_left");
    ASSERT_FALSE(Shown(dialog));
    ExitFromFileMenu(run, main);
}

TEST_F(MenusAndHelp, viewMenuShowsAndHidesTheBarsAndTheKeysWorkFromEachWindow)
{
    ProgramRun run;
    const unsigned long main = Start(run);
    ASSERT_NE(main, 0ul) << run.Text();
    ASSERT_TRUE(run.WaitFor("bars toolbar 1 statusbar 1", 10000)) << run.Text();
    // The report list's View menu.
    size_t mark = run.lines().size();
    Menu(run, main, "alt+v", "t");
    ASSERT_TRUE(run.WaitFor("bars toolbar 0 statusbar 1", 10000, mark)) << run.Text();
    Menu(run, main, "alt+v", "s");
    ASSERT_TRUE(run.WaitFor("bars toolbar 0 statusbar 0", 10000, mark)) << run.Text();
    // Painted and taking keys once the program has caught up.
    ASSERT_TRUE(Settle()) << "the program did not catch up with the display";
    EXPECT_TRUE(Shot("menushelp_bars_hidden"));
    Menu(run, main, "alt+v", "t");
    Menu(run, main, "alt+v", "s");
    ASSERT_TRUE(run.WaitFor("bars toolbar 1 statusbar 1", 10000, mark)) << run.Text();

    // F5 in a job list reads the jobs again: a job opened meanwhile shows
    // as open.
    ASSERT_TRUE(OpenReport(run, main, "Ready", kReport)) << run.Text();
    const auto first = Sql("SonvOnline", "SELECT JobId FROM Aud_Online WHERE CurrentAudioTableIndex = 0 ORDER BY JobId LIMIT 1");
    ASSERT_EQ(first.size(), 1u);
    ASSERT_TRUE(SqlChange("SonvOnline", "UPDATE Aud_Online SET CurrentAudioTableIndex = 1 WHERE JobId = " + first[0][0]));
    mark = run.lines().size();
    Focus(main);
    Click(main, 300, 300);  // the job list
    Keys({"F5"});
    ASSERT_TRUE(run.WaitFor("\"" + first[0][0] + "\" \"OPN\"", 30000, mark)) << run.Text();

    // Ctrl+P prints the job list: the print dialog opens.
    const auto before = ShownWindows();
    Keys({"ctrl+p"});
    std::string name;
    const unsigned long print = WaitForNewWindow(before, 20000, &name);
    ASSERT_NE(print, 0ul) << "no print dialog\n" << run.Text();
    // Painted and taking keys once the program has caught up.
    ASSERT_TRUE(Settle()) << "the program did not catch up with the display";
    EXPECT_TRUE(Shot("menushelp_print")) << name;
    Focus(print);
    Keys({"Escape"});
    WaitUntil([&] { return !WaitForNewWindow(before, 0, nullptr); }, 10000, 100);

    // Ctrl+N from the job list comes back to the report list.
    mark = run.lines().size();
    Focus(main);
    Click(main, 300, 300);
    Keys({"ctrl+n"});
    ASSERT_TRUE(WaitForActive(run, mark, "Report List", true)) << run.Text();

    // F5 in the report list reads the reports again: one renamed meanwhile
    // shows its new name.
    ASSERT_TRUE(SqlChange("SonvUserConfig", "UPDATE Report SET Name = 'Renamed meanwhile' WHERE Name COLLATE BINARY = 'View only'"));
    mark = run.lines().size();
    Focus(main);
    Click(main, 600, 520);
    Keys({"F5"});
    ASSERT_TRUE(run.WaitFor("\"Renamed meanwhile\"", 30000, mark)) << run.Text();
    EXPECT_TRUE(Shot("menushelp_refreshed"));
    ExitFromFileMenu(run, main);
}

TEST_F(MenusAndHelp, saveDialogsStartInTheFolderLastUsedElseTheDocumentsFolder)
{
    // The user's documents folder as the desktop names it.
    const std::string documents = folder_ + "/Papers", elsewhere = folder_ + "/exports";
    fs::create_directories(documents);
    fs::create_directories(elsewhere);
    WriteFile(folder_ + "/config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"" + documents + "\"\n");
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string kept = old ? old : "";
    setenv("XDG_CONFIG_HOME", (folder_ + "/config").c_str(), 1);
    ProgramRun run;
    const unsigned long main = Start(run);
    if (old)
        setenv("XDG_CONFIG_HOME", kept.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    ASSERT_NE(main, 0ul) << run.Text();
    const std::string workingFolder = fs::read_symlink("/proc/" + std::to_string(run.pid()) + "/cwd").string();
    // Names that a dialog started in the working folder would leave there.
    std::error_code ignored;
    for (const char* name : {"first.csv", "third.csv"}) fs::remove(workingFolder + "/" + name, ignored);
    ASSERT_TRUE(OpenReport(run, main, "Ready", kReport)) << run.Text();
    // File > Save as CSV, the typed text in the dialog's name field, Enter:
    // a bare name lands in the folder the dialog started in.
    auto save = [&](const std::string& typed) {
        const auto before = ShownWindows();
        Menu(run, main, "alt+f", "s");
        const unsigned long dialog = WaitForNewWindow(before, 20000, nullptr);
        if (!dialog) return false;
        // Painted and taking keys once the program has caught up.
        if (!Settle()) return false;
        Focus(dialog);
        Keys({"ctrl+a"});
        Type(typed);
        Keys({"Return"});
        WaitUntil([&] { return !WaitForNewWindow(before, 0, nullptr); }, 10000, 100);
        return true;
    };
    auto appears = [](const std::string& path) {
        WaitUntil([&] { return fs::exists(path); }, 10000, 100);
        return fs::exists(path);
    };
    ASSERT_TRUE(save("first.csv"));
    EXPECT_TRUE(appears(documents + "/first.csv")) << "not saved in the documents folder";
    ASSERT_TRUE(save(elsewhere + "/second.csv"));
    EXPECT_TRUE(appears(elsewhere + "/second.csv"));
    ASSERT_TRUE(save("third.csv"));
    EXPECT_TRUE(appears(elsewhere + "/third.csv")) << "not saved in the folder used last";
    EXPECT_FALSE(fs::exists(workingFolder + "/first.csv"));
    EXPECT_FALSE(fs::exists(workingFolder + "/third.csv"));
    // The process's working folder is where it was.
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(run.pid()) + "/cwd").string(), workingFolder);
    ExitFromFileMenu(run, main);
}

TEST_F(MenusAndHelp, enterOnThePasswordNoticeTakesItsOk)
{
    ASSERT_TRUE(Install("1.0.0.0"));
    ASSERT_TRUE(StartServer());
    // The robot logs on and leaves the notice to the keyboard.
    setenv("PORTICO_DEMO_ANSWERS", "#28000=logon:demo:Demo-Pass-7", 1);
    ProgramRun run;
    ASSERT_TRUE(Launch(run));
    ASSERT_TRUE(run.WaitFor("window 26154", 60000)) << run.Text();
    const unsigned long notice = WaitForWindow("^Password Status$", 20000);
    ASSERT_NE(notice, 0ul);
    // Painted and taking keys once the program has caught up.
    ASSERT_TRUE(Settle()) << "the program did not catch up with the display";
    Focus(notice);
    Keys({"Return"});
    ASSERT_TRUE(run.WaitFor("reportlist \"", 30000)) << run.Text();
    // No change-password dialog came up.
    EXPECT_LT(run.Find("window 26150"), 0) << run.Text();
    const unsigned long main = WaitForWindow(kProgramMainFrame, 20000);
    ASSERT_NE(main, 0ul);
    ExitFromFileMenu(run, main);
}

}  // namespace
