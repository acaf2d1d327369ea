// The plain state of the Operation Status window.
#include "joblist/operation_status.h"

#include <cstdio>

namespace {

// Keeps each count of a run beside its text, rewriting the text whenever the count changes.
CString Number(int n)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", n);
    return text;
}

}  // namespace

void OperationStatus::ShowTotal() { m_totalText = Number(m_total); }

void OperationStatus::AddFailure(const CString& text)
{
    m_lines.push_back(text);
    ++m_failures;
    m_failureText = Number(m_failures);
}

void OperationStatus::AddSuccess()
{
    ++m_successes;
    m_successText = Number(m_successes);
}

void OperationStatus::SetFinished() { m_finished = true; }

void OperationStatus::Cancel()
{
    // Set before SetFinished, which is virtual, so that an override already finds Cancelled()
    // true.
    m_bCancel = 1;
    SetFinished();
}
