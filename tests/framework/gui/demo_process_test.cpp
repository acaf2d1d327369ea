// The demonstration program as a real process on a display against the
// testserver program: single instance, server selection, the upgrade at
// start with the real watcher, the password status, the check-in thread's
// statuses, reconnection after the server was restarted, the log upload,
// the shutdown box, and the watcher's recovery run.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "common/registry.h"
#include "support/demo_fixture.h"
#include "framework/log_compress.h"
#include "platform/handles.h"
#include "platform/named_mutex.h"
#include "platform/registry_api.h"
#include "support/shown_windows.h"
#include "support/upgrade_signing.h"
#include "support/wait_until.h"
#include "ui/server_selection.h"

namespace {

const char kLogon[] = "#28000=logon:jdoe:Secret1";
const char kPasswordOk[] = "#26154=ok*";

// The exit code of a program that returned `result` from main.
int ExitCodeOf(long result) { return int(static_cast<unsigned char>(result)); }

bool WaitForFile(const std::string& path, const std::string& content, int timeoutMs)
{
    return WaitUntil([&] { return ReadFileText(path) == content; }, timeoutMs, 100);
}

// Waits for the work of the watcher of the client folder: a program that
// takes a while to end makes the watcher show its waiting box ("cannot
// proceed until all client applications are closed"), which is closed as a
// user would while the work is not done.
bool WaitForWatcher(const std::string& client, const std::function<bool()>& done, int timeoutMs)
{
    return WaitUntil(
        [&] {
            if (done()) return true;
            CloseWatcherBoxes(client + "/vigilo");
            return false;
        },
        timeoutMs, 100);
}

bool WaitForWatcherFile(const std::string& client, const std::string& path, const std::string& content,
                        int timeoutMs)
{
    return WaitForWatcher(client, [&] { return ReadFileText(path) == content; }, timeoutMs);
}

bool WaitForWatcherGone(const std::string& client, const std::string& path, int timeoutMs)
{
    struct stat st;
    return WaitForWatcher(client, [&] { return ::lstat(path.c_str(), &st) != 0; }, timeoutMs);
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

using DemoProcess = DemoWorld;

TEST_F(DemoProcess, connectsShowsThePasswordStatusWithTheServersDaysAndEndsCleanly)
{
    // The demonstration user's password has 90 days left on the server.
    setenv("ZAV_TESTSERVER_DEMO_PASSWORD", "Demo-Pass-1", 1);
    ASSERT_TRUE(StartServer());
    unsetenv("ZAV_TESTSERVER_DEMO_PASSWORD");
    DemoRun run = Run(std::string("#28000=logon:demo:Demo-Pass-1|") + kPasswordOk + "|#26149=ok",
                      {"PORTICO_DEMO_RUN_MS=300", "PORTICO_DEMO_AFTER_CONNECT=about"});
    ASSERT_TRUE(run.ended) << run.Text();
    EXPECT_EQ(run.Result(), 0) << run.Text();
    EXPECT_EQ(run.exitCode, 0) << run.Text();
    EXPECT_EQ(run.Count("window 26154"), 1) << run.Text();
    EXPECT_TRUE(run.Has("\"Your password will expire in 90 days.")) << run.Text();
    EXPECT_EQ(run.Count("window 28000"), 1) << run.Text();
    // The About box names the server's version.
    EXPECT_EQ(run.Count("window 26149"), 1) << run.Text();
    EXPECT_TRUE(run.Has("Sonvale test server 9.5.1")) << run.Text();
    const std::vector<long> statuses = run.Statuses();
    ASSERT_GE(statuses.size(), 2u) << run.Text();
    EXPECT_EQ(statuses.front(), -9);
    EXPECT_EQ(statuses[1], 0);
    EXPECT_TRUE(run.Has("offthread 0")) << run.Text();
    const std::string log = LogText();
    EXPECT_NE(log.find("START application; system <"), std::string::npos);
    EXPECT_NE(log.find("Registered client <Docketry_"), std::string::npos);
    EXPECT_NE(log.find("BEGIN DoAutoUpgrade()"), std::string::npos);
    const size_t stop = log.find("STOP application.");
    ASSERT_NE(stop, std::string::npos);
    // The log names the user's login, never the password.
    EXPECT_NE(log.find("Logging in user <demo> returns 0."), std::string::npos);
    EXPECT_EQ(log.find("Demo-Pass-1"), std::string::npos);
    // The last login is proposed the next time.
    CRegistry user("SOFTWARE\\Orvanta\\Sonvale\\Client", HKEY_CURRENT_USER, 0, 1);
    CString last;
    EXPECT_TRUE(user.GetValue("LastSuccessfulLogin", last));
    EXPECT_STREQ(last, "demo");
}

TEST_F(DemoProcess, aSecondInstanceShowsItsBoxAndEndsWith419BeforeTheUpgradeStep)
{
    ASSERT_TRUE(StartServer());
    ChildProcess first;
    ASSERT_TRUE(Launch(first, std::string(kLogon) + "|" + kPasswordOk, {"PORTICO_DEMO_RUN_MS=60000"}));
    DemoRun firstRun;
    ASSERT_TRUE(ReadUntil(first, firstRun, "status 0", 30000)) << firstRun.Text();
    const size_t upgradesBefore = [&] {
        const std::string log = LogText();
        size_t n = 0;
        for (size_t at = log.find("BEGIN DoAutoUpgrade()"); at != std::string::npos;
             at = log.find("BEGIN DoAutoUpgrade()", at + 1))
            ++n;
        return n;
    }();

    DemoRun second = Run("already running=ok");
    ASSERT_TRUE(second.ended) << second.Text();
    EXPECT_EQ(second.Result(), -419) << second.Text();
    EXPECT_EQ(second.exitCode, ExitCodeOf(-419));
    EXPECT_EQ(second.Count("\"The Orvanta Docketry is already running.\""), 1) << second.Text();
    // No logon was asked for and no upgrade step ran.
    EXPECT_FALSE(second.Has("window 28000")) << second.Text();
    const std::string log = LogText();
    size_t upgradesAfter = 0;
    for (size_t at = log.find("BEGIN DoAutoUpgrade()"); at != std::string::npos;
         at = log.find("BEGIN DoAutoUpgrade()", at + 1))
        ++upgradesAfter;
    EXPECT_EQ(upgradesAfter, upgradesBefore);
    first.Stop(SIGTERM);
}

TEST_F(DemoProcess, anUnreachableServerLeadsToTheServerSelectionAndCancelEndsWith413)
{
    // Nothing listens: the commander's binding fails, its box is shown, and
    // the server-selection dialog is offered until the user cancels it.
    DemoRun run = Run("attempting to connect to service=ok*|#26144=cancel", {}, 30000, {"/con:127.0.0.1", "/lang:useng"});
    ASSERT_TRUE(run.ended) << run.Text();
    EXPECT_EQ(run.Result(), -413) << run.Text();
    EXPECT_EQ(run.exitCode, ExitCodeOf(-413));
    EXPECT_EQ(run.Count("window 26144"), 1) << run.Text();
    EXPECT_TRUE(run.Has("ZAV Commander")) << run.Text();
    EXPECT_FALSE(run.Has("window 28000"));
    EXPECT_TRUE(run.Has("offthread 0")) << run.Text();
}

TEST_F(DemoProcess, aNewerPackageIsDownloadedTheWatcherStartedAndTheProgramEndsWith12)
{
    // The client folder: an older file and the real watcher.
    const std::string client = ClientFolder();
    WriteFile(client + "/DEMO.TXT", "old contents\n");
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 30);
    std::filesystem::last_write_time(client + "/DEMO.TXT", old);
    std::filesystem::copy_file(ZAV_VIGILO_PATH, client + "/vigilo");
    // The package on the server: the same file, newer.
    const std::string packages = folder_ + "/packages";
    std::filesystem::create_directories(packages + "/ZAV/Clients");
    WriteFile(packages + "/ZAV/Clients/DEMO.TXT", "new contents\n");
    WriteFile(packages + "/ZAV/Clients/manifest.tsv", "DEMO.TXT\t1.0\t0\t-\t-\t-\n");
    UpgradeSigner signer;
    ASSERT_TRUE(signer.Create(folder_ + "/packager"));
    ASSERT_TRUE(signer.TrustThisKey());
    ASSERT_TRUE(signer.SignItem(packages + "/ZAV/Clients", "DEMO.TXT", "1.0"));
    ASSERT_TRUE(StartServer({"--packages", packages}));

    DemoRun run = Run("newer software=yes|must be restarted=ok");
    ASSERT_TRUE(run.ended) << run.Text();
    EXPECT_EQ(run.Result(), -12) << run.Text();
    EXPECT_EQ(run.exitCode, ExitCodeOf(-12));
    EXPECT_TRUE(run.Has("\"ZAV application files were upgraded.  This application must be restarted.\""))
        << run.Text();
    // Ended before the logon.
    EXPECT_FALSE(run.Has("window 28000")) << run.Text();
    EXPECT_TRUE(run.Has("offthread 0")) << run.Text();
    const std::string log = LogText();
    EXPECT_NE(log.find("PerformUpgrade('Clients') brought back <\"DEMO.TXT\">"), std::string::npos) << log;
    EXPECT_NE(log.find("Spawning vigilo application to move files on application exit."), std::string::npos);
    // The watcher waits for the program's end, then puts the file in place.
    EXPECT_TRUE(WaitForWatcherFile(client, client + "/DEMO.TXT", "new contents\n", 30000)) << ReadFileText(client + "/DEMO.TXT");
    EXPECT_TRUE(WaitForWatcherGone(client, client + "/.vigilo-journal", 10000));
}

TEST_F(DemoProcess, theCheckInThreadsUpgradeAsksOnTheWindowThreadAndItsMinus12EndsTheProgram)
{
    const std::string client = ClientFolder();
    WriteFile(client + "/DEMO.TXT", "old contents\n");
    std::filesystem::last_write_time(client + "/DEMO.TXT",
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 30));
    std::filesystem::copy_file(ZAV_VIGILO_PATH, client + "/vigilo");
    const std::string packages = folder_ + "/packages";
    std::filesystem::create_directories(packages + "/ZAV/Clients");
    WriteFile(packages + "/ZAV/Clients/DEMO.TXT", "new contents\n");
    WriteFile(packages + "/ZAV/Clients/manifest.tsv", "DEMO.TXT\t1.0\t0\t-\t-\t-\n");
    UpgradeSigner signer;
    ASSERT_TRUE(signer.Create(folder_ + "/packager"));
    ASSERT_TRUE(signer.TrustThisKey());
    ASSERT_TRUE(signer.SignItem(packages + "/ZAV/Clients", "DEMO.TXT", "1.0"));
    ASSERT_TRUE(StartServer({"--packages", packages, "--checkin-script", "-469,-469"}));

    // Declined at start; after the failed check-in the thread's upgrade step
    // asks again, through the window thread, and is accepted.
    DemoRun run = Run(std::string(kLogon) + "|" + kPasswordOk +
                      "|newer software=no|newer software=yes|must be restarted=ok");
    ASSERT_TRUE(run.ended) << run.Text();
    EXPECT_EQ(run.Count("newer software"), 2) << run.Text();
    EXPECT_EQ(run.Count("window 28000"), 1) << run.Text();
    EXPECT_TRUE(run.Has("\"ZAV application files were upgraded.  This application must be restarted.\""))
        << run.Text();
    EXPECT_EQ(run.Result(), -12) << run.Text();
    EXPECT_EQ(run.exitCode, ExitCodeOf(-12));
    EXPECT_TRUE(run.Has("offthread 0")) << run.Text();
    // No status after the -12: the thread ended the program.
    const std::vector<long> statuses = run.Statuses();
    EXPECT_EQ(statuses, std::vector<long>{-9}) << run.Text();
    EXPECT_TRUE(WaitForWatcherFile(client, client + "/DEMO.TXT", "new contents\n", 30000));
}

TEST_F(DemoProcess, theLanguagesTranslationPackageIsAskedForAtTheUpgradeStep)
{
    // German asks for the program's "deu" package; its required file is
    // downloaded and the program ends for the watcher.
    const std::string packages = folder_ + "/packages";
    const std::string package = packages + "/ZAV/Translations/portico_demo_testdeu";
    std::filesystem::create_directories(package);
    WriteFile(package + "/DEUTSCH.TXT", "Deutsch\n");
    WriteFile(package + "/manifest.tsv", "DEUTSCH.TXT\t1.0\t1\t-\t-\t-\n");
    UpgradeSigner signer;
    ASSERT_TRUE(signer.Create(folder_ + "/packager"));
    ASSERT_TRUE(signer.TrustThisKey());
    ASSERT_TRUE(signer.SignItem(package, "DEUTSCH.TXT", "1.0"));
    ASSERT_TRUE(StartServer({"--packages", packages}));
    DemoRun run = Run("must be restarted=ok", {}, 30000, {"/con:127.0.0.1", "/lang:german"});
    ASSERT_TRUE(run.ended) << run.Text();
    EXPECT_EQ(run.Result(), -12) << run.Text();
    const std::string log = LogText();
    EXPECT_NE(log.find("PerformUpgrade('ZAV') queried..."), std::string::npos) << log;
    EXPECT_NE(log.find("PerformUpgrade('Translations\\portico_demo_testdeu') brought back <\"DEUTSCH.TXT\">"),
              std::string::npos)
        << log;
}

TEST_F(DemoProcess, anInterruptedUpgradeStartsTheWatcherForRecoveryAndEndsWith12)
{
    const std::string client = ClientFolder();
    std::filesystem::copy_file(ZAV_VIGILO_PATH, client + "/vigilo");
    std::filesystem::create_directories(client + "/UPD_TEMP");
    // A run killed while replacing: the download is there with its
    // signature, nothing done.
    UpgradeSigner signer;
    ASSERT_TRUE(signer.Create(folder_ + "/packager"));
    ASSERT_TRUE(signer.TrustThisKey());
    WriteFile(client + "/DEMO.TXT", "old contents\n");
    WriteFile(client + "/UPD_TEMP/DEMO.TXT", "new contents\n");
    ASSERT_TRUE(signer.Sign(client + "/UPD_TEMP/DEMO.TXT", "DEMO.TXT", "1.0"));
    // The download's hash (BLAKE2b-256) as the journal holds it.
    WriteFile(client + "/.vigilo-journal",
              "vigilo-journal 2\nclient 2\nphase replace\nfile pending 0 13 "
              "055461251be20ed3c67c7a1200ac7d8cf5bc21b0a282a3418666c2c6c00d42d5 - DEMO.TXT\nend\n");
    ASSERT_TRUE(StartServer());
    DemoRun run = Run("");
    ASSERT_TRUE(run.ended) << run.Text();
    EXPECT_EQ(run.Result(), -12) << run.Text();
    EXPECT_TRUE(run.Windows().empty()) << run.Text();
    EXPECT_NE(LogText().find("An interrupted upgrade left its journal"), std::string::npos);
    EXPECT_TRUE(WaitForWatcherFile(client, client + "/DEMO.TXT", "new contents\n", 30000));
    EXPECT_TRUE(WaitForWatcherGone(client, client + "/.vigilo-journal", 10000));

    // With the watcher's mutex held the program ends at once: the watcher
    // runs, nothing is started twice and the server is not asked.
    HANDLE watcher = CreateMutexA(nullptr, TRUE, "ZAVVigiloMutex");
    ASSERT_NE(watcher, nullptr);
    WriteFile(client + "/.vigilo-journal", "vigilo-journal 2\nclient 2\nphase cleanup\nend\n");
    DemoRun held = Run("");
    EXPECT_EQ(held.Result(), -12) << held.Text();
    EXPECT_TRUE(held.Windows().empty()) << held.Text();
    CloseHandle(watcher);
}

TEST_F(DemoProcess, aWrongPasswordAtStartIsAskedAgainAndTheRightOneLogsOn)
{
    ASSERT_TRUE(StartServer());
    DemoRun run = Run(std::string("#28000=logon:jdoe:Wrong-99|Invalid password=ok|") + kLogon + "|" + kPasswordOk,
                      {"PORTICO_DEMO_RUN_MS=300"});
    ASSERT_TRUE(run.ended) << run.Text();
    EXPECT_EQ(run.Result(), 0) << run.Text();
    EXPECT_EQ(run.Count("window 28000"), 2) << run.Text();
    EXPECT_TRUE(run.Has("\"Invalid password\"")) << run.Text();
    const std::string log = LogText();
    EXPECT_NE(log.find("Logging in user <jdoe> returns -307."), std::string::npos) << log;
    EXPECT_NE(log.find("Logging in user <jdoe> returns 0."), std::string::npos) << log;
    EXPECT_EQ(log.find("Wrong-99"), std::string::npos);
}

TEST_F(DemoProcess, checkInStatusesFollowTheServersScript)
{
    // Two failed cycles are "retrying", the third reports the code, the
    // next success is up again.
    ASSERT_TRUE(StartServer({"--checkin-script", "-469,-469,-469,-469,-469,-469"}));
    ChildProcess child;
    ASSERT_TRUE(Launch(child, std::string(kLogon) + "|" + kPasswordOk));
    DemoRun run;
    ASSERT_TRUE(ReadUntil(child, run, "status 0", 30000)) << run.Text();
    const std::vector<long> statuses = run.Statuses();
    const std::vector<long> expected = {-9, -9, -9, -469, 0};
    EXPECT_EQ(statuses, expected) << run.Text();
    child.Stop(SIGTERM);
}

TEST_F(DemoProcess, aRestartedServerIsReconnectedWithoutAPrompt)
{
    // Each start of the server fails the first check-in call (a fault the
    // connection does not try again): the client
    // binds, registers and logs on again with what it holds.
    ASSERT_TRUE(StartServer({"--checkin-script", "fault:1722"}));
    ChildProcess child;
    ASSERT_TRUE(Launch(child, std::string(kLogon) + "|" + kPasswordOk));
    DemoRun run;
    ASSERT_TRUE(ReadUntil(child, run, "status 0", 30000)) << run.Text();
    StopServer();
    ASSERT_TRUE(ReadUntil(child, run, "status -9", 15000)) << run.Text();
    ASSERT_TRUE(RestartServer());
    ASSERT_TRUE(ReadUntil(child, run, "status 0", 20000)) << run.Text();
    child.Stop(SIGTERM);
    // One logon prompt in all, and no box while reconnecting.
    EXPECT_EQ(run.Count("window 28000"), 1) << run.Text();
    for (const std::string& w : run.Windows())
        EXPECT_TRUE(w.rfind("window 28000", 0) == 0 || w.rfind("window 24002", 0) == 0) << w;
    const std::string log = LogText();
    size_t logons = 0;
    for (size_t at = log.find("Logging in user <jdoe> returns 0."); at != std::string::npos;
         at = log.find("Logging in user <jdoe> returns 0.", at + 1))
        ++logons;
    EXPECT_EQ(logons, 3u) << run.Text() << log;
}

TEST_F(DemoProcess, theUploadedLogExplodesBackToTheClientLog)
{
    const std::string uploaded = folder_ + "/uploaded.log";
    ASSERT_TRUE(StartServer({"--checkin-script", "log", "--checkin-log", uploaded}));
    ChildProcess child;
    ASSERT_TRUE(Launch(child, std::string(kLogon) + "|" + kPasswordOk));
    DemoRun run;
    ASSERT_TRUE(ReadUntil(child, run, "status 0", 30000)) << run.Text();
    child.Stop(SIGTERM);
    const std::string packed = ReadFileText(uploaded);
    ASSERT_FALSE(packed.empty());
    std::vector<unsigned char> back;
    ASSERT_TRUE(ExpandedLogBuffer(reinterpret_cast<const unsigned char*>(packed.data()), packed.size(), &back));
    const std::string text(back.begin(), back.end());
    const std::string log = LogText();
    ASSERT_FALSE(text.empty());
    // The log as it was at the upload: the start of the log now.
    EXPECT_EQ(log.substr(0, text.size()), text);
    EXPECT_NE(text.find("Registered client <Docketry_"), std::string::npos);
    EXPECT_NE(log.find("the upload returns " + std::to_string(packed.size())), std::string::npos) << log;
}

TEST_F(DemoProcess, shutdownAskedTwiceShowsOneBox)
{
    ASSERT_TRUE(StartServer());
    DemoRun run = Run(std::string(kLogon) + "|" + kPasswordOk + "|views and dialogs to close=ok*",
                      {"PORTICO_DEMO_AFTER_CONNECT=shutdown-twice", "PORTICO_DEMO_RUN_MS=1500"});
    ASSERT_TRUE(run.ended) << run.Text();
    EXPECT_EQ(run.Count("views and dialogs to close"), 1) << run.Text();
    EXPECT_TRUE(run.Has("(Error #-469)")) << run.Text();
    EXPECT_EQ(run.Count("shutdown 1"), 2) << run.Text();
    EXPECT_TRUE(run.Has("offthread 0")) << run.Text();
    const std::string log = LogText();
    EXPECT_NE(log.find("STOP application."), std::string::npos);
}

TEST_F(DemoProcess, minus198FromAnotherThreadClosesTheDocumentAndNothingElse)
{
    ASSERT_TRUE(StartServer());
    DemoRun run = Run(std::string(kLogon) + "|" + kPasswordOk,
                      {"PORTICO_DEMO_AFTER_CONNECT=close-document", "PORTICO_DEMO_RUN_MS=1500"});
    ASSERT_TRUE(run.ended) << run.Text();
    EXPECT_EQ(run.Count("documents 1"), 1) << run.Text();
    EXPECT_EQ(run.Count("documents 0"), 1) << "the document was not closed\n" << run.Text();
    // Not a shutdown: the program ran its time and ended of itself.
    EXPECT_FALSE(run.Has("views and dialogs to close")) << run.Text();
    EXPECT_EQ(run.Result(), 0) << run.Text();
    EXPECT_TRUE(run.Has("offthread 0")) << run.Text();
}

TEST_F(DemoProcess, theShutdownClosesTheOpenDialogs)
{
    ASSERT_TRUE(StartServer());
    ChildProcess child;
    ASSERT_TRUE(Launch(child, std::string(kLogon) + "|" + kPasswordOk + "|views and dialogs to close=ok",
                       {"PORTICO_DEMO_AFTER_CONNECT=shutdown-over-about", "PORTICO_DEMO_RUN_MS=2500"}));
    DemoRun run;
    ASSERT_TRUE(ReadUntil(child, run, "about closed", 30000)) << run.Text();
    Finish(child, run, 30000);
    // The About box was open, the box came, and the About box was closed
    // without anyone answering it.
    EXPECT_EQ(run.Count("window 26149"), 1) << run.Text();
    EXPECT_EQ(run.Count("views and dialogs to close"), 1) << run.Text();
    EXPECT_EQ(run.Count("answer "), 2) << run.Text();  // the logon and the box
    EXPECT_EQ(run.Result(), 0) << run.Text();
    EXPECT_TRUE(run.Has("offthread 0")) << run.Text();
}

TEST_F(DemoProcess, overHttpTheWebSignOnOpensTheBrowserAndTheProgramEnds)
{
    ASSERT_TRUE(StartServer({"--http-port", "0"}));
    ASSERT_NE(httpPort_, 0);
    {
        // The saved default server is reached through the HTTP tunnel, and
        // the user signs on in the browser.
        CRegistry server((std::string(ZAV_SERVERS_KEY) + "\\Test server").c_str(), HKEY_CURRENT_USER, 1, 0);
        ASSERT_TRUE(server.SetValue("Protocol", "ncacn_http", REG_SZ));
        ASSERT_TRUE(server.SetValue("Address", "127.0.0.1", REG_SZ));
        ASSERT_TRUE(server.SetValue("IsDefault", (unsigned long)1));
        CRegistry client("SOFTWARE\\Orvanta\\Sonvale\\Client", HKEY_CURRENT_USER, 1, 0);
        ASSERT_TRUE(client.SetValue("UseThinClientsWithHTTP", (unsigned long)0));
        TestWireIdentity::AllowPlain(true);  // the tunnel without TLS
        // The browser: a script that writes down what it was given.
        const std::string browser = folder_ + "/browser.sh";
        WriteFile(browser, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + folder_ + "/opened.txt\"\n");
        ASSERT_EQ(::chmod(browser.c_str(), 0700), 0);
        CRegistry verb("http\\shell\\open\\command", HKEY_CLASSES_ROOT, 1, 0);
        ASSERT_TRUE(verb.SetValue("", ("\"" + browser + "\" \"%1\"").c_str(), REG_SZ));
    }
    RegCloseHives();
    DemoRun run = Run("", {}, 30000, {"/lang:useng"});
    ASSERT_TRUE(run.ended) << run.Text();
    EXPECT_EQ(run.Result(), -12) << run.Text();
    EXPECT_FALSE(run.Has("window 28000")) << run.Text();
    EXPECT_TRUE(WaitForFile(folder_ + "/opened.txt", "http://127.0.0.1/zav/servlet/MarlLogin?app=quillet\n", 10000))
        << ReadFileText(folder_ + "/opened.txt") << LogText();
}
