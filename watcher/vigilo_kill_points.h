// Crash-test points.  The shipped watcher has none.  The test build of the
// watcher (compiled with VIGILO_KILL_POINTS) counts the journal points it
// passes and kills itself with SIGKILL at the one numbered by
// VIGILO_KILL_AT, so a test can stop it after every journal write;
// VIGILO_KILL_AT=0 stops it just before its first journal is written.
#pragma once

namespace vigilo {
#ifdef VIGILO_KILL_POINTS
void KillPoint();
void KillPointBeforeJournal();
#else
inline void KillPoint() {}
inline void KillPointBeforeJournal() {}
#endif
}  // namespace vigilo
