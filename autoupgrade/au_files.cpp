// Files and folders of the upgrade: the client and holding folders and the
// local comparison.
#include "autoupgrade/au_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "autoupgrade/au_parse.h"
#include "autoupgrade/set_aside.h"
#include "common/directories.h"
#include "common/version_info.h"
#include "platform/runtime_dir.h"

namespace patchwell {

std::string ClientFolder()
{
    std::string folder;
    if (const char* env = std::getenv("ORVANTA_CLIENT_DIR"); env && *env) folder = env;
    else folder = GetProgramFolder();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

int OpenHoldingFolder(const std::string& clientFolder, std::string* setAside)
{
    const std::string path = clientFolder + "/" + kHoldingFolderName;
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode)) {
        // A file where the folder belongs (left by anyone): kept for the
        // administrator under another name, never written into or followed.
        const std::string aside = SetAside(path);
        if (setAside && !aside.empty()) *setAside = aside;
    }
    if (::lstat(path.c_str(), &st) != 0) {
        CreateDirectoryTree(path.c_str());
        // Still missing: the last level's own creation gives the cause.
        if (::lstat(path.c_str(), &st) != 0 && ::mkdir(path.c_str(), 0777) != 0) return -1;
    }
    // O_NOFOLLOW: a link put in the folder's place is never followed.
    return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

int OpenExistingHoldingFolder(const std::string& clientFolder)
{
    const std::string path = clientFolder + "/" + kHoldingFolderName;
    return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool FileExists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

namespace {

// Reads up to `size` bytes at `offset`; the count, or -1.
ssize_t ReadAt(int fd, unsigned char* buffer, size_t size, off_t offset)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, buffer + done, size - done, offset + off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += size_t(n);
    }
    return ssize_t(done);
}

}  // namespace

bool SameFileBytes(int fd, const std::string& path)
{
    const int other = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (other < 0) return false;
    struct stat a, b;
    bool same = ::fstat(fd, &a) == 0 && ::fstat(other, &b) == 0 && a.st_size == b.st_size;
    std::vector<unsigned char> x(65536), y(65536);
    for (off_t offset = 0; same && offset < a.st_size;) {
        const ssize_t n = ReadAt(fd, x.data(), x.size(), offset);
        const ssize_t m = ReadAt(other, y.data(), y.size(), offset);
        same = n > 0 && n == m && std::memcmp(x.data(), y.data(), size_t(n)) == 0;
        offset += n > 0 ? n : 0;
    }
    ::close(other);
    return same;
}

bool TimestampToTime(const _qdTIMESTAMP_STRUCT& s, time_t* t)
{
    if (s.year <= 0) return false;
    struct tm fields = {};
    fields.tm_year = s.year - 1900;
    fields.tm_mon = int(s.month) - 1;
    fields.tm_mday = s.day;
    fields.tm_hour = s.hour;
    fields.tm_min = s.minute;
    fields.tm_sec = s.second;
    *t = ::timegm(&fields);
    return true;
}

LocalComparison CompareLocalFile(const std::string& path, const _AutoUpgradePackageItem& item,
                                 const char* itemVersion)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? kLocalMissing : kItemNewer;
    struct stat st;
    const bool known = ::fstat(fd, &st) == 0;
    ::close(fd);
    _KPXFileVersionInfoRecord record{};
    int error = 0;
    if (GetKPXFileVersionInfo(path.c_str(), &record, &error) == -222) {
        // No version data: the item's modification time decides, both in GMT.
        time_t itemTime = 0;
        if (!known || !TimestampToTime(item.modified, &itemTime)) return kLocalCurrent;
        return itemTime > st.st_mtime ? kItemNewer : kLocalCurrent;
    }
    return CompareVersionTexts(record.version, itemVersion) < 0 ? kItemNewer : kLocalCurrent;
}

}  // namespace patchwell
