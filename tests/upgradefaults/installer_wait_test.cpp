// The watcher waits for an installer however long it runs: one that runs
// for many intervals of a shortened note setting is neither killed nor
// left behind, and the status says that it still runs.
#include <chrono>

#include "support/watcher_fixture.h"

namespace {

class InstallerWait : public WatcherFixture {};

TEST_F(InstallerWait, anInstallerLongerThanManyNoteIntervalsIsWaitedForAndSaidToRun)
{
    const std::string marker = root + "/installer-done";
    const std::string errors = root + "/watcher-errors";
    WriteDownload("VCREDIST.EXE", "#!/bin/sh\nsleep 3\necho \"$*\" > '" + marker + "'\n", 0600);
    ::setenv("VIGILO_INSTALLER_NOTE_MS", "400", 1);
    const auto start = std::chrono::steady_clock::now();
    const DWORD code = Run({"-c", std::string("exec '") + ZAV_VIGILO_PATH + "' /2 VCREDIST.EXE 2>'" + errors + "'"},
                           "/bin/sh");
    ::unsetenv("VIGILO_INSTALLER_NOTE_MS");
    EXPECT_EQ(code, 0u);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    // It ran to its end, with its arguments, and the run went on after it.
    EXPECT_EQ(ReadFile(marker), "/q /r:n\n");
    const std::string said = ReadFile(errors);
    EXPECT_NE(said.find("runs; the upgrade waits for it to end."), std::string::npos) << said;
    EXPECT_NE(said.find("still runs"), std::string::npos) << said;
    EXPECT_NE(said.find("ended with 0."), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(Journal()));
    EXPECT_FALSE(fs::exists(Holding()));
}

}  // namespace
