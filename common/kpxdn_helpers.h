// House-prefixed helpers: whether a file exists, folder creation, path
// tokens, today's date and time as text, string-table texts with a context,
// and the names of the application families.  The path helpers proper are
// in common/file_names.h.
#pragma once

#include "common/file_names.h"
#include "platform/cstring.h"
#include "platform/export.h"

// 1 when a file or folder matches the name; the last path element may hold
// the wildcards '*' and '?'.
ZAV_API int KPXDN_FileExists(const char* name);
// Creates every level of the path (1 when all exist afterwards); a path with
// no folder element (a bare drive, a bare network share, the root) gives 0.
ZAV_API int KPXDN_CreateDirectory(const char* path);
// The next path element of `rest`, removed from its front.
ZAV_API CString KPXDN_GetToken(CString& rest, char separator);
// Today's local date, "%m/%d/%Y", and the local time of day, "%H:%M:%S".
ZAV_API CString KPXDN_Date();
ZAV_API CString KPXDN_Time();
// The text of a string id, "" when no table holds it.
ZAV_API CString KPXDN_ResourceString(unsigned id);
// The text of the id, a blank and the context (or the number); "" when the
// id is missing.
ZAV_API CString KPXDN_StringFromResourceAndContext(unsigned id, CString& context);
ZAV_API CString KPXDN_StringFromResourceAndContext(unsigned id, unsigned long number);
// Calls the callback with "Server", then with "VR".
ZAV_API void KPXDN_EnumAppNames(void (*callback)(const char* name));
