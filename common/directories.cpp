// The installation's well-known folders and the creation of folder paths.
#include "common/directories.h"

#include "common/directories_table.h"
#include "common/registry.h"
#include "platform/file_api.h"
#include "platform/last_error.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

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
    if (::mkdir(NativeFileName(path.c_str()).c_str(), 0777) == 0) {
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

CString JoinRoot(const CString& root, const char* folder)
{
    if (folder == nullptr || *folder == '\0')
        return root;
    CString path = root;
    if (path.IsEmpty() || path[path.GetLength() - 1] != '/')
        path += '/';
    path += folder;
    return path;
}

} // namespace

CString GetZavInstallationRoot()
{
    // The environment's UTF-8 becomes the system's 8-bit text here, once;
    // the file layer turns it back when the folder is opened.
    const std::string env = SystemTextFromEnvironment("ORVANTA_ROOT");
    if (!env.empty())
        return CString(env.c_str());
    CRegistry reg(ZAV_REGISTRY_ROOT, HKEY_LOCAL_MACHINE, 0, 1);
    CString root;
    if (reg.GetOpened() && reg.GetValue(ZAV_INSTALLATION_ROOT_VALUE, root) && !root.IsEmpty())
        return root;
    return CString(ZAV_DEFAULT_INSTALLATION_ROOT);
}

CString GetZavDirectory(ZAV_DIR_TYPE kind)
{
    for (std::size_t i = 0; i < g_zavDirectories_count; ++i) {
        const ZavDirectoryEntry& e = g_zavDirectories[i];
        if (e.kind != kind)
            continue;
        if (*e.key == '\0')
            return JoinRoot(GetZavInstallationRoot(), e.folder);
        // Opened with create set and write access: a user who may not write
        // the machine-wide settings gets the default.
        CString keyPath = CString(ZAV_REGISTRY_ROOT) + "\\" + e.key;
        CRegistry reg(keyPath, HKEY_LOCAL_MACHINE, 1, 0);
        CString folder;
        if (reg.GetOpened() && reg.GetValue(e.value, folder))
            return folder;
        if (*e.defaultFolder == '\0')
            return CString();
        return JoinRoot(GetZavInstallationRoot(), e.defaultFolder);
    }
    return CString();
}

CString GetDirectoryToken(CString& rest, char separator)
{
    if (rest.IsEmpty())
        return CString();
    if (rest[0] == separator) {
        rest.Delete(0, 1);
        return CString();
    }
    const int at = rest.Find(separator);
    if (at < 0) {
        CString all = rest;
        rest.Empty();
        return all;
    }
    CString token = rest.Left(at);
    rest = rest.Mid(at + 1);
    return token;
}

int CreateTheDirectory(const char* path, long* error)
{
    long ignored = 0;
    long& err = error ? *error : ignored;
    err = 0;
    if (path == nullptr)
        return 0;
    // Both separators are taken; the elements are joined with '/'.
    CString rest(NativePath(path).c_str());
    CString prefix;
    CString first = GetDirectoryToken(rest, '/');
    CString directory;
    if (!first.IsEmpty()) {
        // A leading element (a drive such as C:, or a relative folder's first
        // element) stands as it is; the next element is the first folder.
        prefix = first;
        directory = GetDirectoryToken(rest, '/');
    } else if (!rest.IsEmpty() && rest[0] == '/') {
        // Two separators: a network path \\server\share.
        rest.Delete(0, 1);
        CString server = GetDirectoryToken(rest, '/');
        CString share = GetDirectoryToken(rest, '/');
        if (server.IsEmpty() || share.IsEmpty())
            return 0;
        prefix = "//" + server + "/" + share;
        directory = GetDirectoryToken(rest, '/');
    } else {
        directory = GetDirectoryToken(rest, '/');
    }
    prefix += '/';
    // A bare drive such as C: names no folder to make.
    if (!first.IsEmpty() && first.GetLength() == 2 && first[1] == ':' && directory.IsEmpty())
        return 1;
    if (first.IsEmpty() && directory.IsEmpty())
        return 1;
    if (!first.IsEmpty() && !(first.GetLength() == 2 && first[1] == ':')) {
        // A relative path: its first element is a folder as well.
        if (!MakeOneDirectory(first.GetString())) {
            err = static_cast<long>(GetLastError());
            if (err != static_cast<long>(ERROR_ALREADY_EXISTS))
                return 0;
        }
    }
    // A doubled separator gives an empty element; it is passed over, so
    // that the levels after it are made too and the answer 1 stays true.
    for (;;) {
        if (!directory.IsEmpty()) {
            prefix += directory;
            if (!MakeOneDirectory(prefix.GetString())) {
                err = static_cast<long>(GetLastError());
                if (err != static_cast<long>(ERROR_ALREADY_EXISTS))
                    return 0;
            }
            prefix += '/';
        }
        if (rest.IsEmpty())
            break;
        directory = GetDirectoryToken(rest, '/');
    }
    return 1;
}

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
    std::size_t start = 1;
    if (native.size() >= 3 && native[1] == ':' && IsSeparator(native[2]))
        start = 3;
    for (std::size_t i = start; i < native.size(); ++i) {
        if (native[i] == '/' && native[i - 1] != '/')
            MakeOneDirectory(native.substr(0, i));
    }
    std::string whole = native;
    while (whole.size() > 1 && whole.back() == '/')
        whole.pop_back();
    return MakeOneDirectory(whole) ? 1 : 0;
}

int IsUNCPath(char* path) { return path != nullptr && path[0] == '\\' ? 1 : 0; }
