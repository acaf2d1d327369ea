// The exception guard of the wave-file operations: each public operation
// installs the structured-exception translator for its thread and runs its
// body here; a structured exception or any other exception becomes -314 with
// the system's texts, handed to the object's last-error setter.  Also the
// setting of those error texts, which never throws.
#pragma once

#include "common/seh_exception.h"
#include "platform/cstring.h"

#include <cstdarg>
#include <utility>

constexpr long ZAV_WAVE_EXCEPTION = -314;

// Sets out to the text of format and args, cut to limit characters.  It is
// left empty when the text cannot be made, and nothing is thrown: setting
// an error text never fails the operation that reports it.
inline void SetWaveText(CString& out, int limit, const char* format, va_list args) ZAV_PRINTF(3, 0);
inline void SetWaveText(CString& out, int limit, const char* format, va_list args)
{
    out.Empty();
    try {
        CString text;
        text.FormatV(format, args);
        out = text.Left(limit);
    } catch (...) {
    }
}

// Restores the thread's previous translator when the operation ends.
class WaveTranslatorScope {
public:
    WaveTranslatorScope() : m_previous(_set_se_translator(ExceptionTranslator)) {}
    ~WaveTranslatorScope() { _set_se_translator(m_previous); }
    WaveTranslatorScope(const WaveTranslatorScope&) = delete;
    WaveTranslatorScope& operator=(const WaveTranslatorScope&) = delete;

private:
    _se_translator_function m_previous;
};

// Runs body (returning long); setText receives the exception text.
template <class Body, class SetText>
long WaveGuard(const char* routine, const char* module, int line, SetText&& setText, Body&& body)
{
    WaveTranslatorScope translator;
    try {
        return std::forward<Body>(body)();
    } catch (const CSEHException& e) {
        CString text;
        try {
            text.Format("Execption <%d, %s> occured in routine <%s, %s, %d>.",
                        static_cast<int>(e._exception_code()), e.GetExceptionString(), routine,
                        module, line);
        } catch (...) {
        }
        setText(text);
    } catch (...) {
        CString text;
        try {
            text.Format("Execption occured in routine <%s, %s, %d>.", routine, module, line);
        } catch (...) {
        }
        setText(text);
    }
    return ZAV_WAVE_EXCEPTION;
}

#define ZAV_WAVE_GUARD(routine, setText, ...) \
    WaveGuard(routine, __FILE_NAME__, __LINE__, setText, __VA_ARGS__)
