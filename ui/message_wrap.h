// Wrapping a message box's text into lines a reader can follow: the box
// itself never wraps, so a long advice or a long list of characters would
// run off the screen.
#pragma once

#include "platform/cstring.h"

// The longest line of a message box, in characters.
constexpr int kMessageLineLength = 80;

// `text` with every line longer than `width` characters broken: at the last
// blank that keeps the line within `width` (the blank becomes the line's
// end), or, in a run of characters without one, after `width` characters.
// Line ends already in the text (LF or CR LF) stay, as LF.
CString WrapMessageText(const CString& text, int width = kMessageLineLength);
