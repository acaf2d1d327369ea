// The job-list program's application object: start-up, commands, help,
// shutdown and the check-in hook.
#include "joblist/quillet_app.h"

#include <wx/busyinfo.h>
#include <wx/cmndata.h>
#include <wx/docview.h>
#include <wx/utils.h>

#include "common/directories.h"
#include "common/tmv_error.h"
#include "dbclient/db_pool.h"
#include "joblist/job_list_doc_template.h"
#include "joblist/quillet_captions.h"
#include "joblist/quillet_ids.h"
#include "joblist/quillet_resources.h"
#include "joblist/quillet_sites.h"
#include "joblist/report_list_doc_template.h"
#include "joblist/review_site_chooser.h"
#include "rpc/server_rpc_connection.h"
#include "ui/help_map.h"
#include "ui/privilege.h"
#include "ui/sonvale_security.h"

namespace {

// The feature the server reports for the accession-number look-up.
constexpr DWORD kAccessionFeature = 7;

}  // namespace

CQuilletApp* GetQuilletApp() { return dynamic_cast<CQuilletApp*>(GetPorticoApp()); }

CQuilletApp::CQuilletApp() : CPortico(QUILLET_APP_INDEX, QUILLET_REGISTRATION_TYPE, CT_DOCKETRY, 0)
{
    AddQuilletHelpIds();
    CPrintSetup::SetApplication(&m_printSetup);
}

CQuilletApp::~CQuilletApp()
{
    m_pool.Destroy();
    m_pError.reset();
}

BOOL CQuilletApp::InitInstance()
{
    AskForAdditionalAutoUpgradePackages("ZAV", "ziduzor", 0, 0);
    if (!CPortico::InitInstance()) return FALSE;
    m_pError = std::make_unique<CTMVError>();
    // ActiveX control containment has no counterpart here.
    m_pDocManager = new wxDocManager;
    m_pJobListTemplate = CreateJobListTemplate(m_pDocManager);
    m_pReportListTemplate = CreateReportListTemplate(m_pDocManager);

    m_pMainFrame = new CMainFrame;
    if (!m_pMainFrame->LoadFrame(this)) {
        m_pMainFrame->Destroy();
        m_pMainFrame = nullptr;
        return FALSE;
    }
    SetTopWindow(m_pMainFrame);
    BindCommands();

    CString help = GetZavDirectory(ZAV_DIR_TYPE(0));
    help += "/";
    help += QUILLET_HELP_BOOK;
    SetHelpFilePath(help);

    if (GetRectanglePresent()) {
        const RECT& r = GetSavedRectangle();
        m_pMainFrame->SetSize(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    m_pMainFrame->Show();
    m_pMainFrame->Update();

    if (!CreateDBPool()) return FALSE;
    InstallReviewSiteChooser();
    FillColumnCaptions();
    FillCriteriaCaptions();
    LoadIdFieldCaptions();
    FillSortCaptions();
    UpdateServerFeatureFlag();
    OpenNewDocument(m_pReportListTemplate);
    return TRUE;
}

int CQuilletApp::OnExit()
{
    // The documents and their views go before the framework's shutdown;
    // the main frame's close has closed them, unless the message loop ended
    // without it (then their windows are still there now).
    CloseDocumentsBeforeExit(false);
    delete m_pDocManager;
    m_pDocManager = nullptr;
    m_pJobListTemplate = nullptr;
    m_pReportListTemplate = nullptr;
    m_pMainFrame = nullptr;
    return CPortico::OnExit();
}

void CQuilletApp::BindCommands()
{
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnHelpContents(); }, WxId(ID_HELP_CONTENTS));
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnHelpUsing(); }, WxId(ID_HELP_USINGHELP));
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnZavAbout(); }, WxId(ID_APP_ABOUT));
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnFileNew(); }, WxId(ID_FILE_NEW));
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnFilePrintSetup(); }, WxId(ID_FILE_PRINT_SETUP));
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnUploadClientLog(); }, WxId(ID_FILE_UPLOAD_CLIENT_LOG));
}

BOOL CQuilletApp::CreateDBPool()
{
    wxBusyCursor wait;
    return m_pool.Create(GetRpc());
}

CDBRPCPool* CQuilletApp::GetDBPool() const { return m_pool.Get(); }

void CQuilletApp::LoadIdFieldCaptions() { ApplyIdFieldCaptions(GetSecurityObject()); }

void CQuilletApp::UpdateServerFeatureFlag()
{
    m_nAccessionLookup = GetRpc() && GetRpc()->IsServerFeatureEnabled(kAccessionFeature) == 0 ? 1 : 0;
}

void CQuilletApp::FillSiteCombo(wxItemContainer* combo, const _SiteFixedRecord* site)
{
    if (!combo || !site) return;
    AddSiteComboEntries(combo, LoadSiteComboEntries(*site, GetGlobalPool()));
}

int CQuilletApp::ShutdownClient(int error)
{
    // The framework's shutdown shows the message and closes the dialogs;
    // the program's job list and report list windows stay open.
    m_bKeepDocuments = true;
    const int closing = CPortico::ShutdownClient(error);
    m_bKeepDocuments = false;
    return closing;
}

void CQuilletApp::CloseAllDocuments(BOOL endSession)
{
    if (m_bKeepDocuments || !m_pDocManager) return;
    m_pDocManager->CloseDocuments(true);
}

bool CQuilletApp::CloseDocumentsBeforeExit(bool mayRefuse)
{
    return !m_pDocManager || m_pDocManager->CloseDocuments(!mayRefuse);
}

void CQuilletApp::ResetDependentConnections()
{
    // On the check-in thread: the pool may be replaced by File > Connect
    // at any moment, so the copy is made on the user-interface thread.
    if (CPortico::GetConnectionStatus() != 0 || !GetRpc()) return;
    CallAfter([this] {
        if (CServerRpcConnection* rpc = GetRpc()) m_pool.CopyServerToken(rpc->GetToken());
    });
}

void CQuilletApp::WinHelp(DWORD data, UINT command)
{
    int context = int(data);
    switch (command) {
    case HELP_FINDER: return;
    case HELP_INDEX: context = QUILLET_HELP_CONTENTS_CONTEXT; break;
    case HELP_HELPONHELP: context = int(HELP_HELPONHELP); break;
    default: break;
    }
    OpenHelpContext(context, reinterpret_cast<HWND>(static_cast<wxWindow*>(m_pMainFrame)));
}

void CQuilletApp::OnFileNew()
{
    LoadIdFieldCaptions();
    if (wxView* view = FindFirstView(m_pReportListTemplate)) {
        if (auto* child = dynamic_cast<wxMDIChildFrame*>(view->GetFrame())) child->Activate();
        return;
    }
    OpenNewDocument(m_pReportListTemplate);
}

void CQuilletApp::OnHelpContents() { OpenHelpContext(QUILLET_HELP_CONTENTS_CONTEXT, nullptr); }

void CQuilletApp::OnHelpUsing() { OpenHelpContext(int(HELP_HELPONHELP), nullptr); }

void CQuilletApp::OnUploadClientLog()
{
    long result;
    DWORD sent = 0;
    {
        wxBusyCursor wait;
        result = UploadClientLog(&sent);
    }
    // The user asked for it: the outcome is said either way.  The server
    // answers the number of bytes it received; a 0 with nothing sent is a
    // log whose size could not be read, so nothing went, and a count short
    // of what was sent is a log that did not arrive whole.  Neither is a
    // status of its own, so both are said as the log not read.
    if (sent > 0 && (result == 0 || result == long(sent)))
        CommonMessageBox("The client log was uploaded to the server.", IDS_INFORMATION_CAPTION,
                         MB_OK | MB_ICONINFORMATION);
    else
        CTMVError::KVErrorBox(int(result >= 0 ? PORTICO_LOG_NOT_READ : result), -1, nullptr, nullptr);
}

void CQuilletApp::OnFilePrintSetup()
{
    m_printSetup.ShowDialog(m_pMainFrame);
}
