// What a job list window needs of the program: by default the
// application's connection, pool, user and flags; a test may supply its own
// through a source that replaces the application's.
#pragma once

#include "platform/cstring.h"

#include <functional>

class CDBPool;
class CServerRpcConnection;
class CZAVClient;
class SonvaleSecurity;

struct JobListEnvironment {
    CZAVClient* client = nullptr;
    CServerRpcConnection* rpc = nullptr;
    CDBPool* pool = nullptr;
    CString userName;
    int accessionLookup = 0;
    long connectionStatus = 0;
    // The user's rights (null: no right; the client's when it is set).
    const SonvaleSecurity* rights = nullptr;
};
using JobListEnvironmentSource = std::function<JobListEnvironment()>;
// Replaces the source; returns the one before (empty for the application's).
JobListEnvironmentSource SetJobListEnvironmentSource(JobListEnvironmentSource source);
// The environment as the source (or the application) gives it now.
JobListEnvironment CurrentJobListEnvironment();
