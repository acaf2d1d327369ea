// The table of the installation's well-known folders, as the table generator
// lays it out.
#pragma once

#include "platform/wintypes.h"

#include <cstddef>

// A fixed folder below the installation root, or (key not empty) a folder
// named by a value of a machine-wide key below the system's key, with the
// default folder below the root when the value is missing ("" for none).
struct ZavDirectoryEntry {
    int32_t kind;
    const char* folder;
    const char* key;
    const char* value;
    const char* defaultFolder;
};

extern const ZavDirectoryEntry g_zavDirectories[];
extern const std::size_t g_zavDirectories_count;

// The machine-wide value that names the installation root.
constexpr const char* ZAV_INSTALLATION_ROOT_VALUE = "InstallationRoot";
constexpr const char* ZAV_DEFAULT_INSTALLATION_ROOT = "/opt/orvanta";
