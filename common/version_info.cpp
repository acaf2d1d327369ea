// Version information of program files and of version texts.
#include "common/version_info.h"
#include "common/tmv_error.h"

#include "platform/last_error.h"
#include "platform/version_resource.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kVersionInfoFailed = -222;
constexpr const char* kCopyrightKey = "\\StringFileInfo\\040904b0\\LegalCopyright";
constexpr const char* kFileVersionKey = "\\StringFileInfo\\040904b0\\FileVersion";
constexpr std::size_t kMaxText = 100;

// A number as strtol reads it, clamped to int, and where its text ends.
struct ReadNumberResult {
    int value;
    const char* end;
};

// With no digits at p, strtol gives 0 and end equals p, so the caller goes on from the same place.
ReadNumberResult ReadNumber(const char* p)
{
    char* end = nullptr;
    long value = std::strtol(p, &end, 10);
    // long can be wider than int, and a plain cast would turn a large number into an unrelated
    // one.
    if (value > INT_MAX)
        value = INT_MAX;
    if (value < INT_MIN)
        value = INT_MIN;
    return {static_cast<int>(value), end};
}

// Reads the three numbers of a version text into the record; answers how
// many were found (a number missing leaves those before it in place).
int ParseVersionNumbers(const char* text, _KPXFileVersionInfoRecord* record)
{
    const char* p = text;
    // Skips any prefix, so "v2.5.1" is read from the 2.
    while (*p && !std::isdigit(static_cast<unsigned char>(*p)))
        ++p;
    if (*p == '\0')
        return 0;
    int32_t* const fields[] = {&record->major, &record->minor, &record->third};
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            // Looks for the next point from where the last number ended, passing over anything
            // between: "2.5 beta.7" gives 2, 5 and 7. For "2.5" no second point is found, so the
            // answer is 2 and the third field keeps its old value.
            p = std::strchr(p, '.');
            if (p == nullptr)
                return i;
            ++p;
        }
        const ReadNumberResult number = ReadNumber(p);
        *fields[i] = number.value;
        p = number.end;
    }
    return 3;
}

void CopyVersionText(const char* text, _KPXFileVersionInfoRecord* record)
{
    // strnlen stops at the limit, so longer text is cut to 100 characters and the zero still lands
    // inside the array.
    const std::size_t n = strnlen(text, kMaxText);
    std::memcpy(record->version, text, n);
    record->version[n] = '\0';
}

// The version block of a file, or the system's code.
DWORD LoadVersionBlock(const char* file, std::vector<char>& block)
{
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSize(file, &handle);
    // A size of 0 means there is no version data to read; the system's code must be fetched before
    // another call replaces it.
    if (size == 0)
        return GetLastError();
    block.assign(size, '\0');
    if (!GetFileVersionInfo(file, handle, size, block.data()))
        return GetLastError();
    return ERROR_SUCCESS;
}

// A text value of the block when it is there, not empty and shorter than
// 100 characters.
const char* UsableText(const std::vector<char>& block, const char* key)
{
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValue(block.data(), key, &value, &length) || value == nullptr)
        return nullptr;
    // The text lies inside the block, so the returned pointer is good for as long as the vector
    // lives unchanged.
    const char* text = static_cast<const char*>(value);
    const std::size_t n = strnlen(text, kMaxText);
    // strnlen answers 100 for anything of that length or longer, so this refuses long text instead
    // of cutting it.
    if (n == 0 || n >= kMaxText)
        return nullptr;
    return text;
}

} // namespace

int GetKPXFileVersionInfo(const char* file, _KPXFileVersionInfoRecord* record, int* error)
{
    int ignored = 0;
    // Lets the code below write err without testing the pointer each time.
    int& err = error ? *error : ignored;
    if (record == nullptr) {
        err = 0;
        return kVersionInfoFailed;
    }
    std::vector<char> block;
    const DWORD rc = LoadVersionBlock(file, block);
    if (rc != ERROR_SUCCESS) {
        err = static_cast<int>(rc);
        return kVersionInfoFailed;
    }
    // The data was read, so the failures from here on concern its content and are reported with
    // code 0, which VersionErrorText words separately.
    err = 0;
    const char* copyright = UsableText(block, kCopyrightKey);
    if (copyright == nullptr)
        return kVersionInfoFailed;
    std::strcpy(record->copyright, copyright);
    const char* version = UsableText(block, kFileVersionKey);
    if (version == nullptr)
        return kVersionInfoFailed;
    CopyVersionText(version, record);
    if (ParseVersionNumbers(record->version, record) != 3)
        return kVersionInfoFailed;
    return 0;
}

CString VersionErrorText(int error)
{
    CString text;
    if (error == 0) return CString("0 (the version data has no usable copyright or version)");
    CString system;
    // Going through unsigned keeps a negative code within 32 bits: -1 becomes 4294967295, not a
    // 64-bit value that GetOSErrorString would refuse to look up.
    GetOSErrorString(static_cast<unsigned long>(static_cast<unsigned>(error)), system);
    text.Format("%d (%s)", error, system.GetString());
    return text;
}

long GetUnparsedFileVersionInfo(const char* file, CString& version)
{
    std::vector<char> block;
    const DWORD rc = LoadVersionBlock(file, block);
    if (rc != ERROR_SUCCESS)
        return static_cast<long>(rc);
    void* value = nullptr;
    UINT length = 0;
    // A block without this key still answers 0 and leaves version unchanged, so set it to empty
    // beforehand to notice that case.
    if (VerQueryValue(block.data(), kFileVersionKey, &value, &length) && value != nullptr)
        version = static_cast<const char*>(value);
    return 0;
}

int StringToKPXVersion(const char* text, _KPXFileVersionInfoRecord* record)
{
    if (text == nullptr || record == nullptr)
        return 0;
    CopyVersionText(text, record);
    // The text is copied before it is read, so on a result of 0 the record still holds the new
    // text and the numbers found so far.
    return ParseVersionNumbers(record->version, record) == 3 ? 1 : 0;
}

int CompareVersionNumbers(_KPXFileVersionInfoRecord* a, _KPXFileVersionInfoRecord* b)
{
    // A null record gives the same answer as equal versions.
    if (a == nullptr || b == nullptr)
        return 0;
    const int32_t left[3] = {a->major, a->minor, a->third};
    const int32_t right[3] = {b->major, b->minor, b->third};
    // The first number that differs decides, compared as a number and not as text: 2.10.0 is
    // higher than 2.9.5 because 10 is above 9.
    for (int i = 0; i < 3; ++i) {
        if (left[i] < right[i])
            return -1;
        if (left[i] > right[i])
            return 1;
    }
    return 0;
}
