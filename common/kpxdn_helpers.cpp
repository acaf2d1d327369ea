// The house-prefixed helpers.
#include "common/kpxdn_helpers.h"

#include "common/directories.h"
#include "platform/file_api.h"

#include <ctime>
#include <dirent.h>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace {

// Windows' wildcard match: '*' any run of characters, '?' any one.
bool WildcardMatch(std::string_view pattern, std::string_view name)
{
    // Only the latest star is remembered: starP is its place in the pattern, starN the end of the
    // run it covers so far. On a mismatch the star takes one more character and matching resumes
    // behind it. For *.txt against a.b.txt, the first point fits, b fails against t, and the star
    // grows to a.b before .txt fits.
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left over match an empty run, so abc* accepts abc; other leftover pattern text means
    // the name was too short.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// True when the path names at least one folder below its drive, root or
// network share, by the element rules of CreateTheDirectory.
bool HasDirectoryElement(const char* path)
{
    std::string_view rest = path;
    // The next element, as GetDirectoryToken takes it, with either
    // separator ending it.
    auto next = [&rest]() {
        size_t cut = 0;
        while (cut < rest.size() && !IsPathSeparator(rest[cut]))
            ++cut;
        std::string_view token = rest.substr(0, cut);
        // The last element has no separator behind it, and removing one more character than
        // remains would be undefined.
        rest.remove_prefix(cut < rest.size() ? cut + 1 : cut);
        return token;
    };
    if (rest.empty())
        return false;
    if (rest.size() > 1 && IsPathSeparator(rest[0]) && IsPathSeparator(rest[1])) {
        rest.remove_prefix(2);
        // The calls run left to right, taking the server and then the share. So \\srv\share ends
        // with no folder and gives false, while \\srv\share\a gives true.
        if (next().empty() || next().empty())
            return false; // server or share missing
        return !next().empty();
    }
    const std::string_view first = next(); // empty before a leading separator
    const bool drive = first.size() == 2 && first[1] == ':';
    if (!first.empty() && !drive)
        return true; // a relative path's first element is a folder itself
    return !next().empty();
}

struct tm LocalNow()
{
    const time_t now = std::time(nullptr);
    struct tm local {};
    // The reentrant form fills the caller's struct, so threads asking for the time do not share a
    // static buffer.
    localtime_r(&now, &local);
    return local;
}

} // namespace

int KPXDN_FileExists(const char* name)
{
    if (name == nullptr || *name == '\0')
        return 0;
    const std::string native = NativeFileName(name);
    const size_t slash = native.rfind('/');
    // A slash at position 0 is kept as the folder, so /x* searches the root; a name without a
    // slash searches the current folder.
    const std::string folder = slash == std::string::npos ? "." : native.substr(0, slash == 0 ? 1 : slash);
    const std::string pattern = slash == std::string::npos ? native : native.substr(slash + 1);
    // Only the last element is tested for wildcards; those in a folder name are taken literally.
    // Without any, stat answers directly, and a folder counts as existing too.
    if (pattern.find_first_of("*?") == std::string::npos) {
        struct stat info {};
        return ::stat(native.c_str(), &info) == 0 ? 1 : 0;
    }
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return 0;
    int found = 0;
    while (struct dirent* entry = ::readdir(dir)) {
        const std::string_view entryName = entry->d_name;
        // Every folder lists these two, so without the skip a pattern of * would be found even in
        // an empty folder.
        if (entryName == "." || entryName == "..")
            continue;
        if (WildcardMatch(pattern, entryName)) {
            found = 1;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

int KPXDN_CreateDirectory(const char* path)
{
    // CreateTheDirectory answers 1 for a bare drive or the root, where it makes nothing; this test
    // turns those into 0.
    if (path == nullptr || !HasDirectoryElement(path))
        return 0;
    long error = 0;
    return CreateTheDirectory(path, &error);
}

CString KPXDN_GetToken(CString& rest, char separator)
{
    return GetDirectoryToken(rest, separator);
}

CString KPXDN_Date()
{
    const struct tm local = LocalNow();
    char text[32];
    // strftime returns the length without the terminating zero, which is the count the CString is
    // given.
    const size_t length = std::strftime(text, sizeof text, "%m/%d/%Y", &local);
    return CString(text, static_cast<int>(length));
}

CString KPXDN_Time()
{
    // The clock is read anew here, so a date and a time fetched by separate calls around midnight
    // can belong to different days.
    const struct tm local = LocalNow();
    char text[32];
    const size_t length = std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return CString(text, static_cast<int>(length));
}

CString KPXDN_ResourceString(unsigned id)
{
    CString text;
    if (!text.LoadString(id))
        return CString();
    return text;
}

CString KPXDN_StringFromResourceAndContext(unsigned id, CString& context)
{
    CString text;
    // A missing id returns early, so the context never appears alone behind a blank.
    if (!text.LoadString(id))
        return CString();
    return text + " " + context;
}

CString KPXDN_StringFromResourceAndContext(unsigned id, unsigned long number)
{
    CString text;
    if (!text.LoadString(id))
        return CString();
    // The cast matches %u; where unsigned long has 64 bits only the low 32 are shown, so
    // 4294967297 prints as 1.
    text.AppendFormat(" %u", static_cast<unsigned>(number));
    return text;
}

void KPXDN_EnumAppNames(void (*callback)(const char* name))
{
    if (callback == nullptr)
        return;
    // Both calls finish before the function returns, so the callback needs to stay valid only that
    // long.
    callback("Server");
    callback("VR");
}
