// SMTP mail delivered to real servers on loopback: aiosmtpd, read back with
// Python's email module, and a scripted server for unusual replies.
#include "common/registry.h"
#include "common/smtp.h"
#include "support/registry_folder.h"
#include "support/tied_spawn.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A path that cannot be opened gives an empty string instead of an error, because the failed
// stream yields no characters. Peer::Start relies on this when it polls for a port file that is
// not there yet. Binary mode keeps CR LF pairs as they were written.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

fs::path MakeTempFolder()
{
    // mkdtemp replaces the trailing XXXXXX in place, so the template has to be a writable string
    // of our own.
    std::string templ = (fs::temp_directory_path() / "zav-smtp-XXXXXX").string();
    if (!::mkdtemp(templ.data()))
        throw std::runtime_error("mkdtemp failed");
    return templ;
}

// One peer process of tests/smtp/smtp_peer.py, ended when the test ends.
class Peer {
public:
    explicit Peer(const fs::path& dir) : m_dir(dir) {}
    ~Peer() { Stop(); }

    // Starts the peer and answers its port (0 when it did not come up).
    int Start(const std::vector<std::string>& args)
    {
        const std::string script = std::string(ZAV_TEST_SOURCE_DIR) + "/tests/smtp/smtp_peer.py";
        std::vector<std::string> all = {"/usr/bin/python3", script};
        all.insert(all.end(), args.begin(), args.end());
        m_pid = SpawnTied(all);
        if (m_pid < 0)
            return 0;
        // Bounded wait for the peer to listen (it writes its port) or end.
        std::string port;
        bool ended = false;
        WaitUntil(
            [&] {
                port = ReadAll(m_dir / "port");
                int status = 0;
                // With WNOHANG, waitpid answers the pid once the child has ended and 0 while it
                // still runs. It is asked only while the port is empty, so a peer that has
                // reported its port is not reaped here.
                ended = port.empty() && ::waitpid(m_pid, &status, WNOHANG) == m_pid;
                return !port.empty() || ended;
            },
            30000, 20);
        // The process is already reaped, so its pid may be given to another one. Forgetting it
        // keeps Stop from signalling a stranger.
        if (ended)
            m_pid = -1;
        return port.empty() ? 0 : std::stoi(port);
    }

    // May be called repeatedly: m_pid is -1 after the first call, so TearDown and the destructor
    // can both run it. The blocking waitpid means the peer is gone on return and no longer writes
    // to the folder.
    void Stop()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

private:
    // A reference, since the fixture builds Peer while its path is still empty and SetUp assigns
    // it later. A copy would stay empty.
    const fs::path& m_dir; // the test's folder, filled in before Start
    pid_t m_pid = -1;
};

class SmtpTest : public ::testing::Test {
protected:
    void SetUp() override { m_dir = MakeTempFolder(); }
    void TearDown() override
    {
        // The peer goes first, so that nothing writes into the folder while it is being removed.
        m_peer.Stop();
        // StartPeer changes a setting that lives outside the fixture, so it is put back to the
        // standard SMTP port for the tests that follow.
        SetSMTPMailPort(25);
        std::error_code ec;
        // The error_code overload reports a failed removal without throwing out of TearDown.
        fs::remove_all(m_dir, ec);
    }

    // Puts the folder behind the mode word, so {"script", "421 x"} becomes {"script", folder, "421
    // x"}. The list must hold at least the mode, as the insert position is begin() + 1. A failed
    // ASSERT leaves this helper, not the calling test.
    void StartPeer(std::vector<std::string> args)
    {
        args.insert(args.begin() + 1, m_dir.string());
        const int port = m_peer.Start(args);
        ASSERT_GT(port, 0) << "peer did not start";
        SetSMTPMailPort(port);
        m_port = port;
    }
    // Reads one part of the n-th mail, counted from 0. A missing part reads as an empty string,
    // which fails a comparison with expected text.
    std::string Mail(int n, const char* part) const
    {
        return ReadAll(m_dir / ("mail-" + std::to_string(n)) / part);
    }
    bool HasMail(int n) const { return fs::exists(m_dir / ("mail-" + std::to_string(n))); }
    std::string Transcript() const { return ReadAll(m_dir / "transcript"); }

    fs::path m_dir;
    // Declared after m_dir, so it is destroyed before the path it refers to.
    Peer m_peer{m_dir};
    int m_port = 0;
};

// ---- the message -----------------------------------------------------------

TEST(SmtpMessage, splitsTheRecipientListAtEverySemicolon)
{
    struct Case {
        const char* list;
        int result;
        std::vector<std::pair<std::string, std::string>> entries; // address, name
    };
    // A semicolon yields an entry even when its piece is empty, so "a@x;;b@x" gives three. The
    // name keeps the blank before '<'. A piece with unmatched or reversed brackets answers 0, but
    // entries added before it stay: "a@x;Name <b@x" leaves a@x in the message.
    const Case cases[] = {
        {"John Smith <js@example.org>;bob@example.org", 1,
         {{"js@example.org", "John Smith "}, {"bob@example.org", ""}}},
        {"a@example.org;", 1, {{"a@example.org", ""}, {"", ""}}},
        {"a@x;;b@x", 1, {{"a@x", ""}, {"", ""}, {"b@x", ""}}},
        {"<only@x>", 1, {{"only@x", ""}}},
        {"a@x;Name <b@x", 0, {{"a@x", ""}}},
        {"x>y<z", 0, {}},
    };
    for (const Case& c : cases) {
        CSmtpMailMessage message;
        EXPECT_EQ(message.AddMultipleRecipients(c.list), c.result) << c.list;
        // Fatal, so that the loop below does not index entries that were not added.
        ASSERT_EQ(message.GetNumRecipients(), static_cast<int>(c.entries.size())) << c.list;
        for (size_t i = 0; i < c.entries.size(); ++i) {
            CString address, name;
            ASSERT_EQ(message.GetRecipient(address, name, static_cast<int>(i)), 1);
            EXPECT_EQ(std::string(address), c.entries[i].first) << c.list;
            EXPECT_EQ(std::string(name), c.entries[i].second) << c.list;
        }
        CString address, name;
        // Valid indexes run from 0 to the count minus 1. The values just outside both ends answer
        // 0.
        EXPECT_EQ(message.GetRecipient(address, name, -1), 0);
        EXPECT_EQ(message.GetRecipient(address, name, message.GetNumRecipients()), 0);
    }
}

TEST(SmtpMessage, makesTheBodyTransparent)
{
    struct Case {
        const char* body;
        const char* sent;
    };
    // In SMTP a line holding a lone period ends the mail, so a period that starts a line is
    // doubled while one inside a line stays. Bare LF and bare CR both become CR LF, and a last
    // line end is added if absent: "a\n.\nb\n" needs none, whereas the empty body becomes a single
    // CR LF.
    const Case cases[] = {
        {"a\r\n.\r\nb", "a\r\n..\r\nb\r\n"},
        {".first\r\n", "..first\r\n"},
        {"a\n.\nb\n", "a\r\n..\r\nb\r\n"},
        {"a\r.\rb", "a\r\n..\r\nb\r\n"},
        {"x\r\n", "x\r\n"},
        {"", "\r\n"},
        {"no.dot. here", "no.dot. here\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(SmtpTransparentBody(c.body)), c.sent) << c.body;
}

TEST(SmtpSession, startsUnconnectedWithItsSettings)
{
    CSmtpMailSession session("mail.example.org", 2525);
    EXPECT_EQ(std::string(session.GetLastErrorText()), "OK");
    EXPECT_EQ(std::string(session.GetMailerName()), "QM Mail");
    EXPECT_EQ(std::string(session.GetServerHostName()), "mail.example.org");
    EXPECT_EQ(session.GetPort(), 2525);
    // A null host rejects the whole call: the port stays 2525 although 26 was passed with it.
    session.SetServerProperties(nullptr, 26);
    EXPECT_EQ(session.GetPort(), 2525);
    session.SetServerProperties("other", 26);
    EXPECT_EQ(std::string(session.GetServerHostName()), "other");
    EXPECT_EQ(session.GetPort(), 26);

    CSmtpMailMessage message;
    message.AddRecipient("a@x", "");
    EXPECT_EQ(session.SendMessage(message), 0);
    EXPECT_EQ(std::string(session.GetLastErrorText()), "Must be connected");
    // Disconnecting a session that was never connected counts as success.
    EXPECT_EQ(session.Disconnect(), 1);
}

// ---- delivery to aiosmtpd ----------------------------------------------------

TEST_F(SmtpTest, deliversAMailThatPythonReadsBack)
{
    StartPeer({"aiosmtpd"});
    CString error;
    // Taken before sending, so that the Date header can be bracketed between this and the time
    // after delivery, with a second of slack on each side.
    const std::time_t before = std::time(nullptr);
    ASSERT_EQ(SendSMTPMail("127.0.0.1", "sender@example.org",
                           "John Smith <js@example.org>;bob@example.org", "Weekly report",
                           "a\r\n.\r\nb", error),
              1)
        << error.GetString();
    ASSERT_TRUE(HasMail(0));
    EXPECT_EQ(Mail(0, "mail_from"), "sender@example.org");
    EXPECT_EQ(Mail(0, "rcpt_tos"), "js@example.org\nbob@example.org");
    // One "name|address" line per recipient, so a recipient without a name starts with the bar.
    EXPECT_EQ(Mail(0, "to"), "John Smith|js@example.org\n|bob@example.org");
    EXPECT_EQ(Mail(0, "from"), "sender@example.org");
    EXPECT_EQ(Mail(0, "subject"), "Weekly report");
    EXPECT_EQ(Mail(0, "x_mailer"), "<QM Mail>");
    // The body's own line end, then the one before the closing period.
    EXPECT_EQ(Mail(0, "body"), "a\r\n.\r\nb\r\n\r\n");
    // gethostname need not terminate a name it cuts short. The zeroed buffer and the length of one
    // less guarantee the final null.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    // The client is expected to send at most 80 characters of the host name.
    EXPECT_EQ(Mail(0, "helo"), std::string(host).substr(0, 80));

    const std::string raw = Mail(0, "raw");
    EXPECT_NE(raw.find("\r\nTo: John Smith <js@example.org>,<bob@example.org>\r\n"), std::string::npos)
        << raw;
    EXPECT_TRUE(raw.starts_with("Date: ")) << raw;
    const std::string date = Mail(0, "date");
    // Checked fatally because std::stol below throws when no number follows the "ok " prefix that
    // substr(3) skips.
    ASSERT_TRUE(date.starts_with("ok ")) << date;
    const long stamp = std::stol(date.substr(3));
    EXPECT_GE(stamp, before - 1);
    EXPECT_LE(stamp, std::time(nullptr) + 1);
}

TEST_F(SmtpTest, skipsTheEmptyPieceOfATrailingSemicolon)
{
    StartPeer({"aiosmtpd"});
    CString error;
    ASSERT_EQ(SendSMTPMail("127.0.0.1", "s@example.org", "a@example.org;", "S", "x", error), 1)
        << error.GetString();
    EXPECT_EQ(Mail(0, "rcpt_tos"), "a@example.org");
    EXPECT_EQ(Mail(0, "to"), "|a@example.org");
}

TEST_F(SmtpTest, reportsARefusedRecipientWhileTheOthersGetTheMail)
{
    // The argument after the mode is an address that the peer refuses.
    StartPeer({"aiosmtpd", "bob@example.org"});
    CString error;
    EXPECT_EQ(SendSMTPMail("127.0.0.1", "s@example.org", "js@example.org;bob@example.org", "S", "x",
                           error),
              0);
    EXPECT_EQ(std::string(error), "550:SMTP server error for <bob@example.org>");
    ASSERT_TRUE(HasMail(0));
    EXPECT_EQ(Mail(0, "rcpt_tos"), "js@example.org");
}

TEST_F(SmtpTest, sendsNoDataWhenEveryRecipientIsRefused)
{
    StartPeer({"aiosmtpd", "bob@example.org"});
    CSmtpMailSession session("127.0.0.1", m_port);
    ASSERT_EQ(session.Connect(), 1) << session.GetLastErrorText().GetString();
    CSmtpMailMessage message;
    message.m_sFrom = "s@example.org";
    message.AddRecipient("bob@example.org", "Bob");
    EXPECT_EQ(session.SendMessage(message), 0);
    EXPECT_EQ(std::string(session.GetLastErrorText()), "550:SMTP server error for <bob@example.org>");
    ASSERT_EQ(session.GetRefusedRecipients().size(), 1u);
    // The refusal leaves the session connected and able to end in the normal way.
    EXPECT_EQ(session.Disconnect(), 1);
    EXPECT_FALSE(HasMail(0));
}

TEST_F(SmtpTest, refusesLineBreaksInAddressesAndSubject)
{
    StartPeer({"aiosmtpd"});
    struct Case {
        const char* from;
        const char* recipients;
        const char* subject;
    };
    // A break in an address would start a further SMTP command, and one in the subject or a name a
    // further header. CR LF, a lone LF and a lone CR are all covered.
    const Case cases[] = {
        {"s@example.org\r\nRCPT TO: <evil@example.org>", "a@example.org", "S"},
        {"s@example.org", "a@example.org\r\nRCPT TO: <evil@example.org>", "S"},
        {"s@example.org", "Name\nBcc: evil@example.org <a@example.org>", "S"},
        {"s@example.org", "a@example.org", "S\r\nBcc: evil@example.org"},
        {"s@example.org", "a@example.org", "S\rX"},
    };
    for (const Case& c : cases) {
        CString error;
        EXPECT_EQ(SendSMTPMail("127.0.0.1", c.from, c.recipients, c.subject, "x", error), 0);
        EXPECT_EQ(std::string(error), "Line break in an address or the subject");
    }
    // One check serves all the cases, since the first mail delivered in any of them would be
    // number 0.
    EXPECT_FALSE(HasMail(0));
}

TEST_F(SmtpTest, failsWithoutRecipients)
{
    StartPeer({"aiosmtpd"});
    CSmtpMailSession session("127.0.0.1", m_port);
    ASSERT_EQ(session.Connect(), 1);
    // Connecting a session that is already connected answers 1 again.
    EXPECT_EQ(session.Connect(), 1);
    CSmtpMailMessage message;
    message.m_sFrom = "s@example.org";
    EXPECT_EQ(session.SendMessage(message), 0);
    EXPECT_EQ(std::string(session.GetLastErrorText()), "No Recipients");
}

TEST_F(SmtpTest, takesTheServerFromTheRegistry)
{
    StartPeer({"aiosmtpd"});
    TempRegistryFolder registry;
    ASSERT_TRUE(registry.Create("zav-smtp-registry-"));
    CString error;
    // This overload takes no server and looks it up in the registry, where the value is not yet
    // set.
    EXPECT_EQ(SendSMTPMail("s@example.org", "a@example.org", "S", "x", error), 0);
    EXPECT_EQ(std::string(error), "No SMTP server specified in the registry");
    {
        CRegistry key(ZAV_REGISTRY_ROOT, HKEY_LOCAL_MACHINE, 1, 0);
        ASSERT_EQ(key.SetValue("SMTPServer", "127.0.0.1", REG_SZ), 1);
    }
    EXPECT_EQ(SendSMTPMail("s@example.org", "a@example.org", "S", "x", error), 1)
        << error.GetString();
    EXPECT_TRUE(HasMail(0));
}

// ---- unusual servers ---------------------------------------------------------

TEST_F(SmtpTest, failsWhenNobodyListens)
{
    // Binding with port 0 lets the system choose a free port, and getsockname tells which. The
    // socket never listens and is closed, so a connection to that port is refused.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t size = sizeof address;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(s);
    SetSMTPMailPort(ntohs(address.sin_port));
    CString error;
    EXPECT_EQ(SendSMTPMail("127.0.0.1", "s@x", "a@x", "S", "x", error), 0);
    EXPECT_EQ(std::string(error), "Unable to connect to server");
}

TEST_F(SmtpTest, failsWhenTheGreetingIsNot220)
{
    StartPeer({"script", "421 Service not available"});
    CString error;
    EXPECT_EQ(SendSMTPMail("127.0.0.1", "s@x", "a@x", "S", "x", error), 0);
    // Unlike the later steps, a wrong greeting is reported without its reply code.
    EXPECT_EQ(std::string(error), "Server didn't respond.");
}

TEST_F(SmtpTest, readsRepliesOfSeveralLinesAndInPieces)
{
    // A hyphen after the code announces more lines of the same reply and a blank marks the last.
    // In the peer's arguments '|' separates those lines. This one is 3004 characters long, to
    // exercise a reply that arrives in many reads.
    const std::string longLine = "250-" + std::string(3000, 'l');
    StartPeer({"script", "--bytewise", "220-peer.test first|220-second|220 ready",
               "250-peer.test|" + longLine + "|250 HELP", "250 sender ok", "250 rcpt ok", "354 go",
               "250-queued|250 as 1", "221-bye|221 closing"});
    CString error;
    ASSERT_EQ(SendSMTPMail("127.0.0.1", "s@x", "Al <a@x>", "Hi", ".x", error), 1) << error.GetString();
    const std::string t = Transcript();
    EXPECT_TRUE(t.starts_with("HELO ")) << t;
    // A single search string over several commands also proves their order and that nothing comes
    // between them.
    EXPECT_NE(t.find("\r\nMAIL From: <s@x>\r\nRCPT TO: <a@x>\r\nDATA\r\nDate: "), std::string::npos) << t;
    // The body ".x" is sent as "..x" with its line end, then CR LF, period, CR LF closes the mail
    // before QUIT.
    EXPECT_NE(t.find("\r\nSubject: Hi\r\nX-Mailer: <QM Mail>\r\n\r\n..x\r\n\r\n.\r\nQUIT\r\n"),
              std::string::npos)
        << t;
}

TEST_F(SmtpTest, namesTheStepWhoseReplyWasWrong)
{
    struct Case {
        std::vector<std::string> replies;
        const char* error;
    };
    // Replies answer, in order, the greeting, HELO, MAIL, RCPT, DATA, the end of the mail and
    // QUIT, and the last one in each row is the faulty step. With two replies the script runs out
    // at MAIL, giving a socket error. "xyz" has no number and is reported as code 0. A bad answer
    // to QUIT fails the call although the mail was accepted.
    const Case cases[] = {
        {{"220 hi", "501 who"}, "501:SMTP server error"},
        {{"220 hi", "250 hi", "553 no"}, "553:SMTP server error"},
        {{"220 hi", "250 hi", "250 ok", "250 ok", "554 no data"}, "554:SMTP server not ready for data"},
        {{"220 hi", "250 hi", "250 ok", "250 ok", "354 go", "452 full"}, "452:SMTP server error"},
        {{"220 hi", "250 hi", "250 ok", "250 ok", "354 go", "250 ok", "500 what"},
         "500:SMTP server didn't terminate session"},
        {{"220 hi", "250 hi"}, "Socket Error"},
        {{"220 hi", "xyz"}, "0:SMTP server error"},
    };
    for (const Case& c : cases) {
        m_peer.Stop();
        // A port file left by the previous case would make Start return the old port at once,
        // before the new peer listens.
        fs::remove(m_dir / "port");
        fs::remove(m_dir / "transcript");
        std::vector<std::string> args = {"script"};
        args.insert(args.end(), c.replies.begin(), c.replies.end());
        StartPeer(args);
        CString error;
        EXPECT_EQ(SendSMTPMail("127.0.0.1", "s@x", "a@x", "S", "x", error), 0) << c.error;
        EXPECT_EQ(std::string(error), c.error);
    }
}

} // namespace
