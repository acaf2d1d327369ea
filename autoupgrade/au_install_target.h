// The one rule for where an item of an upgrade lives in the client folder
// and whether it can be installed there, used by the auto-upgrade client
// (before anything is fetched) and by the watcher (before anything is
// replaced), so that neither offers what the other refuses.  The item's
// file is its program file name (a program or library of ours) in the
// client folder, or its name in the codec sub-folder "ziduzor" for a codec
// item; an existing entry is found whatever its case (an exact match
// first), so "DATA.BIN" is the installed "data.bin".  Refused: an empty
// item (nothing to install) and a destination folder that is not a folder
// (a plain file named "ziduzor").  Anything at the item's name but a file
// or a link to one (a folder, a device, a link to a folder) is not a
// target: the client never fetches an item for it; the watcher, which
// replaces only what the client fetched, meets one only when it came
// after the fetch, and then fails its copy and puts the old files back.
#pragma once

#include <cstdint>
#include <string>

namespace patchwell {

struct InstallTarget {
    bool refused = false;
    bool notAFile = false; // something other than a file stands at path
    std::string reason;    // why refused, or what stands there
    std::string path;      // the file the item is installed as
    bool exists = false;   // something stands there (the installed file)
};

// `size` is the item's size (the download's, for the watcher).
InstallTarget FindInstallTarget(const std::string& clientFolder, const std::string& name, uint64_t size);

// The entry of `folder` equal to `name` without regard to ASCII case (an
// exact match first, else the first in byte order), or "" when none.
std::string FindEntryNoCase(const std::string& folder, const std::string& name);

}  // namespace patchwell
