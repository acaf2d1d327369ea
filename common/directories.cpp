// The installation's well-known folders and the creation of folder paths.
#include "common/directories.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>

#include "platform/last_error.h"

namespace {

bool IsSeparator(char ch) { return ch == '\\' || ch == '/'; }

// The path as the file system takes it: backslashes become slashes.
std::string NativePath(const char* path)
{
    std::string native(path);
    for (char& ch : native)
        if (ch == '\\')
            ch = '/';
    return native;
}

// Creates one folder; true when it was created now.  The last error is set
// from the system's answer (ERROR_ALREADY_EXISTS for an existing folder).
bool MakeOneDirectory(const std::string& path)
{
    if (::mkdir(path.c_str(), 0777) == 0) {
        SetLastError(0);
        return true;
    }
    // A folder that is there already answers as Windows does (183), not
    // with the file-exists code of the errno map.
    if (errno == EEXIST)
        SetLastError(ERROR_ALREADY_EXISTS);
    else
        SetLastErrorFromErrno(errno);
    return false;
}

} // namespace

int CreateDirectoryTree(const char* path)
{
    if (path == nullptr || *path == '\0') {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    const std::string native = NativePath(path);
    // Skip the root ("/" or a drive such as "C:/") and create each level in
    // turn; an inner level that exists or cannot be made is passed over, the
    // last creation tells.
    size_t start = 1;
    if (native.size() >= 3 && native[1] == ':' && IsSeparator(native[2]))
        start = 3;
    for (size_t i = start; i < native.size(); ++i) {
        if (native[i] == '/' && native[i - 1] != '/')
            MakeOneDirectory(native.substr(0, i));
    }
    std::string whole = native;
    while (whole.size() > 1 && whole.back() == '/')
        whole.pop_back();
    return MakeOneDirectory(whole) ? 1 : 0;
}
