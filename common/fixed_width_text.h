// The fixed-width identifier texts of the job records: ids stored
// right-aligned in a field of blanks, trimmed when read back, and a copy
// that always terminates its target.
#pragma once

#include "platform/cstring.h"
#include "platform/export.h"

// Right-aligns the text in a field of `width` characters with blanks in
// front.  The buffer holds `width` + 1 characters; a text longer than
// `width` is cut to its first `width` characters.  Nothing changes for a
// negative width.
ZAV_API void PadString(char* text, long width);

// When `width` is 1 or more: removes leading and trailing white space and
// stores at most `width` characters back, always terminated.
ZAV_API void UnpadString(char* text, long width);
// Removes leading and trailing white space.
ZAV_API void UnpadString(CString& text);

// When `count` is above 0: copies at most `count` characters, fills the rest
// of the `count` characters with zero bytes and stores a zero at position
// `count` (the target holds `count` + 1 characters).  Returns the target.
ZAV_API char* Safestrncpy(char* target, const char* source, int count);
ZAV_API char* Safestrncpy(char* target, const CString& source, int count);
