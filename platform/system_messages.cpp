// Look-up in the generated table of system message texts.
#include "platform/system_messages.h"

#include "platform/last_error.h"

#include <algorithm>

const char* LookupSystemMessage(DWORD code)
{
    const SystemMessage* end = g_systemMessages + g_systemMessages_count;
    const SystemMessage* it = std::lower_bound(
        g_systemMessages, end, code, [](const SystemMessage& m, DWORD c) { return m.code < c; });
    if (it == end || it->code != code) {
        SetLastError(317); // ERROR_MR_MID_NOT_FOUND
        return nullptr;
    }
    return it->text;
}
