// LogEvent and HandleException on a syslog socket of the test
// (ORVANTA_SYSLOG_SOCKET): what the system log receives, the first 8 texts
// only, texts taken as they stand, and a failed report's code.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "support/temp_folder.h"
#include "common/seh_exception.h"
#include "framework/web/web_event_log.h"
#include "platform/event_log.h"

namespace {

// Receives reports on a datagram socket in a temporary folder, so that a test can compare the
// exact text LogEvent or HandleException sent. The constructor binds the socket before it sets the
// variable, and the tests check bound before they report. Each Next call takes one message, in the
// order of sending, and Body cuts the head with its changing timestamp away. The destructor clears
// the variable before it removes the folder.
class SyslogSocket {
public:
    SyslogSocket()
    {
        std::string dir = TempFolderPattern("weblayer_syslog_");
        if (mkdtemp(dir.data())) folder = dir;
        path = folder + "/log";
        fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        setenv("ORVANTA_SYSLOG_SOCKET", path.c_str(), 1);
    }
    ~SyslogSocket()
    {
        unsetenv("ORVANTA_SYSLOG_SOCKET");
        close(fd);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    // The next message, "" after 5 seconds without one.
    std::string Next()
    {
        // The wait has a limit, so a report that never arrives fails the comparison instead of
        // hanging the test.
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 5000) != 1) return "";
        char buffer[16384];
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        return n > 0 ? std::string(buffer, size_t(n)) : "";
    }
    std::string folder, path;
    int fd = -1;
    bool bound = false;
};

// The message after the "<priority>timestamp " head.
std::string Body(const std::string& message)
{
    // A message without the tag comes back whole, so the failed comparison shows what was
    // received.
    size_t tag = message.find("Orvanta_ZAV_WebServer[");
    return tag == std::string::npos ? message : message.substr(tag);
}

}  // namespace

TEST(EventLog, reportsReachTheSystemLogWithTheirTextsAsGiven)
{
    SyslogSocket log;
    ASSERT_TRUE(log.bound);
    const std::string pid = std::to_string(getpid());
    // Ten texts go in and the expected line ends at "eight". The second one would be changed if it
    // were ever used as a format.
    EXPECT_EQ(LogEvent(EVENTLOG_WARNING_TYPE, 77, 3, 10, "one", "%s%n%x", "three", "four", "five", "six", "seven",
                       "eight", "nine", "ten"),
              0u);
    std::string message = log.Next();
    // The head's number is facility * 8 + severity: 1 * 8 + 4 = 12 here, 1 * 8 + 6 = 14 for
    // information, 1 * 8 + 3 = 11 for an error.
    EXPECT_EQ(message.rfind("<12>", 0), 0u) << message;  // user facility, warning
    EXPECT_EQ(Body(message), "Orvanta_ZAV_WebServer[" + pid +
                                 "]: event 77 category 3: one | %s%n%x | three | four | five | six | seven | eight");

    EXPECT_EQ(LogEvent(EVENTLOG_INFORMATION_TYPE, 5, 0, 0), 0u);
    message = log.Next();
    EXPECT_EQ(message.rfind("<14>", 0), 0u) << message;
    EXPECT_EQ(Body(message), "Orvanta_ZAV_WebServer[" + pid + "]: event 5 category 0:");

    HandleException(CSEHException(0xC0000005u), "Java_Sessions_open %d", 42);
    message = log.Next();
    EXPECT_EQ(message.rfind("<11>", 0), 0u) << message;  // error
    std::string body = Body(message);
    // The event number is 0xC0000400 in decimal, not the exception's code, which stands in the
    // text. The "%d" stays unfilled, and 42 appears as the line.
    EXPECT_EQ(body.find("Orvanta_ZAV_WebServer[" + pid + "]: event 3221226496 category 5: "
                        "0xC0000005 (@ Java_Sessions_open %d, line 42) [thread id 0x"), 0u) << body;
    EXPECT_NE(body.find(std::to_string(gettid()) + "), handle 0x"), std::string::npos) << body;
    // The expected ending is 4 + 10 + 3 + 10 = 27 characters long.
    EXPECT_EQ(body.substr(body.size() - 27), "] | JNI method | Web Server") << body;
}

TEST(EventLog, aReportThatCannotBeDeliveredAnswersTheSystemCode)
{
    SyslogSocket log;
    ASSERT_TRUE(log.bound);
    EXPECT_EQ(LogEvent(EVENTLOG_ERROR_TYPE, 1, 1, 1, "first"), 0u);
    EXPECT_NE(log.Next(), "");
    // Nobody listens on the socket any more.
    unlink(log.path.c_str());
    // The socket is still open and only its name is gone, so this code is returned only if the
    // path is looked up again for the second report.
    EXPECT_EQ(LogEvent(EVENTLOG_ERROR_TYPE, 1, 1, 1, "lost"), uint32_t(ERROR_FILE_NOT_FOUND));
    // A source of another computer is not offered.
    EXPECT_EQ(RegisterEventSourceA("otherhost", "Orvanta ZAV WebServer"), nullptr);
}
