// The watcher's file work on POSIX calls: names found whatever their case,
// and copies written beside their target, synced and renamed over it, so a
// kill leaves the target old or new, never torn.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

// SyncFolderOf: the folder sync after a change of names.
#include "platform/small_file.h"

namespace vigilo {

// The entry of `folder` equal to `name` without regard to ASCII case (an
// exact match first), or "" when none.  Only names are compared: the
// folder itself is used as it stands.
std::string FindNameNoCase(const std::string& folder, const std::string& name);

// What a copy is given besides the bytes.
struct CopyLook {
    mode_t mode = 0644;
    bool setOwner = false;
    uid_t uid = 0;
    gid_t gid = 0;
    struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};  // access, modification
};

// Copies `from` to `temp` (created anew, synced), with the look given.
// The watcher's part files are not ReplacementFiles: the watcher runs alone
// (its mutex), a staged copy must outlive a kill until the journal puts it
// in place, and a later run removes what a killed one left, so every part
// file has a fixed name that the journal implies.
// errno-style code, 0 on success; `*copied` is the byte count.
int WriteCopy(const std::string& from, const std::string& temp, const CopyLook& look, uint64_t* copied);
// Renames `temp` over `to` and syncs the folder; 0 or the errno.
int RenameInto(const std::string& temp, const std::string& to);
// WriteCopy to a part file beside `to`, then RenameInto.  The copy takes
// the source's mode, owner and times.
int CopyBeside(const std::string& from, const std::string& to);
// Whether two files hold the same bytes.
bool SameBytes(const std::string& a, const std::string& b);

}  // namespace vigilo
