// A report name typed in the report tree's label edit, checked before it is
// stored: the trimmed text must hold 1 to 50 characters (the Name column's
// width).  A refused name comes with the reason shown to the user, the
// validators' texts with the limit and the length typed.
#pragma once

#include "platform/cstring.h"

constexpr int REPORT_NAME_CHARS = 50;

// True with the trimmed name; false with the reason.
bool CheckReportName(const char* typed, CString* name, CString* reason);
