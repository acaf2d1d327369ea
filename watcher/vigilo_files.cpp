// The watcher's file helpers (see vigilo_files.h).
#include "watcher/vigilo_files.h"

#include "platform/replace_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace vigilo {

// Finds, copies and compares files for the watcher. CopyBeside reads the source's mode, owner and
// times, has WriteCopy fill a temporary file with them, and lets RenameInto put it in place, so
// the target name never shows a half-written copy. The copying functions return 0 or an errno
// value.
std::string FindNameNoCase(const std::string& folder, const std::string& name)
{
    struct stat st;
    if (::lstat((folder + "/" + name).c_str(), &st) == 0) return name;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return "";
    std::string found;
    while (dirent* e = ::readdir(dir)) {
        // The smallest name in byte order wins, so the result doesn't depend on directory order:
        // for "readme", "README" is taken before "Readme".
        if (::strcasecmp(e->d_name, name.c_str()) == 0 && (found.empty() || found > e->d_name)) found = e->d_name;
    }
    ::closedir(dir);
    return found;
}

int WriteCopy(const std::string& from, const std::string& temp, const CopyLook& look, uint64_t* copied)
{
    *copied = 0;
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0) return errno;
    ::unlink(temp.c_str());
    // O_EXCL makes the open fail if the name exists again after the unlink; 0600 keeps the data
    // private until the final mode is set.
    int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    int error = 0;
    std::vector<char> buffer(65536);
    for (;;) {
        ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = errno;
            break;
        }
        if (n == 0) break;
        if (!WriteAll(out, buffer.data(), size_t(n))) {
            error = errno;
            break;
        }
        *copied += uint64_t(n);
    }
    ::close(in);
    // Owner first: changing the owner clears the set-id bits that the mode
    // may then give back.
    if (!error && look.setOwner && ::fchown(out, look.uid, look.gid) != 0 && errno != EPERM) error = errno;
    if (!error && ::fchmod(out, look.mode & 07777) != 0) error = errno;
    // The times come after the last write, which would change them again.
    if (!error && ::futimens(out, look.times) != 0) error = errno;
    // The data must reach the disk before the caller renames the file over the target.
    if (!error && ::fsync(out) != 0) error = errno;
    if (::close(out) != 0 && !error) error = errno;
    if (error) ::unlink(temp.c_str());
    return error;
}

int RenameInto(const std::string& temp, const std::string& to)
{
    if (::rename(temp.c_str(), to.c_str()) != 0) return errno;
    SyncFolderOf(to);
    return 0;
}

int CopyBeside(const std::string& from, const std::string& to)
{
    struct stat st;
    if (::stat(from.c_str(), &st) != 0) return errno;
    CopyLook look;
    look.mode = st.st_mode;
    look.setOwner = true;
    look.uid = st.st_uid;
    look.gid = st.st_gid;
    look.times[0] = st.st_atim;
    look.times[1] = st.st_mtim;
    const size_t slash = to.rfind('/');
    // The same folder keeps the rename within one file system: "/a/b.txt" goes through
    // "/a/.b.txt.vigilo-part". Without a slash, npos + 1 is 0 and the folder part is empty.
    const std::string temp = to.substr(0, slash + 1) + "." + to.substr(slash + 1) + ".vigilo-part";
    uint64_t copied = 0;
    if (int error = WriteCopy(from, temp, look, &copied)) return error;
    if (int error = RenameInto(temp, to)) {
        ::unlink(temp.c_str());
        return error;
    }
    return 0;
}

bool SameBytes(const std::string& a, const std::string& b)
{
    int fa = ::open(a.c_str(), O_RDONLY | O_CLOEXEC), fb = ::open(b.c_str(), O_RDONLY | O_CLOEXEC);
    bool same = fa >= 0 && fb >= 0;
    std::vector<char> ba(65536), bb(65536);
    while (same) {
        ssize_t na = ::read(fa, ba.data(), ba.size());
        // At the end of a, one more byte is asked of b: with 5 and 7 bytes, the second round gives
        // 0 and 1, so they differ.
        ssize_t nb = na > 0 ? ::read(fb, bb.data(), size_t(na)) : ::read(fb, bb.data(), 1);
        if (na < 0 || nb < 0 || na != nb) same = false;
        else if (na == 0) break;
        else same = std::equal(ba.begin(), ba.begin() + na, bb.begin());
    }
    if (fa >= 0) ::close(fa);
    if (fb >= 0) ::close(fb);
    return same;
}

}  // namespace vigilo
