// What the job edit and external job dialogs use of the program: the
// database pool, the server connection and the user's rights (for the
// id-field names).  By default the running program's; tests give their own.
#pragma once

#include <functional>

class CDBPool;
class CServerRpcConnection;
class SonvaleSecurity;

struct JobDialogContext {
    CDBPool* pool = nullptr;
    CServerRpcConnection* rpc = nullptr;
    const SonvaleSecurity* rights = nullptr;  // null: the default field names
    // Reloads the job list behind the dialog (an external job that may
    // exist after a lost answer); none: nothing to reload.
    std::function<void()> refreshJobList;
};

// The running program's context (all null without one).
JobDialogContext ProgramJobDialogContext();
