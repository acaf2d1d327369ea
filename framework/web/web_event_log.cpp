// LogEvent and HandleException over the platform's event log (syslog).
#include "framework/web/web_event_log.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "common/seh_exception.h"
#include "platform/event_log.h"
#include "platform/last_error.h"

namespace {

constexpr const char kSource[] = "Orvanta ZAV WebServer";
constexpr int kMaxStrings = 8;
constexpr uint32_t kExceptionEvent = 0xC0000400u;
constexpr uint16_t kExceptionCategory = 5;

std::once_flag g_registered;
HANDLE g_source = nullptr;
DWORD g_registerError = 0;

}  // namespace

uint32_t LogEvent(uint16_t type, uint32_t eventId, uint16_t category, int count, ...)
{
    std::call_once(g_registered, [] {
        g_source = RegisterEventSourceA(nullptr, kSource);
        if (!g_source) g_registerError = GetLastError();
    });
    const char* strings[kMaxStrings] = {};
    // `count` is an int: the last named parameter before "..." must be of a
    // type that is not promoted, or va_start is undefined.
    const int used = count < 0 ? 0 : (count < kMaxStrings ? count : kMaxStrings);
    va_list args;
    va_start(args, count);
    for (int i = 0; i < used; ++i) strings[i] = va_arg(args, const char*);
    va_end(args);
    if (!g_source) return g_registerError ? g_registerError : uint32_t(ERROR_INVALID_HANDLE);
    if (!ReportEventA(g_source, type, category, eventId, nullptr, WORD(used), 0, strings, nullptr))
        return GetLastError();
    return 0;
}

void HandleException(const CSEHException& exception, const char* place, long line)
{
    unsigned threadId = unsigned(syscall(SYS_gettid));
    // The thread's handle on Linux is its pthread identity, shown in its
    // low 32 bits as the original handle was.
    unsigned handle = unsigned(uintptr_t(pthread_self()));
    char text[1024];
    std::snprintf(text, sizeof text, "0x%X (@ %s, line %d) [thread id 0x%x (%d), handle 0x%x (%d)]",
                  exception._exception_code(), place ? place : "", int(line), threadId, int(threadId), handle,
                  int(handle));
    LogEvent(EVENTLOG_ERROR_TYPE, kExceptionEvent, kExceptionCategory, 3, text, "JNI method", "Web Server");
}
