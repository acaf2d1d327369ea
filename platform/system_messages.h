// The message texts of the Windows, RPC, socket and internet codes, in place
// of the system's message table.
#pragma once

#include "platform/export.h"
#include "platform/wintypes.h"

struct SystemMessage {
    DWORD code;
    const char* text;
};

extern const SystemMessage g_systemMessages[];
extern const std::size_t g_systemMessages_count;

// The text of a code as the system gives it (line ends kept), or null when
// the table has none; the last error is then ERROR_MR_MID_NOT_FOUND (317).
ZAV_API const char* LookupSystemMessage(DWORD code);
