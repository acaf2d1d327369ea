// The main road's world: folders, server, installation, program runs,
// xdotool, screenshots and the server's rows.
#include "support/main_road_world.h"

#include <X11/Xlib.h>
#include <gdk/gdk.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "support/temp_folder.h"
#include "platform/handles.h"
#include "platform/named_mutex.h"
#include "support/display.h"
#include "support/table_ports.h"
#include "support/testserver_process.h"
#include "support/versioned_binary.h"
#include "support/wait_until.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Negative once the deadline has passed, and 0 in its last fraction of a millisecond because the
// cast cuts off, so callers test for a value above 0. The steady clock keeps a change of the
// system time from stretching or cutting a wait.
int MsLeft(Clock::time_point deadline)
{
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
}

}  // namespace

// A file that cannot be opened reads as empty text, not as an error. ClientLog() and WatcherRuns()
// build on that: a log not yet written, or a process gone since /proc was listed, simply contains
// nothing.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& bytes, unsigned mode)
{
    // The stream below creates the file but not its folders.
    fs::create_directories(fs::path(path).parent_path());
    // The stream is a temporary, closed at the end of this statement, so the bytes are written
    // before the mode is set. The chmod gives the mode as asked, whatever the umask took away at
    // creation.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    ::chmod(path.c_str(), mode);
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

namespace {

// Lets MainRoadWorld::Settle() reach the program from Focus() and Click(), which are given a
// window id and no run. It does not own the run.
ProgramRun* g_latestRun = nullptr;

}  // namespace

bool ProgramRun::Start(const std::vector<std::string>& argv)
{
    // A start that fails leaves the earlier run as the latest one.
    if (!child_.Start(argv, true)) return false;
    g_latestRun = this;
    return true;
}

ProgramRun::~ProgramRun()
{
    // A newer run may have taken the place since; it stays. When this run was the latest, nothing
    // falls back to an older one, and MainRoadWorld::Settle() answers false until the next start.
    if (g_latestRun == this) g_latestRun = nullptr;
}

ProgramRun* ProgramRun::Latest() { return g_latestRun; }

// Sends a numbered request and waits for the answer with the same number. After a Settle() that
// timed out, its late "synced 9" is not taken for the "synced 10" waited for now.
bool ProgramRun::Settle(int timeoutMs)
{
    const std::string tag = std::to_string(++syncs_);
    // Taken before the request is written, so the answer is looked for among the lines that follow
    // it.
    const size_t mark = lines_.size();
    return child_.WriteLine("sync " + tag) && WaitFor("synced " + tag, timeoutMs, mark);
}

bool MainRoadWorld::Settle()
{
    ProgramRun* run = ProgramRun::Latest();
    return run && run->Settle();
}

// Searches the lines already read, then reads on until the text comes, the time is up or
// ReadLine() gives no more. The lines passed over are kept in lines_, so a later wait or Find()
// from an earlier mark still sees them.
bool ProgramRun::WaitFor(const std::string& text, int timeoutMs, size_t from)
{
    if (Find(text, from) >= 0) return true;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string line;
    for (;;) {
        const int left = MsLeft(deadline);
        if (left <= 0 || !child_.ReadLine(&line, left)) return false;
        lines_.push_back(line);
        // The line just added has index size() - 1, so this asks for an index of at least `from`,
        // the same range Find() covers.
        if (lines_.size() > from && Contains(line, text)) return true;
    }
}

// Collects output for the whole time given unless ReadLine() fails sooner; a program that goes on
// printing does not hold the test past the deadline.
void ProgramRun::Drain(int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string line;
    while (MsLeft(deadline) > 0 && child_.ReadLine(&line, MsLeft(deadline))) lines_.push_back(line);
}

bool MainRoadWorld::KeyOpensMenu(ProgramRun& run, const std::string& key)
{
    // The mark comes before the key, so the report of a menu opened earlier does not count for
    // this one.
    const size_t mark = run.lines().size();
    Keys({key});
    return run.WaitFor("menu open ", 10000, mark);
}

// `logFrom` is a position in the client log, or npos to leave the log unchecked; see
// ExpectEnded().
void MainRoadWorld::ExitFromFileMenu(ProgramRun& run, unsigned long main, size_t logFrom) const
{
    const size_t mark = run.lines().size();
    Focus(main);
    // "x" is sent after the program has reported its menu open; sent sooner, it would go to the
    // window itself as an ordinary key.
    ASSERT_TRUE(KeyOpensMenu(run, "alt+f")) << run.Text();
    Keys({"x"});
    ExpectEnded(run, mark, logFrom);
}

void MainRoadWorld::ExpectEnded(ProgramRun& run, size_t mark, size_t logFrom) const
{
    // Waits for a result of whatever value first, so that a run ending with another result fails
    // at the next check at once instead of after the full 30 seconds.
    ASSERT_TRUE(run.WaitFor("result ", 30000, mark)) << run.Text();
    EXPECT_GE(run.Find("result 0", mark), 0) << run.Text();
    EXPECT_EQ(run.Wait(20000), 0) << run.Text();
    if (logFrom == std::string::npos) return;
    // Read after the process has ended, so its last lines are in. `logFrom` must not exceed the
    // log's length, or substr throws; the length of ClientLog() taken earlier in the test fits.
    const std::string closing = ClientLog().substr(logFrom);
    EXPECT_TRUE(Contains(closing, "STOP application.")) << closing;
}

// The index of the first match at or after `from`, or -1; a `from` past the end gives -1 as well.
long ProgramRun::Find(const std::string& text, size_t from) const
{
    for (size_t i = from; i < lines_.size(); ++i)
        if (Contains(lines_[i], text)) return long(i);
    return -1;
}

std::string ProgramRun::Text() const
{
    // Status lines repeat with every check-in: each run of them once.
    std::string all;
    std::string last;
    for (const std::string& l : lines_) {
        // Equal neighbours alone are dropped: "status a", "status a", "menu open 1", "status a"
        // comes out as three lines. Other lines that repeat are kept.
        if (l == last && l.rfind("status ", 0) == 0) continue;
        all += l + "\n";
        last = l;
    }
    return all;
}

void MainRoadWorld::SetUp()
{
    if (!DisplayGiven()) GTEST_SKIP() << "no display for the program's windows: run it under xvfb-run";
    std::string dir = TempFolderPattern("mainroad_");
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    // Set once the folder exists. TearDown() takes an empty folder_ to mean that nothing was set
    // up and returns at once.
    folder_ = dir;
    install_ = folder_ + "/install";
    packages_ = folder_ + "/packages";
    played_ = folder_ + "/played.txt";
    for (const char* sub : {"registry", "root/APPLICATIONS", "appdata", "db", "run", "install", "packages/ZAV/Clients"})
        fs::create_directories(folder_ + "/" + sub);
    // The XDG rules ask for a runtime folder that its owner alone can enter; create_directories
    // leaves the mode to the umask.
    fs::permissions(folder_ + "/run", fs::perms::owner_all, fs::perm_options::replace);
    // The target exists already, so the help folder's contents are copied into it, not the folder
    // itself.
    fs::copy(ZAV_QUILLET_HELP_DIR, folder_ + "/root/APPLICATIONS", fs::copy_options::recursive);
    // Set in this process before the server, the display and the program are started, as they
    // inherit the environment from here.
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
             {"ORVANTA_REGISTRY_DIR", folder_ + "/registry"},
             {"ORVANTA_ROOT", folder_ + "/root"},
             {"APPDATA", folder_ + "/appdata"},
             {"XDG_RUNTIME_DIR", folder_ + "/run"},
             {"ZAV_TESTSERVER_DEMO_PASSWORD", "Demo-Pass-7"},
             {"LSAN_OPTIONS", "suppressions=" ZAV_TOOLKIT_LEAKS ":print_suppressions=0"},
             {"LANG", "C"},
             {"PORTICO_DEMO_ANSWERS", ""},
             // The robot's requests come on the program's standard input.
             {"PORTICO_ROBOT_REQUESTS", "0"},
             {"QUILLET_TEST_AFTER_START", ""}}) {
        const char* old = std::getenv(name.c_str());
        // An unset variable is kept as nullopt, apart from one set to an empty string, so
        // TearDown() can unset the first and restore the second.
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name.c_str(), value.c_str(), 1);
    }
    // The program finds its folder from its own file, as installed.
    unsetenv("ORVANTA_CLIENT_DIR");
    // LC_ALL would override the LANG set above.
    unsetenv("LC_ALL");
    // The packager's key, trusted by the installation's settings.
    RegCloseHives();
    // Comes after ORVANTA_REGISTRY_DIR is set, so that the trust is recorded in this test's
    // registry folder. Offer() signs its packages with this key.
    ASSERT_TRUE(signer_.Create(folder_ + "/packager"));
    ASSERT_TRUE(signer_.TrustThisKey());
    // The recording player: it notes the file it was given and whether the
    // file was there.
    WriteFile(folder_ + "/player.sh",
              "#!/bin/sh\nif [ -f \"$1\" ]; then echo \"played $1\" >> '" + played_ +
                  "'; else echo \"missing $1\" >> '" + played_ + "'; fi\n",
              0755);
    // Watchers whose program ended become this process's children.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    // A display of this test's own: the keys and clicks sent through XTEST
    // go to whatever window has the focus on the display.
    ASSERT_TRUE(display_.Start({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten",
                                "tcp", "-noreset"}));
    // With -displayfd 1 Xvfb picks a free display number itself and prints it on its standard
    // output once it is ready: "99" becomes DISPLAY ":99".
    std::string number;
    ASSERT_TRUE(display_.ReadLine(&number, 30000)) << "Xvfb did not start";
    ASSERT_FALSE(number.empty());
    const char* old = std::getenv("DISPLAY");
    saved_.emplace_back("DISPLAY", old ? std::optional<std::string>(old) : std::nullopt);
    setenv("DISPLAY", (":" + number).c_str(), 1);
    // Connects the test process itself to the new display, which Shot() needs; DISPLAY must be set
    // by now.
    ASSERT_TRUE(gdk_init_check(nullptr, nullptr)) << "no display";
}

// The processes go before the folder they run from and write to, and the display goes after the
// programs that draw on it.
void MainRoadWorld::TearDown()
{
    // Skipped before anything was set up.
    if (folder_.empty()) return;
    StopServer();
    // A process of the installation left behind (a watcher still waiting)
    // belongs to this test.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        // Entries of /proc that are not made of digits alone are not processes.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code linkError;
        const fs::path exe = fs::read_symlink(entry.path() / "exe", linkError);
        // The link cannot be read for a process that has just ended or belongs to another user;
        // those are passed over. The slash keeps a neighbour such as "install2" from matching.
        if (!linkError && exe.string().rfind(install_ + "/", 0) == 0) ::kill(pid_t(std::stol(name)), SIGKILL);
    }
    // Collects children that have ended, without waiting: it stops when none is ready or none is
    // left, and after 50 at the latest.
    for (int i = 0; i < 50 && ::waitpid(-1, nullptr, WNOHANG) > 0; ++i) {
    }
    display_.Stop(SIGTERM);
    for (const auto& [name, value] : saved_)
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    fs::remove_all(folder_, ec);
}

// The first successful start chooses a block of ports, seeds a new database and runs the demo
// set-up. Later calls, told by a filled serverArgs_, start the server with the same arguments on
// the database as it stands, so a program still running finds it at the same place.
bool MainRoadWorld::StartServer()
{
    if (!serverArgs_.empty()) {
        // The same block of ports again: the program comes back by itself.
        for (int attempt = 0; attempt < 20; ++attempt) {
            if (!server_.Start(serverArgs_)) return false;
            std::string line;
            // "ready" is the server's sign that it serves; other lines are skipped. The loop also
            // ends when ReadLine() gives nothing for 30 seconds or the output ends.
            while (server_.ReadLine(&line, 30000))
                if (line == "ready") return true;
            server_.Stop(SIGTERM);
            // Tried again once the block's ports are free.
            const auto at = std::find(serverArgs_.begin(), serverArgs_.end(), "--port-offset");
            // The offset is the argument after its switch: for "--port-offset", "1200" it waits up
            // to 5 seconds for the block at 1200.
            if (at != serverArgs_.end() && at + 1 != serverArgs_.end())
                WaitUntil([offset = std::stoi(*(at + 1))] { return TablePortsFree(offset); }, 5000, 20);
        }
        return false;
    }
    // Process id and time go into the seed so that test programs running side by side tend to try
    // different blocks.
    std::mt19937 random(unsigned(::getpid()) * 7919u + unsigned(::time(nullptr)));
    for (int attempt = 0; attempt < 20; ++attempt) {
        // Below the ephemeral ports: the restart finds the block free.
        const int offset = FreeTablePortOffset(random);
        if (offset < 0) return false;
        std::vector<std::string> argv = {ZAV_TESTSERVER_PATH, "--port-offset", std::to_string(offset),
                                         "--db-dir", folder_ + "/db", "--seed", "demo",
                                         "--packages", packages_};
        // The workstation's identity at packet privacy, as shipped.
        const std::vector<std::string> privacy = TestServerPrivacySwitches();
        argv.insert(argv.end(), privacy.begin(), privacy.end());
        std::error_code ec;
        // Each attempt starts without a database, so nothing a failed attempt wrote is carried
        // over.
        fs::remove_all(folder_ + "/db", ec);
        if (!server_.Start(argv)) return false;
        std::string line;
        bool ready = false;
        while (!ready && server_.ReadLine(&line, 30000)) ready = line == "ready";
        // Another process can take a port between the check and the start; the next round picks a
        // new block.
        if (!ready) {
            server_.Stop(SIGTERM);
            continue;
        }
        // Recorded once the server is ready, so a failed attempt is not taken for the block to
        // come back to.
        offset_ = offset;
        serverArgs_ = argv;
        std::string out;
        return RunProgram({ZAV_DEMO_SETUP_PATH, "--port-offset", std::to_string(offset), "--login", "demo",
                           "--player", folder_ + "/player.sh"},
                          20000, &out) == 0;
    }
    return false;
}

// serverArgs_ stays, so StartServer() after this is a restart on the same ports and data.
void MainRoadWorld::StopServer() { server_.Stop(SIGTERM); }

bool MainRoadWorld::WriteProgram(const std::string& path, const std::string& version) const
{
    return CopyBinaryWithVersion(ZAV_QUILLET_TEST_PATH, path, version);
}

bool MainRoadWorld::Install(const std::string& version)
{
    if (!WriteProgram(install_ + "/quillet", version)) return false;
    std::string out;
    // objcopy is given an output file, so the built watcher stays as it is and the installation
    // gets a copy without debug information.
    return RunProgram({"/usr/bin/objcopy", "--strip-debug", ZAV_VIGILO_PATH, install_ + "/vigilo"}, 60000, &out) ==
               0 &&
           ::chmod((install_ + "/vigilo").c_str(), 0755) == 0;
}

// The package and its manifest line are both written and closed before the signing. The manifest
// is appended to, so earlier offers stay on offer.
void MainRoadWorld::Offer(const std::string& name, const std::string& version, const std::string& bytes)
{
    const std::string folder = packages_ + "/ZAV/Clients";
    WriteFile(folder + "/" + name, bytes);
    std::ofstream(folder + "/manifest.tsv", std::ios::app) << name << '\t' << version << "\t0\t-\t-\t-\n";
    ASSERT_TRUE(signer_.SignItem(folder, name, version)) << name;
}

// Started by its installed path: the program finds its folder from its own file, and the searches
// of /proc know it by that path.
bool MainRoadWorld::Launch(ProgramRun& run) { return run.Start({install_ + "/quillet", "/lang:useng"}); }

// A command that fails and one that prints nothing both give an empty string. For a search either
// one reads as no window found, which suits the callers that poll.
std::string MainRoadWorld::Xdo(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {"/usr/bin/xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out, errors;
    return RunProgram(argv, 20000, &out, &errors) == 0 ? out : std::string();
}

// The first visible window whose title matches the pattern, a regular expression to xdotool; 0,
// which is no window's id in X, when none appeared in time.
unsigned long MainRoadWorld::WaitForWindow(const std::string& pattern, int timeoutMs)
{
    unsigned long id = 0;
    WaitUntil(
        [&] {
            std::istringstream ids(Xdo({"search", "--onlyvisible", "--name", pattern}));
            return bool(ids >> id);
        },
        timeoutMs, 100);
    return id;
}

std::vector<std::pair<unsigned long, std::string>> MainRoadWorld::ShownWindows()
{
    std::vector<std::pair<unsigned long, std::string>> windows;
    // By class: a window without a title has no name to match.
    std::istringstream ids(Xdo({"search", "--onlyvisible", "--class", "."}));
    for (unsigned long id = 0; ids >> id;) {
        // Empty for a window without a title, and for one that closed between the search and this
        // call.
        std::string name = Xdo({"getwindowname", std::to_string(id)});
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
        windows.emplace_back(id, name);
    }
    return windows;
}

// Windows are told apart by id, not title, so `before` must be taken ahead of the action that
// opens the new one. With 5 in `before` and 5 and 9 shown now, the answer is 9. On a timeout it is
// 0 and *name is untouched.
unsigned long MainRoadWorld::WaitForNewWindow(const std::vector<std::pair<unsigned long, std::string>>& before,
                                              int timeoutMs, std::string* name)
{
    unsigned long found = 0;
    WaitUntil(
        [&] {
            for (const auto& [id, text] : ShownWindows()) {
                const bool old =
                    std::any_of(before.begin(), before.end(), [id = id](const auto& w) { return w.first == id; });
                if (old) continue;
                if (name) *name = text;
                found = id;
                return true;
            }
            return false;
        },
        timeoutMs, 100);
    return found;
}

void MainRoadWorld::Focus(unsigned long window)
{
    Xdo({"windowfocus", "--sync", std::to_string(window)});
    // The server has given the focus; the program's toolkit has taken it
    // in once the program has caught up.
    Settle();
}

// The text goes to the window that has the focus, so call Focus() first.
void MainRoadWorld::Type(const std::string& text) { Xdo({"type", "--delay", "30", text}); }

// Each item is one key or chord in xdotool's names, such as "alt+f", pressed in the order given.
void MainRoadWorld::Keys(const std::vector<std::string>& keys)
{
    std::vector<std::string> args = {"key", "--delay", "80"};
    args.insert(args.end(), keys.begin(), keys.end());
    Xdo(args);
}

void MainRoadWorld::Click(unsigned long window, int x, int y)
{
    // The position counts from the window's own top left corner. Move and click share one xdotool
    // run, so the click follows the move.
    Xdo({"mousemove", "--window", std::to_string(window), std::to_string(x), std::to_string(y), "click", "1"});
    Settle();
}

// Sends the message a window manager sends for its close button. True means it was sent: the
// program may still ask a question or stay open, so the test must wait for the outcome.
bool MainRoadWorld::AskToClose(unsigned long window)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(window);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    // The data is a list of 32-bit items, which Xlib takes from the long array data.l.
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the X server delivers the event to the client that created the
    // window.
    const Status sent = XSendEvent(display, Window(window), False, NoEventMask, &event);
    // Waits until the X server has handled the request before the connection is closed.
    XSync(display, False);
    XCloseDisplay(display);
    return sent != 0;
}

bool MainRoadWorld::Shot(const std::string& name)
{
    GdkWindow* root = gdk_get_default_root_window();
    if (!root) return false;
    // The root window's picture holds the whole display, with menus and dialogs lying over the
    // main window.
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
    if (!shot) return false;
    // Lies in the build tree, outside folder_, so the pictures outlast TearDown().
    const fs::path folder = fs::path(ZAV_TEST_BINARY_DIR) / "screenshots";
    fs::create_directories(folder);
    const bool saved =
        gdk_pixbuf_save(shot, (folder / ("mainroad_" + name + ".png")).c_str(), "png", nullptr, nullptr);
    g_object_unref(shot);
    return saved;
}

// Reads the server's database file directly, beside the running server. A failure to open or to
// prepare fails the test and gives no rows.
std::vector<std::vector<std::string>> MainRoadWorld::Sql(const std::string& db, const std::string& sql) const
{
    std::vector<std::vector<std::string>> rows;
    sqlite3* handle = nullptr;
    const std::string path = folder_ + "/db/" + db + ".db";
    if (sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << path << ": " << (handle ? sqlite3_errmsg(handle) : "cannot open");
        // SQLite usually hands out a handle even when opening fails, and it must be closed too;
        // closing null does nothing.
        sqlite3_close(handle);
        return rows;
    }
    // The server may hold a lock while it writes; wait up to 5 seconds for it rather than fail at
    // once.
    sqlite3_busy_timeout(handle, 5000);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(handle);
    } else {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                const unsigned char* text = sqlite3_column_text(statement, c);
                // The text belongs to SQLite and lasts until the next step, so it is copied here.
                // NULL becomes "(null)", which keeps it apart from an empty string.
                row.push_back(text ? reinterpret_cast<const char*>(text) : "(null)");
            }
            rows.push_back(std::move(row));
        }
    }
    // The statement must go before its connection, which sqlite3_close would otherwise refuse to
    // close. After a failed prepare it is null, and this does nothing.
    sqlite3_finalize(statement);
    sqlite3_close(handle);
    return rows;
}

std::vector<std::pair<std::string, std::string>> MainRoadWorld::ReportRow(const std::string& name) const
{
    std::string literal = "'";
    // A quote within an SQL literal is doubled: Day's list becomes 'Day''s list'.
    for (char c : name) literal += c == '\'' ? std::string("''") : std::string(1, c);
    literal += "'";
    std::vector<std::pair<std::string, std::string>> row;
    const auto columns = Sql("SonvUserConfig", "PRAGMA table_info(Report)");
    // COLLATE BINARY compares the name exactly, whatever collation the column declares, so names
    // differing in case stay two reports.
    const auto values = Sql("SonvUserConfig", "SELECT * FROM Report WHERE Name COLLATE BINARY = " + literal);
    // An empty result means no such report, more than one, or a failed query.
    if (values.size() != 1 || values[0].size() != columns.size()) return row;
    // Field 1 of a table_info row is the column's name, and SELECT * gives the values in the same
    // column order.
    for (size_t c = 0; c < columns.size(); ++c) row.emplace_back(columns[c][1], values[0][c]);
    return row;
}

bool MainRoadWorld::SqlChange(const std::string& db, const std::string& sql) const
{
    sqlite3* handle = nullptr;
    const std::string path = folder_ + "/db/" + db + ".db";
    bool ran = false;
    // Opened without the create flag: a wrong database name fails the test instead of leaving a
    // new empty file.
    if (sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(handle, 5000);
        char* error = nullptr;
        ran = sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK;
        if (!ran) ADD_FAILURE() << sql << ": " << (error ? error : "failed");
        // The message was allocated by SQLite and is freed by it; null is allowed.
        sqlite3_free(error);
    } else {
        ADD_FAILURE() << path << ": " << (handle ? sqlite3_errmsg(handle) : "cannot open");
    }
    sqlite3_close(handle);
    return ran;
}

long MainRoadWorld::SqlCount(const std::string& db, const std::string& sql) const
{
    const auto rows = Sql(db, sql);
    // -1 stands for no row, which a failed query gives too. The first column must hold a number: a
    // NULL arrives as "(null)", on which stol throws.
    return rows.empty() || rows[0].empty() ? -1 : std::stol(rows[0][0]);
}

std::string MainRoadWorld::ClientLog() const { return ReadFile(folder_ + "/appdata/Orvanta/ZAVClientLog/GeneralLog.txt"); }

bool MainRoadWorld::WatcherRuns() const
{
    // A process of the installation's watcher file, running or ended but
    // not yet collected (then it is this process's child).
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = ReadFile(entry.path().string() + "/stat");
        if (!Contains(stat, "(vigilo)")) continue;
        std::error_code linkError;
        const fs::path exe = fs::read_symlink(entry.path() / "exe", linkError);
        // A stat line reads "1234 (vigilo) S 1 ...". The name may itself hold brackets, so the
        // last one ends it; two characters further on come the state, S, and the parent, 1.
        const size_t close = stat.rfind(')');
        std::istringstream rest(close == std::string::npos ? "" : stat.substr(close + 2));
        char state = 0;
        long ppid = 0;
        rest >> state >> ppid;
        // SetUp() made this process the one that inherits orphans, so an ended watcher can wait
        // here as a zombie. It is collected and does not count as running.
        if (ppid == long(::getpid()) && state == 'Z') {
            ::waitpid(pid_t(std::stol(name)), nullptr, WNOHANG);
            continue;
        }
        if (!linkError && exe.string().rfind(install_, 0) == 0) return true;
    }
    return false;
}

bool MainRoadWorld::WatcherMutexExists() const
{
    // Opens the mutex without creating it, so the check does not itself bring the name into being.
    HANDLE watcher = OpenMutexA(0, FALSE, "ZAVVigiloMutex");
    if (!watcher) return false;
    CloseHandle(watcher);
    return true;
}

// Counts programs and watchers alike by their executable's path. An ended process not yet
// collected has no readable link and is left out.
int MainRoadWorld::InstalledProcesses() const
{
    int count = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code linkError;
        const fs::path exe = fs::read_symlink(entry.path() / "exe", linkError);
        if (!linkError && exe.string().rfind(install_ + "/", 0) == 0) ++count;
    }
    return count;
}
