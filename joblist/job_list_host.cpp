// The job commands' host on a job list window.
#include "joblist/job_list_host.h"

#include "joblist/accession_numbers_dlg.h"
#include "joblist/djt_validation_dlg.h"
#include "joblist/listen_windows.h"
#include "joblist/quillet_view.h"
#include "joblist/review_access_dlg.h"
#include "joblist/skipped_jobs_dlg.h"
#include "platform/message_box.h"
#include "ui/wx_text.h"

#include <wx/utils.h>

// Lets the job commands act on a list window through one interface. Questions about rows and
// changes to them go on to the view, while boxes and dialogs are opened here with the owner window
// or the view's report site where they take one. The host holds the view by reference, so the view
// must outlive it. Of its own it keeps just two helpers, the wait cursor and the listen windows,
// both made when first asked for.
CJobListHost::CJobListHost(CQuilletView& view, wxWindow* owner, CDBPool* pool, CServerRpcConnection* rpc,
                           const _SiteFixedRecord* userSite)
    : CJobCommandWindows(owner, pool, rpc, userSite), m_view(view)
{
}

// Defaulted here and not in the header, because destroying the unique_ptr members needs the full
// types that the header only forward-declares.
CJobListHost::~CJobListHost() = default;

int CJobListHost::GetSelectedCount() { return m_view.GetSelectedCount(); }

int CJobListHost::GetNextSelected(int after) { return m_view.GetNextSelected(after); }

bool CJobListHost::GetRowKey(int item, DWORD& jobId, int& statusIndex)
{
    return m_view.GetRowKey(item, jobId, statusIndex);
}

void CJobListHost::SetRowStatus(int item, int statusIndex) { m_view.SetRowStatus(item, statusIndex); }

void CJobListHost::DeleteRow(int item) { m_view.DeleteRow(item); }

void CJobListHost::RedrawAllRows() { m_view.RedrawAllRows(); }

bool CJobListHost::GetColumnText(const ResultRow& row, int token, int& column, CString& text)
{
    // Set first so that a token for which the view sets no column leaves -1 and the answer is
    // false. Column 0 is a valid answer.
    column = -1;
    m_view.GetColumnText(row, token, column, text);
    return column >= 0;
}

bool CJobListHost::MergeChangedRow(int item, const ResultRow& row, uint32_t changeMask, uint32_t lookupMask,
                                   uint32_t changeMask2)
{
    return m_view.MergeChangedRow(item, row, changeMask, lookupMask, changeMask2);
}

// The text is the one the merged record gives the cell.
void CJobListHost::UpdateCol(int item, int column, const CString&) { m_view.RedrawCell(item, column); }

uint32_t CJobListHost::RequeryChangedLookups(ResultRow& row, uint32_t changeMask)
{
    // Starts at zero so that the caller gets an empty mask when the view sets no lookup bit.
    uint32_t lookups = 0;
    m_view.RequeryChangedLookups(row, changeMask, lookups);
    return lookups;
}

int CJobListHost::RefreshTargetTime(ResultRow& row) { return m_view.RefreshTargetTime(row); }

int CJobListHost::Message(const CString& text, const CString& caption, UINT style)
{
    return ShowMessageBox(HwndOf(m_pOwner), text, caption, style);
}

void CJobListHost::SelectTimeZone() { m_view.OnSelectTimeZone(); }

void CJobListHost::FindInList() { m_view.OnFind(); }

// The review access dialogs are limited to what the report's site sees;
// the skipped jobs and validation queue dialogs to the user's site, and
// they have no parent.
void CJobListHost::ShowReviewAccess(const std::vector<int32_t>& jobIds)
{
    ShowReviewAccessDialog(jobIds, m_view.GetReportSite(), m_pOwner);
}

void CJobListHost::ShowReviewAccessByUser() { ShowReviewAccessByUserDialog(m_view.GetReportSite(), m_pOwner); }

void CJobListHost::ShowSkippedJobs() { ShowSkippedJobsDialog(); }

void CJobListHost::ShowDJTValidation() { ShowDJTValidationDialog(); }

void CJobListHost::BeginWaitCursor()
{
    // Calls do not nest: a second Begin keeps the cursor already there, and the first End removes
    // it, so Begin, Begin, End leaves no wait cursor from this host.
    if (!m_pBusy) m_pBusy = std::make_unique<wxBusyCursor>();
}

// Destroying the wxBusyCursor ends its busy state. An End without a Begin resets an empty pointer
// and does nothing.
void CJobListHost::EndWaitCursor() { m_pBusy.reset(); }

void CJobListHost::ShowAccessionNumbers(const _AccessionNumberList& list, DWORD jobId)
{
    ShowAccessionNumbersDialog(list, int32_t(jobId));
}

IListenHost* CJobListHost::GetListenHost()
{
    // Created on the first request and then kept, so later callers share the same object. The host
    // keeps ownership, and the returned pointer is good only while the host lives.
    if (!m_pListen) m_pListen = std::make_unique<CListenWindows>(m_pOwner, *this);
    return m_pListen.get();
}
