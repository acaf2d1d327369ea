// The watcher on real folders with signed downloads: it installs only what
// verifies against the machine's trusted key, checks the bytes again after
// a killed run, never reads a journal from the holding folder, and sets
// aside a journal that cannot be read or does not match the files, rolling
// back only what the journal proves.
#include <signal.h>

#include <fstream>

#include "support/watcher_fixture.h"

namespace {

using Files = std::map<std::string, std::string>;

class WatcherSigned : public WatcherFixture {
protected:
    // The names of the client folder's set-aside journals.
    std::vector<std::string> SetAside() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(client)) {
            const std::string name = e.path().filename().string();
            if (name.rfind(".vigilo-journal.set-aside-", 0) == 0) names.push_back(name);
        }
        return names;
    }
    // The client folder without hidden files.
    Files Visible() const
    {
        Files files;
        for (const auto& [rel, text] : Snapshot())
            if (fs::path(rel).filename().string()[0] != '.') files[rel] = text;
        return files;
    }
};

TEST_F(WatcherSigned, installsOnlyDownloadsThatVerifyAgainstTheTrustedKey)
{
    UpgradeSigner other;
    ASSERT_TRUE(other.Create(root + "/other"));
    const struct {
        const char* what;
        std::function<void()> spoil;
    } cases[] = {
        {"no signature", [&] { fs::remove(Holding("QUILLET.EXE.minisig")); }},
        {"bytes altered after signing", [&] { WriteFile(Holding("QUILLET.EXE"), "new program, altered", 0600); }},
        {"another key", [&] { ASSERT_TRUE(other.Sign(Holding("QUILLET.EXE"), "QUILLET.EXE", "1.0.1.0")); }},
        {"another item's signature",
         [&] { fs::copy_file(Holding("notes.dat.minisig"), Holding("QUILLET.EXE.minisig"),
                             fs::copy_options::overwrite_existing); }},
        {"signed for another name",
         [&] { ASSERT_TRUE(signer.SignWithComment(Holding("QUILLET.EXE"), Holding("QUILLET.EXE.minisig"),
                                                  UpgradeSigner::Comment("notes.dat", "1.0.1.0"))); }},
        {"a damaged signature", [&] { WriteFile(Holding("QUILLET.EXE.minisig"), "untrusted comment: x\nRWQ\n"); }},
        {"no trusted key", [&] { ASSERT_TRUE(UpgradeSigner::SetTrust("", false)); }},
    };
    for (const auto& c : cases) {
        fs::remove_all(client);
        fs::create_directories(Holding());
        WriteFile(client + "/quillet", "old program", 0755);
        WriteDownload("notes.dat", "notes");
        WriteDownload("QUILLET.EXE", "new program", 0600, "1.0.1.0");
        ASSERT_TRUE(signer.TrustThisKey());
        c.spoil();
        EXPECT_EQ(Run({"/2", "notes.dat", "QUILLET.EXE"}), 1u) << c.what;
        EXPECT_EQ(Snapshot(), (Files{{"quillet", "old program"}})) << c.what;
        EXPECT_FALSE(fs::exists(Journal())) << c.what;
    }
    // A signature file is never a file to install.
    fs::remove_all(client);
    fs::create_directories(Holding());
    ASSERT_TRUE(signer.TrustThisKey());
    WriteDownload("notes.dat", "notes");
    EXPECT_EQ(Run({"/2", "notes.dat.minisig"}), 1u);
    EXPECT_EQ(Snapshot(), Files{});
}

TEST_F(WatcherSigned, unsignedDownloadsAreInstalledOnlyWhereTheAdministratorAllowsThem)
{
    WriteFile(client + "/quillet", "old program", 0755);
    WriteFile(Holding("QUILLET.EXE"), "new program", 0600);
    EXPECT_EQ(Run({"/2", "QUILLET.EXE"}), 1u);
    EXPECT_EQ(Snapshot(), (Files{{"quillet", "old program"}}));
    ASSERT_TRUE(UpgradeSigner::SetTrust("", true));
    EXPECT_EQ(Run({"/2", "QUILLET.EXE"}), 0u);
    EXPECT_EQ(Snapshot(), (Files{{"quillet", "new program"}, {"BACKUP_quillet", "old program"}}));
}

// A download altered while the run was stopped is found by the recovery:
// nothing more is installed and what was replaced is put back.
TEST_F(WatcherSigned, aRecoveryChecksTheDownloadsAgainAndRollsBackWhenOneWasAltered)
{
    WriteFile(client + "/quillet", "old program", 0755);
    WriteFile(client + "/notes.dat", "old notes");
    WriteDownload("QUILLET.EXE", "new program");
    WriteDownload("notes.dat", "new notes");
    // Killed once the first file is in place (check, then three points).
    ::setenv("VIGILO_KILL_AT", "4", 1);
    EXPECT_EQ(Run({"/2", "QUILLET.EXE", "notes.dat"}, ZAV_VIGILO_KILLPOINTS_PATH), 128u + SIGKILL);
    ::unsetenv("VIGILO_KILL_AT");
    ASSERT_EQ(ReadFile(client + "/quillet"), "new program");
    WriteFile(Holding("notes.dat"), "notes of a stranger", 0600);
    EXPECT_EQ(Run({"/2"}), 2u);
    EXPECT_EQ(Visible(), (Files{{"quillet", "old program"},
                                {"BACKUP_quillet", "old program"},
                                {"notes.dat", "old notes"}}));
    EXPECT_FALSE(fs::exists(Journal()));
    EXPECT_TRUE(SetAside().empty());
}

// An installer is run only as its signature and the checked download say:
// one altered after it was put in place (the run stopped before the
// installers) is never run, and the journal cannot prove what it was.
TEST_F(WatcherSigned, anInstallerAlteredAfterItWasPutInPlaceIsNeverRun)
{
    const std::string ran = root + "/installer-ran";
    WriteDownload("VCREDIST.EXE", "#!/bin/sh\ntouch '" + ran + "'\n");
    // Killed once the installers' phase is recorded: the check, three
    // points for the file, then the phase.
    ::setenv("VIGILO_KILL_AT", "5", 1);
    EXPECT_EQ(Run({"/2", "VCREDIST.EXE"}, ZAV_VIGILO_KILLPOINTS_PATH), 128u + SIGKILL);
    ::unsetenv("VIGILO_KILL_AT");
    ASSERT_TRUE(fs::exists(client + "/vcredist"));
    EXPECT_FALSE(fs::exists(ran));
    WriteFile(client + "/vcredist", "#!/bin/sh\ntouch '" + ran + "'\necho altered\n", 0755);
    EXPECT_EQ(Run({"/2"}), 5u);
    EXPECT_FALSE(fs::exists(ran)) << "the altered installer ran";
    EXPECT_FALSE(fs::exists(Journal()));
    EXPECT_EQ(SetAside().size(), 1u);
}

TEST_F(WatcherSigned, aJournalThatCannotBeReadIsSetAsideAndTouchesNothing)
{
    WriteFile(client + "/quillet", "program", 0755);
    WriteDownload("QUILLET.EXE", "new program");
    for (const std::string& garbage : {std::string("garbage\n"), std::string("vigilo-journal 1\nclient 2\n"),
                                       std::string(5000, '\x01')}) {
        WriteFile(Journal(), garbage);
        EXPECT_EQ(Run({"/2"}), 5u);
        EXPECT_EQ(Visible(), (Files{{"quillet", "program"}}));
        EXPECT_FALSE(fs::exists(Journal()));
        ASSERT_EQ(SetAside().size(), 1u);
        EXPECT_EQ(ReadFile(client + "/" + SetAside()[0]), garbage);
        fs::remove(client + "/" + SetAside()[0]);
        // The next run has nothing to recover.
        EXPECT_EQ(Run({"/2"}), 0u);
    }
    // A later upgrade runs as usual.
    EXPECT_EQ(Run({"/2", "QUILLET.EXE"}), 0u);
    EXPECT_EQ(ReadFile(client + "/quillet"), "new program");
}

// A journal that reads but names files that are not there as it says
// (another installation's, or made up) proves nothing: no file is touched
// on its word, and it is set aside.
TEST_F(WatcherSigned, aForeignJournalChangesNoFileAndIsSetAside)
{
    WriteFile(client + "/quillet", "program", 0755);
    WriteFile(client + "/BACKUP_quillet", "what a stranger wants back", 0755);
    WriteFile(client + "/libZAVCommon.so", "library", 0755);
    const std::string h(64, 'b'), g(64, 'c');
    WriteFile(Journal(), "vigilo-journal 2\nclient 2\nphase replace\n"
                         "file replaced 1 7 " + h + " " + g + " QUILLET.EXE\n"
                         "file staged 0 7 " + h + " - libZAVCommon.so\nend\n");
    const Files before = Visible();
    EXPECT_EQ(Run({"/2"}), 5u);
    EXPECT_EQ(Visible(), before);
    EXPECT_FALSE(fs::exists(Journal()));
    EXPECT_EQ(SetAside().size(), 1u);
    EXPECT_EQ(Run({"/2"}), 0u);
    EXPECT_EQ(Visible(), before);
}

// The holding folder is where downloads are written: a journal there is
// only a file, never read.
TEST_F(WatcherSigned, aJournalPlantedInTheHoldingFolderIsNeverRead)
{
    WriteFile(client + "/quillet", "old program", 0755);
    WriteFile(client + "/libZAVCommon.so", "library", 0755);
    WriteDownload("QUILLET.EXE", "new program");
    const std::string h(64, 'b');
    WriteFile(Holding(".vigilo-journal"), "vigilo-journal 2\nclient 2\nphase replace\nfile replaced 0 7 " + h +
                                              " - libZAVCommon.so\nend\n");
    EXPECT_EQ(Run({"/2", "QUILLET.EXE"}), 0u);
    EXPECT_EQ(Visible(), (Files{{"quillet", "new program"},
                                {"BACKUP_quillet", "old program"},
                                {"libZAVCommon.so", "library"}}));
    EXPECT_EQ(Run({"/2", ".vigilo-journal"}), 1u);
    EXPECT_EQ(ReadFile(client + "/libZAVCommon.so"), "library");
}

}  // namespace
