// The server-path mount table in the registry.
#include "common/server_paths.h"

#include "platform/codepage.h"
#include "platform/registry_api.h"

#include <string>
#include <vector>

// Resolves a server path by splitting it, finding its share among the registry values of this key,
// and joining the remaining elements to the folder stored there. Paths of any other form bypass
// the table.
const char* const ZAV_SERVER_PATHS_KEY = "SOFTWARE\\Orvanta\\Sonvale\\Server Paths";

// Each index is read only after the one before it proved non-zero, so a short string is not read
// past its end. "\\server" alone passes here and fails later in MapServerPath for want of a share.
bool IsServerPath(const char* path)
{
    return path && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/') &&
           path[2] != '\0' && path[2] != '\\' && path[2] != '/';
}

namespace {

std::string LowerAscii(std::string text)
{
    for (char& ch : text)
        ch = ToLower1252(ch);
    return text;
}

// The elements of a path, split at either separator.
std::vector<std::string> PathElements(const std::string& path)
{
    std::vector<std::string> parts;
    std::string part;
    for (char ch : path) {
        if (ch == '\\' || ch == '/') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += ch;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

} // namespace

DWORD MapServerPath(const char* path, std::string* local)
{
    if (!IsServerPath(path)) {
        if (local)
            *local = path ? path : "";
        return 0;
    }
    std::vector<std::string> parts = PathElements(path);
    if (parts.size() < 2)
        return ERROR_PATH_NOT_FOUND;
    // Only the elements after the share are checked; a ".." among them would climb out of the
    // mapped folder.
    for (size_t i = 2; i < parts.size(); ++i)
        if (parts[i] == "..")
            return ERROR_PATH_NOT_FOUND;
    // Both sides of the comparison get one spelling: "//SRV/Jobs/a" gives "\\srv\jobs".
    const std::string share = LowerAscii("\\\\" + parts[0] + "\\" + parts[1]);
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, ZAV_SERVER_PATHS_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return ERROR_PATH_NOT_FOUND;
    std::string folder;
    for (DWORD index = 0;; ++index) {
        char name[512];
        DWORD nameSize = sizeof name;
        BYTE data[4096];
        DWORD dataSize = sizeof data - 1;
        DWORD type = 0;
        if (RegEnumValue(key, index, name, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS)
            break;
        std::string mapped(name, nameSize);
        while (!mapped.empty() && (mapped.back() == '\\' || mapped.back() == '/'))
            mapped.pop_back();
        if (type == REG_SZ && LowerAscii(mapped) == share) {
            folder.assign(reinterpret_cast<const char*>(data), dataSize);
            // The stored data may count its terminating zero, which would otherwise sit in the
            // middle of the joined path.
            while (!folder.empty() && folder.back() == '\0')
                folder.pop_back();
            break;
        }
    }
    RegCloseKey(key);
    if (folder.empty())
        return ERROR_PATH_NOT_FOUND;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::string result = folder;
    // With the folder "/data/jobs", "\\srv\jobs\a\b.txt" becomes "/data/jobs/a/b.txt".
    for (size_t i = 2; i < parts.size(); ++i)
        result += "/" + parts[i];
    if (local)
        *local = result;
    return 0;
}
