// The one way a file is replaced: the new contents go to a part file of a
// unique name beside the target (created with O_EXCL and O_NOFOLLOW, mode
// 0600 while it is written), are written whole and synced, and the part
// file is renamed over the target; the folder is synced after the rename.
// After a kill -9 the target is the old file or the new one, never a torn
// one, and on every failure the old file is left as it was and the part
// file is removed.  Names are native paths (NativeFileName for the
// system's text).  A link standing at the target's name is replaced by the
// new file, never followed.
#pragma once

#include "platform/export.h"

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

// Writes all `size` bytes, retrying short and interrupted writes: true, or
// false with errno set (EIO for a write that made no progress).
ZAV_API bool WriteAll(int fd, const void* data, size_t size);
// The same at `offset` (pwrite); the file offset is not moved.
ZAV_API bool WriteAllAt(int fd, const void* data, size_t size, off_t offset);

// The new file's permissions: the replaced file's, or for a new file what
// the umask leaves of 0666, as a file the user creates gets.
constexpr int kKeepModeOrUmask = -1;

class ZAV_API ReplacementFile {
public:
    // `mode`: the new file's exact permission bits, or kKeepModeOrUmask.
    // With keepOwner the new file gets the replaced file's owner and group
    // where this process may give them (the owner as root, a group it
    // belongs to); otherwise it belongs to this process.
    explicit ReplacementFile(std::string target, int mode = kKeepModeOrUmask, bool keepOwner = true);
    // The target `name` (a plain name) in the open folder `folderFd`, which
    // is duplicated, not taken.
    ReplacementFile(int folderFd, std::string name, int mode = kKeepModeOrUmask, bool keepOwner = true);
    // A part file not committed is removed.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Creates the part file: 0 or the errno (ENOENT or ENOTDIR for a
    // missing folder).
    int Open();
    // The part file's descriptor while it is open (-1 otherwise): for a
    // writer that seeks, cuts or sets times itself.
    int fd() const { return m_fd; }
    // The part file's path while it is open, for a writer that can only
    // open a file by name (the toolkit's); empty for a folder given by
    // descriptor.
    std::string PartPath() const;
    // Appends bytes: 0 or the errno.
    int Write(const void* data, size_t size);
    int Write(std::string_view bytes) { return Write(bytes.data(), bytes.size()); }
    // Gives the file its owner and mode, syncs it and renames it over the
    // target (with replace false an existing target stays and the answer
    // is EEXIST), then syncs the folder.  0 or the errno; on failure the
    // part file is gone and the target is as it was.  Without `sync` the
    // file and folder are left to the system to write: a reader and a kill
    // still meet the old file or the new one, but a power failure may lose
    // it; only for files that cost nothing to lose (test equipment's seed).
    int Commit(bool replace = true, bool sync = true);
    // Removes the part file; the target is not touched.
    void Abandon();

private:
    int OpenFolder();

    std::string m_folder;   // the folder's path, when given by path
    std::string m_name;     // the target's name in the folder
    std::string m_part;     // the part file's name in the folder, once made
    int m_folderFd = -1;
    int m_fd = -1;
    int m_mode;
    bool m_keepOwner;
    mode_t m_umaskMode = 0644;  // 0666 as the umask leaves it
};

// The start of every part file's name of the target `name`: "." and the
// name (its first 240 bytes), ".part-"; eight hex digits follow.
ZAV_API std::string ReplacementPartPrefix(const std::string& name);

// Replaces `target` by `bytes` as above: 0 or the errno.
ZAV_API int ReplaceFileContents(const std::string& target, std::string_view bytes, int mode = kKeepModeOrUmask,
                                bool keepOwner = true);
