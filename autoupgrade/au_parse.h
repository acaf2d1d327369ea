// What the auto-upgrade client reads from the server's answers, as plain
// functions of the bytes: the items of a package block (count held to the
// block's room, names terminated within their field and checked to be
// plain file names), the answer to one block of a download, version texts
// compared by their counts, then number by number, and the signed
// versions of the replay bar in their own total order.  Header-only so
// that the fuzz targets run exactly this code.
#pragma once

#include <strings.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "autoupgrade/au_interface.h"
#include "autoupgrade/au_plain_name.h"

namespace patchwell {

inline constexpr char kRequiredMark[] = "REQUIRED!";
inline constexpr size_t kRequiredMarkLength = sizeof kRequiredMark - 1;

// The number of items a block really describes: never more than it holds.
inline uint32_t PackageItemCount(const _AutoUpgradePackageBlock& block)
{
    return block.count < ZAV_AU_MAX_PACKAGE_ITEMS ? block.count : ZAV_AU_MAX_PACKAGE_ITEMS;
}

enum class ItemVerdict {
    Use,      // name, version and the required mark read
    Skip,     // "." or "..": not a file
    Refused,  // a name that cannot be a file name here
};

struct PackageItem {
    std::string name;     // without the required mark
    std::string version;
    bool required = false;
    uint32_t size = 0;
};

// A text field ends within its bytes, or it is not a text.
inline bool FieldText(const char* field, size_t width, std::string* out)
{
    const void* end = std::memchr(field, 0, width);
    if (!end) return false;
    out->assign(field, size_t(static_cast<const char*>(end) - field));
    return true;
}

inline ItemVerdict ReadPackageItem(const _AutoUpgradePackageItem& raw, PackageItem* item)
{
    std::string name;
    if (!FieldText(raw.name, sizeof raw.name, &name)) return ItemVerdict::Refused;
    if (name == "." || name == "..") return ItemVerdict::Skip;
    item->required = name.compare(0, kRequiredMarkLength, kRequiredMark) == 0;
    if (item->required) name.erase(0, kRequiredMarkLength);
    if (!IsPlainItemName(name)) return ItemVerdict::Refused;
    if (!FieldText(raw.version, sizeof raw.version, &item->version)) return ItemVerdict::Refused;
    item->name = name;
    item->size = raw.size;
    return ItemVerdict::Use;
}

// One block of a download: the call succeeded and the count lies within
// the block asked for and within what the item has left.
inline bool BlockAnswerValid(long result, uint32_t count, uint32_t asked, uint64_t received, uint64_t itemSize)
{
    return result == 0 && count <= asked && received + count <= itemSize;
}

// Up to four decimal numbers separated by '.', as "%d.%d.%d.%d" reads
// them (leading blanks and a sign allowed); the count read.  `whole` (when
// given) tells whether the text is a version and nothing else: every
// number fits 32 bits and nothing but blanks follows the last one read.
inline int ReadVersionNumbers(const char* text, int64_t numbers[4], bool* whole = nullptr)
{
    for (int i = 0; i < 4; ++i) numbers[i] = 0;
    if (whole) *whole = false;
    if (!text) return 0;
    const char* p = text;
    const char* afterLast = p;
    int n = 0;
    bool fits = true;
    while (n < 4) {
        while (*p == ' ' || *p == '\t') ++p;
        bool negative = false;
        if (*p == '+' || *p == '-') negative = *p++ == '-';
        if (*p < '0' || *p > '9') break;
        int64_t v = 0;
        while (*p >= '0' && *p <= '9') {
            if (v < 1000000000000LL) v = v * 10 + (*p - '0');
            ++p;
        }
        v = negative ? -v : v;
        if (v > INT32_MAX || v < INT32_MIN) fits = false;
        numbers[n++] = v;
        afterLast = p;
        if (n == 4 || *p != '.') break;
        ++p;
    }
    p = afterLast;
    while (*p == ' ' || *p == '\t') ++p;
    if (whole) *whole = fits && *p == 0;
    return n;
}

// -1, 0 or 1 as version a is lower than, equal to or higher than b.  Three
// numbers against four is lower; other
// differing counts, or fewer than three numbers, compare equal: nothing is
// known of them.  Otherwise number by number.  A text that is not wholly a
// version (a number past 32 bits, text after the last number) is never
// lower or higher than another.
inline int CompareVersionTexts(const char* a, const char* b)
{
    int64_t x[4], y[4];
    bool wholeA = false, wholeB = false;
    const int nx = ReadVersionNumbers(a, x, &wholeA);
    const int ny = ReadVersionNumbers(b, y, &wholeB);
    if (!wholeA || !wholeB) return 0;
    if (nx == 3 && ny == 4) return -1;
    if (nx != ny || nx < 3) return 0;
    for (int i = 0; i < nx; ++i) {
        if (x[i] < y[i]) return -1;
        if (x[i] > y[i]) return 1;
    }
    return 0;
}

// The replay bar's version texts: 1 to 4 whole numbers of at most
// 2147483647, digits only, separated by single dots (no sign, blank or
// suffix).  The fields read (missing ones 0) and their count; 0, with
// every field 0, for a text that is not one.
inline int ReadSignedVersion(std::string_view text, int64_t fields[4])
{
    const auto refuse = [fields] {
        for (int f = 0; f < 4; ++f) fields[f] = 0;
        return 0;
    };
    refuse();
    int n = 0;
    size_t i = 0;
    for (;;) {
        if (n == 4 || i >= text.size() || text[i] < '0' || text[i] > '9') return refuse();
        int64_t v = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            v = v * 10 + (text[i] - '0');
            if (v > INT32_MAX) return refuse();
            ++i;
        }
        fields[n++] = v;
        if (i == text.size()) return n;
        if (text[i] != '.') return refuse();
        ++i;
    }
}

inline bool IsSignedVersion(std::string_view text)
{
    int64_t fields[4];
    return ReadSignedVersion(text, fields) > 0;
}

// The replay bar's total order of two such texts: field by field, a
// missing field counting as 0 (1.2.4 and 1.2.4.0 are one version); -1, 0
// or 1 as a is lower than, equal to or higher than b.  A text that is not
// a version sorts below every version, and equal to another such text.
inline int CompareSignedVersions(std::string_view a, std::string_view b)
{
    int64_t x[4], y[4];
    const bool va = ReadSignedVersion(a, x) > 0, vb = ReadSignedVersion(b, y) > 0;
    if (!va || !vb) return va == vb ? 0 : va ? 1 : -1;
    for (int i = 0; i < 4; ++i) {
        if (x[i] < y[i]) return -1;
        if (x[i] > y[i]) return 1;
    }
    return 0;
}

// Codec items live in the sub-folder "ziduzor" of the client folder.
inline bool IsCodecItemName(const char* name)
{
    static const char* const kCodecFiles[] = {"ZIVI.INF", "ZIDUZOR.ACM", "ZIDUZOR.AX"};
    if (!name) return false;
    for (const char* codec : kCodecFiles)
        if (strcasecmp(name, codec) == 0) return true;
    return false;
}

}  // namespace patchwell
