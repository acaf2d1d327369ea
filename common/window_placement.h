// The saved positions of the client programs' windows, kept per program in
// the user's settings below "SOFTWARE\Orvanta\Sonvale\Client\<short name>".
#pragma once

#include "platform/export.h"
#include "platform/window_geometry.h"

// The main frame's rectangle (value "MainFramePlacement", 16 bytes).
// Loading answers 1 when the value was read whole, else 0 with the rectangle
// unchanged; saving answers 1 when it was written.
ZAV_API int LoadMainWindowPlacement(int program, RECT* rect);
ZAV_API int SaveMainWindowPlacement(int program, RECT* rect);

// A window's placement under the caller's value name (44 bytes).
ZAV_API int LoadWindowPlacement(const char* valueName, int program, WINDOWPLACEMENT* placement);
ZAV_API int SaveWindowPlacement(const char* valueName, int program, WINDOWPLACEMENT* placement);
