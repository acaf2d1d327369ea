// The watcher's side of the installed state, on real folders: it records
// the signed version of each file it puts in place, refuses a download
// signed with an older version than the record (and one the installation
// rule refuses), and a recovery run removes the part files (of the journal
// and of the state) a run killed while writing them left.
#include "support/watcher_fixture.h"

namespace {

using Files = std::map<std::string, std::string>;

class WatcherState : public WatcherFixture {
protected:
    std::string State() const { return ReadFile(client + "/.vigilo-installed"); }
};

TEST_F(WatcherState, recordsTheSignedVersionAndRefusesAnOlderOne)
{
    WriteFile(client + "/data.bin", "old data");
    WriteDownload("data.bin", "data 1.0.1.0", 0600, "1.0.1.0");
    EXPECT_EQ(Run({"/2", "data.bin"}), 0u);
    EXPECT_EQ(ReadFile(client + "/data.bin"), "data 1.0.1.0");
    EXPECT_EQ(State(), "vigilo-installed 1\nitem 1.0.1.0 data.bin\nend\n");

    // Signed once as an older version: refused whatever else is true of it.
    fs::create_directories(Holding());
    WriteDownload("DATA.BIN", "data 1.0.0.5", 0600, "1.0.0.5");
    EXPECT_EQ(Run({"/2", "DATA.BIN"}), 1u);
    EXPECT_EQ(ReadFile(client + "/data.bin"), "data 1.0.1.0");
    EXPECT_EQ(State(), "vigilo-installed 1\nitem 1.0.1.0 data.bin\nend\n");

    // A newer one is put in place under the installed file's own name.
    fs::remove_all(Holding());
    fs::create_directories(Holding());
    WriteDownload("DATA.BIN", "data 1.0.2.0", 0600, "1.0.2.0");
    EXPECT_EQ(Run({"/2", "DATA.BIN"}), 0u);
    EXPECT_EQ(ReadFile(client + "/data.bin"), "data 1.0.2.0");
    EXPECT_FALSE(fs::exists(client + "/DATA.BIN"));
    EXPECT_EQ(State(), "vigilo-installed 1\nitem 1.0.2.0 DATA.BIN\nend\n");
}

TEST_F(WatcherState, refusesWhatTheInstallationRuleRefuses)
{
    WriteFile(client + "/ziduzor", "a plain file where the codec folder belongs");
    WriteDownload("ZIDUZOR.ACM", "a codec");
    EXPECT_EQ(Run({"/2", "ZIDUZOR.ACM"}), 1u);
    EXPECT_EQ(Snapshot(), (Files{{"ziduzor", "a plain file where the codec folder belongs"}}));
    EXPECT_FALSE(fs::exists(client + "/.vigilo-installed"));
}

TEST_F(WatcherState, aRecoveryRunRemovesThePartFilesLeftByAKill)
{
    WriteFile(client + "/quillet", "the program", 0755);
    WriteFile(Journal() + ".part", "vigilo-journal 2\nclient 2\nph", 0600);
    WriteFile(client + "/.vigilo-installed.part", "vigilo-installed 1\nit");
    EXPECT_EQ(Run({"/2"}), 0u);
    EXPECT_FALSE(fs::exists(Journal() + ".part"));
    EXPECT_FALSE(fs::exists(client + "/.vigilo-installed.part"));
    EXPECT_FALSE(fs::exists(Journal()));
    EXPECT_EQ(Snapshot(), (Files{{"quillet", "the program"}}));
}

}  // namespace
