// The watcher's readers of outside text: its command line and its journal.
#include <gtest/gtest.h>

#include "autoupgrade/au_journal.h"
#include "watcher/vigilo_command_line.h"
#include "watcher/vigilo_upgrade.h"

using namespace vigilo;

// Rows cover what is easy to get wrong: a pair of quotes around a name is stripped while a lone
// quote stays as a name, and digits too large for the number leave the type at 0 and keep the
// whole argument as a name.
TEST(VigiloCommandLine, takesTheClientTypeAndTheNamesInOrder)
{
    struct {
        std::vector<const char*> args;
        int type;
        std::vector<std::string> names;
    } cases[] = {
        {{"/2", "\"QUILLET.EXE\"", "portico.dll"}, 2, {"QUILLET.EXE", "portico.dll"}},
        {{"-24", "a b.dat"}, 24, {"a b.dat"}},
        {{"/2", "a", "/7"}, 7, {"a"}},                       // a later switch replaces an earlier one
        {{"/2", "-dash.dat", "/x", "/"}, 2, {"-dash.dat", "/x", "/"}},  // not digits: a name
        {{"/99999999999"}, 0, {"/99999999999"}},           // too big for a number
        {{}, 0, {}},
        {{"\""}, 0, {"\""}},
    };
    for (const auto& c : cases) {
        // The parser gets a full argument vector, so a program name has to stand first. It must be
        // skipped, since "vigilo" appears in none of the expected name lists.
        std::vector<const char*> argv{"vigilo"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // A fresh object for each row makes the type 0 and the empty list of the row without
        // arguments the starting values, not leftovers of an earlier parse.
        CVigiloCommandLineInfo info;
        info.ParseCommandLine(int(argv.size()), argv.data());
        EXPECT_EQ(info.m_nClientType, c.type);
        EXPECT_EQ(info.m_fileNames, c.names);
    }
}

// Numbers on both sides of the table must give a null pointer instead of reading outside it. The
// run test passes the same 28 as "/28" and expects exit code 4.
TEST(VigiloCommandLine, shortNameComesFromTheClientTable)
{
    EXPECT_STREQ(ClientShortName(0), "ZAVServer");
    EXPECT_STREQ(ClientShortName(2), "Docketry");
    EXPECT_EQ(ClientShortName(-1), nullptr);
    EXPECT_EQ(ClientShortName(28), nullptr);
}

TEST(VigiloJournal, roundTripsEveryStateAndPhase)
{
    Journal j;
    j.clientType = 24;
    j.phase = Phase::Installers;
    // Hashes are 64 lower-case hex digits. The third string holds the sixteen digits four times
    // over, so each digit has to survive the trip.
    const std::string a(64, 'a'), f(64, 'f'), mixed = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    // The rows carry the awkward values: a name with a blank in it, a size of 0, the largest
    // unsigned 64-bit size (one below the size the next test sees refused), and an empty old hash
    // that must come back empty.
    j.entries = {{"QUILLET.EXE", 12, FileState::Pending, false, a, ""},
                 {"two words.dat", 0, FileState::BackedUp, true, mixed, f},
                 {"ZIVI.INF", 18446744073709551615ull, FileState::Staged, true, f, a},
                 {"portico.dll", 7, FileState::Replaced, false, a, ""}};
    Journal back;
    ASSERT_TRUE(ParseJournal(FormatJournal(j), &back));
    EXPECT_EQ(back.clientType, 24);
    EXPECT_EQ(back.phase, Phase::Installers);
    // Stops the test on a wrong count, because the loop below indexes both lists up to 3.
    ASSERT_EQ(back.entries.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(back.entries[i].name, j.entries[i].name);
        EXPECT_EQ(back.entries[i].size, j.entries[i].size);
        EXPECT_EQ(back.entries[i].state, j.entries[i].state);
        EXPECT_EQ(back.entries[i].hadOld, j.entries[i].hadOld);
        EXPECT_EQ(back.entries[i].newHash, j.entries[i].newHash);
        EXPECT_EQ(back.entries[i].oldHash, j.entries[i].oldHash);
    }
}

// Each text breaks the format in one place and must be refused as a whole; the parser may not skip
// a bad line and go on with the rest.
TEST(VigiloJournal, refusesWhatItsWriterNeverWrites)
{
    // Version, client and phase records, complete except for the closing "end" line. Rows add file
    // records and the end to it, or show that it is refused without them.
    const char* head = "vigilo-journal 2\nclient 2\nphase replace\n";
    // The two hash columns of a file record, the download's hash and then "-" for no old file. The
    // trailing blank lets a row append the name directly, and a row that appends nothing has an
    // empty name.
    const std::string h(64, 'a'), hashes = h + " - ";
    const std::string cases[] = {
        "",
        std::string(head),                                        // no end
        std::string(head) + "end",                                // last line unterminated
        std::string(head) + "end \n",                             // a blank after the end word
        std::string(head) + "end\nfile pending 0 1 " + hashes + "a\n",  // after the end
        "vigilo-journal 1\nclient 2\nphase replace\nend\n",       // another version
        std::string(head) + "file done 0 1 " + hashes + "a\nend\n",     // unknown state
        std::string(head) + "file pending 2 1 " + hashes + "a\nend\n",  // bad flag
        std::string(head) + "file pending 0 -1 " + hashes + "a\nend\n", // bad size
        std::string(head) + "file pending 0 18446744073709551616 " + hashes + "a\nend\n",  // size overflows
        std::string(head) + "file pending 0 01 " + hashes + "a\nend\n", // padded number
        std::string(head) + "file pending 0 1 " + hashes + "../a\nend\n",  // not a plain name
        std::string(head) + "file pending 0 1 " + hashes + ".hidden\nend\n",
        std::string(head) + "file pending 0 1 " + hashes + "\nend\n",
        std::string(head) + "file pending 0 1 a\nend\n",               // no hashes
        std::string(head) + "file pending 0 1 - - a\nend\n",           // no hash of the download
        std::string(head) + "file pending 0 1 " + h.substr(1) + " - a\nend\n",  // a hash cut short
        std::string(head) + "file pending 0 1 " + std::string(64, 'A') + " - a\nend\n",  // upper case
        std::string(head) + "file pending 0 1 " + h + " x a\nend\n",   // a bad old hash
        "vigilo-journal 2\nclient 2\nclient 3\nphase replace\nend\n",  // repeated record
        "vigilo-journal 2\nclient x\nphase replace\nend\n",
        std::string(head) + "phase cleanup\nend\n",
    };
    for (const std::string& text : cases) {
        Journal j;
        EXPECT_FALSE(ParseJournal(text, &j)) << text;
    }
}

TEST(VigiloJournal, plainNamesOnly)
{
    // Single dots, blanks and bytes outside ASCII are allowed inside a name.
    for (const char* good : {"QUILLET.EXE", "a b.dat", "x.y.z", "é.txt"}) EXPECT_TRUE(IsPlainName(good)) << good;
    // Two dots in a row are refused even in the middle of a name, and so are both kinds of slash,
    // a leading dash or dot, and control characters. A newline in a name would also split its
    // journal line in two.
    for (const char* bad : {"", ".", "..", "../x", "x..y", "a/b", "a\\b", "-r", ".journal", "a\nb", "a\x7f"})
        EXPECT_FALSE(IsPlainName(bad)) << bad;
    // One character more than the 255 bytes that common Linux file systems allow for a name.
    EXPECT_FALSE(IsPlainName(std::string(256, 'a')));
}
