// The table of our program file names: the names the upgrade tools use map
// to our files whatever their case, and back.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/program_names.h"

// Looks names up in the g_programNames table from both columns and then checks the table itself.
// The first two tests use names spelled out by hand, good and bad; the last walks every row, so a
// row added later is held to the same rules.
TEST(ProgramNames, upgradeNamesMapToOurFilesWhateverTheirCase)
{
    struct Case {
        const char* windowsName;
        const char* fileName;
        ProgramKind kind;
    } cases[] = {
        {"VIGILOB5.EXE", "vigilo", ProgramKind::Watcher},
        {"vigilob5.exe", "vigilo", ProgramKind::Watcher},
        {"Quillet.Exe", "quillet", ProgramKind::Client},
        {"QUILLET.EX_", "quillet.ex_", ProgramKind::ClientAside},
        {"portico.dll", "libPortico.so", ProgramKind::Library},
        {"ZAVCOMMON.DLL", "libZAVCommon.so", ProgramKind::Library},
        {"Plenary.exe", "plenary", ProgramKind::Installer},
        {"VCREDIST.EXE", "vcredist", ProgramKind::Installer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windowsName);
        const ProgramNameRow* row = FindProgramByWindowsName(c.windowsName);
        ASSERT_NE(row, nullptr);
        EXPECT_STREQ(row->fileName, c.fileName);
        EXPECT_EQ(row->kind, c.kind);
        EXPECT_STREQ(ProgramFileName(c.windowsName), c.fileName);
    }
    // Only the lookup ignores case: the result comes back in the table's own spelling.
    EXPECT_STREQ(ProgramWindowsName("LIBPORTICO.SO"), "portico.dll");
}

TEST(ProgramNames, foreignAndPartialNamesAreNotOurs)
{
    // A match must cover the whole name: a missing extension, a trailing blank or an extra first
    // letter each make it foreign.
    for (const char* name : {"", "QUILLET", "QUILLET.EXE ", "XQUILLET.EXE", "regsvr32.exe", "ZIVI.INF"})
        EXPECT_EQ(ProgramFileName(name), nullptr) << name;
    EXPECT_EQ(ProgramFileName(nullptr), nullptr);
    // A Windows name is not found through the file name column.
    EXPECT_EQ(FindProgramByFileName("quillet.exe"), nullptr);
}

TEST(ProgramNames, sevenClientProgramsJobListFirstEachWithItsAsideName)
{
    std::vector<const ProgramNameRow*> clients;
    for (std::size_t i = 0; i < g_programNames_count; ++i)
        if (g_programNames[i].kind == ProgramKind::Client) clients.push_back(&g_programNames[i]);
    ASSERT_EQ(clients.size(), 7u);
    EXPECT_STREQ(clients[0]->windowsName, "QUILLET.EXE");
    for (const ProgramNameRow* c : clients) {
        std::string aside = c->windowsName;
        // Swaps the last four characters: "QUILLET.EXE" has 11, so from position 7 it becomes
        // "QUILLET.EX_". A name shorter than four would make the position wrap round and replace
        // throw.
        aside.replace(aside.size() - 4, 4, ".EX_");
        const ProgramNameRow* row = FindProgramByWindowsName(aside.c_str());
        ASSERT_NE(row, nullptr) << aside;
        EXPECT_EQ(row->kind, ProgramKind::ClientAside);
        EXPECT_EQ(std::string(row->fileName), std::string(c->fileName) + ".ex_");
    }
    // No two rows share a name, in either column, whatever the case.
    std::set<std::string> seen[2];
    // Each column has its own set, so one name may stand in both columns but not twice in either;
    // insert reports false for a repeat.
    for (std::size_t i = 0; i < g_programNames_count; ++i)
        for (int column = 0; column < 2; ++column) {
            std::string lower = column ? g_programNames[i].fileName : g_programNames[i].windowsName;
            // The cast matters because tolower is undefined for negative char values.
            for (char& ch : lower) ch = char(tolower(static_cast<unsigned char>(ch)));
            EXPECT_TRUE(seen[column].insert(lower).second) << lower;
        }
}
