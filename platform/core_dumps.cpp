/*
 * Clears the kernel's dumpable flag and reports success by reading it back.
 */
#include "platform/core_dumps.h"

#include <sys/prctl.h>

bool MakeProcessNonDumpable()
{
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    return !IsProcessDumpable();
}

bool IsProcessDumpable()
{
    // A failed query gives -1, which counts as dumpable.
    return ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0;
}
