// The framework's demonstration program keeps the password out of reach:
// the framework makes it non-dumpable at its start, and once it is logged
// on (the server's rights record carries the administration password too)
// the password stands nowhere in its memory outside the locked store.
#include "support/demo_fixture.h"
#include "wiresafety/program/process_memory.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <sstream>

namespace {

extern "C" char** environ;

const std::string kPassword = "Secret1";
const char kAnswers[] = "#28000=logon:jdoe:Secret1|#26154=ok*";

std::string EnvironmentBlock()
{
    std::string block;
    for (char** e = environ; *e; ++e) block.append(*e).push_back('\0');
    return block;
}

class DemoSecrets : public DemoWorld {
protected:
    // The password's copies in the program's memory (bytes, UTF-16LE and
    // wide characters), less the sanitizer's snapshot of the environment
    // it was started with, which the shipped program does not have.
    std::string CopiesOfThePassword(pid_t pid, const std::string& startedWith) const
    {
        const MemoryScan scan =
            FindInProcessMemory(pid, {kPassword, WidenAscii(kPassword, 2), WidenAscii(kPassword, 4)});
        if (!scan.opened) return "/proc/" + std::to_string(pid) + "/mem could not be opened";
        std::ostringstream text;
        if (scan.bytesRead < (1u << 20)) text << "only " << scan.bytesRead << " bytes could be read\n";
        std::vector<MemoryHit> snapshots;
#if defined(__SANITIZE_ADDRESS__)
        snapshots = FindInProcessMemory(pid, {startedWith}).hits;
        std::erase_if(snapshots, [](const MemoryHit& s) { return s.mapping.find("[stack]") != std::string::npos; });
#endif
        for (const MemoryHit& hit : scan.hits) {
            const bool sanitizers = std::any_of(snapshots.begin(), snapshots.end(), [&](const MemoryHit& s) {
                return hit.address >= s.address && hit.address < s.address + startedWith.size();
            });
            if (!sanitizers)
                text << std::hex << hit.address << std::dec << " \"" << hit.around << "\" in " << hit.mapping << "\n";
        }
        return text.str();
    }
};

TEST_F(DemoSecrets, theFrameworkMakesTheProgramNotDumpable)
{
    ASSERT_TRUE(StartServer());
    ChildProcess child;
    ASSERT_TRUE(Launch(child, kAnswers));
    DemoRun run;
    ASSERT_TRUE(ReadUntil(child, run, "status 0", 30000)) << run.Text();
    EXPECT_TRUE(run.Has("dumpable 0")) << run.Text();
    EXPECT_FALSE(run.Has("dumpable 1")) << run.Text();
    child.Stop(SIGTERM);
}

TEST_F(DemoSecrets, thePasswordStandsNowhereInTheLoggedOnProgramsMemory)
{
    // The program is not dumpable: only root may read its memory.
    if (::geteuid() != 0) GTEST_SKIP() << "reading another program's memory needs root";
    ASSERT_TRUE(StartServer());
    ChildProcess child;
    ASSERT_TRUE(Launch(child, kAnswers));
    const std::string startedWith = EnvironmentBlock();
    ASSERT_NE(startedWith.find(kPassword), std::string::npos);
    DemoRun run;
    ASSERT_TRUE(ReadUntil(child, run, "status 0", 30000)) << run.Text();
    EXPECT_EQ(CopiesOfThePassword(child.pid(), startedWith), "");
    child.Stop(SIGTERM);
}

}  // namespace
