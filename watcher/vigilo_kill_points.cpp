// The test build's kill points (see vigilo_kill_points.h); empty otherwise.
#include "watcher/vigilo_kill_points.h"

#ifdef VIGILO_KILL_POINTS
#include <signal.h>

#include <cstdlib>

namespace vigilo {
void KillPoint()
{
    static int passed = 0;
    const char* at = std::getenv("VIGILO_KILL_AT");
    if (at && std::atoi(at) == ++passed) ::raise(SIGKILL);
}

void KillPointBeforeJournal()
{
    const char* at = std::getenv("VIGILO_KILL_AT");
    if (at && *at == '0' && at[1] == 0) ::raise(SIGKILL);
}
}  // namespace vigilo
#endif
