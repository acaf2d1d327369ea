// The debug sink read back by a listening socket: the local mailslot as a
// Unix-domain datagram socket, another machine's over UDP on loopback.
#include "common/debug_sink.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Checks the debug sink from the receiving end. The fixture points XDG_RUNTIME_DIR at a fresh
// folder; a test calls Listen to bind a socket at the application's mailslot path, opens the sink,
// sends, and compares the datagram that Receive returns. Listen has to come before
// KPXDN_OpenDebugSink, which gives 0 for a local mailslot without a listener. An open sink
// outlives the test that opened it, so the fixture closes it before and after each one. The last
// test uses a UDP socket of its own instead.
void SetReceiveTimeout(int fd)
{
    // Five seconds: a datagram that never comes fails the comparison instead of blocking the run.
    timeval tv {5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

// One datagram as it arrived, its terminating zero included; "" on timeout.
std::string Receive(int fd)
{
    char buffer[2048];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

class DebugSinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The result is ignored, since closing a sink that is not open just returns 0.
        KPXDN_CloseDebugSink();
        std::string templ = (fs::temp_directory_path() / "zav-sink-XXXXXX").string();
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        m_runtime = templ;
        if (const char* old = std::getenv("XDG_RUNTIME_DIR"))
            m_oldRuntime = old;
        ::setenv("XDG_RUNTIME_DIR", m_runtime.c_str(), 1);
    }
    void TearDown() override
    {
        KPXDN_CloseDebugSink();
        if (m_listener >= 0)
            ::close(m_listener);
        // An empty value stands for a variable that was not set before, so it is removed again.
        if (m_oldRuntime.empty())
            ::unsetenv("XDG_RUNTIME_DIR");
        else
            ::setenv("XDG_RUNTIME_DIR", m_oldRuntime.c_str(), 1);
        std::error_code ec;
        fs::remove_all(m_runtime, ec);
    }

    // The diagnostic tool's side: binds the mailslot of the application.
    void Listen(const char* application)
    {
        const std::string path = KPXDN_GetLocalMailslotPath(application);
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(path, (m_runtime / "orvanta/mailslot" / application / "KPXSVMailSlot").string());
        // bind creates the socket file but not the folders above it.
        fs::create_directories(fs::path(path).parent_path());
        m_listener = ::socket(AF_UNIX, SOCK_DGRAM, 0);
        ASSERT_GE(m_listener, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        ASSERT_EQ(::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        SetReceiveTimeout(m_listener);
    }

    fs::path m_runtime;
    std::string m_oldRuntime;
    // -1 means that there is no listener for TearDown to close.
    int m_listener = -1;
};

TEST_F(DebugSinkTest, sendsNothingBeforeItWasOpened)
{
    Listen("Quillet");
    // The listener exists, so the 0 comes from the sink not being open and not from a missing
    // receiver.
    EXPECT_EQ(KPXDN_SendMessageToSink("t", "c", "f.cpp", 1, "m"), 0);
    EXPECT_EQ(gbDebugOn, 0);
    EXPECT_EQ(KPXDN_CloseDebugSink(), 0);
}

TEST_F(DebugSinkTest, opensOnlyAMailslotThatHasItsListener)
{
    // No listener is bound yet, so opening fails and the flag stays 0.
    EXPECT_EQ(KPXDN_OpenDebugSink(".", "src", "Quillet"), 0);
    EXPECT_EQ(gbDebugOn, 0);
    Listen("Quillet");
    EXPECT_EQ(KPXDN_OpenDebugSink(".", "src", "Quillet"), 1);
    EXPECT_EQ(gbDebugOn, 1);
}

TEST_F(DebugSinkTest, sendsRecordsWithACounterPerCategory)
{
    Listen("Quillet");
    ASSERT_EQ(KPXDN_OpenDebugSink(".", "JobList", "Quillet"), 1);
    struct Case {
        const char* category;
        const char* file;
        const char* record;
    };
    // The counter runs 0, 1, 2 while the category stays RPC, and DB starts at 0. The last row
    // expects RPC at 0 again and not at 3, so a change of category starts the count over. The file
    // name is what follows the last slash or backslash.
    const Case cases[] = {
        {"RPC", "/src/rpc/connection.cpp", "JobList,Quillet,0,bind,RPC,connection.cpp,42,failed 1722"},
        {"RPC", "C:\\src\\rpc\\call.cpp", "JobList,Quillet,1,bind,RPC,call.cpp,42,failed 1722"},
        {"RPC", "call.cpp", "JobList,Quillet,2,bind,RPC,call.cpp,42,failed 1722"},
        {"DB", "db.cpp", "JobList,Quillet,0,bind,DB,db.cpp,42,failed 1722"},
        {"RPC", "x.cpp", "JobList,Quillet,0,bind,RPC,x.cpp,42,failed 1722"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(KPXDN_SendMessageToSink("bind", c.category, c.file, 42, "failed 1722"), 1);
        // The terminating zero is part of the datagram, so it has to be added to the expected
        // text.
        EXPECT_EQ(Receive(m_listener), std::string(c.record) + '\0');
    }
}

TEST_F(DebugSinkTest, startsTheCounterAgainWhenOpenedAgain)
{
    Listen("Quillet");
    ASSERT_EQ(KPXDN_OpenDebugSink(".", "s", "Quillet"), 1);
    ASSERT_EQ(KPXDN_SendMessageToSink("t", "C", "f", 1, "m"), 1);
    ASSERT_EQ(KPXDN_SendMessageToSink("t", "C", "f", 1, "m"), 1);
    // Opens again without a close in between; the counter must still start from 0.
    ASSERT_EQ(KPXDN_OpenDebugSink(".", "s", "Quillet"), 1);
    ASSERT_EQ(KPXDN_SendMessageToSink("t", "C", "f", 1, "m"), 1);
    // Drops the first record, which carries counter 0. The next two tell the second message, with
    // 1, from the one sent after the new opening, with 0.
    Receive(m_listener);
    EXPECT_EQ(Receive(m_listener), std::string("s,Quillet,1,t,C,f,1,m") + '\0');
    EXPECT_EQ(Receive(m_listener), std::string("s,Quillet,0,t,C,f,1,m") + '\0');
}

TEST_F(DebugSinkTest, takesThisComputersNameForTheLocalMachine)
{
    char host[256] = {};
    // One byte less than the buffer keeps the last one zero, because a name that is cut may come
    // back without a terminator.
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    Listen("Portico");
    ASSERT_EQ(KPXDN_OpenDebugSink(host, "s", "Portico"), 1);
    ASSERT_EQ(KPXDN_SendMessageToSink("t", "c", "f", 7, "m"), 1);
    // The record arrives on the Unix socket, so the computer's own name is treated like ".".
    EXPECT_EQ(Receive(m_listener), std::string("s,Portico,0,t,c,f,7,m") + '\0');
}

TEST_F(DebugSinkTest, closesOnceAndThenSendsNothing)
{
    Listen("Quillet");
    ASSERT_EQ(KPXDN_OpenDebugSink(".", "s", "Quillet"), 1);
    EXPECT_EQ(KPXDN_CloseDebugSink(), 1);
    EXPECT_EQ(gbDebugOn, 0);
    EXPECT_EQ(KPXDN_CloseDebugSink(), 0);
    EXPECT_EQ(KPXDN_SendMessageToSink("t", "c", "f", 1, "m"), 0);
}

TEST_F(DebugSinkTest, closesItselfWhenTheListenerHasGone)
{
    Listen("Quillet");
    ASSERT_EQ(KPXDN_OpenDebugSink(".", "s", "Quillet"), 1);
    ::close(m_listener);
    // Keeps TearDown from closing the same descriptor number a second time.
    m_listener = -1;
    ::testing::internal::CaptureStdout();
    // The socket file is still on disk, but nobody has it bound, so the send fails and the sink
    // closes itself.
    EXPECT_EQ(KPXDN_SendMessageToSink("t", "c", "f", 1, "m"), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Write to sink failed.  Closing.\n");
    EXPECT_EQ(gbDebugOn, 0);
    // Returns 0 because the failed send has already closed the sink.
    EXPECT_EQ(KPXDN_CloseDebugSink(), 0);
}

TEST_F(DebugSinkTest, refusesAnApplicationThatIsNotAPlainName)
{
    // The name becomes one folder of the mailslot path. An empty name gives no folder, ".." would
    // climb out, and a separator would make two folders of it.
    for (const char* name : {"", "..", "a/b", "a\\b"}) {
        EXPECT_EQ(KPXDN_GetLocalMailslotPath(name), "") << name;
        EXPECT_EQ(KPXDN_OpenDebugSink(".", "s", name), 0) << name;
    }
}

TEST_F(DebugSinkTest, sendsToAnotherMachineOverUdpWithFieldsCut)
{
    const int udp = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(udp, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still 0, so the system picks a free one; getsockname below reads it back.
    ASSERT_EQ(::bind(udp, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t size = sizeof address;
    ASSERT_EQ(::getsockname(udp, reinterpret_cast<sockaddr*>(&address), &size), 0);
    SetReceiveTimeout(udp);
    // The port in the address is in network byte order, while the setter is given the host's
    // order.
    KPXDN_SetDebugSinkUdpPort(ntohs(address.sin_port));

    const std::string source(100, 's');
    const std::string application(300, 'a');
    ASSERT_EQ(KPXDN_OpenDebugSink("127.0.0.1", source.c_str(), application.c_str()), 1);
    ASSERT_EQ(KPXDN_SendMessageToSink("t", "c", "d/f.cpp", -3, "m"), 1);
    // The source is cut from 100 to 79 characters and the application from 300 to 254. The
    // negative line number is passed on with its sign.
    EXPECT_EQ(Receive(udp),
              std::string(79, 's') + "," + std::string(254, 'a') + ",0,t,c,f.cpp,-3,m" + '\0');
    // The port setting outlives the test, so the default is put back.
    KPXDN_SetDebugSinkUdpPort(kDebugSinkUdpPort);
    ::close(udp);
}

} // namespace
