// Crash safety: the test build of the watcher kills itself at every journal
// point in turn, and the shipped watcher is killed from outside after a
// random delay.  After every kill each file is its old or its new version,
// byte for byte, and no program is missing; a recovery run then leaves the
// folder wholly new, with the backups equal to the old files and the
// journal and downloads gone.
#include <signal.h>

#include <random>
#include <thread>

#include "support/watcher_fixture.h"

namespace {

using Files = std::map<std::string, std::string>;

const Files kOld = {{"quillet", "old job-list program"},
                    {"libPortico.so", "old framework library"},
                    {"ziduzor/ZIDUZOR.ACM", "old codec"}};
const Files kNew = {{"quillet", "new job-list program, longer than the old one"},
                    {"libPortico.so", "new framework"},
                    {"ziduzor/ZIDUZOR.ACM", "new codec"},
                    {"notes.dat", "a file that is new"}};
const std::vector<std::string> kArgs = {"/2", "QUILLET.EXE", "portico.dll", "ZIDUZOR.ACM", "notes.dat"};
const char* kDownloads[][2] = {{"QUILLET.EXE", "quillet"},
                               {"portico.dll", "libPortico.so"},
                               {"ZIDUZOR.ACM", "ziduzor/ZIDUZOR.ACM"},
                               {"notes.dat", "notes.dat"}};

// The files without the tools' hidden part files.
Files Visible(const Files& files)
{
    Files visible;
    for (const auto& [rel, text] : files)
        if (fs::path(rel).filename().string()[0] != '.') visible[rel] = text;
    return visible;
}

class WatcherCrash : public WatcherFixture {
protected:
    void Prepare()
    {
        fs::remove_all(client);
        fs::create_directories(client + "/ziduzor");
        fs::create_directories(Holding());
        for (const auto& [rel, text] : kOld) WriteFile(client + "/" + rel, text, 0755);
        for (const auto& d : kDownloads) WriteDownload(d[0], kNew.at(d[1]), 0600);
    }
    // Every file is old or new, every program is there, and nothing else
    // appears but backups and the tools' hidden part files.
    void ExpectOldOrNew(const std::string& when)
    {
        const Files now = Snapshot();
        for (const auto& [rel, text] : kNew) {
            auto it = now.find(rel);
            if (kOld.count(rel)) {
                ASSERT_NE(it, now.end()) << when << ": " << rel << " is missing";
                EXPECT_TRUE(it->second == text || it->second == kOld.at(rel)) << when << ": " << rel << " torn";
            } else if (it != now.end()) {
                EXPECT_EQ(it->second, text) << when << ": " << rel;
            }
        }
        for (const auto& [rel, text] : now) {
            const std::string base = fs::path(rel).filename().string();
            if (kNew.count(rel) || base[0] == '.') continue;
            ASSERT_EQ(base.rfind("BACKUP_", 0), 0u) << when << ": unexpected " << rel;
            const std::string original = (fs::path(rel).parent_path() / base.substr(7)).string();
            EXPECT_EQ(text, kOld.at(original)) << when << ": " << rel;
        }
    }
    void ExpectWhollyNew(const std::string& when)
    {
        Files expected = kNew;
        for (const auto& [rel, text] : kOld) {
            const fs::path p(rel);
            expected[(p.parent_path() / ("BACKUP_" + p.filename().string())).string()] = text;
        }
        EXPECT_EQ(Snapshot(), expected) << when;
        EXPECT_FALSE(fs::exists(Holding())) << when << ": downloads or journal left";
        std::error_code ignored;
        // Nothing hidden is left but the record of installed versions.
        for (auto& e : fs::recursive_directory_iterator(client, ignored))
            if (e.path().filename() != ".vigilo-installed") {
                EXPECT_NE(e.path().filename().string()[0], '.') << when << ": " << e.path();
            }
    }
};

TEST_F(WatcherCrash, killedAtEveryJournalPointRecoversToTheNewFolder)
{
    int points = 0;
    for (int at = 1; at < 100; ++at) {
        Prepare();
        ::setenv("VIGILO_KILL_AT", std::to_string(at).c_str(), 1);
        const DWORD code = Run(kArgs, ZAV_VIGILO_KILLPOINTS_PATH);
        ::unsetenv("VIGILO_KILL_AT");
        const std::string when = "killed at point " + std::to_string(at);
        if (code == 0) break;  // past the last point: it ran through
        ASSERT_EQ(code, 128u + SIGKILL) << when;
        ++points;
        ExpectOldOrNew(when);
        ASSERT_TRUE(fs::exists(Journal())) << when;
        // The next start recovers from the journal, with or without names.
        EXPECT_EQ(Run({"/2"}), 0u) << when;
        ExpectWhollyNew(when);
        // And a start after that has nothing to do.
        EXPECT_EQ(Run({"/2"}), 0u) << when;
        ExpectWhollyNew(when + ", then again");
    }
    // One point for the checked list, three for each of four files, and
    // the installers' and the clean-up's.
    EXPECT_EQ(points, 15);
    ExpectWhollyNew("the run that was not killed");
}

TEST_F(WatcherCrash, killedFromOutsideAfterARandomDelayRecovers)
{
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> delayUs(0, 150000);
    for (int run = 0; run < 30; ++run) {
        Prepare();
        HANDLE watcher = nullptr;
        std::vector<std::string> argv{ZAV_VIGILO_PATH};
        argv.insert(argv.end(), kArgs.begin(), kArgs.end());
        ASSERT_EQ(StartProcess(argv, client, 0, &watcher), 0u);
        // A random moment to kill at: the delay picks where the kill lands,
        // and whatever the watcher had done by then is checked below.
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        ::kill(pid_t(GetProcessId(watcher)), SIGKILL);
        ASSERT_EQ(WaitForSingleObject(watcher, 10000), WAIT_OBJECT_0);
        CloseHandle(watcher);
        const std::string when = "outside kill, run " + std::to_string(run);
        ExpectOldOrNew(when);
        if (fs::exists(Journal())) {
            EXPECT_EQ(Run({"/2"}), 0u) << when;
            ExpectWhollyNew(when);
        } else if (Visible(Snapshot()) != kOld) {
            // Killed after the clean-up removed the journal: already new.
            // (A journal's part file may stay where a kill cut its write
            // short; the next journal replaces it.)
            EXPECT_EQ(Snapshot().at("notes.dat"), kNew.at("notes.dat")) << when;
        }
    }
}

}  // namespace
