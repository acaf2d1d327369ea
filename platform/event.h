// Events as Windows offers them, within one process: a flag with a
// condition variable.  A manual-reset event stays set until ResetEvent and
// releases every waiter; an auto-reset event releases one waiter and is
// reset by that wait.  Waits go through platform/wait.h.
#pragma once

#include "platform/export.h"
#include "platform/handles.h"
#include "platform/wintypes.h"

// A new event; null with ERROR_NOT_SUPPORTED for a named one (nothing here
// shares events between processes).  The security argument is ignored.
ZAV_API HANDLE CreateEventA(void* security, BOOL manualReset, BOOL initialState, const char* name);
ZAV_API BOOL SetEvent(HANDLE event);
ZAV_API BOOL ResetEvent(HANDLE event);
