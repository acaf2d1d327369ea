// Shortening a cell text with "..." to the width of its cell.
#pragma once

#include "platform/cstring.h"

#include <functional>

// Shortens `text` (at most `bufferSize` - 1 characters with "...") until it
// fits `width` - 4 pixels.  1 when the text fits or was shortened; 0 when
// not even one character and "..." fit, the text then staying whole.
int CalcStringEllipsis(CString& text, int bufferSize, int width,
                       const std::function<int(const CString&)>& measure);
