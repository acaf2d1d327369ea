// The check that keeps windows on the user-interface thread.
#include "ui/ui_thread_check.h"

#include <atomic>
#include <cassert>

#include <wx/thread.h>

#include "common/client_log.h"

namespace {
// Counts the requests that CheckWindowThread turns down; it is atomic because the increments come
// from threads other than the main one and may overlap.
std::atomic<long> g_offThread{0};
}

bool CheckWindowThread(const char* what)
{
    if (wxIsMainThread()) return true;
    ++g_offThread;
    ClientLog("A window (%s) was asked for off the user-interface thread; refused.", what ? what : "");
    assert(!"a window is made off the user-interface thread");
    return false;
}

long OffThreadWindowCount() { return g_offThread.load(); }
