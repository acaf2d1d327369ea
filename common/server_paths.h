// The server paths of job files and the registry mount table that maps
// each share to a local folder.
#pragma once

#include "platform/export.h"
#include "platform/wintypes.h"

#include <string>

// Server paths ("\\server\share\rest") that the code must open are mapped
// to local folders by a mount table in the registry: HKEY_LOCAL_MACHINE
// "SOFTWARE\Orvanta\Sonvale\Server Paths", one string value per share,
// named "\\server\share" (case ignored), holding the local folder.
ZAV_API extern const char* const ZAV_SERVER_PATHS_KEY;
// True for a path of the form "\\server\share...".
ZAV_API bool IsServerPath(const char* path);
// The local path of a server path: 0 with *local set, or ERROR_PATH_NOT_FOUND
// when no mount maps its share or the rest of the path is not a plain path
// inside it (an element "..").  A path that is no server path comes back as
// it is.
ZAV_API DWORD MapServerPath(const char* path, std::string* local);
