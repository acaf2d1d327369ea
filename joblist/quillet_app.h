// CQuilletApp: the job-list program's application object on CPortico.  It
// adds to the framework's start-up the document templates of the job list
// (129) and the report list (130), the main frame, the help book, the
// database pool that every window and dialog borrows, the column and
// criteria captions, and the report list as the first window; it overrides
// the framework's shutdown (the program's windows stay open) and copies a
// new server token into the pool after each check-in.
#pragma once

#include <atomic>
#include <memory>

#include "framework/portico.h"
#include "joblist/main_frame.h"
#include "joblist/quillet_db_pool.h"
#include "ui/print_setup.h"

class CDBRPCPool;
class CMultiDocTemplate;
class CTMVError;
class wxDocManager;
class wxItemContainer;
struct _ReportFixedRecord;
struct _SiteFixedRecord;

// The program's registration client type and its security client kind.
constexpr int QUILLET_REGISTRATION_TYPE = 1001;

class CQuilletApp : public CPortico, public CMainFrameOwner {
public:
    CQuilletApp();
    ~CQuilletApp() override;

    BOOL InitInstance() override;
    int OnExit() override;

    BOOL CreateDBPool() override;
    CDBRPCPool* GetDBPool() const;
    void LoadIdFieldCaptions();
    void UpdateServerFeatureFlag();
    // 1 when the server's answer for feature 7 was 0 (accession numbers
    // are looked up by the program), else 0.
    int GetAccessionLookupFlag() const { return m_nAccessionLookup; }
    // The report the report sheet edits (not owned).
    void SetReportRecord(_ReportFixedRecord* report) { m_pReportRecord = report; }
    _ReportFixedRecord* GetReportRecord() const { return m_pReportRecord; }
    // Fills a combo box with the sites `site` may see ("Id: Name", the
    // site's UniqueId as item data).
    void FillSiteCombo(wxItemContainer* combo, const _SiteFixedRecord* site);

    int ShutdownClient(int error) override;
    void ResetDependentConnections() override;
    void CloseAllDocuments(BOOL endSession) override;
    // Context help: the finder command (11) is dropped, every other request
    // opens the help book (HELP_CONTEXT: data is the context id; the index
    // the contents page; help on help its page).
    void WinHelp(DWORD data, UINT command) override;

    // File > New: the report list window, activated when it exists.
    void OnFileNew() override;
    void OnHelpContents();
    void OnHelpUsing() override;
    void OnUploadClientLog();
    void OnFilePrintSetup();

    // CMainFrameOwner.
    long SelectNewServerConnection() override { return CPortico::SelectNewServerConnection(); }
    void CloseAllDocuments() override { CloseAllDocuments(FALSE); }
    bool CloseDocumentsBeforeExit(bool mayRefuse) override;
    long GetConnectionStatus() const override { return CPortico::GetConnectionStatus(); }

    CMainFrame* GetMainFrame() const { return m_pMainFrame; }
    CMultiDocTemplate* GetJobListTemplate() const { return m_pJobListTemplate; }
    wxDocManager* GetDocManager() const { return m_pDocManager; }

private:
    void BindCommands();

    std::unique_ptr<CTMVError> m_pError;
    CMainFrame* m_pMainFrame = nullptr;
    wxDocManager* m_pDocManager = nullptr;
    CMultiDocTemplate* m_pJobListTemplate = nullptr;
    CMultiDocTemplate* m_pReportListTemplate = nullptr;
    CQuilletDBPool m_pool;
    int m_nAccessionLookup = 0;
    _ReportFixedRecord* m_pReportRecord = nullptr;
    // The printer settings of File > Print Setup, which every print starts
    // from.
    CPrintSetup m_printSetup;
    // Set while the framework's shutdown runs for this program: its
    // documents stay open.
    std::atomic<bool> m_bKeepDocuments{false};
};

// The application object while the program runs (null otherwise).
CQuilletApp* GetQuilletApp();
