// The database library's process-wide callbacks: the SQL error callback
// that the remote connection calls when cancelling results or fetching rows
// fails, and the exception and server-shutdown callbacks kept for the
// family's programs.  Each may be replaced from any thread.
#pragma once

#include "dbclient/export.h"

#include <atomic>

// (text, source module, source line).
using SQLERRORCALLBACK = void (*)(const char*, const char*, unsigned long);
// (code, text, text, number).
using EXCEPTIONCALLBACK = void (*)(long, const char*, const char*, long);
// (int, text, text, int, text).
using SERVERSHUTDOWNFUNCTION = void (*)(int, const char*, const char*, int, const char*);

// Starts as a function that does nothing.
ZAVDB_API extern std::atomic<SQLERRORCALLBACK> g_pSQLErrorCallbackFunction;

// A null function restores the one that does nothing.
ZAVDB_API void SetSQLErrorCallbackFunction(SQLERRORCALLBACK function);
ZAVDB_API void SetExceptionCallbackFunction(EXCEPTIONCALLBACK function);
ZAVDB_API EXCEPTIONCALLBACK GetExceptionCallbackFunction();
// Null until set.
ZAVDB_API void SetServerShutdownFunction(SERVERSHUTDOWNFUNCTION function);
ZAVDB_API SERVERSHUTDOWNFUNCTION GetServerShutdownFunction();
