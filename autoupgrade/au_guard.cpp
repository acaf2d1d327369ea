// The repeat-download guard's records in the user's registry.
#include "autoupgrade/au_guard.h"

#include <cctype>

#include "common/registry.h"

namespace patchwell {

namespace {

constexpr const char* kGuardKey = "SOFTWARE\\Orvanta\\Sonvale\\Client\\AutoUpgrade";

CString Fingerprint(const _AutoUpgradePackageItem& item, const std::string& version)
{
    CString text;
    const _qdTIMESTAMP_STRUCT& m = item.modified;
    text.Format("%s|%u|%04d%02u%02u%02u%02u%02u", version.c_str(), unsigned(item.size), int(m.year),
                unsigned(m.month), unsigned(m.day), unsigned(m.hour), unsigned(m.minute), unsigned(m.second));
    return text;
}

}  // namespace

// A key that does not open or a missing value counts as not refused, so the download may go ahead.
bool RepeatRefused(const std::string& name, const _AutoUpgradePackageItem& item, const std::string& version)
{
    CRegistry key(kGuardKey, HKEY_CURRENT_USER, 1, 0);
    CString last;
    if (!key.GetOpened() || !key.GetValue(name.c_str(), last)) return false;
    if (last != Fingerprint(item, version)) return false;
    // Deleting the record limits the refusal to one: the next call with the same item finds no
    // value and returns false.
    key.DeleteValue(name.c_str());
    return true;
}

// When the key does not open nothing is recorded, and the caller is not told.
void RememberDownload(const std::string& name, const _AutoUpgradePackageItem& item, const std::string& version)
{
    CRegistry key(kGuardKey, HKEY_CURRENT_USER, 1, 0);
    if (key.GetOpened()) key.SetValue(name.c_str(), Fingerprint(item, version), REG_SZ);
}

void ForgetDownload(const std::string& name)
{
    CRegistry key(kGuardKey, HKEY_CURRENT_USER, 1, 0);
    if (key.GetOpened()) key.DeleteValue(name.c_str());
}

}  // namespace patchwell
