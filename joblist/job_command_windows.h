// The windows of the job commands for a list window that hosts them: the
// confirmation and RIS override boxes, the transcriptionist chooser, the
// priority-and-note and sticky note dialogs and the Operation Status
// window.  A list window derives from it and adds its rows (the rest of
// IJobListHost).
#pragma once

#include "common/records.h"
#include "dbclient/tables.h"
#include "joblist/job_commands.h"

class CDBPool;
class CServerRpcConnection;
class wxWindow;

class CJobCommandWindows : public IJobListHost {
public:
    // owner: the list window that owns the boxes; pool and rpc: what the
    // chooser searches with; userSite: the user's site (null: no sites).
    CJobCommandWindows(wxWindow* owner, CDBPool* pool, CServerRpcConnection* rpc, const _SiteFixedRecord* userSite);

    int Confirm(const CString& text) override;
    int AskOverrideRisError(DWORD jobId, int result, long risError, const char* verb) override;
    bool ChooseTranscriptionist(long& site, CString& userId) override;
    bool AskPriorityAndNote(int& priority, CString& note) override;
    bool EditStickyNote(CString& note) override;
    std::shared_ptr<OperationStatus> OpenStatusWindow(int total) override;

protected:
    wxWindow* m_pOwner;
    CDBPool* m_pPool;
    CServerRpcConnection* m_pRpc;
    _SiteFixedRecord m_userSite;
    bool m_haveUserSite = false;
};
