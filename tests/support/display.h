// Whether the environment names a display for windows (DISPLAY or
// WAYLAND_DISPLAY): tests of windows and of programs that show them skip
// without one.
#pragma once

#include <cstdlib>

inline bool DisplayGiven()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value && *value)
            return true;
    return false;
}
