// Which upgrade files may be installed: the machine's trusted keys and its
// administrator's choice on unsigned packages (HKLM
// "SOFTWARE\Orvanta\Sonvale\Client": "UpgradeTrustedKeys", minisign public
// keys separated by blanks, commas or new lines; "AllowUnsignedUpgrades",
// 1 to take files that come without a signature), and the check of one
// file against the signature kept beside it.  The auto-upgrade client
// checks each download; the watcher checks again from the bytes on disk.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "autoupgrade/au_signature.h"

namespace patchwell {

constexpr const char* kTrustKey = "SOFTWARE\\Orvanta\\Sonvale\\Client";
constexpr const char* kTrustedKeysValue = "UpgradeTrustedKeys";
constexpr const char* kAllowUnsignedValue = "AllowUnsignedUpgrades";
// The signature of item NAME is the item NAME + this.
constexpr const char* kSignatureSuffix = ".minisig";

struct UpgradeTrust {
    std::vector<MinisignKey> keys;
    bool allowUnsigned = false;
    bool keysDamaged = false;  // the setting holds something that is not a key list
};

// The machine's setting, read anew.
UpgradeTrust LoadUpgradeTrust();

bool IsSignatureName(std::string_view name);
std::string SignatureName(std::string_view name);

enum class FileTrust { Signed, Unsigned, Refused };
struct TrustVerdict {
    FileTrust trust = FileTrust::Refused;
    std::string reason;   // why refused, or why taken unsigned
    std::string version;  // the signed version
};

// The file at `path` (item `name`) against the signature file at
// `signaturePath` (a missing one is no signature); with `version`, the
// signature must be for exactly that version.  The file is read from its
// start through `fd` when it is not -1, else opened by its path.
TrustVerdict CheckFileTrust(const UpgradeTrust& trust, int fd, const std::string& path,
                            const std::string& signaturePath, std::string_view name, const std::string* version);
// The same with the signature file's text in hand (null: no signature).
TrustVerdict CheckTrust(const UpgradeTrust& trust, int fd, const std::string& path, const std::string* signatureText,
                        std::string_view name, const std::string* version);
// The signature's text alone, before its file is fetched: Refused with the
// reason, or Signed with the signed version (a setting that trusts no key
// gives Unsigned where unsigned upgrades are allowed).
TrustVerdict CheckSignatureText(const UpgradeTrust& trust, const std::string& signatureText, std::string_view name,
                                const std::string* version);
// The signed version a signature file's trusted comment names for `name`
// ("" when it is no signature of that file).  Only the comment is read.
std::string SignedVersionOf(const std::string& signaturePath, std::string_view name);

}  // namespace patchwell
