// The watcher as a program on a real client folder: waiting for the client,
// duplicates, an empty list, refused downloads, a destination that cannot
// be written, and installers.
#include <signal.h>
#include <sys/resource.h>

#include "support/file_opens.h"
#include "support/watcher_fixture.h"

namespace {

class WatcherRun : public WatcherFixture {};

TEST_F(WatcherRun, waitsForTheClientMutexAndProceedsSoonAfterItsEnd)
{
    WriteFile(client + "/quillet", "old", 0755);
    WriteDownload("QUILLET.EXE", "new");
    // Client type 2 is the client whose mutex is named "Docketry".
    HANDLE holder = nullptr;
    ASSERT_EQ(StartProcess({ZAV_MUTEX_HOLDER_PATH, "Docketry", "60000"}, client, 0, &holder), 0u);
    ASSERT_TRUE(WaitForMutex("Docketry", 10000));
    // The watcher looks at the client's mutex again and again while it
    // waits: two looks that found it held and it has not gone on.
    FileOpens looks(RuntimeFolder(), "mutex.Docketry");
    ASSERT_TRUE(looks.Watching());
    HANDLE watcher = nullptr;
    ASSERT_EQ(StartProcess({ZAV_VIGILO_PATH, "/2", "QUILLET.EXE"}, client, 0, &watcher), 0u);
    EXPECT_GE(looks.WaitFor(2, 20000), 2);
    EXPECT_EQ(ReadFile(client + "/quillet"), "old");  // still waiting
    EXPECT_EQ(WaitForSingleObject(watcher, 0), WAIT_TIMEOUT);
    TerminateProcess(holder, 0);
    ASSERT_EQ(WaitForSingleObject(holder, 5000), WAIT_OBJECT_0);
    const auto ended = std::chrono::steady_clock::now();
    // Polled every 100 ms; the rest is the run's synced writes, slower on
    // a loaded machine.
    ASSERT_EQ(WaitForSingleObject(watcher, 10000), WAIT_OBJECT_0);
    EXPECT_LT(std::chrono::steady_clock::now() - ended, std::chrono::seconds(4));
    DWORD code = 99;
    GetExitCodeProcess(watcher, &code);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(ReadFile(client + "/quillet"), "new");
    CloseHandle(holder);
    CloseHandle(watcher);
}

TEST_F(WatcherRun, replacesEachFileOnceKeepingModeOwnerAndTheItemsTime)
{
    WriteFile(client + "/quillet", "old program", 0750);
    WriteDownload("QUILLET.EXE", "new program", 0600);
    WriteDownload("notes.dat", "notes", 0600);
    WriteDownload("ZIVI.INF", "codec setup", 0600);
    const auto itemTime = fs::file_time_type::clock::now() - std::chrono::hours(48);
    fs::last_write_time(Holding("QUILLET.EXE"), itemTime);
    EXPECT_EQ(Run({"/2", "QUILLET.EXE", "notes.dat", "quillet.exe", "ZIVI.INF", "QUILLET.EXE"}), 0u);
    EXPECT_EQ(Snapshot(), (std::map<std::string, std::string>{{"quillet", "new program"},
                                                               {"BACKUP_quillet", "old program"},
                                                               {"notes.dat", "notes"},
                                                               {"ziduzor/ZIVI.INF", "codec setup"}}));
    struct stat st;
    ASSERT_EQ(::stat((client + "/quillet").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u);
    EXPECT_EQ(fs::last_write_time(client + "/quillet"), itemTime);
    ASSERT_EQ(::stat((client + "/notes.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_FALSE(fs::exists(Holding()));  // downloads and journal gone
}

TEST_F(WatcherRun, findsTheDestinationWhateverTheCaseOfItsName)
{
    WriteFile(client + "/Notes.DAT", "old");
    WriteDownload("notes.dat", "new");
    EXPECT_EQ(Run({"/2", "notes.dat"}), 0u);
    EXPECT_EQ(Snapshot(), (std::map<std::string, std::string>{{"Notes.DAT", "new"}, {"BACKUP_Notes.DAT", "old"}}));
}

TEST_F(WatcherRun, emptyListRestoresMovedAsideProgramsAndDeletesStrayCopies)
{
    WriteFile(client + "/quillet.ex_", "moved aside", 0755);  // its program is missing
    WriteFile(client + "/brisa", "running copy", 0755);
    WriteFile(client + "/brisa.ex_", "older copy", 0755);    // its program is present
    WriteFile(client + "/stray.ex_", "stray");
    EXPECT_EQ(Run({"/2"}), 0u);
    EXPECT_EQ(Snapshot(), (std::map<std::string, std::string>{{"quillet", "moved aside"}, {"brisa", "running copy"}}));
}

TEST_F(WatcherRun, missingEmptyOrUnplainDownloadReplacesNothing)
{
    const std::vector<std::vector<std::string>> cases = {
        {"QUILLET.EXE", "missing.dat"},
        {"QUILLET.EXE", "empty.dat"},
        {"QUILLET.EXE", "folder.dat"},
        {"QUILLET.EXE", "../client/quillet"},
        {"QUILLET.EXE", "link.dat"},
    };
    for (const auto& names : cases) {
        fs::remove_all(client);
        fs::create_directories(Holding("folder.dat"));
        WriteFile(client + "/quillet", "old", 0755);
        WriteDownload("QUILLET.EXE", "new");
        WriteDownload("empty.dat", "");
        fs::create_symlink(client + "/quillet", Holding("link.dat"));
        std::vector<std::string> args{"/2"};
        args.insert(args.end(), names.begin(), names.end());
        EXPECT_EQ(Run(args), 1u) << names[1];
        EXPECT_EQ(Snapshot(), (std::map<std::string, std::string>{{"quillet", "old"}})) << names[1];
        EXPECT_EQ(ReadFile(Holding("QUILLET.EXE")), "new");
        EXPECT_FALSE(fs::exists(Journal()));
    }
}

TEST_F(WatcherRun, journalThatCannotBeWrittenReplacesNothing)
{
    WriteFile(client + "/quillet", "old", 0755);
    WriteDownload("QUILLET.EXE", "new");
    // No byte can be written to any file: the journal, the run's first
    // write, fails (EFBIG, the signal ignored as the watcher inherits it).
    struct rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const struct rlimit none = {0, limit.rlim_max};
    const sighandler_t handler = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
    const DWORD exitCode = Run({"/2", "QUILLET.EXE"});
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, handler);
    EXPECT_EQ(exitCode, 1u);
    EXPECT_EQ(Snapshot(), (std::map<std::string, std::string>{{"quillet", "old"}}));
    EXPECT_EQ(ReadFile(Holding("QUILLET.EXE")), "new");
}

TEST_F(WatcherRun, unwritableDestinationGivesBoundedRetriesThenRollsBack)
{
    WriteFile(client + "/quillet", "old program", 0755);
    WriteDownload("QUILLET.EXE", "new program");
    fs::create_directories(client + "/notes.dat/inside");  // a folder where the file must go
    WriteDownload("notes.dat", "notes");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Run({"/2", "QUILLET.EXE", "notes.dat"}), 2u);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::seconds(8));   // ten attempts a second apart
    EXPECT_LT(took, std::chrono::seconds(30));  // and then no more
    // Without a display the box is answered Cancel: the old files are back.
    EXPECT_EQ(ReadFile(client + "/quillet"), "old program");
    EXPECT_EQ(ReadFile(client + "/BACKUP_quillet"), "old program");
    EXPECT_TRUE(fs::is_directory(client + "/notes.dat/inside"));
    EXPECT_FALSE(fs::exists(Journal()));
}

TEST_F(WatcherRun, runsOnlyTheInstallerItPutInPlaceByItsAbsolutePath)
{
    const std::string path = root + "/path";
    fs::create_directories(path);
    for (const char* decoy : {"vcredist", "VCREDIST", "VCREDIST.EXE", "tonepacks"})
        WriteFile(path + "/" + decoy, "#!/bin/sh\ntouch \"" + root + "/decoy-ran\"\n", 0755);
    ::setenv("PATH", (path + ":/usr/bin:/bin").c_str(), 1);
    // Its download is missing: nothing replaced, nothing run.
    EXPECT_EQ(Run({"/2", "VCREDIST.EXE"}), 1u);
    EXPECT_FALSE(fs::exists(root + "/decoy-ran"));
    // Downloaded: the installed copy runs, with its arguments.
    WriteDownload("VCREDIST.EXE", "#!/bin/sh\necho \"$0 $*\" > \"" + root + "/installer-ran\"\n", 0600);
    EXPECT_EQ(Run({"/2", "VCREDIST.EXE"}), 0u);
    EXPECT_EQ(ReadFile(root + "/installer-ran"), client + "/vcredist /q /r:n\n");
    EXPECT_FALSE(fs::exists(root + "/decoy-ran"));
}

TEST_F(WatcherRun, secondWatcherEndsAtOnceAndUnknownClientTypeTouchesNothing)
{
    WriteFile(client + "/quillet", "old", 0755);
    WriteDownload("QUILLET.EXE", "new");
    HANDLE holder = nullptr;
    ASSERT_EQ(StartProcess({ZAV_MUTEX_HOLDER_PATH, "ZAVVigiloMutex", "60000"}, client, 0, &holder), 0u);
    ASSERT_TRUE(WaitForMutex("ZAVVigiloMutex", 10000));
    EXPECT_EQ(Run({"/2", "QUILLET.EXE"}), 3u);
    TerminateProcess(holder, 0);
    CloseHandle(holder);
    EXPECT_EQ(Run({"/28", "QUILLET.EXE"}), 4u);
    EXPECT_EQ(ReadFile(client + "/quillet"), "old");
}

}  // namespace
