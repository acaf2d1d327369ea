// Setting a file aside under a name that takes no earlier one's place.
#include "autoupgrade/set_aside.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/small_file.h"

namespace patchwell {

namespace {

// Tries the names "<path>.set-aside-<stamp>[-n]" with `place` (0 or the
// errno; EEXIST moves on to the next name).
template <class Place>
std::string PlaceAside(const std::string& path, Place place)
{
    const time_t now = ::time(nullptr);
    struct tm fields = {};
    ::gmtime_r(&now, &fields);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &fields);
    int error = EEXIST;
    for (int n = 0; n < 100 && error == EEXIST; ++n) {
        std::string aside = path + ".set-aside-" + stamp;
        if (n) aside += "-" + std::to_string(n);
        error = place(aside);
        if (error == 0) {
            SyncFolderOf(path);
            return aside;
        }
    }
    errno = error;
    return "";
}

// A second name for `path` that never replaces one: link() refuses an
// existing name; a link is linked itself, never what it points at.
int LinkAside(const std::string& path, const std::string& aside)
{
    return ::linkat(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), 0) == 0 ? 0 : errno;
}

}  // namespace

std::string SetAside(const std::string& path)
{
    return PlaceAside(path, [&](const std::string& aside) {
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return 0;
        if (errno != EINVAL && errno != ENOSYS) return errno;
        // A file system without the flag: a link, then the old name goes.
        const int error = LinkAside(path, aside);
        if (error == 0) ::unlink(path.c_str());
        return error;
    });
}

std::string SetAsideKeepingName(const std::string& path, bool* keptName)
{
    *keptName = false;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return "";
    if (S_ISDIR(st.st_mode)) return SetAside(path);
    const std::string aside = PlaceAside(path, [&](const std::string& name) { return LinkAside(path, name); });
    if (!aside.empty()) {
        *keptName = true;
        return aside;
    }
    // A file system without links.
    if (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS) return SetAside(path);
    return "";
}

void RemoveSetAsideLink(const std::string& aside)
{
    if (!aside.empty() && ::unlink(aside.c_str()) == 0) SyncFolderOf(aside);
}

}  // namespace patchwell
