// The job-list program as a process under the display, against the
// testserver program with the demo seed: its test build (quillet_test)
// has a robot answer its dialogs and writes what it shows to standard
// output.  Every run has a folder of its own (settings, installation root
// with the help book, application data, the server's databases).  Also
// ./run.sh on the test build's folder.  Screenshots of the display go into
// the build tree.
#include <gtest/gtest.h>

#include <gdk/gdk.h>
#include <signal.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "common/registry.h"
#include "common/window_placement.h"
#include "support/gui_support.h"
#include "support/machine_settings_guard.h"
#include "platform/registry_api.h"
#include "support/child_process.h"
#include "support/testserver_process.h"
#include "ui/server_selection.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kPassword = "Demo-Pass-7";
const std::string kLogon = std::string("#28000=logon:demo:") + kPassword + "|Password Status=ok";

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Saves the whole display as screenshots/<name>.png in the build tree.
bool SaveDisplay(const std::string& name)
{
    GdkWindow* root = gdk_get_default_root_window();
    if (!root) return false;
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
    if (!shot) return false;
    const fs::path folder = fs::path(ZAV_TEST_BINARY_DIR) / "screenshots";
    fs::create_directories(folder);
    const bool saved = gdk_pixbuf_save(shot, (folder / (name + ".png")).c_str(), "png", nullptr, nullptr);
    g_object_unref(shot);
    return saved;
}

// A folder of the demonstration for one test, and the server on a free
// block of ports (so the commander's endpoint and the main server's both
// answer at the endpoint table's ports plus the offset).
class ProgramWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZAV_START_TOOLKIT_OR_SKIP();
        std::string dir = TempFolderPattern("joblist_program_");
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        folder_ = dir;
        for (const char* sub : {"registry", "root/APPLICATIONS", "appdata", "db", "run"})
            fs::create_directories(folder_ / sub);
        fs::permissions(folder_ / "run", fs::perms::owner_all, fs::perm_options::replace);
        fs::copy(ZAV_QUILLET_HELP_DIR, folder_ / "root/APPLICATIONS", fs::copy_options::recursive);
        for (const auto& [name, value] : std::vector<std::pair<std::string, fs::path>>{
                 {"ORVANTA_REGISTRY_DIR", folder_ / "registry"},
                 {"ORVANTA_ROOT", folder_ / "root"},
                 {"APPDATA", folder_ / "appdata"},
                 {"XDG_RUNTIME_DIR", folder_ / "run"}}) {
            const char* old = std::getenv(name.c_str());
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            setenv(name.c_str(), value.c_str(), 1);
        }
        setenv("ZAV_TESTSERVER_DEMO_PASSWORD", kPassword, 1);
        setenv("LSAN_OPTIONS", "suppressions=" ZAV_TEST_SOURCE_DIR "/tests/support/toolkit_leaks.supp:print_suppressions=0",
               1);
    }
    void TearDown() override
    {
        program_.Stop(SIGTERM);
        server_.Stop(SIGTERM);
        unsetenv("PORTICO_DEMO_ANSWERS");
        unsetenv("QUILLET_TEST_AFTER_START");
        for (const auto& [name, value] : saved_)
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }

    bool StartServer(const std::vector<std::string>& extra = {})
    {
        std::mt19937 random(unsigned(getpid()) * 7919u + unsigned(time(nullptr)));
        for (int attempt = 0; attempt < 20; ++attempt) {
            const int offset = 20000 + int(random() % 30000);
            std::error_code ec;
            fs::remove_all(folder_ / "db", ec);
            fs::create_directories(folder_ / "db");
            std::vector<std::string> argv = {ZAV_TESTSERVER_PATH, "--port-offset", std::to_string(offset),
                                             "--http-port", "0", "--db-dir", (folder_ / "db").string(),
                                             "--seed", "demo"};
            argv.insert(argv.end(), extra.begin(), extra.end());
            const std::vector<std::string> privacy = TestServerPrivacySwitches();
            argv.insert(argv.end(), privacy.begin(), privacy.end());
            if (!server_.Start(argv)) return false;
            std::string line;
            bool ready = false;
            while (server_.ReadLine(&line, 30000)) {
                if (line.rfind("listening http 127.0.0.1:", 0) == 0) httpPort_ = std::stoi(line.substr(25));
                if (line == "ready") {
                    ready = true;
                    break;
                }
            }
            if (!ready) {
                server_.Stop(SIGTERM);
                continue;
            }
            offset_ = offset;
            std::string out;
            return RunProgram({ZAV_DEMO_SETUP_PATH, "--port-offset", std::to_string(offset)}, 20000, &out) == 0;
        }
        return false;
    }
    bool StartProgram(const std::string& answers, const std::string& after)
    {
        setenv("PORTICO_DEMO_ANSWERS", answers.c_str(), 1);
        setenv("QUILLET_TEST_AFTER_START", after.c_str(), 1);
        return program_.Start({ZAV_QUILLET_TEST_PATH, "/lang:useng"});
    }
    // The program's lines up to the one that holds `text` (all of them
    // when it never comes).
    bool WaitFor(const std::string& text, int ms = 60000) { return program_.WaitFor(text, ms, false, &seen_); }
    std::string LogText() const
    {
        std::ifstream in(folder_ / "appdata/Orvanta/ZAVClientLog/GeneralLog.txt");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path folder_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
    ChildProcess server_;
    ChildProcess program_;
    int offset_ = 0;
    int httpPort_ = 0;
    std::string seen_;
};

TEST_F(ProgramWorld, startsLogsOnShowsItsFrameWhereItWasAndEndsCleanly)
{
    ASSERT_TRUE(StartServer());
    RECT before = {120, 90, 120 + 860, 90 + 620};
    ASSERT_EQ(SaveMainWindowPlacement(2, &before), 1);
    ASSERT_TRUE(StartProgram(kLogon, "close:1500"));
    ASSERT_TRUE(WaitFor("status 0")) << seen_;
    EXPECT_TRUE(Contains(seen_, "window 28000 \"Corvela\"")) << seen_;
    EXPECT_TRUE(Contains(seen_, "frame \"Orvanta ZAV Docketry\"")) << seen_;
    EXPECT_TRUE(Contains(seen_, "rect 120 90 860 620")) << seen_;
    // The demo group's id-field names; field 3 has none and keeps its own.
    EXPECT_TRUE(Contains(seen_, "captions \"MRN\" \"MRN (Text)\" \"Field 3\"")) << seen_;
    EXPECT_TRUE(Contains(seen_, "documents 1")) << seen_;
    // The program's window is another client's: the display tells nothing
    // of its drawing, so it is given a short time for that.
    Pump(300);
    EXPECT_TRUE(SaveDisplay("joblist_program_running"));
    ASSERT_TRUE(WaitFor("result 0")) << seen_;
    EXPECT_TRUE(Contains(seen_, "pool token matches")) << seen_;
    EXPECT_EQ(program_.Wait(20000), 0);
    RECT after{};
    ASSERT_EQ(LoadMainWindowPlacement(2, &after), 1);
    EXPECT_EQ(after.left, 120);
    EXPECT_EQ(after.right - after.left, 860);
    EXPECT_EQ(after.bottom - after.top, 620);
    const std::string log = LogText();
    EXPECT_TRUE(Contains(log, "START application")) << log;
    EXPECT_TRUE(Contains(log, "STOP application.")) << log;
}

TEST_F(ProgramWorld, fileNewTwiceKeepsOneReportList)
{
    ASSERT_TRUE(StartServer());
    ASSERT_TRUE(StartProgram(kLogon, "new"));
    ASSERT_TRUE(WaitFor("result 0")) << seen_;
    // The report list of the start, then after two File > New still one.
    size_t first = seen_.find("documents 1");
    ASSERT_NE(first, std::string::npos) << seen_;
    EXPECT_NE(seen_.find("documents 1", first + 1), std::string::npos) << seen_;
    EXPECT_EQ(program_.Wait(20000), 0);
}

TEST_F(ProgramWorld, shutdownShowsOneMessageAndKeepsTheWindowsOpen)
{
    ASSERT_TRUE(StartServer());
    ASSERT_TRUE(StartProgram(kLogon + "|views and dialogs to close=ok", "shutdown"));
    ASSERT_TRUE(WaitFor("result ")) << seen_;
    // One box, with the program's name and the error.
    int boxes = 0;
    std::istringstream lines(seen_);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("window ", 0) == 0 && Contains(line, "views and dialogs to close")) {
            ++boxes;
            EXPECT_TRUE(Contains(line, "the Docketry client's")) << line;
            EXPECT_TRUE(Contains(line, "(Error #-469)")) << line;
        }
    EXPECT_EQ(boxes, 1) << seen_;
    // Both calls answer the closing flag; the report list stays open.
    const size_t last = seen_.rfind("shutdown 1");
    ASSERT_NE(last, std::string::npos) << seen_;
    EXPECT_NE(seen_.find("shutdown 1"), last) << seen_;
    EXPECT_TRUE(Contains(seen_.substr(last), "documents 1"))
        << seen_;
}

TEST_F(ProgramWorld, aPoolThatFailsEndsStartUpWithThePoolFailureDialog)
{
    ASSERT_TRUE(StartServer({"--db-fault", "@@version"}));
    ASSERT_TRUE(StartProgram(kLogon + "|#28004=ok", "close"));
    ASSERT_TRUE(WaitFor("result ")) << seen_;
    EXPECT_TRUE(Contains(seen_, "window 28004")) << seen_;
    EXPECT_FALSE(Contains(seen_, "documents")) << seen_;
    EXPECT_NE(program_.Wait(20000), 0);
}

TEST_F(ProgramWorld, connectThatMustEndSavesTheRectangleAndEnds)
{
    ASSERT_TRUE(StartServer());
    ASSERT_GT(httpPort_, 0);
    const fs::path trigger = folder_ / "connect-now";
    ASSERT_TRUE(StartProgram(kLogon + "|#26144=ok|Failed to open URL=ok", "connect-after-file:" + trigger.string()));
    ASSERT_TRUE(WaitFor("status 0")) << seen_;
    // The next server is reached through the HTTP tunnel, and this client
    // signs on through the web there: the program must end.
    {
        ASSERT_TRUE(MachineHiveIsTheTests()) << "the tunnel's settings are not written";
        CRegistry machine("SOFTWARE\\Orvanta\\Sonvale\\Client", HKEY_LOCAL_MACHINE, 1, 0);
        ASSERT_EQ(machine.SetValue("HttpTunnelPort", (unsigned long)httpPort_), 1);
        ASSERT_EQ(machine.SetValue("AllowPlainRpc", 1ul), 1);  // the tunnel without TLS
        CRegistry user("SOFTWARE\\Orvanta\\Sonvale\\Client", HKEY_CURRENT_USER, 1, 0);
        ASSERT_EQ(user.SetValue("UseThinClientsWithHTTP", 1ul), 1);
        // The only server of the user's list, which is newer than the
        // machine-wide copy (so that copy is not taken over it).
        ASSERT_EQ(DeleteServerEntry("Demo"), 1);
        ASSERT_EQ(SaveServerEntry(nullptr, "Web", "127.0.0.1", "HTTP", true), SaveServerResult::Saved);
        ASSERT_EQ(SetDefaultServer("Web"), 1);
        ASSERT_EQ(StampModifiedTime(HKEY_CURRENT_USER), 1);
    }
    std::ofstream(trigger) << "now\n";
    ASSERT_TRUE(WaitFor("result ")) << seen_;
    EXPECT_TRUE(Contains(seen_, "window 26144")) << seen_;
    EXPECT_TRUE(Contains(seen_, "Failed to open URL")) << seen_;
    EXPECT_EQ(program_.Wait(20000), 0);
    RECT saved{};
    EXPECT_EQ(LoadMainWindowPlacement(2, &saved), 1);
    EXPECT_GT(saved.right - saved.left, 0);
}

// Whether anything answers on the TCP port of the loopback address.
bool PortAnswers(int port)
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool answers = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return answers;
}

TEST_F(ProgramWorld, runScriptStartsTheProgramOnTheTestBuildAndStopsTheServer)
{
    setenv("QUILLET_PROGRAM", ZAV_QUILLET_TEST_PATH, 1);
    setenv("QUILLET_ARGS", "/lang:useng", 1);
    setenv("PORTICO_DEMO_ANSWERS", kLogon.c_str(), 1);
    setenv("QUILLET_TEST_AFTER_START", "close:800", 1);
    ChildProcess run;
    ASSERT_TRUE(run.Start({"/bin/bash", ZAV_TEST_SOURCE_DIR "/run.sh", ZAV_TEST_BINARY_DIR}));
    std::string seen;
    ASSERT_TRUE(run.WaitFor("status 0", 90000, false, &seen)) << seen;
    EXPECT_TRUE(SaveDisplay("joblist_run_script"));
    ASSERT_TRUE(run.WaitFor("The program ended (0)", 60000, false, &seen)) << seen;
    EXPECT_EQ(run.Wait(30000), 0);
    unsetenv("QUILLET_PROGRAM");
    unsetenv("QUILLET_ARGS");
    EXPECT_TRUE(Contains(seen, std::string("Log on as: demo   password: ") + kPassword)) << seen;
    EXPECT_TRUE(Contains(seen, "frame \"Orvanta ZAV Docketry\"")) << seen;
    const size_t at = seen.find("ports shifted by ");
    ASSERT_NE(at, std::string::npos) << seen;
    const int offset = std::atoi(seen.c_str() + at + 17);
    // The server ended with the script: its main endpoint is closed.
    EXPECT_FALSE(PortAnswers(4022 + offset));
}

}  // namespace
