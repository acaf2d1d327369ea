// CDlgSelectTranscriptionist (template 138 "Which Transcriptionist?"): the
// chooser of one voice user who transcribes, for Mark Signed Off, Assign,
// Assign with priority and note and Mark Interrupted.  The search and the
// online check are transcriptionist_search's; the window lists the rows,
// sorts them by a clicked column and hands back the chosen user.
#pragma once

#include "common/records.h"
#include "dbclient/tables.h"
#include "ui/wx_dialog.h"

#include <vector>

class CDBPool;
class CKPXComboBox;
class CKPXListCtrl;
class CServerRpcConnection;

constexpr UINT IDD_SELECT_TRANSCRIPTIONIST = 138;
constexpr int IDC_ST_SITE = 1092;
constexpr int IDC_ST_VOICE_LOGIN = 1259;
constexpr int IDC_ST_CLIENT_LOGIN = 1053;
constexpr int IDC_ST_SEARCH = 1260;
constexpr int IDC_ST_EXACT = 1268;
constexpr int IDC_ST_LIST = 1083;
constexpr int IDC_ST_ONLINE = 1271;

class CDlgSelectTranscriptionist : public CXDialog {
public:
    // The pool and server connection the search and the online check use,
    // and the user's site whose visible sites fill the combo.
    CDlgSelectTranscriptionist(wxWindow* parent, CDBPool* pool, CServerRpcConnection* rpc,
                               const _SiteFixedRecord* userSite);
    ~CDlgSelectTranscriptionist() override;

    CString m_strVoiceLogin;
    CString m_strClientLogin;
    int m_bExact = 0;
    CString m_strUserId;
    int32_t m_lSite = 0;

    // The buttons' work, callable without a click.
    void OnSearch();
    void OnOnline();

protected:
    void BuildTemplate() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

private:
    void FreeRows();

    CDBPool* m_pPool;
    CServerRpcConnection* m_pRpc;
    _SiteFixedRecord m_userSite;
    bool m_haveUserSite = false;
    CKPXComboBox* m_pSite = nullptr;
    CKPXListCtrl* m_pList = nullptr;
    std::vector<_VoiceUserBioFixedRecord> m_rows;
};
