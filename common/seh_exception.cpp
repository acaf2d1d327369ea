// CSEHException, the translator that throws it, and the terminate handler.
#include "common/seh_exception.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A debugger is attached when the process has a tracer.
bool DebuggerAttached()
{
    std::FILE* status = std::fopen("/proc/self/status", "re");
    if (!status)
        return false;
    char line[256];
    long tracer = 0;
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "TracerPid:", 10) == 0) {
            tracer = std::strtol(line + 10, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return tracer != 0;
}

} // namespace

CSEHException::CSEHException(unsigned int code) : m_nSE(code)
{
    m_strSE.Format("%x", code);
}

void ExceptionTranslator(unsigned int code, EXCEPTION_POINTERS*)
{
    throw CSEHException(code);
}

void TerminateFunction()
{
    if (DebuggerAttached())
        std::raise(SIGTRAP);
    std::abort();
}
