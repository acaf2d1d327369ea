// The job commands that open the job edit, external job and statistics
// dialogs: Edit runs over every selected job with one change record and
// its masks (confirmation, Operation Status window, one record edit per
// job, the changed columns of each edited row redrawn from the change);
// New External Job loads the list again after OK; Statistics shows the
// view's figures.
#include "joblist/job_column_fields.h"
#include "joblist/job_commands.h"
#include "joblist/table_texts.h"

#include "common/tmv_error.h"
#include "dbclient/job_record_ops.h"
#include "platform/message_box.h"
#include "platform/resources.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

namespace {

constexpr int kNoItemSelected = -207;
constexpr int IDS_EDIT_ONE = 187;
constexpr int IDS_EDIT_SEVERAL = 188;
constexpr int IDS_ERROR_WORD = 241;

using table_texts::StringOf;

// "%d" of a table text filled with the count, without using the text as a
// format.
CString WithCount(const CString& pattern, int count)
{
    const std::string p = static_cast<const char*>(pattern);
    const size_t at = p.find("%d");
    if (at == std::string::npos) return pattern;
    return (p.substr(0, at) + std::to_string(count) + p.substr(at + 2)).c_str();
}

}  // namespace

void JobCommands::OnJobEdit()
{
    const int n = m_host.GetSelectedCount();
    if (n < 1) return CTMVError::KVErrorBox(kNoItemSelected, -1, nullptr, nullptr);
    // A selected job that is Special Assigned keeps its transcriptionist.
    bool transLocked = false;
    for (int item = m_host.GetNextSelected(-1); item >= 0; item = m_host.GetNextSelected(item)) {
        DWORD id = 0;
        int index = 0;
        if (m_host.GetRowKey(item, id, index) && index == JOB_STATUS_SPECIAL_ASSIGNED) transLocked = true;
    }
    _AudioFixedRecord change;
    std::memset(&change, 0, sizeof change);
    uint32_t mask = 0, mask2 = 0;
    if (!m_host.AskJobEdit(change, mask, mask2, transLocked)) return;
    if (mask == 0 && mask2 == 0) return;
    const CString text = n == 1 ? StringOf(IDS_EDIT_ONE) : WithCount(StringOf(IDS_EDIT_SEVERAL), n);
    if (m_host.Confirm(text) != IDYES) return;
    RunEdit(change, mask, mask2);
}

void JobCommands::RunEdit(const _AudioFixedRecord& change, uint32_t mask, uint32_t mask2)
{
    std::shared_ptr<OperationStatus> window = m_host.OpenStatusWindow(m_host.GetSelectedCount());
    m_lastStatus = window;
    OperationStatusLink status(window);
    window.reset();
    const CString error = StringOf(IDS_ERROR_WORD);
    int ageCritical = 1;
    int item = -1;
    while ((item = m_host.GetNextSelected(item)) >= 0 && !status.Cancelled()) {
        status.TakeCancelPresses();
        DWORD id = 0;
        int index = 0;
        if (!m_host.GetRowKey(item, id, index)) continue;
        // The edit pads and stamps its record: each job gets a fresh copy.
        _AudioFixedRecord sent = change;
        const int r = m_manager.EditJob(id, index, sent, mask, mask2);
        if (r != 0) {
            const CString message = CTMVError::GetErrorMessage(r);
            char line[1200];
            std::snprintf(line, sizeof line, "%d [%s %s: %d]", int(id), static_cast<const char*>(error),
                          static_cast<const char*>(message), r);
            status.AddFailure(line);
            continue;
        }
        status.AddSuccess();
        ResultRow source;
        std::memset(&source, 0, sizeof source);
        source.job = sent;
        UnpadJob(&source.job);
        // The target time joins this row's redraw only (the mask of the
        // next job is the dialog's again).
        uint32_t rowMask = mask;
        AddTargetTime(source, ageCritical, rowMask);
        ResultRow row;
        std::memset(&row, 0, sizeof row);
        row.job.JobId = id;
        row.job.CurrentAudioTableIndex = uint8_t(index);
        CopyChangedFields(row, source, rowMask, mask2);
        const uint32_t lookups = m_host.RequeryChangedLookups(row, rowMask);
        m_host.RedrawChangedColumns(item, row, rowMask, lookups, mask2);
    }
    m_host.RedrawAllRows();
    status.SetFinished();
}

void JobCommands::OnNewExternalJob()
{
    if (m_host.NewExternalJob()) m_host.ReloadJobList();
}

void JobCommands::OnStatistics() { m_host.ShowStatistics(); }
