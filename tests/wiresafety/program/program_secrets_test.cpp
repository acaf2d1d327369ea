// The job-list program keeps its secrets out of reach: its test build,
// started against the testserver program and logged on by its robot, is
// not dumpable, and the logon password stands nowhere in its memory
// outside the locked store, neither after the logon nor after the check-in
// thread has logged on again to a restarted server, nor while the box of a
// failed logon is up.
#include <unistd.h>

#include <algorithm>
#include <ostream>
#include <sstream>
#include <string>

#include "support/program_steps.h"
#include "process_memory.h"

namespace {

extern "C" char** environ;

const std::string kPassword = "Demo-Pass-7";

// The environment block as a started program receives it.
std::string EnvironmentBlock()
{
    std::string block;
    for (char** e = environ; *e; ++e) block.append(*e).push_back('\0');
    return block;
}

class ProgramSecrets : public ProgramSteps {
protected:
    // The password (the logon's, unless another is named) in the program's
    // memory: as bytes, in UTF-16LE (NTLM's form) and as wide characters
    // (the toolkit's strings).
    // The sanitizer's run time keeps a snapshot of the whole environment it
    // was started with (read before the program's first line): a copy that
    // stands inside such a whole block off the stack is the sanitizer's,
    // which the shipped program does not have.
    std::string CopiesOfThePassword(pid_t pid, const std::string& password = kPassword) const
    {
        const MemoryScan scan =
            FindInProcessMemory(pid, {password, WidenAscii(password, 2), WidenAscii(password, 4)});
        std::ostringstream text;
        if (!scan.opened) return "/proc/" + std::to_string(pid) + "/mem could not be opened";
        if (scan.bytesRead < (1u << 20)) text << "only " << scan.bytesRead << " bytes could be read\n";
        std::vector<MemoryHit> snapshots;
#if defined(__SANITIZE_ADDRESS__)
        snapshots = FindInProcessMemory(pid, {startedWith_}).hits;
        // The block the kernel gave the program is on its stack: that one is the program's to wipe.
        std::erase_if(snapshots, [](const MemoryHit& s) { return s.mapping.find("[stack]") != std::string::npos; });
#endif
        for (const MemoryHit& hit : scan.hits) {
            const bool sanitizers = std::any_of(snapshots.begin(), snapshots.end(), [&](const MemoryHit& s) {
                return hit.address >= s.address && hit.address < s.address + startedWith_.size();
            });
            if (!sanitizers)
                text << std::hex << hit.address << std::dec << " \"" << hit.around << "\" in " << hit.mapping << "\n";
        }
        return text.str();
    }
    std::string startedWith_;
};

TEST_F(ProgramSecrets, theStartedProgramIsNotDumpable)
{
    ProgramRun run;
    const unsigned long main = Start(run);
    ASSERT_NE(main, 0ul) << run.Text();
    const long said = run.Find("dumpable ");
    ASSERT_GE(said, 0) << run.Text();
    EXPECT_EQ(run.lines()[static_cast<size_t>(said)], "dumpable 0") << run.Text();
}

TEST_F(ProgramSecrets, thePasswordStandsNowhereInTheRunningProgramsMemory)
{
    // The program is not dumpable: only root may read its memory.
    if (::geteuid() != 0) GTEST_SKIP() << "reading another program's memory needs root";
    ASSERT_NE(kRobotLogon.find(":" + kPassword), std::string::npos);
    ASSERT_TRUE(Install("1.0.0.0"));
    ASSERT_TRUE(StartServer());
    setenv("PORTICO_DEMO_ANSWERS", kRobotLogon.c_str(), 1);
    // The server's setting of the demonstration password is no part of the
    // program's environment.
    unsetenv("ZAV_TESTSERVER_DEMO_PASSWORD");
    startedWith_ = EnvironmentBlock();
    ASSERT_NE(startedWith_.find(kPassword), std::string::npos);
    ProgramRun run;
    const bool launched = Launch(run);
    setenv("ZAV_TESTSERVER_DEMO_PASSWORD", kPassword.c_str(), 1);
    ASSERT_TRUE(launched);
    ASSERT_TRUE(run.WaitFor("status 0", 60000) && run.WaitFor("reportlist \"", 20000)) << run.Text();
    EXPECT_EQ(CopiesOfThePassword(run.pid()), "") << "after the logon";

    // The server goes away and comes back: the check-in thread logs on
    // again with what the locked store holds.
    size_t mark = run.lines().size();
    StopServer();
    ASSERT_TRUE(run.WaitFor("status -9", 60000, mark)) << run.Text();
    mark = run.lines().size();
    ASSERT_TRUE(StartServer());
    ASSERT_TRUE(run.WaitFor("status 0", 90000, mark)) << run.Text();
    EXPECT_EQ(CopiesOfThePassword(run.pid()), "") << "after logging on again";
}

// A logon the robot answers once: the box of its failure stays up.
struct FailedLogon {
    const char* name;
    const char* user;
    const char* password;
    const char* logged;  // the client log's line of the server's answer
};

void PrintTo(const FailedLogon& f, std::ostream* os) { *os << f.name; }

class FailedLogonSecrets : public ProgramSecrets, public ::testing::WithParamInterface<FailedLogon> {};

TEST_P(FailedLogonSecrets, thePasswordStandsNowhereWhileTheBoxIsUp)
{
    if (::geteuid() != 0) GTEST_SKIP() << "reading another program's memory needs root";
    const FailedLogon& f = GetParam();
    ASSERT_TRUE(Install("1.0.0.0"));
    ASSERT_TRUE(StartServer());
    setenv("PORTICO_DEMO_ANSWERS", (std::string("#28000=logon:") + f.user + ":" + f.password).c_str(), 1);
    unsetenv("ZAV_TESTSERVER_DEMO_PASSWORD");
    startedWith_ = EnvironmentBlock();
    ProgramRun run;
    const bool launched = Launch(run);
    setenv("ZAV_TESTSERVER_DEMO_PASSWORD", kPassword.c_str(), 1);
    ASSERT_TRUE(launched);
    // The robot writes the box out and leaves it open: no rule answers it.
    ASSERT_TRUE(run.WaitFor(" \"Error\" \"", 60000)) << run.Text();
    EXPECT_NE(ClientLog().find(f.logged), std::string::npos) << ClientLog();
    EXPECT_EQ(CopiesOfThePassword(run.pid(), f.password), "") << "while the box is up";
}

INSTANTIATE_TEST_SUITE_P(
    Logons, FailedLogonSecrets,
    ::testing::Values(FailedLogon{"wrongPassword", "demo", "Wrong-Pass-4", "Logging in user <demo> returns -307."},
                      // The server takes the password; the rights lack the program's.
                      FailedLogon{"userWithoutTheRight", "guest", "Visitor77", "Logging in user <guest> returns 0."}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
