// The client log: one line per call appended to GeneralLog.txt in the user's
// APPDATA folder (Orvanta/ZAVClientLog/), with the program's name, the local
// time and the calling thread.  Several programs and threads may append to
// one log at once; every line arrives whole.
#pragma once

#include "platform/cstring.h"
#include "platform/export.h"

// The name written at the start of every line; empty until set.
ZAV_API void SetGlobalApplicatioName(const char* name);

// Appends one line (the message is cut to 750 characters).  Never fails
// visibly: a log that cannot be opened drops the line.
ZAV_API void ClientLog(const char* format, ...) ZAV_PRINTF(1, 2);

// The full path of the log as the last ClientLog call computed it; "" before
// the first call.
ZAV_API CString GetGlobalLogFileName();

// The size past which the log is emptied before the next line, and the
// notice that then opens it (it has no line end of its own).
constexpr long kClientLogMaxSize = 5120000;
constexpr const char* kClientLogTruncatedNotice = "*** Log file truncated; size was over 5.0MB **";
