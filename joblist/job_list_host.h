// CJobListHost: what the job commands need of a job list window, on the
// window itself.  The rows, their keys, the changed cells and the row
// refresh are the view's (CQuilletView's row-access members); the boxes,
// the chooser, the note dialogs and the Operation Status window come from
// CJobCommandWindows; the view's own dialogs (time zone, find, the
// administration dialogs) are run here, so that the view stays thin.
#pragma once

#include "joblist/job_command_windows.h"

#include <memory>

class CListenWindows;
class wxBusyCursor;
class CQuilletView;

class CJobListHost : public CJobCommandWindows {
public:
    CJobListHost(CQuilletView& view, wxWindow* owner, CDBPool* pool, CServerRpcConnection* rpc,
                 const _SiteFixedRecord* userSite);
    ~CJobListHost() override;

    // Rows.
    int GetSelectedCount() override;
    int GetNextSelected(int after) override;
    bool GetRowKey(int item, DWORD& jobId, int& statusIndex) override;
    void SetRowStatus(int item, int statusIndex) override;
    void DeleteRow(int item) override;
    void RedrawAllRows() override;
    bool GetColumnText(const ResultRow& row, int token, int& column, CString& text) override;
    // The changed-row redraw's cells: the view's row record takes the
    // change, and each changed cell is repainted from it.
    bool MergeChangedRow(int item, const ResultRow& row, uint32_t changeMask, uint32_t lookupMask,
                         uint32_t changeMask2) override;
    void UpdateCol(int item, int column, const CString& text) override;
    uint32_t RequeryChangedLookups(ResultRow& row, uint32_t changeMask) override;
    int RefreshTargetTime(ResultRow& row) override;

    // The window's dialogs.
    int Message(const CString& text, const CString& caption, UINT style) override;
    void SelectTimeZone() override;
    void FindInList() override;
    void ShowReviewAccess(const std::vector<int32_t>& jobIds) override;
    void ShowReviewAccessByUser() override;
    void ShowSkippedJobs() override;
    void ShowDJTValidation() override;
    void ShowAccessionNumbers(const _AccessionNumberList& list, DWORD jobId) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    // Edit, New External Job and Statistics (job_list_host_dialogs.cpp).
    bool AskJobEdit(_AudioFixedRecord& change, uint32_t& mask, uint32_t& mask2, bool transLocked) override;
    bool NewExternalJob() override;
    void ReloadJobList() override;
    void ShowStatistics() override;
    IListenHost* GetListenHost() override;

private:
    CQuilletView& m_view;
    std::unique_ptr<CListenWindows> m_pListen;
    std::unique_ptr<wxBusyCursor> m_pBusy;  // shown between Begin and EndWaitCursor
};
