// Mutexes as Windows offers them, named ones shared between processes.  A
// named mutex is a file in the run-time folder (platform/runtime_dir.h) with
// open-file-description locks on it: every open handle holds a shared lock
// on the "open" byte, the owner an exclusive lock on the "owned" byte.  So
// "the mutex exists" means that a live process holds a handle to it, and a
// process that dies, even by kill -9, lets go of both at once.  Within a
// process every handle to one name is the same mutex; ownership belongs to
// a thread and may be taken again by it (a count, as Windows keeps it).
// An unnamed mutex is the same over an anonymous file.
#pragma once

#include "platform/export.h"
#include "platform/handles.h"
#include "platform/wintypes.h"

constexpr DWORD MUTEX_ALL_ACCESS = 0x1F0001;
constexpr DWORD SYNCHRONIZE = 0x100000;

// Opens the mutex `name` or creates it.  When it already existed the
// handle comes with the last error ERROR_ALREADY_EXISTS and is not owned,
// whatever initialOwner asks; otherwise the last error is 0 and, with
// initialOwner, the calling thread owns it.  A null or empty name makes a
// mutex of this process only.  Null on failure, with the last error set
// (ERROR_FILENAME_EXCED_RANGE for a name over 260 characters, or the
// file's error).  The security argument is ignored.
ZAV_API HANDLE CreateMutexA(void* security, BOOL initialOwner, const char* name);

// Creates the mutex `name` owned by the calling thread in one step: a
// handle only when no live process held it, else null with
// ERROR_ALREADY_EXISTS.  Of several processes racing for it exactly one
// gets a handle.  This is what a single-instance check needs, where
// "open failed, so create it owned" would let two instances both win.
ZAV_API HANDLE CreateOwnedMutex(const char* name);

// Opens an existing mutex: a handle while some live process holds one,
// else null with ERROR_FILE_NOT_FOUND.  The access and inherit arguments
// are ignored.
ZAV_API HANDLE OpenMutexA(DWORD access, BOOL inherit, const char* name);

// Gives up one count of the calling thread's ownership; FALSE with
// ERROR_NOT_OWNER when the thread does not own it.
ZAV_API BOOL ReleaseMutex(HANDLE mutex);
