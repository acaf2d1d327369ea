// Windows are made on the user-interface thread only (the toolkit forbids
// anything else).  The window layer asks here before it makes a dialog or
// a message box: off that thread the request is refused, logged and
// counted, and a debug build stops at the assertion.
#pragma once

#include "platform/export.h"

// True on the user-interface thread; otherwise false after the log line.
ZAV_API bool CheckWindowThread(const char* what);
// How many windows were refused so far in this process.
ZAV_API long OffThreadWindowCount();
