// The one rule for a name that becomes a file name in the client folder or
// its holding folder, shared by the auto-upgrade client (which refuses an
// item so named) and the watcher (which refuses a list or journal naming
// it): not empty, at most 255 bytes, no separator of either kind, no "..",
// no control character, and not beginning with '-' (a switch) or '.' (a
// hidden name: the tools' own part files and journal).
#pragma once

#include <string_view>

namespace patchwell {

inline bool IsPlainItemName(std::string_view name)
{
    if (name.empty() || name.size() > 255) return false;
    if (name.front() == '-' || name.front() == '.') return false;
    if (name.find("..") != std::string_view::npos) return false;
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return false;
    return true;
}

}  // namespace patchwell
