// The entry and exit lines that the wave-file routines write to their
// progress output: "routine+" when the trace is made, "routine- (status)"
// when the routine answers through Return.  A routine left by an exception
// writes no exit line.
#pragma once

#include "common/msg_out.h"

class WaveTrace {
public:
    WaveTrace(CMsgOut& out, const char* routine) : m_out(out), m_routine(routine)
    {
        m_out.MsgOut("%s+", m_routine);
    }
    WaveTrace(const WaveTrace&) = delete;
    WaveTrace& operator=(const WaveTrace&) = delete;

    // Writes the exit line and answers status.
    long Return(long status) const
    {
        m_out.MsgOut("%s- (%d)", m_routine, static_cast<int>(status));
        return status;
    }

private:
    CMsgOut& m_out;
    const char* m_routine;
};
