// The process's table of handles.  Numbers are handed out in rising order
// and never reused, so a stale handle cannot name a newer object.
#include "platform/handles.h"

#include "platform/last_error.h"

#include <mutex>
#include <unordered_map>

namespace {

std::mutex g_handleLock;
uintptr_t g_nextHandle = 0x1000;

std::unordered_map<uintptr_t, std::shared_ptr<HandleObject>>& Table()
{
    static auto* table = new std::unordered_map<uintptr_t, std::shared_ptr<HandleObject>>();
    return *table;
}

} // namespace

HandleObject::~HandleObject() = default;

HANDLE RegisterHandle(std::shared_ptr<HandleObject> object)
{
    std::lock_guard<std::mutex> guard(g_handleLock);
    const uintptr_t number = g_nextHandle;
    g_nextHandle += 4;
    Table().emplace(number, std::move(object));
    return reinterpret_cast<HANDLE>(number);
}

std::shared_ptr<HandleObject> LookupHandle(HANDLE handle)
{
    std::lock_guard<std::mutex> guard(g_handleLock);
    auto it = Table().find(reinterpret_cast<uintptr_t>(handle));
    return it == Table().end() ? nullptr : it->second;
}

BOOL CloseHandle(HANDLE handle)
{
    std::shared_ptr<HandleObject> object;
    {
        std::lock_guard<std::mutex> guard(g_handleLock);
        auto it = Table().find(reinterpret_cast<uintptr_t>(handle));
        if (it == Table().end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        object = std::move(it->second);
        Table().erase(it);
    }
    // The object is released here, outside the lock, unless another thread
    // is still using it.
    object.reset();
    return TRUE;
}
