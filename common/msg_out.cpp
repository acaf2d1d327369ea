// CMsgOut: formatting and delivery of progress text to the owner's callback.
#include "common/msg_out.h"

#include <cstdarg>
#include <cstdio>

IMPLEMENT_DYNAMIC(CMsgOut, CObject)

namespace {
constexpr int kMsgOutLimit = 900;
}

CMsgOut::CMsgOut() = default;

CMsgOut::~CMsgOut() = default;

void CMsgOut::SetMsgOutFunction(MSGOUTFUNCTION function)
{
    m_pMsgOutFunction = function;
}

void CMsgOut::SetMsgOutFunction(MSGOUTFUNCTION2 function, unsigned long userValue)
{
    m_pMsgOutFunction2 = function;
    m_dwUserValue = userValue;
}

void CMsgOut::MsgOut(const char* format, ...)
{
    if (!m_pMsgOutFunction && !m_pMsgOutFunction2)
        return;
    char text[kMsgOutLimit + 1];
    text[0] = '\0';
    if (format) {
        va_list args;
        va_start(args, format);
        // vsnprintf cuts a longer text to the buffer and always ends it.
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
    }
    // Whatever the owner's callback throws stays here: reporting never
    // disturbs the work that reports.
    try {
        if (m_pMsgOutFunction)
            m_pMsgOutFunction(text);
        else
            m_pMsgOutFunction2(m_dwUserValue, text);
    } catch (...) {
    }
}
