// The program's command line as one text, as Windows hands it to a program:
// the arguments joined by blanks, an argument with a blank in quotes.
#pragma once

#include "platform/export.h"

// Built once from /proc/self/cmdline; "" when it cannot be read.
ZAV_API const char* GetCommandLine();
