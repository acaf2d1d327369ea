// Child processes in place of CreateProcess: a program is started with
// posix_spawn from its absolute path and an argument vector, never through
// a shell and never looked up on the search path, in a folder that is
// always set explicitly.  A detached child gets a session of its own (it
// outlives the parent and its terminal); any other child gets a process
// group of its own, so that terminating it reaches what it started.  The
// process handle is waited on with WaitForSingleObject and friends
// (platform/wait.h); a child whose handle is not kept, or is closed before
// the child ends, is reaped by a thread of its own, never left a zombie.
#pragma once

#include "platform/export.h"
#include "platform/handles.h"
#include "platform/wintypes.h"

#include <string>
#include <vector>

constexpr DWORD STILL_ACTIVE = 259;
constexpr DWORD ERROR_BAD_PATHNAME = 161;
constexpr DWORD ERROR_BAD_EXE_FORMAT = 193;

// Start flags.
constexpr DWORD PROCESS_DETACHED = 0x1;  // own session, standard input from /dev/null

// How long a terminated child is given to end after SIGTERM before SIGKILL.
constexpr DWORD PROCESS_TERMINATE_GRACE_MS = 2000;

// Starts argv[0] (an absolute path) with the arguments argv[1..], each
// passed as it stands, in `folder` ("" means the caller's current folder,
// which is then named explicitly).  0 and, when `process` is given, a new
// process handle; otherwise the Windows code (ERROR_FILE_NOT_FOUND,
// ERROR_ACCESS_DENIED, ERROR_DIRECTORY for a missing folder,
// ERROR_BAD_PATHNAME for a relative program path, ERROR_INVALID_PARAMETER
// for an empty vector or an argument holding a zero byte), also set as the
// last error.
ZAV_API DWORD StartProcess(const std::vector<std::string>& argv, const std::string& folder, DWORD flags,
                           HANDLE* process);

// Starts the program as StartProcess does and waits for it at most
// `limitMs` (INFINITE for no limit).  0 with the exit code when it ended
// in time; ERROR_TIMEOUT when the limit passed and the child was
// terminated (SIGTERM to its group, then SIGKILL after the grace time;
// *exitCode is then ERROR_TIMEOUT); or the start's error.
ZAV_API DWORD RunProcess(const std::vector<std::string>& argv, const std::string& folder, DWORD flags,
                         DWORD limitMs, DWORD* exitCode);

// The exit code of an ended child (the code it passed to exit, 128 plus
// the signal's number when a signal ended it, or the code given to
// TerminateProcess), or STILL_ACTIVE while it runs.
ZAV_API BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode);
// Ends the child and what it started: SIGTERM to its process group, SIGKILL
// when it has not ended within the grace time.  Its exit code becomes
// `exitCode`.  TRUE also when it had already ended.
ZAV_API BOOL TerminateProcess(HANDLE process, UINT exitCode);
// The child's process id, or 0 for a handle that is not a process.
ZAV_API DWORD GetProcessId(HANDLE process);

// The absolute path of a program found on the search path, "" when none.
// For the install-time set-up of settings only: a name that comes from a
// server, a file or a user never goes through it.
ZAV_API std::string FindProgramOnPath(const std::string& name);
