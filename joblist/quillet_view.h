// CQuilletView: the view of a job list window, an MDI child of the job list
// template.  It shows the report's jobs in the shared virtual list control
// with a one-line status bar, runs the report (through CJobListRun, which it
// hosts), keeps one compact key per row (job id and status) and the row's
// fetched record in compact form (JobRowStore), sorts by column, prints,
// exports, shows the job menu as context menu, and saves the column layout
// of a saved report when the window closes.  It keeps no cell texts: the
// list asks the view for the text of a cell when it paints, sorts, sizes or
// exports it, and the view formats it from the row's record.  Its job
// commands are JobCommands over a CJobListHost: every command id of the
// command table is bound in the window's menu and context menu, enabled by
// the table's rules and run through JobCommands::Execute.
#pragma once

#include "joblist/job_column_fields.h"
#include "joblist/job_column_format.h"
#include "joblist/job_list_environment.h"
#include "joblist/job_list_manager.h"
#include "joblist/job_list_run.h"
#include "joblist/job_row_store.h"
#include "platform/cstring.h"
#include "platform/cstringarray.h"
#include "ui/list_selection.h"

#include <wx/docview.h>
#include <wx/eventfilter.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CDBPool;
class CJobListHost;
class CKPXListCtrl;
class JobCommands;
struct JobCommandContext;
class CListCtrlDisplay;
class CQuilletDoc;
class CServerRpcConnection;
class CZAVClient;
class SonvaleSecurity;
class wxDocMDIChildFrame;
class wxStatusBar;

constexpr int IDC_JOB_LIST = 1071;
constexpr int ID_VIEW_SIZE_TO_FIT_DATA = 32802;
constexpr int ID_VIEW_SIZE_TO_FIT = 32803;
constexpr int ID_FILE_SAVE_AS_TEXT = 32834;
constexpr int ID_FILE_SAVE_AS_CSV = 32837;

// The per-row record of a job list window: the list row's item data is the
// index of its key.
struct RowKey {
    uint32_t jobId;
    uint8_t statusIndex;
};

// The sums a statistics dialog shows.
struct CJobStatistics {
    int64_t totalLength = 0, totalTurnaround = 0, totalTranscription = 0;
    int64_t averageLength = 0, averageTurnaround = 0, averageTranscription = 0;
    int lengthShown = 0, turnaroundShown = 0, transcriptionShown = 0;
};

class CQuilletView : public wxView, public JobListRunHost {
public:
    CQuilletView();
    ~CQuilletView() override;

    bool OnCreate(wxDocument* doc, long flags) override;
    void OnDraw(wxDC*) override {}
    void OnUpdate(wxView* sender, wxObject* hint = nullptr) override;
    bool OnClose(bool deleteWindow) override;

    // The run.
    void LoadJobList();
    int ExecuteReport(int ignored = 0);
    void OnRefresh();
    bool RefreshEnabled() const;

    // Rows.
    void AddJobRow(ResultRow& row) override;
    void FillRowTexts(std::vector<CString>& texts, const ResultRow& row) const;
    void FormatJobColumn(int token, CString& text, const ResultRow& row) const;
    // When the token is on display: its list column and its text.
    void GetColumnText(const ResultRow& row, int token, int& column, CString& text) const;
    void GetStatistics(CJobStatistics& block) const;
    const RowKey* GetRowKey(int row) const;
    // The fetched record of a list row (its id fields unpadded); false for
    // no such row.
    bool GetRowRecord(int row, ResultRow& record) const;
    // The text of a cell, made from the record behind the row's item data.
    CString CellText(LIST_ITEM_DATA data, int column) const;

    // Row access of the job commands, by list row (-1: none).
    int GetSelectedCount() const;
    int GetNextSelected(int after) const;
    bool GetRowKey(int item, DWORD& jobId, int& statusIndex) const;
    void SetRowStatus(int item, int statusIndex);
    void DeleteRow(int item);
    void RedrawAllRows();
    // Repaints one cell of a row from the row's record.
    void RedrawCell(int item, int column);

    // The looked-up texts of a changed row read again (lookupMask collects
    // the text columns read), one changed column's reads (1 when anything
    // was read), and the target time re-read (1 while it is shown).
    void RequeryChangedLookups(ResultRow& row, uint32_t changeMask, uint32_t& lookupMask);
    int RequeryJob(ResultRow& row, int token, uint32_t& lookupMask);
    int RefreshTargetTime(ResultRow& row);
    bool IsColumnShown(int token) const;
    // The fields the masks name merged into the row's record (the row is
    // not repainted); false when the row holds another job or none.
    bool MergeChangedRow(int item, const ResultRow& row, uint32_t changeMask, uint32_t lookupMask,
                         uint32_t changeMask2);
    // The changed-row redraw (through the window's command host): the
    // record takes the changed fields and only the cells of the columns
    // they feed are repainted; answers the row.
    int RedrawChangedColumns(int item, const ResultRow& row, uint32_t changeMask, uint32_t lookupMask,
                             uint32_t changeMask2);

    // The job commands: their enabling rules read this context; a command
    // runs only when enabled.
    JobCommandContext CommandContext(bool recomputeMask);
    bool IsCommandEnabled(int id);
    bool RunCommand(int id);
    JobCommands* GetCommands() const { return m_pCommands.get(); }
    void OnSelectTimeZone();
    void OnFind();
    // The site of the window's report (P_Site), whose visibility limits the
    // review access dialogs.
    int32_t GetReportSite() const;

    // Commands.
    void OnColumnClick(int column);
    void OnSizeToFit(int withHeader);
    void OnFilePrint();
    unsigned long OnSaveAsText();
    unsigned long OnSaveAsCSV();
    void ShowContextMenu(const wxPoint& point);

    // The layout save when a saved report's window closes.
    int SaveReportDisplayList();
    // Keeps the list's column widths (in average characters) in the column
    // display; nothing once the list is gone.
    void MeasureColumnWidths();

    // The time display.
    int GetTimeZoneMode() const { return m_display.mode; }
    void SetTimeZone(int mode, int64_t displayBias, int showOffset);
    const JobDateDisplay& GetDateDisplay() const { return m_display; }
    // The server's time-zone bias in seconds (GMT = server time + bias).
    int64_t GetServerBias() const { return m_serverBias; }

    CKPXListCtrl* GetList() const { return m_pList; }
    wxStatusBar* GetStatusBar() const { return m_pStatus; }
    CString GetTitleText() const { return m_title; }
    CJobListManager& GetQuery() { return m_query; }
    CJobListRun& GetRun() { return m_run; }

    // JobListRunHost.
    void SetStatusText(const CString& text) override;
    bool FetchPump() override;
    void ShowProgress(int fetched, uint64_t matched) override;
    void EnableList(bool enable) override;
    void SelectFirstRow() override;
    int AskDateRange(const char* caption, CString& range) override;
    void ErrorBox(long status) override;
    void MessageBox(const CString& text, UINT captionId, UINT style) override;

private:
    void AttachReport();
    void ReadSettings();
    void WriteSettings() const;
    void BindCommands();
    void BindJobCommands();
    JobListEnvironment Environment() const;
    CQuilletDoc* Doc() const;

    wxDocMDIChildFrame* m_pFrame = nullptr;
    CKPXListCtrl* m_pList = nullptr;
    wxStatusBar* m_pStatus = nullptr;
    std::unique_ptr<CListCtrlDisplay> m_pDisplay;
    CJobListManager m_query;
    CJobListRun m_run;
    std::vector<RowKey> m_rowKeys;
    int m_nextRow = 0;
    JobDateDisplay m_display;
    int64_t m_serverBias = 0;
    int m_showOffset = 1;
    CString m_title;
    CString m_savedLayout;
    // The average character width of the list's font, measured when the
    // report is attached.
    int m_charWidth = 1;
    int m_progressFetched = 0;
    uint64_t m_progressMatched = 0;
    // The rows' records by key index, and the rows fetched but not yet
    // given to the list (the list's row count is set once per block).
    JobRowStore m_records;
    std::vector<LIST_ITEM_DATA> m_pending;
    // The record last unpacked for a cell: the list asks for a row's cells
    // one after another.
    mutable std::unique_ptr<ResultRow> m_cellRow;
    mutable int m_cellIndex = -1;
    void FlushPendingRows();
    // Keeps a row's record (and its key) without repainting the row.
    bool StoreRowRecord(int row, const ResultRow& record);
    ResultRow& CellRecord() const;
    // False once the view is gone: the list's text provider checks it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    int64_t m_nextPass = 0;  // the time (ms) of the fetch's next window pass
    // Installed while rows are fetched.
    std::unique_ptr<wxEventFilter> m_pGuard;
    std::unique_ptr<CJobListHost> m_pHost;
    std::unique_ptr<JobCommands> m_pCommands;
    bool m_cancelRequested = false;
    bool m_closePending = false;
    bool m_attached = false;
    wxDECLARE_DYNAMIC_CLASS(CQuilletView);
};
