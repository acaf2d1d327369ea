// The process's table of handles: a HANDLE is a number that names one open
// object (a file, and whatever other kinds our layers register), never a
// pointer.  A handle that was closed stays unknown for good, so closing it a
// second time, or using a copy of it, answers ERROR_INVALID_HANDLE instead
// of touching another object.
#pragma once

#include "platform/export.h"
#include "platform/wintypes.h"

#include <memory>

// The value of a handle that names nothing (what a failed open returns).
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

// One object behind a handle; the destructor releases what it holds.
class ZAV_API HandleObject {
public:
    virtual ~HandleObject();
};

// Enters the object into the table and returns its new handle.
ZAV_API HANDLE RegisterHandle(std::shared_ptr<HandleObject> object);
// The object of a handle, or null when the handle names nothing.  The object
// stays alive while the caller holds the pointer, even if another thread
// closes the handle meanwhile.
ZAV_API std::shared_ptr<HandleObject> LookupHandle(HANDLE handle);
template <typename T> std::shared_ptr<T> LookupHandleAs(HANDLE handle)
{
    return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}
// Removes the handle from the table; the object is released when its last
// user lets go.  FALSE with ERROR_INVALID_HANDLE for an unknown handle.
ZAV_API BOOL CloseHandle(HANDLE handle);
