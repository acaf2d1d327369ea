// A program that holds a secret (a logon password, the process's NTLM
// credentials) keeps it out of core dumps and out of reach of another
// process of the same user: it is made non-dumpable at start-up, before
// any secret is read.  Root can still read it (ptrace capability).
#pragma once

#include "platform/export.h"

// Marks the calling process non-dumpable (no core file, /proc/PID/mem and
// ptrace closed to the same user).  True when the mark holds.
ZAV_API bool MakeProcessNonDumpable();

// True when the calling process is dumpable.
ZAV_API bool IsProcessDumpable();
