// Patchwell, the auto-upgrade client: what it gives its callers.  The
// connection class is in au_connection.h; the functions for programs
// without the framework (plain C linkage) are in patchwell_c.h.
#pragma once

#include "autoupgrade/au_connection.h"
#include "autoupgrade/patchwell_c.h"
#include "autoupgrade/patchwell_export.h"
#include "platform/cstring.h"
#include "platform/cstringarray.h"

// -1, 0 or 1 as version text a is lower than, equal to or higher than b,
// compared number by number (a missing number counts 0).
PATCHWELL_API int CompareVersionStrings(const char* a, const char* b);
// Nonzero for the codec's files, with their sub-folder of the client folder.
PATCHWELL_API int GetIsACodecFile(const char* name, CString& subFolder);
// Starts the upgrade watcher for the downloaded files (entries in double
// quotes); 1 when it was started.  A downloaded watcher is first checked
// against its signature and put in place of the old one (which is kept as
// its backup); one that cannot be trusted starts nothing.
PATCHWELL_API int SpawnUpgradeWatch(CStringArray& files, int clientType);
// Whether the client folder holds the journal of a watcher run that did
// not finish (it was killed, or the machine stopped).  A journal that
// cannot be read is set aside (kept, logged) and counts as none.
PATCHWELL_API int UpgradeJournalPresent();
// Starts the watcher with the client type only, so that it finishes the
// run its journal describes; 1 when it was started.
PATCHWELL_API int SpawnUpgradeWatchForRecovery(int clientType);
