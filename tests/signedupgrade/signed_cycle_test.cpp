// Signed upgrades from end to end, as real processes on a display: the
// installed demonstration program against the test server's package store,
// signatures made by the real minisign tool, the real watcher.  A signed
// upgrade installs and restarts; each hostile form (no signature, the file
// altered on its way, another key, another item's or version's signature, a
// shell script as a newer program) installs nothing, runs nothing, and the
// program goes on with its version after saying so once; the watcher's own
// update is verified; items with a hidden or control-character name
// change no file; a journal that cannot be read never stops a start.
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>

#include "support/versioned_binary.h"
#include "support/cycle_fixture.h"

namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;

const char kUntrustedBox[] = "not signed with a key this computer trusts";
// The robot's answers with the box of files not installed.
const std::string kSignedAnswers = std::string("not signed with a key=ok|") + kAnswers;

class SignedCycle : public UpgradeCycleWorld {
protected:
    std::string Clients() const { return packages_ + "/ZAV/Clients"; }
    void Line(const std::string& folder, const std::string& line)
    {
        fs::create_directories(folder);
        std::ofstream(folder + "/manifest.tsv", std::ios::app) << line << '\n';
    }
    // The program of version 1.0.1.0 offered, signed; its bytes.
    std::string OfferNewProgram()
    {
        EXPECT_TRUE(WriteProgram(root_ + "/new-quillet", "1.0.1.0"));
        const std::string fresh = ReadBytes(root_ + "/new-quillet");
        Offer("QUILLET.EXE", "1.0.1.0", false, fresh);
        return fresh;
    }
    // The watcher the program left ends well, and the installation is the
    // old one with the new program and its backup.
    void ExpectNewProgramInPlace(const Files& old, const std::string& fresh, const std::string& what)
    {
        const int status = WaitForWatcher(40000);
        ASSERT_TRUE(WIFEXITED(status)) << "watcher status " << status << "\n" << DescribeWatchers();
        EXPECT_EQ(WEXITSTATUS(status), 0);
        Files expected = old;
        expected["BACKUP_quillet"] = old.at("quillet");
        expected["quillet"] = fresh;
        EXPECT_TRUE(Snapshot() == expected) << what;
    }
    // A start that must run the installed program as it is: it logs on,
    // ends of itself, fetches nothing into place and starts no watcher.
    void ExpectNormalStart(const ClientRun& run, const Files& old, const std::string& when)
    {
        ASSERT_TRUE(run.ended) << when << "\n" << run.Text();
        EXPECT_EQ(run.Result(), 0) << when << "\n" << run.Text();
        EXPECT_TRUE(run.Has("version <1.0.0.0>")) << when << "\n" << run.Text();
        EXPECT_TRUE(run.Has("window 28000")) << when << ": no logon\n" << run.Text();
        EXPECT_FALSE(run.Has("Spawning vigilo")) << when << "\n" << run.Text();
        EXPECT_FALSE(WatcherProcessExists()) << when;
        EXPECT_TRUE(Snapshot() == old) << when << ": the installation changed";
    }
};

TEST_F(SignedCycle, aSignedUpgradeIsInstalledAndTheNewProgramRunsWithoutItsSignature)
{
    Install("1.0.0.0", ZAV_VIGILO_PATH);
    const Files old = Snapshot();
    const std::string fresh = OfferNewProgram();
    ASSERT_TRUE(StartServer());

    ClientRun first = Start(kAnswers);
    ASSERT_TRUE(first.ended) << first.Text();
    EXPECT_EQ(first.Result(), -12) << first.Text();
    EXPECT_TRUE(first.Has("brought back <\"QUILLET.EXE\">")) << first.Text();
    EXPECT_FALSE(first.Has("minisig\">")) << "a signature is never listed for the watcher\n" << first.Text();
    ExpectNewProgramInPlace(old, fresh, "the new program and its backup, nothing else");
    EXPECT_FALSE(Exists(Holding())) << "downloads, signatures or journal left";

    ClientRun again = Start(kAnswers);
    ASSERT_TRUE(again.ended) << again.Text();
    EXPECT_EQ(again.Result(), 0) << again.Text();
    EXPECT_TRUE(again.Has("version <1.0.1.0>")) << again.Text();
    EXPECT_FALSE(again.Has("brought back")) << again.Text();
}

// What a hostile server may send in place of a signed program.
struct HostileCase {
    const char* name;
    const char* logged;  // the reason in the client log
};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

class SignedCycleHostile : public SignedCycle, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(SignedCycleHostile, installsNothingRunsNothingAndTheProgramGoesOnWithItsVersion)
{
    Install("1.0.0.0", ZAV_VIGILO_PATH);
    const Files old = Snapshot();
    // The reviewer's attack: a two-line shell script as a newer program.
    const std::string ran = root_ + "/script-ran";
    const std::string script = "#!/bin/sh\ntouch '" + ran + "'\n";
    const std::string kind = GetParam().name;
    WriteBytes(Clients() + "/QUILLET.EXE", script);
    Line(Clients(), "QUILLET.EXE\t9.9.9.9\t0\t-\t-\t-\tQUILLET.EXE" + std::string(kind == "altered" ? "\tflip" : ""));
    UpgradeSigner other;
    ASSERT_TRUE(other.Create(root_ + "/stranger"));
    const std::string file = Clients() + "/QUILLET.EXE";
    if (kind == "altered" || kind == "another key" || kind == "another version" || kind == "another item") {
        const UpgradeSigner& by = kind == "another key" ? other : signer_;
        if (kind == "another item") {
            // These very bytes, signed as another item of the package.
            ASSERT_TRUE(by.SignWithComment(file, Clients() + "/portico.dll.minisig",
                                           UpgradeSigner::Comment("portico.dll", "9.9.9.9")));
            Line(Clients(), "QUILLET.EXE.minisig\t9.9.9.9\t0\t-\t-\t-\tportico.dll.minisig");
        } else {
            ASSERT_TRUE(by.Sign(file, "QUILLET.EXE", kind == "another version" ? "1.0.1.0" : "9.9.9.9"));
            Line(Clients(), "QUILLET.EXE.minisig\t9.9.9.9\t0\t-\t-\t-");
        }
    }
    ASSERT_TRUE(StartServer());

    ClientRun first = Start(kSignedAnswers);
    ExpectNormalStart(first, old, kind);
    EXPECT_EQ(LinesWith(first, kUntrustedBox), 1) << "told once, in plain words\n" << first.Text();
    EXPECT_TRUE(first.Has("QUILLET.EXE v9.9.9.9 is not installed: " + std::string(GetParam().logged)))
        << first.Text();
    EXPECT_FALSE(Exists(Holding("QUILLET.EXE")));
    EXPECT_FALSE(Exists(ran)) << "the server's script ran";

    // The next start is refused again, and runs the program as it is.
    ClientRun second = Start(kSignedAnswers);
    ExpectNormalStart(second, old, kind + ", again");
    EXPECT_FALSE(Exists(ran)) << "the server's script ran";
}

INSTANTIATE_TEST_SUITE_P(
    Forms, SignedCycleHostile,
    ::testing::Values(HostileCase{"missing", "it has no signature"},
                      HostileCase{"altered", "the file is not what was signed"},
                      HostileCase{"another key", "it is signed with a key this computer does not trust"},
                      HostileCase{"another version", "the signature belongs to another file or version"},
                      HostileCase{"another item", "the signature belongs to another file or version"}),
    [](const ::testing::TestParamInfo<HostileCase>& form) {
        std::string name;
        for (const char* p = form.param.name; *p; ++p)
            if (*p != ' ') name += *p;
        return name;
    });

TEST_F(SignedCycle, theWatchersOwnUpdateIsPutInPlaceOnlyWhenItsSignatureVerifies)
{
    Install("1.0.0.0", ZAV_VIGILO_PATH);
    const Files old = Snapshot();
    const std::string self = packages_ + "/AutoUpgradeInterface2/Patchwell";
    fs::create_directories(self);
    ASSERT_TRUE(CopyBinaryWithVersion(ZAV_VIGILO_PATH, self + "/VIGILOB5.EXE", "2.0.0.0"));
    const std::string fresh = ReadBytes(self + "/VIGILOB5.EXE");
    ASSERT_FALSE(fresh == old.at("vigilo"));
    UpgradeSigner other;
    ASSERT_TRUE(other.Create(root_ + "/stranger"));
    // First made with another key: nothing is put in place, nothing runs.
    ASSERT_TRUE(other.Sign(self + "/VIGILOB5.EXE", "VIGILOB5.EXE", "2.0.0.0"));
    Line(self, "VIGILOB5.EXE\t2.0.0.0\t0\t2030-01-01 00:00:00\t-\t-");
    Line(self, "VIGILOB5.EXE.minisig\t2.0.0.0\t0\t-\t-\t-");
    ASSERT_TRUE(StartServer());
    ClientRun refused = Start(kSignedAnswers);
    ExpectNormalStart(refused, old, "the watcher signed with another key");
    EXPECT_TRUE(refused.Has("VIGILOB5.EXE v2.0.0.0 is not installed")) << refused.Text();

    // Signed by the packager: the new watcher replaces the old one, which
    // is kept as its backup; the program must restart.
    ASSERT_TRUE(signer_.Sign(self + "/VIGILOB5.EXE", "VIGILOB5.EXE", "2.0.0.0"));
    ClientRun taken = Start(kAnswers);
    ASSERT_TRUE(taken.ended) << taken.Text();
    EXPECT_EQ(taken.Result(), -12) << taken.Text();
    EXPECT_TRUE(taken.Has("interface software has been updated")) << taken.Text();
    Files expected = old;
    expected["vigilo"] = fresh;
    expected["BACKUP_vigilo"] = old.at("vigilo");
    EXPECT_TRUE(Snapshot() == expected) << "the new watcher and its backup";
    EXPECT_FALSE(Exists(Holding("VIGILOB5.EXE")));
    EXPECT_FALSE(Exists(Holding("VIGILOB5.EXE.minisig")));
}

TEST_F(SignedCycle, itemsWithHiddenOrControlCharacterNamesChangeNoFile)
{
    Install("1.0.0.0", ZAV_VIGILO_PATH);
    const Files old = Snapshot();
    const std::string fresh = OfferNewProgram();
    // The planted journal names the installation's files as replaced, to
    // have them "rolled back" away; the items are required, so fetched
    // were they taken.
    const std::string planted = "vigilo-journal 2\nclient 2\nphase replace\nfile replaced 0 7 " + std::string(64, 'b') +
                                " - libZAVCommon.so\nfile replaced 0 7 " + std::string(64, 'c') + " - QUILLET.EXE\nend\n";
    WriteBytes(Clients() + "/planted-journal", planted);
    Line(Clients(), ".vigilo-journal\t1.0.0.0\t1\t-\t-\t-\tplanted-journal");
    ASSERT_TRUE(signer_.Sign(Clients() + "/planted-journal", ".vigilo-journal", "1.0.0.0"));
    Line(Clients(), ".vigilo-journal.minisig\t1.0.0.0\t1\t-\t-\t-\tplanted-journal.minisig");
    WriteBytes(Clients() + "/bell", "a bell");
    Line(Clients(), "bell\\x07.dat\t1.0.0.0\t1\t-\t-\t-\tbell");
    ASSERT_TRUE(StartServer());

    ClientRun first = Start(kAnswers);
    ASSERT_TRUE(first.ended) << first.Text();
    EXPECT_EQ(first.Result(), -12) << first.Text();
    EXPECT_TRUE(first.Has("has no plain file name; refused")) << first.Text();
    EXPECT_FALSE(Exists(Holding(".vigilo-journal")));
    // The watcher keeps its own journal there while it works: looked at
    // once it has ended.
    ExpectNewProgramInPlace(old, fresh, "only the signed program changed");
    EXPECT_FALSE(Exists(install_ + "/.vigilo-journal")) << "nothing planted in the client folder";
}

TEST_F(SignedCycle, aGarbageJournalInPlaceNeverStopsTheProgram)
{
    Install("1.0.0.0", ZAV_VIGILO_PATH);
    const Files old = Snapshot();
    WriteBytes(install_ + "/.vigilo-journal", "this is not a journal\n\x01\x02");
    ASSERT_TRUE(StartServer());
    ClientRun run = Start(kAnswers);
    ASSERT_TRUE(run.ended) << run.Text();
    EXPECT_EQ(run.Result(), 0) << run.Text();
    EXPECT_TRUE(run.Has("window 28000")) << "no logon\n" << run.Text();
    EXPECT_TRUE(run.Has("cannot be read; it is set aside as")) << run.Text();
    EXPECT_FALSE(run.Has("An interrupted upgrade")) << run.Text();
    EXPECT_FALSE(WatcherProcessExists());
    // Kept for the administrator, out of the way.
    Files now = Snapshot();
    bool kept = false;
    for (auto it = now.begin(); it != now.end();) {
        if (it->first.rfind(".vigilo-journal.set-aside-", 0) == 0) {
            kept = it->second == "this is not a journal\n\x01\x02";
            it = now.erase(it);
        } else {
            ++it;
        }
    }
    EXPECT_TRUE(kept) << "the journal was not kept";
    EXPECT_TRUE(now == old) << "the installation changed";
    ClientRun again = Start(kAnswers);
    ASSERT_TRUE(again.ended) << again.Text();
    EXPECT_EQ(again.Result(), 0) << again.Text();
}

}  // namespace
