// The files of an upgrade: the client folder and its holding folder
// "UPD_TEMP", the comparison of a local file with a package item, and the
// GMT form of item times.  Item times are GMT both ways: the server writes
// them so, the comparison and the times set on a download read them so.
#pragma once

#include <ctime>
#include <string>

#include "autoupgrade/au_interface.h"

namespace patchwell {

constexpr const char* kHoldingFolderName = "UPD_TEMP";
constexpr const char* kCodecFolderName = "ziduzor";

// The client's folder without a trailing '/': $ORVANTA_CLIENT_DIR when
// set (tests, the demo), else the folder of the running program.
std::string ClientFolder();

// Creates the holding folder (with missing parents) and opens it; the
// descriptor, or -1 with errno set when it cannot be made or opened (a
// link is refused).  Anything else standing at its name (a plain file) is
// set aside first, renamed "UPD_TEMP.set-aside-<UTC time>", and the folder
// made again; the name it was given is in `setAside`.
int OpenHoldingFolder(const std::string& clientFolder, std::string* setAside = nullptr);
// The holding folder opened when it is there, never made; -1 otherwise.
int OpenExistingHoldingFolder(const std::string& clientFolder);

// Result of comparing a local file with an item.
enum LocalComparison { kItemNewer = 0, kLocalCurrent = 3, kLocalMissing = 4 };
LocalComparison CompareLocalFile(const std::string& path, const _AutoUpgradePackageItem& item,
                                 const char* itemVersion);

bool FileExists(const std::string& path);
// Whether the file open as `fd` (read from its start) holds exactly the
// bytes of the file at `path`.
bool SameFileBytes(int fd, const std::string& path);

// GMT calendar fields and seconds since 1970; false for "no date".
bool TimestampToTime(const _qdTIMESTAMP_STRUCT& stamp, time_t* t);

}  // namespace patchwell
