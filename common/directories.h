// The installation's well-known folders and the creation of folder paths.
// Paths may be written with '\' or '/' between their elements.
#pragma once

#include "platform/cstring.h"
#include "platform/export.h"

// The kind of a well-known folder (0 to 26); any other value names none.
typedef int ZAV_DIR_TYPE;

// The folder of the given kind: a fixed folder under the installation root,
// or for kinds 24 to 26 a folder named in the machine-wide settings; "" for
// an unknown kind.
ZAV_API CString GetZavDirectory(ZAV_DIR_TYPE kind);

// The installation root: ORVANTA_ROOT, else the machine-wide setting
// "InstallationRoot" below the system's key, else /opt/orvanta.
ZAV_API CString GetZavInstallationRoot();

// Creates every level of the path.  Answers 1 when every level exists
// afterwards, else 0; error receives the Windows code of the last creation
// (183 when the last level already existed).
ZAV_API int CreateTheDirectory(const char* path, long* error);

// The next path element of rest, removed from its front with its separator.
ZAV_API CString GetDirectoryToken(CString& rest, char separator);

// Creates every level of the path, ignoring the outcome of the inner levels.
// Answers nonzero when the last level was created now, 0 when its creation
// failed or it already existed.
ZAV_API int CreateDirectoryTree(const char* path);

// 1 when the path is not null, not empty and begins with a backslash.
ZAV_API int IsUNCPath(char* path);
