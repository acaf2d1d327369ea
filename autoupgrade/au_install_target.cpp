// Where an item is installed and whether it can be (see au_install_target.h).
#include "autoupgrade/au_install_target.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include "autoupgrade/au_files.h"
#include "autoupgrade/au_names.h"
#include "autoupgrade/au_parse.h"

namespace patchwell {

std::string FindEntryNoCase(const std::string& folder, const std::string& name)
{
    struct stat st;
    if (::lstat((folder + "/" + name).c_str(), &st) == 0) return name;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return "";
    std::string found;
    while (dirent* e = ::readdir(dir))
        if (::strcasecmp(e->d_name, name.c_str()) == 0 && (found.empty() || found > e->d_name)) found = e->d_name;
    ::closedir(dir);
    return found;
}

InstallTarget FindInstallTarget(const std::string& clientFolder, const std::string& name, uint64_t size)
{
    InstallTarget target;
    std::string folder = clientFolder;
    struct stat st;
    if (IsCodecItemName(name.c_str())) {
        const std::string sub = FindEntryNoCase(folder, kCodecFolderName);
        folder += "/" + (sub.empty() ? std::string(kCodecFolderName) : sub);
        if (!sub.empty() && (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
            target.refused = true;
            target.reason = "its folder " + folder + " is not a folder";
            return target;
        }
    }
    const std::string file = ProgramFile(name.c_str());
    const std::string found = FindEntryNoCase(folder, file);
    target.path = folder + "/" + (found.empty() ? file : found);
    target.exists = !found.empty() && ::stat(target.path.c_str(), &st) == 0;
    // Only a file is replaced: a folder, a device, a pipe, a link to
    // anything but a file (or to nothing) stands where the item goes.
    if (!found.empty() && ::lstat(target.path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) &&
        !(S_ISLNK(st.st_mode) && ::stat(target.path.c_str(), &st) == 0 && S_ISREG(st.st_mode))) {
        target.notAFile = true;
        target.reason = target.path + " is not a file";
    }
    if (size == 0) {
        target.refused = true;
        target.reason = "it is empty";
    }
    return target;
}

}  // namespace patchwell
