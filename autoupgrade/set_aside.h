// Setting a file aside: what stands in a name the upgrade needs (a journal
// it cannot read, a file where its holding folder belongs) is kept for the
// administrator under the name with ".set-aside-" and the time added.
#pragma once

#include <string>

namespace patchwell {

// Moves the file at `path` to "<path>.set-aside-YYYYMMDD-HHMMSS" (UTC; with
// "-1", "-2"... when that name is taken) and returns the new name, or ""
// when it could not be moved (the file then stays where it was).  An
// earlier file set aside is never replaced.
std::string SetAside(const std::string& path);

}  // namespace patchwell
