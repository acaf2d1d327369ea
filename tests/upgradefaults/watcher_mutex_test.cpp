// The watcher's mutex exists from the making of its upgrade object (the
// first thing its window's constructor does) on, before any step runs, so
// a client started just after the watcher sees it and does not start.
#include "platform/handles.h"
#include "platform/named_mutex.h"
#include "watcher/vigilo_ui.h"
#include "watcher/vigilo_upgrade.h"
#include "support/watcher_fixture.h"

namespace {

class WatcherMutex : public WatcherFixture {};

bool WatcherMutexExists()
{
    HANDLE watcher = OpenMutexA(0, FALSE, "ZAVVigiloMutex");
    if (!watcher) return false;
    CloseHandle(watcher);
    return true;
}

TEST_F(WatcherMutex, existsFromTheWatchersMakingOnBeforeAnyStep)
{
    ASSERT_FALSE(WatcherMutexExists());
    vigilo::VigiloOptions options;
    options.clientFolder = client;
    options.clientType = 2;
    options.names = {"QUILLET.EXE"};
    vigilo::StderrUi ui;
    {
        vigilo::CVigiloUpgrade upgrade(options, ui);
        EXPECT_TRUE(WatcherMutexExists()) << "no mutex before the first step";
        // A second watcher made now ends at its first step.
        vigilo::CVigiloUpgrade second(options, ui);
        while (second.Step()) {
        }
        EXPECT_EQ(second.ExitCode(), vigilo::kExitOtherWatcher);
    }
    EXPECT_FALSE(WatcherMutexExists());
}

}  // namespace
