// Window geometry as the Windows records hold it: points, rectangles and the
// saved placement of a window, with their 32-bit layouts.
#pragma once

#include "platform/wintypes.h"

#include <cstddef>

#ifndef ZAV_WINDOW_GEOMETRY_DEFINED
#define ZAV_WINDOW_GEOMETRY_DEFINED

struct POINT {
    LONG x;
    LONG y;
};
static_assert(sizeof(POINT) == 8);

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
static_assert(sizeof(RECT) == 16);
static_assert(offsetof(RECT, bottom) == 12);

struct WINDOWPLACEMENT {
    UINT length;
    UINT flags;
    UINT showCmd;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
};
static_assert(sizeof(WINDOWPLACEMENT) == 44);
static_assert(offsetof(WINDOWPLACEMENT, ptMinPosition) == 12);
static_assert(offsetof(WINDOWPLACEMENT, ptMaxPosition) == 20);
static_assert(offsetof(WINDOWPLACEMENT, rcNormalPosition) == 28);

#endif
