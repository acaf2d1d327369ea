// Finding files (platform/file_find.h).  Names are compared in their
// Windows-1252 form with the Windows-1252 case mapping, as the system's
// texts are kept.
#include "platform/file_find.h"

#include "platform/codepage.h"
#include "platform/last_error.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The state of one search behind a HANDLE. FindFirstFileA fills entries completely before it
// registers the object, and FindNextFileA only hands them out, so changes in the folder during the
// search do not show. next is the index of the entry to give next; when it equals entries.size()
// the search is over.
class FindObject : public HandleObject {
public:
    std::vector<WIN32_FIND_DATAA> entries;
    size_t next = 0;
};

// Expects Windows-1252 texts, where one byte is one character; only then do equal sizes and a
// byte-by-byte comparison decide the match.
bool SameNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ToLower1252(a[i]) != ToLower1252(b[i])) return false;
    return true;
}

bool Match(const char* name, const char* pattern)
{
    // Iterative '*' matching with one back-track point.
    const char* star = nullptr;
    // star is the last '*' seen and resume the place in the name where its run currently ends. On
    // a mismatch the run grows by one character and the rest of the pattern is tried again. For
    // "a.b.ex_" and "*.ex_", the first dot matches, 'b' fails against 'e', and the run grows until
    // it covers "a.b". Going back to the last '*' is enough, because a longer run for an earlier
    // one would only leave less of the name.
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || (*pattern && ToLower1252(*pattern) == ToLower1252(*name))) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    // The name is used up here, so the pattern matches only if nothing but '*' was left of it.
    return *pattern == 0;
}

// The names of a folder's entries (native), sorted; false when the folder
// cannot be read.
bool ListFolder(const std::string& folder, std::vector<std::string>* names, int* err)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        *err = errno;
        return false;
    }
    while (dirent* e = readdir(dir)) names->push_back(e->d_name);
    closedir(dir);
    // readdir promises no order. The search results and the choice in FindFileNoCase depend on
    // this one, which goes by bytes: "README" comes before "Readme" because 'E' (0x45) is below
    // 'e' (0x65).
    std::sort(names->begin(), names->end());
    return true;
}

// Builds one search entry from a native name. False means that the entry is to be skipped, not
// that the search failed: the name does not fit, or statx gave no answer, as for a symbolic link
// whose target is gone.
bool Fill(const std::string& folder, const std::string& native, WIN32_FIND_DATAA* out)
{
    const std::string name = Cp1252FromUtf8(native);
    if (name.size() >= MAX_PATH) return false;
    std::memset(out, 0, sizeof *out);
    std::memcpy(out->cFileName, name.c_str(), name.size() + 1);
    struct statx sx {};
    const std::string path = folder + "/" + native;
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
    auto ft = [](const statx_timestamp& t) { return FileTimeFromTimespec(timespec{time_t(t.tv_sec), long(t.tv_nsec)}); };
    DWORD attributes = 0;
    if (S_ISDIR(sx.stx_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (!(sx.stx_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
    // A leading dot marks a hidden file, except for the entries "." and "..", which stand for
    // folders.
    if (native.size() > 1 && native[0] == '.' && native != "..") attributes |= FILE_ATTRIBUTE_HIDDEN;
    out->dwFileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
    // Not every file system records a creation time; when the mask lacks STATX_BTIME, the
    // modification time stands in.
    out->ftCreationTime = ft((sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime);
    out->ftLastAccessTime = ft(sx.stx_atime);
    out->ftLastWriteTime = ft(sx.stx_mtime);
    out->nFileSizeHigh = DWORD(sx.stx_size >> 32);
    out->nFileSizeLow = DWORD(sx.stx_size & 0xFFFFFFFFu);
    return true;
}

} // namespace

bool MatchesFilePattern(const char* name, const char* pattern)
{
    return name && pattern && Match(name, pattern);
}

HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data)
{
    if (!pattern || !*pattern || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::string native = NativeFileName(pattern);
    const size_t slash = native.rfind('/');
    // The folder part is opened exactly as written, and only the last element is matched without
    // regard to case. "data\*.ini" gives folder "data" and wanted "*.ini"; a pattern without a
    // separator searches the current folder.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : native.substr(0, slash);
    const std::string wanted = Cp1252FromUtf8(slash == std::string::npos ? native : native.substr(slash + 1));
    std::vector<std::string> names;
    int err = 0;
    if (!ListFolder(folder, &names, &err)) {
        SetLastError(err == ENOENT || err == ENOTDIR ? ERROR_PATH_NOT_FOUND : WinErrorFromErrno(err));
        return INVALID_HANDLE_VALUE;
    }
    auto find = std::make_shared<FindObject>();
    for (const std::string& n : names) {
        if (!Match(Cp1252FromUtf8(n).c_str(), wanted.c_str())) continue;
        WIN32_FIND_DATAA entry;
        if (Fill(folder, n, &entry)) find->entries.push_back(entry);
    }
    if (find->entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *data = find->entries[0];
    // Entry 0 has just been handed out, so FindNextFileA goes on with entry 1.
    find->next = 1;
    SetLastError(0);
    return RegisterHandle(find);
}

BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data)
{
    auto object = LookupHandleAs<FindObject>(find);
    if (!object || !data) {
        SetLastError(object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (object->next >= object->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *data = object->entries[object->next++];
    return TRUE;
}

BOOL FindClose(HANDLE find)
{
    // The look-up by type comes first, so that a handle of another kind is refused here instead of
    // being closed.
    if (!LookupHandleAs<FindObject>(find)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return CloseHandle(find);
}

std::string FindFileNoCase(const char* name)
{
    if (!name || !*name) return "";
    const std::string native = NativeFileName(name);
    struct stat st {};
    if (stat(native.c_str(), &st) == 0) return native;
    // Walk the path from its start, each element found whatever its case.
    std::string resolved = native[0] == '/' ? "" : ".";
    size_t pos = native[0] == '/' ? 1 : 0;
    while (pos <= native.size()) {
        size_t end = native.find('/', pos);
        if (end == std::string::npos) end = native.size();
        const std::string element = native.substr(pos, end - pos);
        pos = end + 1;
        if (element.empty() || element == ".") continue;
        const std::string folder = resolved.empty() ? "/" : resolved;
        const std::string exact = resolved + "/" + element;
        // An element that exists as written is taken without listing its folder. lstat also
        // accepts a symbolic link whose target is missing.
        if (element == ".." || lstat(exact.c_str(), &st) == 0) {
            resolved = exact;
            continue;
        }
        std::vector<std::string> names;
        int err = 0;
        if (!ListFolder(folder, &names, &err)) return "";
        const std::string wanted = Cp1252FromUtf8(element);
        auto it = std::find_if(names.begin(), names.end(),
                               [&](const std::string& n) { return SameNoCase(Cp1252FromUtf8(n), wanted); });
        if (it == names.end()) return "";
        resolved += "/" + *it;
    }
    if (native[0] != '/' && resolved.rfind("./", 0) == 0) resolved = resolved.substr(2);
    return resolved;
}
