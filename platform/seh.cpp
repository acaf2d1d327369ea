// Per-thread structured-exception translator and RaiseException.
#include "platform/seh.h"

#include <algorithm>

namespace {
// Keeps one translator per thread and hands raised codes to it. RaiseException builds the record
// on its own stack, so a translator must not keep the pointers after its call. If it returns, or
// none is set, StructuredException is thrown.
thread_local _se_translator_function t_translator = nullptr;
}

_se_translator_function _set_se_translator(_se_translator_function translator)
{
    _se_translator_function previous = t_translator;
    t_translator = translator;
    return previous;
}

void RaiseException(DWORD code, DWORD flags, DWORD argumentCount, const ULONG_PTR* arguments)
{
    EXCEPTION_RECORD record{};
    record.ExceptionCode = code;
    record.ExceptionFlags = flags;
    // The record has 15 slots, so 20 arguments are cut to 15.
    record.NumberParameters = std::min<DWORD>(argumentCount, 15);
    for (DWORD i = 0; arguments && i < record.NumberParameters; ++i)
        record.ExceptionInformation[i] = arguments[i];
    EXCEPTION_POINTERS pointers{&record, nullptr};
    if (t_translator)
        t_translator(code, &pointers);
    // A translator that returns leaves the exception unhandled by it.
    throw StructuredException{code};
}
