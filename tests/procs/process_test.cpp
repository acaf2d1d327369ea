// Child processes: arguments arrive as given, the folder is the one named,
// a detached child outlives its parent in a session of its own, a waited
// child is held to its time limit and terminated, and programs are never
// looked up by a bare name.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/last_error.h"
#include "platform/process.h"
#include "platform/wait.h"
#include "procs/procs_support.h"
#include "support/recorded_arguments.h"

namespace {

// Runs real programs through StartProcess and RunProcess and checks the codes they give, the time
// they take and what the child leaves behind. Where evidence must come from the child, it writes a
// file into a TempFolder and the test reads it back once the child has ended or signalled that it
// is ready. StartProcess hands out a handle to wait on, query and close, while RunProcess waits
// for the child itself and gives only its exit code. Descendants that no handle covers are
// followed by pid, through ProcessGone and getsid.
std::vector<std::string> RecordedArgs(const std::string& file) { return RecordedItems(ReadWholeFile(file)); }

} // namespace

TEST(ChildProcess, argumentsArriveUnchangedInTheNamedFolder)
{
    TempFolder dir;
    const std::string out = dir / "args";
    // Each item would change if a shell or a joined command line came in between: blanks would
    // split, $HOME expand, *.wav match files and the empty argument vanish.
    const std::vector<std::string> tricky = {"with blanks  two", "\"quoted\" 'single'", "-leading-dash",
                                             "$HOME;rm -rf x|`id`", "", "*.wav"};
    std::vector<std::string> argv = {ZAV_PROCS_RECORDER, out};
    argv.insert(argv.end(), tricky.begin(), tricky.end());
    DWORD code = 99;
    ASSERT_EQ(RunProcess(argv, dir.path(), 0, 10000, &code), 0u);
    EXPECT_EQ(code, 0u);
    // The recorder leaves out its own first argument, the output path, and adds the working folder
    // last.
    std::vector<std::string> expected = tricky;
    expected.push_back("cwd=" + dir.path());
    EXPECT_EQ(RecordedArgs(out), expected);
}

TEST(ChildProcess, refusesWhatItCannotStartWithTheWindowsCode)
{
    TempFolder dir;
    WriteWholeFile(dir / "plain", "not a program");
    // Without any execute bit the start is refused even to root.
    chmod((dir / "plain").c_str(), 0644);
    // The last row needs the explicit length 3: from a bare literal the string would end at "a"
    // and be a valid argument.
    struct Case {
        std::vector<std::string> argv;
        std::string folder;
        DWORD code;
    } cases[] = {
        {{}, "", ERROR_INVALID_PARAMETER},
        {{"sh", "-c", "true"}, "", ERROR_BAD_PATHNAME},          // never the search path
        {{"./record_args.sh"}, "", ERROR_BAD_PATHNAME},
        {{dir / "missing"}, "", ERROR_FILE_NOT_FOUND},
        {{dir / "plain"}, "", ERROR_ACCESS_DENIED},
        {{dir.path()}, "", ERROR_ACCESS_DENIED},                 // a folder
        {{"/bin/true"}, dir / "no-such-folder", ERROR_DIRECTORY},
        {{"/bin/echo", std::string("a\0b", 3)}, "", ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argv.empty() ? "(empty)" : c.argv[0]);
        // Starts as a non-null value, so the null check below proves that a failed start clears
        // the handle.
        HANDLE h = reinterpret_cast<HANDLE>(1);
        EXPECT_EQ(StartProcess(c.argv, c.folder, 0, &h), c.code);
        EXPECT_EQ(GetLastError(), c.code);
        EXPECT_EQ(h, nullptr);
    }
}

TEST(ChildProcess, exitCodeIsStillActiveUntilTheChildEnds)
{
    HANDLE h = nullptr;
    ASSERT_EQ(StartProcess({"/bin/sleep", "30"}, "/", 0, &h), 0u);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(h, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(h, 100), WAIT_TIMEOUT);
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(TerminateProcess(h, 3));
    // sleep does not resist termination, so the call must return before the grace time is used up.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(PROCESS_TERMINATE_GRACE_MS));
    EXPECT_TRUE(GetExitCodeProcess(h, &code));
    EXPECT_EQ(code, 3u);
    CloseHandle(h);

    ASSERT_EQ(StartProcess({"/bin/sh", "-c", "exit 42"}, "/", 0, &h), 0u);
    EXPECT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(h, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);  // stays signalled
    EXPECT_TRUE(CloseHandle(h));
    // The closed handle is used on purpose: the wait must fail, not go on reporting the ended
    // child.
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(ChildProcess, waitedChildIsTerminatedAtItsLimitWithWhatItStarted)
{
    TempFolder dir;
    const std::string pidFile = dir / "grandchild";
    // The child starts a grandchild in the background; both go when the
    // limit passes, because the signal goes to the child's process group.
    std::string script = "sleep 30 & echo $! > '" + pidFile + "'; wait";
    // The final "wait" in the script keeps the shell alive for its 30 s grandchild; without it the
    // shell would exit at once and the 300 ms limit would never be reached.
    DWORD code = 0;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunProcess({"/bin/sh", "-c", script}, "/", 0, 300, &code), ERROR_TIMEOUT);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(code, ERROR_TIMEOUT);
    EXPECT_GE(took, std::chrono::milliseconds(300));
    EXPECT_LT(took, std::chrono::milliseconds(PROCESS_TERMINATE_GRACE_MS));
    pid_t grandchild = atoi(ReadWholeFile(pidFile).c_str());
    ASSERT_GT(grandchild, 0);
    // The grandchild is not a child of this process and cannot be waited for, so its end is
    // polled.
    EXPECT_TRUE(WaitUntil([&] { return ProcessGone(grandchild); }, 5000));
}

TEST(ChildProcess, childIgnoringTerminationIsKilledAfterTheGraceTime)
{
    TempFolder dir;
    const std::string ready = dir / "ready";
    HANDLE h = nullptr;
    // An ignored signal stays ignored across exec, so sleep disregards TERM too. The file is
    // touched after the trap is set; terminating before it appears could end the shell early.
    ASSERT_EQ(StartProcess({"/bin/sh", "-c", "trap '' TERM; touch '" + ready + "'; exec sleep 30"}, "/", 0, &h), 0u);
    ASSERT_TRUE(WaitUntil([&] { return access(ready.c_str(), F_OK) == 0; }, 10000));
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(TerminateProcess(h, 77));
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(PROCESS_TERMINATE_GRACE_MS - 50));
    EXPECT_LT(took, std::chrono::milliseconds(PROCESS_TERMINATE_GRACE_MS + 3000));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(h, &code));
    EXPECT_EQ(code, 77u);
    CloseHandle(h);
}

TEST(ChildProcess, detachedChildOutlivesItsParentInItsOwnSession)
{
    TempFolder dir;
    const std::string pidFile = dir / "pid";
    DWORD code = 1;
    ASSERT_EQ(RunProcess({ZAV_PROCS_HELPER, "detach", pidFile}, "/", 0, 20000, &code), 0u);
    ASSERT_EQ(code, 0u);  // the parent has ended
    pid_t child = atoi(ReadWholeFile(pidFile).c_str());
    ASSERT_GT(child, 0);
    EXPECT_FALSE(ProcessGone(child)) << "the detached child ended with its parent";
    // A session leader's session id equals its own pid.
    EXPECT_EQ(getsid(child), child);
    EXPECT_NE(getsid(child), getsid(0));
    kill(child, SIGKILL);
}

TEST(ChildProcess, waitForSeveralChildrenReportsTheFirstOrAll)
{
    HANDLE quick = nullptr, slow = nullptr;
    ASSERT_EQ(StartProcess({"/bin/sleep", "0.1"}, "/", 0, &quick), 0u);
    ASSERT_EQ(StartProcess({"/bin/sleep", "0.6"}, "/", 0, &slow), 0u);
    // The slow child comes first, so the quick one ending first must give index 1, its place in
    // the array and not its order of starting.
    HANDLE both[] = {slow, quick};
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 5000), WAIT_OBJECT_0 + 1);
    // About 0.1 s has passed and the slow child needs 0.6 s, so 100 ms is too short for both. The
    // next wait succeeds because the quick child, long ended, still counts as signalled.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 100), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 5000), WAIT_OBJECT_0);
    CloseHandle(quick);
    CloseHandle(slow);
}

TEST(ChildProcess, programsAreFoundOnThePathOnlyByPlainNames)
{
    EXPECT_EQ(FindProgramOnPath("sh").empty(), false);
    EXPECT_EQ(FindProgramOnPath("sh")[0], '/');
    // "/bin/sh" is refused for its slash though such a file exists; the last name has a good form
    // but matches nothing.
    for (const char* bad : {"", "../bin/sh", "/bin/sh", "-sh", "no-such-program-here"})
        EXPECT_EQ(FindProgramOnPath(bad), "") << bad;
}
