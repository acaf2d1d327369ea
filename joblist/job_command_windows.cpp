// The job commands' boxes and dialogs on real windows.
#include "joblist/job_command_windows.h"

#include "common/tmv_error.h"
#include "joblist/dlg_note_dialogs.h"
#include "joblist/dlg_select_transcriptionist.h"
#include "joblist/operation_status_dlg.h"
#include "platform/message_box.h"
#include "platform/resources.h"
#include "ui/wx_text.h"

#include <cstring>

namespace {
// Puts real message boxes and modal dialogs behind the host interface that the job commands call.
// Each dialog function builds its dialog on the stack, runs it and copies the answers to the
// caller's references only after OK, so a cancelled dialog leaves them as they were. The status
// window is the exception: it lives on the heap and outlives the call that opens it.
constexpr int IDS_PLEASE_CONFIRM = 25200;
}

CJobCommandWindows::CJobCommandWindows(wxWindow* owner, CDBPool* pool, CServerRpcConnection* rpc,
                                       const _SiteFixedRecord* userSite)
    : m_pOwner(owner), m_pPool(pool), m_pRpc(rpc)
{
    // Zeroed even without a site; m_haveUserSite decides whether the chooser gets this record's
    // address or null.
    std::memset(&m_userSite, 0, sizeof m_userSite);
    if (userSite) {
        m_userSite = *userSite;
        m_haveUserSite = true;
    }
}

int CJobCommandWindows::Confirm(const CString& text)
{
    return CTMVError::MessageBoxA(text, IDS_PLEASE_CONFIRM, MB_YESNO | MB_ICONEXCLAMATION, 0);
}

int CJobCommandWindows::AskOverrideRisError(DWORD jobId, int result, long risError, const char* verb)
{
    // MB_DEFBUTTON2 makes No the default, so a stray Enter does not override the error.
    return ShowMessageBox(HwndOf(m_pOwner), RisOverrideText(jobId, result, risError, verb), RisOverrideCaption(jobId),
                          MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
}

bool CJobCommandWindows::ChooseTranscriptionist(long& site, CString& userId)
{
    CDlgSelectTranscriptionist dlg(m_pOwner, m_pPool, m_pRpc, m_haveUserSite ? &m_userSite : nullptr);
    if (dlg.DoModal() != IDOK) return false;
    site = dlg.m_lSite;
    userId = dlg.m_strUserId;
    return true;
}

bool CJobCommandWindows::AskPriorityAndNote(int& priority, CString& note)
{
    CDlgPriorityAndNote dlg(m_pOwner);
    if (dlg.DoModal() != IDOK) return false;
    priority = dlg.m_byPriority;
    note = dlg.m_strNote;
    return true;
}

bool CJobCommandWindows::EditStickyNote(CString& note)
{
    CDlgStickyNote dlg(nullptr);
    dlg.m_strNote = note;
    if (dlg.DoModal() != IDOK) return false;
    note = dlg.m_strNote;
    return true;
}

std::shared_ptr<OperationStatus> CJobCommandWindows::OpenStatusWindow(int total)
{
    // The window deletes itself when OK closes it; the run keeps a weak
    // reference to its state.
    auto* dlg = new COperationStatusDlg(total, nullptr);
    // A window that was not created is deleted here, and a bare state takes its place so that the
    // run can still count.
    if (!dlg->Create()) {
        delete dlg;
        return std::make_shared<OperationStatus>(total);
    }
    return dlg->GetState();
}
