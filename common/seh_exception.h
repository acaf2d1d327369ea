// Structured exceptions as ordinary exception objects.  Risky work installs
// ExceptionTranslator for its thread (_set_se_translator); a failure raised
// through RaiseException then arrives in a catch handler as a CSEHException,
// thrown by value and caught by reference.
#pragma once

#include "platform/cstring.h"
#include "platform/export.h"
#include "platform/seh.h"

class ZAV_API CSEHException {
public:
    explicit CSEHException(unsigned int code);
    CSEHException(const CSEHException&) = default;
    CSEHException& operator=(const CSEHException&) = default;
    ~CSEHException() = default;

    unsigned int _exception_code() const { return m_nSE; }
    // The code in lower-case hexadecimal without prefix ("c0000005").
    const char* GetExceptionString() const { return m_strSE; }

private:
    unsigned int m_nSE;
    CString m_strSE;
};

// The translator: throws CSEHException(code).
[[noreturn]] ZAV_API void ExceptionTranslator(unsigned int code, EXCEPTION_POINTERS* info);

// A terminate handler: stops in the debugger when one is attached, else ends
// the process with abort().
[[noreturn]] ZAV_API void TerminateFunction();
