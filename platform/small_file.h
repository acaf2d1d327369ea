// Small files kept whole: a bookkeeping file (a state, a journal) read in
// one piece and replaced in one piece through a ReplacementFile, the sync
// of a folder after a change of its names, and a lock on a folder for the
// writers that read, change and write such a file.  Names are native paths.
#pragma once

#include "platform/export.h"

#include <cstddef>
#include <string>
#include <string_view>

// What a read found at the name.
enum class SmallFileRead {
    Read,        // a regular file, read whole
    Missing,     // nothing at the name
    NotRegular,  // a folder, a link (never followed), a device, a pipe...
    TooLarge,    // a regular file longer than the limit
    Failed,      // a regular file (or a name) that cannot be opened or read
};

// Reads the regular file at `path` whole (at most `limit` bytes) into
// *bytes; *error gets the errno of a failure (0 otherwise).  A pipe or a
// device is never opened for reading, so a read never waits.
ZAV_API SmallFileRead ReadSmallFile(const std::string& path, size_t limit, std::string* bytes, int* error = nullptr);

// Replaces the file at `path` by `bytes` (ReplacementFile: a part file of a
// unique name beside it, synced, renamed over it, the folder synced), with
// the permission bits `mode`: 0 or the errno.  What stands at the name is
// replaced only when it is a regular file or a link; a folder stays and
// the answer is EISDIR.
ZAV_API int WriteSmallFile(const std::string& path, std::string_view bytes, int mode);

// Removes the part files a ReplacementFile of the target `name` left in
// `folder` (a writer killed before its commit); how many.  Only for a
// caller that knows no writer of that target is at work.
ZAV_API int RemoveReplacementParts(const std::string& folder, const std::string& name);

// Syncs the folder `folder` (its names): true when it was synced.
ZAV_API bool SyncFolder(const std::string& folder);
// Syncs the folder that holds `path`.
ZAV_API bool SyncFolderOf(const std::string& path);

// An exclusive lock (flock) on a folder, held from the constructor until
// the destructor, between processes and between descriptors of one
// process.  The writers of a file of the folder that read, change and
// write it take it around all three, so that no write is lost; readers
// need none (every replacement is whole).
class ZAV_API FolderLock {
public:
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    // 0 when the lock is held, else the errno of the failure.
    int error() const { return m_error; }

private:
    int m_fd = -1;
    int m_error = 0;
};
