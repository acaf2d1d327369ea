// Files and folders of the upgrade: the client and holding folders and the
// local comparison.
#include "autoupgrade/au_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "autoupgrade/au_parse.h"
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

int OpenHoldingFolder(const std::string& clientFolder)
{
    const std::string path = clientFolder + "/" + kHoldingFolderName;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) CreateDirectoryTree(path.c_str());
    // O_NOFOLLOW: a link put in the folder's place is never followed.
    return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool FileExists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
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

void TimeToTimestamp(time_t t, _qdTIMESTAMP_STRUCT* s)
{
    struct tm fields = {};
    ::gmtime_r(&t, &fields);
    s->year = int16_t(fields.tm_year + 1900);
    s->month = uint16_t(fields.tm_mon + 1);
    s->day = uint16_t(fields.tm_mday);
    s->hour = uint16_t(fields.tm_hour);
    s->minute = uint16_t(fields.tm_min);
    s->second = uint16_t(fields.tm_sec);
    s->fraction = 0;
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
