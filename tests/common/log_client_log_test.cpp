// The client log's bytes on disk, its cut and truncation, where it lies, and
// several processes and threads appending to one log at once.
#include "common/client_log.h"
#include "support/scoped_env.h"
#include "support/scoped_time_zone.h"
#include "support/tied_spawn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Checks the client log through the bytes it leaves on disk. The fixture makes a fresh folder,
// points APPDATA at it and sets the program name, so that the path ClientLog writes to can be
// computed by the test. The tests then read the file back whole, split it with SplitLines where it
// holds several lines and take lines apart with ParseLine. The concurrency tests fork processes
// that start threads, and read the log after the children have exited. The last test goes without
// the fixture, which would set the name whose absence it examines.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Makes the folder first, because an ofstream creates files but no directories. The stream is a
// temporary, so the bytes are flushed and the file is closed before the function returns and
// ClientLog opens it.
void WriteAll(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

fs::path MakeTempFolder()
{
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer; afterwards
    // the string holds the name of the folder it created.
    std::string templ = (fs::temp_directory_path() / "zav-log-XXXXXX").string();
    if (!::mkdtemp(templ.data()))
        throw std::runtime_error("mkdtemp failed");
    return templ;
}

// The lines of a log, split at the CR CR LF that ends each of them.
std::vector<std::string> SplitLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // The search looks for all three bytes, so the CR LF inside "two\r\nparts" does not split that
    // message. The step of 3 skips the terminator: "a\r\r\nb" gives "a" here and "b" from the tail
    // below. Empty input gives no lines.
    for (size_t end; (end = bytes.find("\r\r\n", start)) != std::string::npos; start = end + 3)
        lines.push_back(bytes.substr(start, end - start));
    if (start != bytes.size())
        lines.push_back(bytes.substr(start)); // an unfinished tail
    return lines;
}

// One line of the log taken apart: "name: MM/DD/YYYY HH:MM:SS <tid:x>  message".
struct LogLine {
    std::string name;
    std::string stamp;
    std::string tid;
    std::string message;
};

// Expects the line without its terminator. Returns nullopt at the first part that does not fit,
// which is how the concurrency tests notice a torn or mixed line.
std::optional<LogLine> ParseLine(const std::string& line)
{
    LogLine out;
    // The first colon followed by a space ends the name. The colons in the time have digits after
    // them, so a line with an empty name still splits at position 0.
    const size_t colon = line.find(": ");
    if (colon == std::string::npos)
        return std::nullopt;
    out.name = line.substr(0, colon);
    size_t at = colon + 2;
    const std::string shape = "00/00/0000 00:00:00";
    // Must come before the loop, which indexes the line without a check of its own.
    if (line.size() < at + shape.size())
        return std::nullopt;
    for (size_t i = 0; i < shape.size(); ++i) {
        const char ch = line[at + i];
        // A '0' in the shape stands for any digit; slashes, colons and the space must match
        // exactly. The cast is needed because isdigit is undefined for negative char values.
        if (shape[i] == '0' ? !std::isdigit(static_cast<unsigned char>(ch)) : ch != shape[i])
            return std::nullopt;
    }
    out.stamp = line.substr(at, shape.size());
    at += shape.size();
    // The length check above keeps `at` within the line, so compare cannot throw; a line that ends
    // too early just compares unequal.
    if (line.compare(at, 6, " <tid:") != 0)
        return std::nullopt;
    at += 6;
    const size_t close = line.find('>', at);
    // `close == at` is an empty thread id, as in "<tid:>".
    if (close == std::string::npos || close == at)
        return std::nullopt;
    out.tid = line.substr(at, close - at);
    if (out.tid.find_first_not_of("0123456789abcdef") != std::string::npos)
        return std::nullopt;
    // Once these three characters match, close + 3 is at most the line's length, so the substr
    // below is valid even for an empty message.
    if (line.compare(close, 3, ">  ") != 0)
        return std::nullopt;
    out.message = line.substr(close + 3);
    return out;
}

// Gives each test its own folder and the path where the log is expected in it. The program name
// set here stays set after the test, so later tests in the same process inherit it.
class ClientLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = MakeTempFolder();
        // The optional lets the setting begin here, once the folder exists, and end in TearDown at
        // a chosen moment.
        m_appData.emplace("APPDATA", m_root.c_str());
        m_log = m_root / "Orvanta" / "ZAVClientLog" / "GeneralLog.txt";
        SetGlobalApplicatioName("Quillet");
    }
    void TearDown() override
    {
        // Ends the scoped setting before the folder it names is deleted.
        m_appData.reset();
        std::error_code ec;
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        fs::remove_all(m_root, ec);
    }

    fs::path m_root;
    fs::path m_log;
    std::optional<ScopedEnv> m_appData;
};

TEST_F(ClientLogTest, writesNameLocalTimeThreadAndMessageEndingInCrCrLf)
{
    // A zone away from UTC makes the check meaningful: a stamp written in UTC would lie hours
    // outside the range from before to after.
    ScopedTimeZone tz("America/New_York");
    const std::time_t before = std::time(nullptr);
    ClientLog("START application; system <%s>, version <%s>", "PC-7", "4.2.1");
    const std::time_t after = std::time(nullptr);

    const std::string bytes = ReadAll(m_log);
    ASSERT_TRUE(bytes.ends_with("\r\r\n")) << bytes;
    const auto line = ParseLine(bytes.substr(0, bytes.size() - 3));
    ASSERT_TRUE(line) << bytes;
    EXPECT_EQ(line->name, "Quillet");
    EXPECT_EQ(line->message, "START application; system <PC-7>, version <4.2.1>");
    // The first terminator is also the last, so the call wrote exactly one line.
    EXPECT_EQ(bytes.find("\r\r\n"), bytes.size() - 3);

    std::tm stamp {};
    ASSERT_NE(strptime(line->stamp.c_str(), "%m/%d/%Y %H:%M:%S", &stamp), nullptr);
    // strptime does not work out daylight saving time; -1 makes mktime decide it from the zone and
    // the date.
    stamp.tm_isdst = -1;
    const std::time_t written = std::mktime(&stamp);
    // Both bounds are inclusive, because the stamp has whole seconds and the call may finish
    // within the same second.
    EXPECT_GE(written, before);
    EXPECT_LE(written, after);

    char tid[32];
    std::snprintf(tid, sizeof tid, "%x", static_cast<unsigned>(::syscall(SYS_gettid)));
    EXPECT_EQ(line->tid, tid);
    EXPECT_EQ(std::string(GetGlobalLogFileName()), m_log.string());
}

TEST_F(ClientLogTest, appendsLineAfterLineAndTurnsEveryLineFeedIntoCrLf)
{
    ClientLog("first");
    ClientLog("two\nparts");
    const auto lines = SplitLines(ReadAll(m_log));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].ends_with(">  first"));
    // The inner line feed gains one CR, while the end of the line has two. That difference keeps
    // the message in one piece in SplitLines.
    EXPECT_TRUE(lines[1].ends_with(">  two\r\nparts"));
}

TEST_F(ClientLogTest, cutsTheMessageAt750Characters)
{
    struct Case {
        size_t length;
        size_t written;
    };
    // The lengths surround the limit: 750 is written whole, and 751 loses its last character.
    for (const Case c : {Case{749, 749}, Case{750, 750}, Case{751, 750}, Case{2000, 750}}) {
        // Starting without a file leaves a single line, so the first ">  " found below is the end
        // of its header.
        fs::remove(m_log);
        const std::string message(c.length, 'm');
        ClientLog("%s", message.c_str());
        const std::string bytes = ReadAll(m_log);
        const size_t start = bytes.find(">  ") + 3;
        EXPECT_EQ(bytes.substr(start), std::string(c.written, 'm') + "\r\r\n") << c.length;
    }
}

TEST_F(ClientLogTest, passesDataGivenAsArgumentThrough)
{
    // The argument must not be used as a format again: a second pass would take its %s and %n as
    // conversions that have no arguments.
    ClientLog("%s", "100% done %s %n");
    EXPECT_TRUE(ReadAll(m_log).ends_with(">  100% done %s %n\r\r\n"));
}

TEST_F(ClientLogTest, emptiesAFileOverTheLimitAndOpensItWithTheNotice)
{
    // One byte more than the 5120000 that the next test expects to be kept.
    WriteAll(m_log, std::string(5120001, 'o'));
    ClientLog("after");
    const std::string bytes = ReadAll(m_log);
    // No line end follows the notice, so the name of the first new line stands directly behind it.
    EXPECT_TRUE(bytes.starts_with("*** Log file truncated; size was over 5.0MB **Quillet: ")) << bytes;
    EXPECT_TRUE(bytes.ends_with(">  after\r\r\n"));
    // Room for the notice and one short line, which shows that the old contents are gone.
    EXPECT_LT(bytes.size(), 200u);
}

TEST_F(ClientLogTest, keepsAFileOfExactlyTheLimit)
{
    WriteAll(m_log, std::string(5120000, 'o'));
    ClientLog("after");
    const std::string bytes = ReadAll(m_log);
    EXPECT_GT(bytes.size(), 5120000u);
    // The old contents are all 'o' and the new line has no asterisk, so a '*' could come only from
    // the notice.
    EXPECT_EQ(bytes.find('*'), std::string::npos);
    EXPECT_TRUE(bytes.ends_with(">  after\r\r\n"));
}

TEST_F(ClientLogTest, dropsTheLineWhenTheLogCannotBeOpened)
{
    // A folder where the file should be: nothing can be written, nothing fails.
    fs::create_directories(m_log);
    ClientLog("lost");
    EXPECT_TRUE(fs::is_directory(m_log));
    // The path is still reported although the file could not be opened.
    EXPECT_EQ(std::string(GetGlobalLogFileName()), m_log.string());
}

TEST_F(ClientLogTest, placesTheLogInTheDataFolderWithoutAppData)
{
    const fs::path data = m_root / "xdg";
    const fs::path home = m_root / "home";
    struct Case {
        const char* xdg;
        const char* home;
        fs::path expected;
    };
    const Case cases[] = {
        {data.c_str(), home.c_str(), data / "Orvanta/ZAVClientLog/GeneralLog.txt"},
        {nullptr, home.c_str(), home / ".local/share/Orvanta/ZAVClientLog/GeneralLog.txt"},
    };
    // Hides the fixture's APPDATA, which would otherwise decide the place.
    ScopedEnv noAppData("APPDATA", nullptr);
    for (const Case& c : cases) {
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv homeVar("HOME", c.home);
        ClientLog("where");
        // The expected path differs between the two rounds, so the place must follow the
        // environment and not stay as it was at the first call.
        EXPECT_EQ(std::string(GetGlobalLogFileName()), c.expected.string());
        EXPECT_TRUE(ReadAll(c.expected).ends_with(">  where\r\r\n"));
    }
}

TEST_F(ClientLogTest, placesTheLogBesideTheProgramWhenNoDataFolderIsKnown)
{
    ScopedEnv noAppData("APPDATA", nullptr);
    ScopedEnv noXdg("XDG_DATA_HOME", nullptr);
    ScopedEnv noHome("HOME", nullptr);
    ClientLog("beside");
    // The link names the running test binary, and the log is expected in the same folder.
    const fs::path expected = fs::read_symlink("/proc/self/exe").parent_path() / "GeneralLog.txt";
    EXPECT_EQ(std::string(GetGlobalLogFileName()), expected.string());
    EXPECT_TRUE(ReadAll(expected).ends_with(">  beside\r\r\n"));
    // This file lies outside m_root, so TearDown would not remove it.
    fs::remove(expected);
}

// Four processes of four threads each append at once; with `fill` the log
// starts over the limit, so exactly one of them empties it first.
void RunConcurrentWriters(const fs::path& log, bool startOversized)
{
    constexpr int kProcesses = 4;
    constexpr int kThreads = 4;
    constexpr int kLines = 150;
    if (startOversized)
        WriteAll(log, std::string(5120001, 'o'));
    // Keeps the messages below the 750-character cut: the longest prefix, "w 3 3 149 ", has 10
    // characters, which makes 310.
    const std::string payload(300, 'p');

    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = ForkTied();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::vector<std::thread> threads;
            for (int t = 0; t < kThreads; ++t)
                threads.emplace_back([&, t] {
                    // `t` is captured by value because the loop changes it while threads run. The
                    // rest is captured by reference and outlives the threads, which are joined
                    // below.
                    for (int i = 0; i < kLines; ++i)
                        ClientLog("w %d %d %d %s", p, t, i, payload.c_str());
                });
            for (auto& th : threads)
                th.join();
            // Ends the child at once, without destructors or exit handlers. Otherwise it would go
            // on into the parent's part and delete the shared folder in TearDown.
            std::_Exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        // The log is complete only when all children have ended, so the waiting comes before the
        // reading.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    std::string bytes = ReadAll(log);
    const std::string notice = kClientLogTruncatedNotice;
    if (startOversized) {
        ASSERT_TRUE(bytes.starts_with(notice));
        // The notice shares its line with the first entry; left in place, it would become part of
        // that entry's name.
        bytes.erase(0, notice.size());
        EXPECT_EQ(bytes.find(notice), std::string::npos) << "emptied twice";
    }
    ASSERT_TRUE(bytes.ends_with("\r\r\n"));
    std::set<std::string> seen;
    for (const std::string& l : SplitLines(bytes)) {
        const auto line = ParseLine(l);
        ASSERT_TRUE(line && line->name == "Quillet") << "broken line: " << l.substr(0, 120);
        const std::string& m = line->message;
        // A whole message has at most 310 characters, below the bound of 320, so one with another
        // writer's bytes mixed in fails here.
        ASSERT_TRUE(m.starts_with("w ") && m.ends_with(" " + payload) &&
                    m.size() < payload.size() + 20)
            << "broken line: " << l.substr(0, 120);
        // The key is the part before the payload, such as "w 2 1 37 ", which is unique to a call;
        // a failed insert means that a line was written twice.
        EXPECT_TRUE(seen.insert(m.substr(0, m.size() - payload.size())).second) << m.substr(0, 20);
    }
    // 4 * 4 * 150 = 2400 different keys, so no line was lost.
    EXPECT_EQ(seen.size(), static_cast<size_t>(kProcesses * kThreads * kLines));
}

TEST_F(ClientLogTest, keepsEveryLineWholeWithManyWritersAtOnce)
{
    RunConcurrentWriters(m_log, false);
}

TEST_F(ClientLogTest, emptiesAnOversizedLogOnceWithManyWritersAtOnce)
{
    RunConcurrentWriters(m_log, true);
}

// Lines written before the program names itself begin with ": ".  The check
// runs in a fresh copy of the test program, where no name was ever set.
TEST(ClientLogStart, beginsLinesWithColonBeforeTheNameIsSet)
{
    // This style starts the binary again for the child. A plain fork would inherit the name that
    // the fixture may already have set.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process runs this body again and must find the parent's folder.
    const char* shared = std::getenv("ZAV_LOG_TEST_START_DIR");
    // The parent finds no variable, makes the folder and passes its name on through the
    // environment.
    const fs::path root = shared ? fs::path(shared) : MakeTempFolder();
    ScopedEnv dir("ZAV_LOG_TEST_START_DIR", root.c_str());
    ScopedEnv appData("APPDATA", root.c_str());
    EXPECT_EXIT(
        {
            ClientLog("unnamed");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // Reached by the parent alone, after the child has written its line and left through _Exit.
    const std::string bytes = ReadAll(root / "Orvanta/ZAVClientLog/GeneralLog.txt");
    ASSERT_TRUE(bytes.ends_with("\r\r\n")) << bytes;
    const auto line = ParseLine(bytes.substr(0, bytes.size() - 3));
    ASSERT_TRUE(line) << bytes;
    EXPECT_EQ(line->name, "");
    EXPECT_EQ(line->message, "unnamed");
    EXPECT_TRUE(bytes.starts_with(": "));
    std::error_code ec;
    fs::remove_all(root, ec);
}

} // namespace
