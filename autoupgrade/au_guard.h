// The guard against upgrade loops: the item versions downloaded last are
// remembered per user (HKCU "SOFTWARE\Orvanta\Sonvale\Client\AutoUpgrade",
// one value per item name), and the same item version (name, version text,
// size and modification time) is never downloaded twice in a row: the
// second time it is skipped and forgotten, so a later step fetches it again.
#pragma once

#include <string>

#include "autoupgrade/au_interface.h"

namespace patchwell {

// True when the item version was the last one downloaded under its name;
// the record is then forgotten.
bool RepeatRefused(const std::string& name, const _AutoUpgradePackageItem& item, const std::string& version);
void RememberDownload(const std::string& name, const _AutoUpgradePackageItem& item, const std::string& version);
void ForgetDownload(const std::string& name);

}  // namespace patchwell
