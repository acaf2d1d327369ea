// Setting a file aside: what stands in a name the upgrade needs (a journal
// it cannot read, a damaged installed state, a file where its holding
// folder belongs) is kept for the administrator under the name with
// ".set-aside-" and the time added.
#pragma once

#include <string>

namespace patchwell {

// Moves what stands at `path` (a file, a folder, a link: never followed)
// to "<path>.set-aside-YYYYMMDD-HHMMSS" (UTC; with "-1", "-2"... when that
// name is taken) and returns the new name, or "" with errno set when it
// could not be moved (it then stays where it was).  An earlier file set
// aside is never replaced.
std::string SetAside(const std::string& path);

// The same, except that anything but a folder keeps its old name too (a
// second link to it is made; *keptName true), for a caller that replaces
// it next by a rename: the name never stands empty.  Where the file system
// makes no links it is moved (*keptName false).  RemoveSetAsideLink undoes
// a kept name's second link when that replacement fails.
std::string SetAsideKeepingName(const std::string& path, bool* keptName);
void RemoveSetAsideLink(const std::string& aside);

}  // namespace patchwell
