// Structured exceptions as our layers raise them.  A thread installs a
// translator (the run-time library's per-thread hook); RaiseException hands
// the code to it, and the translator throws the exception object that the
// calling code catches.  Without a translator a StructuredException is thrown.
// Hardware faults are not turned into exceptions: they end the process as on
// any Linux program.
#pragma once

#include "platform/export.h"
#include "platform/wintypes.h"

constexpr DWORD EXCEPTION_ACCESS_VIOLATION = 0xC0000005;
constexpr DWORD EXCEPTION_INT_DIVIDE_BY_ZERO = 0xC0000094;
constexpr DWORD EXCEPTION_STACK_OVERFLOW = 0xC00000FD;

struct EXCEPTION_RECORD {
    DWORD ExceptionCode;
    DWORD ExceptionFlags;
    DWORD NumberParameters;
    ULONG_PTR ExceptionInformation[15];
};

struct EXCEPTION_POINTERS {
    EXCEPTION_RECORD* ExceptionRecord;
    void* ContextRecord;
};

using _se_translator_function = void (*)(unsigned int code, EXCEPTION_POINTERS* info);

// Installs the calling thread's translator and returns the one it replaces.
ZAV_API _se_translator_function _set_se_translator(_se_translator_function translator);

// The exception thrown when the raising thread has no translator.
struct ZAV_API StructuredException {
    DWORD code;
};

[[noreturn]] ZAV_API void RaiseException(DWORD code, DWORD flags = 0, DWORD argumentCount = 0,
                                         const ULONG_PTR* arguments = nullptr);
// The RPC run time's way of failing a call.
[[noreturn]] inline void RpcRaiseException(DWORD status) { RaiseException(status); }
