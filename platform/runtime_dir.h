// The per-user folders that stand in for Windows' own: the run-time folder
// (named mutexes, local pipes and mailslots live there as files and sockets),
// the APPDATA folder, and the folder of the running program.
#pragma once

#include "platform/export.h"

#include <string>

// $XDG_RUNTIME_DIR/orvanta, else /tmp/orvanta-<uid>; created with mode 0700
// when missing.  A /tmp folder that belongs to another user or is open to
// others is refused.  Answers the folder without a trailing '/', or "" when
// it cannot be made safe.
ZAV_API std::string GetRuntimeFolder();

// APPDATA: the environment variable when set, else $XDG_DATA_HOME, else
// $HOME/.local/share; "" when none of these is known.  No trailing '/'.
ZAV_API std::string GetAppDataFolder();

// The folder of the running program's file, ending in '/'; "" when unknown.
ZAV_API std::string GetProgramFolder();
