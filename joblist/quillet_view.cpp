// The job list view: its window, rows, columns, time display, commands and
// the host side of the run.
#include "joblist/quillet_view.h"

#include "common/client_log.h"
#include "common/registry.h"
#include "common/tmv_error.h"
#include "dbclient/job_record_ops.h"
#include "dbclient/db_rpc_pool.h"
#include "joblist/dlg_enter_date.h"
#include "joblist/dlg_time_zone.h"
#include "joblist/doc_template.h"
#include "joblist/job_commands.h"
#include "joblist/job_list_host.h"
#include "joblist/job_list_layout.h"
#include "joblist/job_list_menu.h"
#include "joblist/job_row_refresh.h"
#include "joblist/main_frame.h"
#include "joblist/quillet_app.h"
#include "joblist/quillet_captions.h"
#include "joblist/quillet_doc.h"
#include "joblist/quillet_ids.h"
#include "joblist/server_away.h"
#include "platform/message_box.h"
#include "rpc/server_rpc_connection.h"
#include "ui/list_ctrl_display.h"
#include "ui/sonvale_security.h"
#include "ui/wx_list_ctrl.h"
#include "ui/wx_printer.h"
#include "ui/wx_text.h"

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/dcclient.h>
#include <wx/docmdi.h>
#include <wx/eventfilter.h>
#include <wx/evtloop.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/time.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <unistd.h>

wxIMPLEMENT_DYNAMIC_CLASS(CQuilletView, wxView);

namespace {

constexpr const char* kSettingsKey = "SOFTWARE\\Orvanta\\Sonvale\\Docketry";
constexpr int kRowKeysMade = 2000;
constexpr int kMaxCellText = 255;
// Rows reach the list in blocks of this many (one count change per block).
constexpr size_t kRowBlock = 50;
// The list and the status line are repainted at most this often while
// rows come in, and so that the passes take at most a fifth of the time.
constexpr int64_t kPaintEveryMs = 100;
constexpr int64_t kPassShare = 5;

CString LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

// The local computer's bias in minutes (GMT = local + bias), daylight time
// included when in force.
long LocalBiasMinutes()
{
    const time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    return -local.tm_gmtoff / 60;
}

// While a run fetches rows, the toolkit runs only what keeps the window
// alive: painting, sizing and timers.  Escape cancels the fetch; closing a
// window is deferred until the run ends; commands and other input are
// dropped, so that nothing (File > Connect, another run, a close) runs in
// the middle of a fetch.  Thread messages wait in the queue.
class FetchGuard : public wxEventFilter {
public:
    explicit FetchGuard(bool& cancel, bool& closePending, wxWindow* frame)
        : m_cancel(cancel), m_closePending(closePending), m_frame(frame)
    {
        wxEvtHandler::AddFilter(this);
    }
    ~FetchGuard() override { wxEvtHandler::RemoveFilter(this); }

    int FilterEvent(wxEvent& event) override
    {
        const wxEventType type = event.GetEventType();
        if (type == wxEVT_CHAR_HOOK || type == wxEVT_KEY_DOWN) {
            if (static_cast<wxKeyEvent&>(event).GetKeyCode() == WXK_ESCAPE) m_cancel = true;
            return Event_Processed;
        }
        if (type == wxEVT_KEY_UP || type == wxEVT_CHAR || type == wxEVT_MENU || type == wxEVT_BUTTON ||
            type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_UP || type == wxEVT_LEFT_DCLICK ||
            type == wxEVT_RIGHT_DOWN || type == wxEVT_RIGHT_UP || type == wxEVT_CONTEXT_MENU ||
            type == wxEVT_LIST_COL_CLICK)
            return Event_Processed;
        if (type == wxEVT_CLOSE_WINDOW) {
            auto& close = static_cast<wxCloseEvent&>(event);
            if (close.CanVeto()) {
                if (close.GetEventObject() == m_frame) m_closePending = true;
                close.Veto();
                return Event_Processed;
            }
        }
        return Event_Skip;
    }

private:
    bool& m_cancel;
    bool& m_closePending;
    wxWindow* m_frame;
};

}  // namespace

CQuilletView::CQuilletView()
    : m_pDisplay(std::make_unique<CListCtrlDisplay>(QUILLET_ALL_LIST_COUNT, QuilletAllList, 0, nullptr, 0, nullptr)),
      m_run(m_query, *this)
{
    ReadSettings();
}

CQuilletView::~CQuilletView()
{
    // The list window may outlive the view until the toolkit deletes it.
    *m_alive = false;
    WriteSettings();
}

JobListEnvironment CQuilletView::Environment() const { return CurrentJobListEnvironment(); }

CQuilletDoc* CQuilletView::Doc() const { return dynamic_cast<CQuilletDoc*>(GetDocument()); }

void CQuilletView::ReadSettings()
{
    unsigned long mode = 1;
    unsigned long show = 1;
    CRegistry key(kSettingsKey, HKEY_CURRENT_USER, 0, 1);
    if (key.GetOpened()) {
        if (!key.GetValue("TimeZoneMode", &mode)) mode = 1;
        if (!key.GetValue("TimeZoneShowOffset", &show)) show = 1;
    }
    m_display.mode = static_cast<int>(mode);
    m_showOffset = show ? 1 : 0;
}

void CQuilletView::WriteSettings() const
{
    CRegistry key(kSettingsKey, HKEY_CURRENT_USER, 1, 0);
    if (!key.GetOpened()) return;
    key.SetValue("TimeZoneMode", static_cast<unsigned long>(m_display.mode));
    key.SetValue("TimeZoneShowOffset", static_cast<unsigned long>(m_showOffset));
}

void CQuilletView::SetTimeZone(int mode, int64_t displayBias, int showOffset)
{
    m_display.mode = mode;
    m_display.displayBias = displayBias;
    m_showOffset = showOffset ? 1 : 0;
    WriteSettings();
    // The cells' dates are made when painted: they follow at once.
    if (m_pList) m_pList->RedrawAllRows();
}

bool CQuilletView::OnCreate(wxDocument* doc, long flags)
{
    if (!wxView::OnCreate(doc, flags)) return false;
    m_pFrame = CreateQuilletChildFrame(doc, this);
    if (!m_pFrame) return false;
    auto* panel = new wxPanel(m_pFrame);
    m_pList = new CKPXListCtrl(panel, IDC_JOB_LIST, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
    // The one-line status bar of the view, 20 pixels under the list.
    m_pStatus = new wxStatusBar(panel, wxID_ANY, 0);
    m_pStatus->SetFieldsCount(1);
    m_pStatus->SetMinSize(wxSize(-1, 20));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pList, 1, wxEXPAND);
    sizer->Add(m_pStatus, 0, wxEXPAND);
    panel->SetSizer(sizer);
    m_pStatus->SetStatusText(WxText(LoadText(252)));
    m_pList->SetCellTextProvider([this, alive = m_alive](LIST_ITEM_DATA data, int column) {
        return *alive ? CellText(data, column) : CString();
    });

    // The display bias by mode: the server's zone asked once per window.
    const JobListEnvironment env = Environment();
    // The user's site, whose visible sites the transcriptionist chooser
    // offers; a record without a site (none loaded) offers none.
    _SiteFixedRecord userSite;
    std::memset(&userSite, 0, sizeof userSite);
    const _SonvaleSitePart site = env.rights ? env.rights->GetSite() : _SonvaleSitePart{};
    if (site.UniqueId != 0) {
        userSite.UniqueId = site.UniqueId;
        std::memcpy(userSite.Id, site.Id, sizeof userSite.Id);
        std::memcpy(userSite.Name, site.Name, sizeof userSite.Name);
        userSite.VisibilityFlag = static_cast<uint8_t>(site.VisibilityFlag);
    }
    m_pHost = std::make_unique<CJobListHost>(*this, m_pFrame, env.pool, env.rpc,
                                             site.UniqueId != 0 ? &userSite : nullptr);
    m_pCommands = std::make_unique<JobCommands>(*m_pHost, m_query, env.pool);
    m_pFrame->SetMenuBar(BuildJobListMenuBar());
    BindCommands();
    LONG bias = 0;
    if (env.rpc && env.rpc->GetServerTZBias(&bias) != 0) bias = 0;
    m_serverBias = static_cast<int64_t>(bias) * 60;
    switch (m_display.mode) {
    case 1: m_display.displayBias = m_serverBias; break;
    case 2: m_display.displayBias = static_cast<int64_t>(LocalBiasMinutes()) * 60; break;
    default: m_display.displayBias = 0; break;
    }
    m_pFrame->Show();
    return true;
}

void CQuilletView::BindCommands()
{
    m_pFrame->Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnRefresh(); }, WxId(ID_VIEW_REFRESH));
    m_pFrame->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(RefreshEnabled()); },
                   WxId(ID_VIEW_REFRESH));
    m_pFrame->Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnSizeToFit(0); }, WxId(ID_VIEW_SIZE_TO_FIT_DATA));
    m_pFrame->Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnSizeToFit(1); }, WxId(ID_VIEW_SIZE_TO_FIT));
    m_pFrame->Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnFilePrint(); }, WxId(ID_FILE_PRINT));
    m_pFrame->Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnSaveAsText(); }, WxId(ID_FILE_SAVE_AS_TEXT));
    m_pFrame->Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnSaveAsCSV(); }, WxId(ID_FILE_SAVE_AS_CSV));
    wxAcceleratorEntry keys[] = {
        {wxACCEL_NORMAL, WXK_F5, WxId(ID_VIEW_REFRESH)},
        {wxACCEL_NORMAL, WXK_F2, WxId(ID_VIEW_SIZE_TO_FIT)},
        {wxACCEL_SHIFT, WXK_F2, WxId(ID_VIEW_SIZE_TO_FIT_DATA)},
        {wxACCEL_CTRL, static_cast<int>('P'), WxId(ID_FILE_PRINT)},
        {wxACCEL_CTRL, static_cast<int>('N'), WxId(ID_FILE_NEW)},
    };
    m_pFrame->SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(std::size(keys)), keys));
    BindJobCommands();
    m_pList->Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& e) { OnColumnClick(e.GetColumn()); });
    m_pList->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_F10 && e.ShiftDown()) {
            ShowContextMenu(m_pList->GetPosition() + wxPoint(5, 5));
            return;
        }
        e.Skip();
    });
    // Refresh is off while the server is away: its key says why.  The key
    // is looked at before the window's accelerators take it.
    m_pList->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_F5 && !e.HasAnyModifiers() && SayServerAway(Environment().connectionStatus))
            return;
        e.Skip();
    });
    m_pList->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& e) {
        wxPoint at = e.GetPosition();
        at = at == wxDefaultPosition ? wxPoint(5, 5) : m_pList->ScreenToClient(at);
        ShowContextMenu(at);
    });
    m_pFrame->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
        if (m_run.IsRunning() && e.CanVeto()) {
            m_closePending = true;
            e.Veto();
            return;
        }
        MeasureColumnWidths();
        m_run.ForgetPromptAnswers();
        e.Skip();
    });
    // A dragged column edge: the width is kept at once, so that the layout
    // saved later never needs the list.
    m_pList->Bind(wxEVT_LIST_COL_END_DRAG, [this, alive = m_alive](wxListEvent& e) {
        e.Skip();
        CallAfter([this, alive] {
            if (*alive) MeasureColumnWidths();
        });
    });
    // The window may go before the view (the main frame destroyed with its
    // children): the view forgets its windows and touches them no more.
    m_pFrame->Bind(wxEVT_DESTROY, [this, alive = m_alive, frame = m_pFrame](wxWindowDestroyEvent& e) {
        e.Skip();
        if (!*alive || e.GetEventObject() != frame) return;
        m_pList = nullptr;
        m_pStatus = nullptr;
        m_pFrame = nullptr;
    });
}

void CQuilletView::BindJobCommands()
{
    // Every command of the table: its menu item (in the bar and in the
    // context menu, whose events reach the frame through the list) runs it
    // when enabled; the update pass enables it by the table's rules.
    for (std::size_t i = 0; i < g_jobCommands_count; ++i) {
        const int id = g_jobCommands[i].id;
        m_pFrame->Bind(wxEVT_MENU, [this, id](wxCommandEvent&) { RunCommand(id); }, WxId(id));
        m_pFrame->Bind(wxEVT_UPDATE_UI, [this, id](wxUpdateUIEvent& e) { e.Enable(IsCommandEnabled(id)); },
                       WxId(id));
    }
}

JobCommandContext CQuilletView::CommandContext(bool recomputeMask)
{
    const JobListEnvironment env = Environment();
    JobCommandContext c;
    c.listBusy = ListBusyFlag.load() != 0 || m_run.IsRunning();
    c.connectionStatus = env.connectionStatus;
    c.rights = env.rights;
    if (m_pCommands) c.selectionMask = recomputeMask ? m_pCommands->UpdateSelectedStatusMask()
                                                     : m_pCommands->SelectedStatusMask();
    c.selectedCount = GetSelectedCount();
    c.reportMask = static_cast<uint32_t>(m_query.GetReport().DatabaseMask);
    c.accessionLookup = env.accessionLookup;
    const JobListTotals& totals = m_run.Totals();
    c.haveTotals = totals.lengthShown || totals.totalTatShown || totals.trnTatShown;
    return c;
}

bool CQuilletView::IsCommandEnabled(int id)
{
    if (!m_attached || !m_pCommands) return false;
    // Only Mark Ready's rule recomputes the selection's status mask; the
    // others read it as last computed (Mark Ready comes first in the menu).
    const JobCommandRow* row = FindJobCommand(id);
    return IsJobCommandEnabled(id, CommandContext(row && row->rule == JCR_RECOMPUTE_MASK));
}

bool CQuilletView::RunCommand(int id)
{
    // A command runs only when its rules allow it now, whatever sent it.
    if (!m_attached || !m_pCommands || !IsJobCommandEnabled(id, CommandContext(true))) return false;
    return m_pCommands->Execute(id);
}

void CQuilletView::ShowContextMenu(const wxPoint& point)
{
    // The Job menu of the window's menu bar, made afresh for the popup.
    std::unique_ptr<wxMenu> menu(BuildJobListMenu(JOB_LIST_JOB_MENU));
    if (menu) m_pList->PopupMenu(menu.get(), point);
}

int CQuilletView::GetSelectedCount() const { return m_pList ? m_pList->GetSelectedItemCount() : 0; }

int CQuilletView::GetNextSelected(int after) const
{
    return m_pList ? static_cast<int>(m_pList->GetNextItem(after, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) : -1;
}

bool CQuilletView::GetRowKey(int item, DWORD& jobId, int& statusIndex) const
{
    const RowKey* key = GetRowKey(item);
    if (!key) return false;
    jobId = key->jobId;
    statusIndex = key->statusIndex;
    return true;
}

void CQuilletView::SetRowStatus(int item, int statusIndex)
{
    if (!m_pList || item < 0 || item >= m_pList->GetCount()) return;
    const LIST_ITEM_DATA index = m_pList->GetItemData(item);
    if (index < 0 || index >= m_nextRow) return;
    m_rowKeys[static_cast<size_t>(index)].statusIndex = static_cast<uint8_t>(statusIndex);
    // The row's record holds the status its cells show.
    ResultRow& record = CellRecord();
    if (m_records.Get(static_cast<int>(index), record)) {
        record.job.CurrentAudioTableIndex = static_cast<uint8_t>(statusIndex);
        m_records.Set(static_cast<int>(index), record);
    }
    m_cellIndex = -1;
    m_pList->RedrawRow(item);
}

void CQuilletView::DeleteRow(int item)
{
    // The row's key and record stay behind (keys are indexes).
    if (m_pList && item >= 0 && item < m_pList->GetCount()) m_pList->DeleteItem(item);
}

void CQuilletView::RedrawAllRows()
{
    if (!m_pList) return;
    m_cellIndex = -1;
    m_pList->RedrawAllRows();
    m_pList->Update();
}

void CQuilletView::RedrawCell(int item, int column)
{
    if (!m_pList || item < 0 || item >= m_pList->GetCount()) return;
    wxRect cell;
    if (m_pList->GetSubItemRect(item, column, cell))
        m_pList->RefreshRect(cell, false);
    else
        m_pList->RedrawRow(item);
}

int CQuilletView::RedrawChangedColumns(int item, const ResultRow& row, uint32_t changeMask, uint32_t lookupMask,
                                       uint32_t changeMask2)
{
    if (!m_pHost) return item;
    return m_pHost->RedrawChangedColumns(item, row, changeMask, lookupMask, changeMask2);
}

bool CQuilletView::MergeChangedRow(int item, const ResultRow& row, uint32_t changeMask, uint32_t lookupMask,
                                   uint32_t changeMask2)
{
    // The cells are made from the row's record: the fields the masks name
    // are copied into it.  A row buffer of another job changes nothing.
    ResultRow& stored = CellRecord();
    if (!GetRowRecord(item, stored) || stored.job.JobId != row.job.JobId) return false;
    MergeChangedFields(stored, row, changeMask, lookupMask, changeMask2);
    return StoreRowRecord(item, stored);
}

ResultRow& CQuilletView::CellRecord() const
{
    // The one record buffer of the view: the cell cache is given up.
    if (!m_cellRow) m_cellRow = std::make_unique<ResultRow>();
    m_cellIndex = -1;
    return *m_cellRow;
}

bool CQuilletView::IsColumnShown(int token) const
{
    int column = 0;
    return m_pDisplay->TokenToColumn(&column, token) != 0;
}

void CQuilletView::RequeryChangedLookups(ResultRow& row, uint32_t changeMask, uint32_t& lookupMask)
{
    ::RequeryChangedLookups(Environment().pool, [this](int token) { return IsColumnShown(token); }, row, changeMask,
                            lookupMask);
}

int CQuilletView::RequeryJob(ResultRow& row, int token, uint32_t& lookupMask)
{
    return RequeryJobColumn(Environment().pool, [this](int t) { return IsColumnShown(t); }, row, token, lookupMask);
}

int CQuilletView::RefreshTargetTime(ResultRow& row)
{
    return ::RefreshTargetTime(Environment().pool, [this](int token) { return IsColumnShown(token); }, row);
}

void CQuilletView::OnSelectTimeZone()
{
    CDlgTimeZone dialog(nullptr, m_display.mode);
    dialog.m_bShowInTitle = m_showOffset;
    dialog.m_spanResult = CTimeSpan(m_display.displayBias);
    dialog.m_spanServer = CTimeSpan(m_serverBias);
    if (dialog.DoModal() != IDOK) return;
    // The choice is the user's setting from now on; the rows are listed
    // again with their dates in the chosen zone.
    SetTimeZone(dialog.m_nMode, dialog.m_spanResult.GetTotalSeconds(), dialog.m_bShowInTitle);
    LoadJobList();
}

int32_t CQuilletView::GetReportSite() const
{
    const CQuilletDoc* doc = Doc();
    return doc ? doc->GetReport().P_Site : 0;
}

void CQuilletView::OnFind()
{
    if (m_pList) m_pList->FindDlg();
}

void CQuilletView::OnUpdate(wxView*, wxObject*)
{
    CQuilletDoc* doc = Doc();
    if (!doc || !doc->HasReport() || !m_pList) return;
    AttachReport();
    LoadJobList();
}

void CQuilletView::AttachReport()
{
    CQuilletDoc* doc = Doc();
    const _ReportFixedRecord& report = doc->GetReport();
    doc->SetTitle(wxString::FromUTF8(report.Name));
    if (CQuilletApp* app = GetQuilletApp()) app->UpdateServerFeatureFlag();
    m_pList->Enable(false);
    const JobListEnvironment env = Environment();
    if (env.client)
        m_query.SetUpQuery(doc->IsOneTime(), report, env.client, env.pool);
    else
        m_query.SetUpQuery(doc->IsOneTime() || report.UniqueId == 0, report, env.rpc, env.rights, env.pool);
    m_pDisplay->SetDisplayList(report.DisplayInformation);
    m_savedLayout = report.DisplayInformation;

    m_pList->DeleteAllItems();
    m_pList->DeleteAllColumns();
    wxClientDC dc(m_pList);
    dc.SetFont(m_pList->GetFont());
    const int average = std::max(1, dc.GetCharWidth());
    m_charWidth = average;
    for (int i = 0; i < m_pDisplay->GetDisplayCount(); ++i) {
        _ListCtrlDisplayItem item{};
        int width = 20 * average;
        const char* name = "";
        if (m_pDisplay->GetDisplayColumn(i, &item)) {
            width = item.nWidth * average;
            name = item.szName[0] ? item.szName : ColumnCaption(item.nToken);
        }
        m_pList->AddColumn(name ? name : "", width, 0);
    }
    m_rowKeys.assign(kRowKeysMade, RowKey{0, 0});
    m_pList->Enable(true);
    m_attached = true;
}

bool CQuilletView::RefreshEnabled() const
{
    return ListBusyFlag.load() == 0 && Environment().connectionStatus == 0 && m_attached;
}

void CQuilletView::OnRefresh()
{
    if (!m_run.IsRunning()) LoadJobList();
}

void CQuilletView::LoadJobList()
{
    if (m_run.IsRunning() || !m_attached) return;
    CQuilletDoc* doc = Doc();
    SetStatusText(LoadText(252));
    ++ListBusyFlag;
    m_pList->DeleteAllItems();
    m_nextRow = 0;
    std::fill(m_rowKeys.begin(), m_rowKeys.end(), RowKey{0, 0});
    m_records.Clear();
    m_pending.clear();
    m_cellIndex = -1;

    ExecuteReport(0);

    const _ReportFixedRecord& report = doc->GetReport();
    m_title = JobListTitle(doc->IsOneTime(), report.Name, m_run.MatchedCount(), m_run.Partial(), m_run.LimitFlag(),
                           m_query.GetRowLimit(), m_run.Totals());
    const CString line = JobListStatusLine(m_run.Totals(), m_showOffset != 0, m_display.mode, m_display.displayBias);
    doc->SetTitle(WxText(m_title));
    if (m_pFrame) m_pFrame->SetTitle(WxText(m_title));
    SetStatusText(line);
    m_pList->Enable(true);
    m_pList->SetFocus();
    --ListBusyFlag;
    if (m_closePending && m_pFrame) {
        m_closePending = false;
        m_pFrame->CallAfter([frame = m_pFrame] { frame->Close(); });
    }
}

int CQuilletView::ExecuteReport(int)
{
    CQuilletDoc* doc = Doc();
    const JobListEnvironment env = Environment();
    JobListRunContext context;
    context.rpc = env.rpc;
    context.pool = env.pool;
    context.userName = env.userName;
    context.accessionLookup = env.accessionLookup;
    context.document = &doc->GetReport();
    context.oneTime = doc->IsOneTime();
    m_cancelRequested = false;
    m_nextPass = 0;
    m_progressFetched = 0;
    m_progressMatched = 0;
    const int rows = m_run.ExecuteReport(context);
    FlushPendingRows();
    m_pGuard.reset();
    if (m_pList) m_pList->Refresh();
    return rows;
}

void CQuilletView::SetStatusText(const CString& text)
{
    if (m_pStatus) m_pStatus->SetStatusText(WxText(text));
}

bool CQuilletView::FetchPump()
{
    const int64_t now = wxGetLocalTimeMillis().GetValue();
    if (now >= m_nextPass) {
        if (m_progressMatched || m_progressFetched)
            SetStatusText(JobListProgressText(m_progressFetched, m_progressMatched));
        // The windows' idle pass (command states, panes, the list's layout),
        // without the application's queue of posted events: what other
        // threads posted runs after the fetch.
        for (wxWindow* top : wxTopLevelWindows) {
            wxIdleEvent idle;
            top->SendIdleEvents(idle);
        }
        // A run started outside a running event loop (a document opened
        // before the program's loop runs) yields through a loop of its own.
        wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        std::unique_ptr<wxEventLoopBase> own;
        if (!loop && wxTheApp && wxTheApp->GetTraits()) {
            own.reset(wxTheApp->GetTraits()->CreateEventLoop());
            loop = own.get();
        }
        if (loop) loop->YieldFor(wxEVT_CATEGORY_UI | wxEVT_CATEGORY_USER_INPUT);
        const int64_t done = wxGetLocalTimeMillis().GetValue();
        m_nextPass = done + std::max(kPaintEveryMs, kPassShare * (done - now));
    }
    return m_cancelRequested;
}

void CQuilletView::ShowProgress(int fetched, uint64_t matched)
{
    // The text is made when the status line is next painted.
    m_progressFetched = fetched;
    m_progressMatched = matched;
}

void CQuilletView::EnableList(bool enable)
{
    // While rows are fetched the guard holds the user's input to the list
    // and to the program back; the list window itself stays enabled for the
    // toolkit, because a disabled window receives no keys and Escape must
    // reach the window during the fetch (a window without a focused control
    // receives none either).  The prompts before the fetch are
    // dialogs of their own.
    if (enable) {
        FlushPendingRows();
        if (m_pList) m_pList->Enable(true);
        m_pGuard.reset();
    } else if (!m_pGuard) {
        m_pGuard = std::make_unique<FetchGuard>(m_cancelRequested, m_closePending, m_pFrame);
        // The keys go to the window's focus: the list holds it.
        if (m_pList) m_pList->SetFocus();
    }
}

void CQuilletView::SelectFirstRow()
{
    m_progressFetched = 0;
    m_progressMatched = 0;
    if (m_pList && m_pList->GetCount() > 0) m_pList->SetCurSel(0);
}

int CQuilletView::AskDateRange(const char* caption, CString& range)
{
    CDlgEnterDate dialog(m_pFrame);
    dialog.m_strCaption = caption ? caption : "";
    const int result = dialog.DoModal();
    if (result == IDOK) range = dialog.m_strRange;
    return result == IDOK || result == IDCANCEL ? result : -1;
}

void CQuilletView::ErrorBox(long status) { CTMVError::KVErrorBox(static_cast<int>(status), -1, nullptr, nullptr); }

void CQuilletView::MessageBox(const CString& text, UINT captionId, UINT style)
{
    CTMVError::MessageBoxA(text, static_cast<int>(captionId), static_cast<int>(style), 0);
}

void CQuilletView::FormatJobColumn(int token, CString& text, const ResultRow& row) const
{
    ::FormatJobColumn(token, text, row, m_display);
}

void CQuilletView::FillRowTexts(std::vector<CString>& texts, const ResultRow& row) const
{
    const int count = m_pDisplay->GetDisplayCount();
    texts.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        CString& text = texts[static_cast<size_t>(i)];
        FormatJobColumn(m_pDisplay->GetDisplayColToken(i), text, row);
        if (text.GetLength() > kMaxCellText) text = CString(text.GetString(), kMaxCellText);
    }
}

void CQuilletView::AddJobRow(ResultRow& row)
{
    UnpadJob(&row.job);
    if (m_nextRow >= static_cast<int>(m_rowKeys.size())) m_rowKeys.push_back(RowKey{0, 0});
    RowKey& key = m_rowKeys[static_cast<size_t>(m_nextRow)];
    key.jobId = row.job.JobId;
    key.statusIndex = row.job.CurrentAudioTableIndex;
    // The record's index is the key's: both count the rows of this run.
    m_records.Add(row);
    m_pending.push_back(m_nextRow);
    ++m_nextRow;
    if (m_pending.size() >= kRowBlock) {
        const bool first = m_pList->GetCount() == 0;
        FlushPendingRows();
        // The first block is painted at the next pass of the fetch.
        if (first) m_nextPass = 0;
    }
}

void CQuilletView::FlushPendingRows()
{
    if (m_pending.empty() || !m_pList) return;
    m_pList->AddDataRows(m_pending.data(), static_cast<int>(m_pending.size()));
    m_pending.clear();
}

CString CQuilletView::CellText(LIST_ITEM_DATA data, int column) const
{
    if (data < 0 || data >= m_records.Count()) return CString();
    const int index = static_cast<int>(data);
    if (!m_cellRow) m_cellRow = std::make_unique<ResultRow>();
    if (index != m_cellIndex) {
        m_cellIndex = -1;
        if (!m_records.Get(index, *m_cellRow)) return CString();
        m_cellIndex = index;
    }
    CString text;
    FormatJobColumn(m_pDisplay->GetDisplayColToken(column), text, *m_cellRow);
    if (text.GetLength() > kMaxCellText) text = CString(text.GetString(), kMaxCellText);
    return text;
}

bool CQuilletView::GetRowRecord(int row, ResultRow& record) const
{
    if (!m_pList || row < 0 || row >= m_pList->GetCount()) return false;
    return m_records.Get(static_cast<int>(m_pList->GetItemData(row)), record);
}

bool CQuilletView::StoreRowRecord(int row, const ResultRow& record)
{
    if (!m_pList || row < 0 || row >= m_pList->GetCount()) return false;
    const LIST_ITEM_DATA index = m_pList->GetItemData(row);
    if (!m_records.Set(static_cast<int>(index), record)) return false;
    if (index == m_cellIndex) m_cellIndex = -1;
    if (index >= 0 && index < static_cast<LIST_ITEM_DATA>(m_rowKeys.size())) {
        m_rowKeys[static_cast<size_t>(index)].jobId = record.job.JobId;
        m_rowKeys[static_cast<size_t>(index)].statusIndex = record.job.CurrentAudioTableIndex;
    }
    return true;
}

const RowKey* CQuilletView::GetRowKey(int row) const
{
    if (!m_pList || row < 0 || row >= m_pList->GetCount()) return nullptr;
    const LIST_ITEM_DATA index = m_pList->GetItemData(row);
    if (index < 0 || index >= m_nextRow) return nullptr;
    return &m_rowKeys[static_cast<size_t>(index)];
}

void CQuilletView::GetColumnText(const ResultRow& row, int token, int& column, CString& text) const
{
    int index = 0;
    if (!m_pDisplay->TokenToColumn(&index, token)) return;
    column = index;
    FormatJobColumn(token, text, row);
}

void CQuilletView::GetStatistics(CJobStatistics& block) const
{
    const JobListTotals& totals = m_run.Totals();
    block.lengthShown = totals.lengthShown;
    block.turnaroundShown = totals.totalTatShown;
    block.transcriptionShown = totals.trnTatShown;
    block.totalLength = static_cast<int64_t>(totals.lengthSum);
    block.totalTurnaround = static_cast<int64_t>(totals.totalTatSum);
    block.totalTranscription = static_cast<int64_t>(totals.trnTatSum);
    const uint64_t matched = m_run.MatchedCount();
    block.averageLength = matched >= 1 ? static_cast<int64_t>(totals.lengthSum / matched) : 0;
    block.averageTurnaround = totals.tatCount ? static_cast<int64_t>(totals.totalTatSum / totals.tatCount) : 0;
    block.averageTranscription = totals.tatCount ? static_cast<int64_t>(totals.trnTatSum / totals.tatCount) : 0;
}

void CQuilletView::OnColumnClick(int column)
{
    int token = 0;
    if (!m_pDisplay->ColumnToToken(column, &token)) return;
    wxBusyCursor wait;
    m_pList->SortItemsByColumn(column, JobColumnPadWidth(token));
}

void CQuilletView::OnSizeToFit(int withHeader)
{
    m_pList->SizeToFit(withHeader);
    MeasureColumnWidths();
}

void CQuilletView::MeasureColumnWidths()
{
    if (!m_pList || !m_attached) return;
    const int columns = std::min(m_pDisplay->GetDisplayCount(), m_pList->GetColumnCount());
    for (int i = 0; i < columns; ++i)
        m_pDisplay->SetColumnWidth(i, ColumnWidthInCharacters(m_pList->GetColumnWidth(i), m_charWidth));
}

void CQuilletView::OnFilePrint()
{
    CPrinterObject printer;
    printer.OutputListControl(m_pList);
    printer.ExecutePrint("NoName");
}

unsigned long CQuilletView::OnSaveAsText()
{
    // The file dialog may change the working folder; it is put back.
    char folder[1024] = {};
    const bool known = getcwd(folder, sizeof folder) != nullptr;
    const unsigned long result = m_pList->SaveAsText();
    if (known && chdir(folder) != 0) ClientLog("The working folder %s could not be restored.", folder);
    return result;
}

unsigned long CQuilletView::OnSaveAsCSV() { return m_pList->SaveAsCSV("DocketryOutput.CSV", 1); }

int CQuilletView::SaveReportDisplayList()
{
    CQuilletDoc* doc = Doc();
    if (!doc || doc->IsOneTime() || !m_attached) return JOB_LAYOUT_UNCHANGED;
    wxBusyCursor wait;
    // The widths as the list shows them now; without the list, as they
    // were last measured.
    MeasureColumnWidths();
    const JobListEnvironment env = Environment();
    const int result = SaveJobListLayout(env.rpc, env.pool, doc->GetReport().UniqueId, *m_pDisplay, m_savedLayout);
    if (result == JOB_LAYOUT_SAVED || result == JOB_LAYOUT_KEPT_NEWER) {
        // Settled either way: a second close of the same document writes
        // nothing.
        char layout[1501] = {};
        if (m_pDisplay->GetDisplayList(layout, sizeof layout)) m_savedLayout = layout;
    }
    return result;
}

bool CQuilletView::OnClose(bool deleteWindow)
{
    if (m_run.IsRunning()) {
        m_closePending = true;
        return false;
    }
    m_run.ForgetPromptAnswers();
    return wxView::OnClose(deleteWindow);
}
