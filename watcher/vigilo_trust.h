// What the watcher trusts: a file whose bytes on disk verify against the
// signature kept beside its download (or, where the administrator allows
// unsigned upgrades, a file without one), and a journal whose files are
// the ones it names, by their hashes.
#pragma once

#include <string>

#include "autoupgrade/au_trust.h"

namespace vigilo {

// BLAKE2b-256 of a file's bytes in lower-case hex; "" when it cannot be
// read.  `fd` is read from its start.
std::string HashFd(int fd);
std::string HashFile(const std::string& path);

// The check of the file at `path` for the item `name` against the
// signature file `signaturePath`, and the file's hash from the same open
// file (so the bytes checked are the bytes hashed).
struct FileCheck {
    patchwell::TrustVerdict verdict;
    std::string hash;
    bool Accepted() const { return verdict.trust != patchwell::FileTrust::Refused && !hash.empty(); }
};
FileCheck CheckFile(const patchwell::UpgradeTrust& trust, const std::string& path, const std::string& signaturePath,
                    const std::string& name);

}  // namespace vigilo
