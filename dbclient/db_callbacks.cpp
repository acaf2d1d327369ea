// The database library's process-wide callbacks and their defaults.
#include "dbclient/db_callbacks.h"

namespace {

// Holds the process-wide callbacks in atomics, so one thread can replace a callback while another
// reads it. Null restores the do-nothing default for the error and exception callbacks, which can
// therefore be called without a test.
void NoSQLError(const char*, const char*, unsigned long) {}
void NoException(long, const char*, const char*, long) {}

std::atomic<EXCEPTIONCALLBACK> g_exceptionCallback{NoException};
std::atomic<SERVERSHUTDOWNFUNCTION> g_serverShutdown{nullptr};

}  // namespace

std::atomic<SQLERRORCALLBACK> g_pSQLErrorCallbackFunction{NoSQLError};

void SetSQLErrorCallbackFunction(SQLERRORCALLBACK function)
{
    g_pSQLErrorCallbackFunction.store(function ? function : NoSQLError);
}

void SetExceptionCallbackFunction(EXCEPTIONCALLBACK function)
{
    g_exceptionCallback.store(function ? function : NoException);
}

EXCEPTIONCALLBACK GetExceptionCallbackFunction() { return g_exceptionCallback.load(); }

// Null is stored as given and is also the initial state, so users of GetServerShutdownFunction
// must test the result.
void SetServerShutdownFunction(SERVERSHUTDOWNFUNCTION function) { g_serverShutdown.store(function); }

SERVERSHUTDOWNFUNCTION GetServerShutdownFunction() { return g_serverShutdown.load(); }
