// CReportListView: the tree, its fill, the context menu, the in-place
// rename and the report commands.
#include "joblist/report_list_view.h"

#include "common/tmv_error.h"
#include "dbclient/db_connection.h"
#include "dbclient/db_utils.h"
#include "joblist/doc_template.h"
#include "joblist/quillet_ids.h"
#include "joblist/report_list_context.h"
#include "joblist/report_list_menu.h"
#include "joblist/report_name_check.h"
#include "joblist/report_list_store.h"
#include "joblist/report_list_texts.h"
#include "joblist/server_away.h"
#include "platform/message_box.h"
#include "ui/wx_bitmap_button.h"
#include "ui/wx_text.h"

#include <wx/accel.h>
#include <wx/app.h>
#include <wx/docmdi.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include <atomic>
#include <iterator>
#include <cstring>

namespace {

// Shows the reports of the user's site as a tree under one site item and carries out the commands
// on them. A fill reads the privilege rows, merges them into m_privileges, then reads the reports
// and gives each tree item its mask; menu, double-click, label edit and Delete key test that mask.
// Commands fetch the record again from the database, since tree items hold little more than id and
// name. Rename, properties and delete work under the server's report lock and release it at their
// end. The context is fetched anew in each handler and may be null.
constexpr int kImageSite = 15;
constexpr int kImageReport = 9;
constexpr unsigned kImageBitmap = 272;
constexpr int kNoOutputStatus = -232;
constexpr int kStepFailedStatus = -153;
// ReadReportOf also answers this for an item that is not a report, so callers need just one test
// for a status other than 0.
constexpr int kNotFoundStatus = -143;

// Set by OnInitialUpdate and cleared when that view or its tree goes away, whichever comes first.
std::atomic<CReportListView*> g_reportListView{nullptr};

// The tree owns its items' data: the toolkit frees it once, when the item
// is deleted.
class ReportItemData : public wxTreeItemData {
public:
    explicit ReportItemData(std::unique_ptr<_ReportTreeItem> item) : item_(std::move(item)) {}
    _ReportTreeItem* item() const { return item_.get(); }

private:
    std::unique_ptr<_ReportTreeItem> item_;
};

// Every field starts at zero, so an item has no privilege bits until its mask is set. The site and
// "Audit Access" items keep mask 0.
std::unique_ptr<_ReportTreeItem> NewItem(int32_t kind)
{
    auto item = std::make_unique<_ReportTreeItem>();
    std::memset(item.get(), 0, sizeof *item);
    item->kind = kind;
    return item;
}

// The length is bounded by the field, so a name that fills it without a terminator is not read
// past its end.
CString NameOf(const _ReportFixedRecord& r) { return CString(r.Name, int(strnlen(r.Name, sizeof r.Name))); }

}  // namespace

wxIMPLEMENT_DYNAMIC_CLASS(CReportListView, wxView);

// Serves commands that reach the view through its frame, such as the F5 accelerator. CreateTree
// binds the same handler to the tree, for its popup menu and for the Execute command posted by a
// double-click.
wxBEGIN_EVENT_TABLE(CReportListView, wxView)
    EVT_MENU(WxMenuIdOfCommand(ID_REPORT_NEW), CReportListView::OnMenu)
    EVT_MENU(WxMenuIdOfCommand(ID_REPORT_PROPERTIES), CReportListView::OnMenu)
    EVT_MENU(WxMenuIdOfCommand(ID_REPORT_VIEW_ONLY), CReportListView::OnMenu)
    EVT_MENU(WxMenuIdOfCommand(ID_REPORT_DELETE), CReportListView::OnMenu)
    EVT_MENU(WxMenuIdOfCommand(ID_REPORT_EXECUTE), CReportListView::OnMenu)
    EVT_MENU(WxMenuIdOfCommand(ID_REPORT_QUICK_REPORT), CReportListView::OnMenu)
    EVT_MENU(WxMenuIdOfCommand(ID_REPORT_REFRESH), CReportListView::OnMenu)
wxEND_EVENT_TABLE()

CReportListView* GetReportListView() { return g_reportListView.load(); }

CReportListView::CReportListView()
{
    // One record kept for the life of the view; OnExecuteReport reads into it each time.
    m_executeBuffer = std::make_unique<_ReportFixedRecord>();
    std::memset(m_executeBuffer.get(), 0, sizeof *m_executeBuffer);
}

CReportListView::~CReportListView()
{
    // The tree may outlive the view (its frame goes later): it must not
    // call back into a view that is being destroyed.
    if (m_tree) {
        m_tree->Unbind(wxEVT_MENU, &CReportListView::OnMenu, this);
        m_tree->Unbind(wxEVT_CONTEXT_MENU, &CReportListView::OnContextMenu, this);
        m_tree->Unbind(wxEVT_TREE_BEGIN_LABEL_EDIT, &CReportListView::OnBeginLabelEdit, this);
        m_tree->Unbind(wxEVT_TREE_END_LABEL_EDIT, &CReportListView::OnEndLabelEdit, this);
        m_tree->Unbind(wxEVT_TREE_ITEM_ACTIVATED, &CReportListView::OnItemActivated, this);
        m_tree->Unbind(wxEVT_KEY_UP, &CReportListView::OnKeyUp, this);
        m_tree->Unbind(wxEVT_DESTROY, &CReportListView::OnTreeDestroy, this);
        // SetImageList does not hand over ownership: the list belongs to m_images and is freed
        // with the view, so a tree that lives on must let go of it first.
        m_tree->SetImageList(nullptr);
        m_tree = nullptr;
    }
    // Clears the global pointer only if it still names this view; a newer view that has registered
    // itself stays. The exchange writes to its first argument on failure, hence the local copy.
    CReportListView* self = this;
    g_reportListView.compare_exchange_strong(self, nullptr);
}

bool CReportListView::OnCreate(wxDocument* doc, long flags)
{
    if (!wxView::OnCreate(doc, flags))
        return false;
    doc->SetTitle(WxText(ReportListText(IDS_REPORT_LIST_TITLE)));
    // From here on the order matters: the frame must exist before the menu bar, the accelerators
    // and the tree, which is created as its child.
    wxDocMDIChildFrame* frame = CreateQuilletChildFrame(doc, this);
    if (!frame)
        return false;
    frame->SetMenuBar(BuildReportListMenuBar());
    // The main accelerator table's keys that act here: F5 refreshes the
    // list, Ctrl+N (File > New) comes back to it.
    wxAcceleratorEntry keys[] = {
        {wxACCEL_NORMAL, WXK_F5, WxMenuIdOfCommand(ID_REPORT_REFRESH)},
        {wxACCEL_CTRL, static_cast<int>('N'), WxMenuIdOfCommand(ID_FILE_NEW)},
    };
    frame->SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(std::size(keys)), keys));
    // Also fills the tree, so the database has been read by the time the frame is shown.
    CreateTree(frame);
    frame->Show(true);
    return true;
}

bool CReportListView::OnClose(bool deleteWindow) { return wxView::OnClose(deleteWindow); }

// Creates the tree, connects its handlers and runs the first fill. m_tree has to be set before
// OnInitialUpdate, which uses it without a test. The handlers bound by method here are the ones
// the destructor unbinds.
wxTreeCtrl* CReportListView::CreateTree(wxWindow* parent)
{
    m_tree = new wxTreeCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_EDIT_LABELS | wxTR_SINGLE);
    m_tree->Bind(wxEVT_MENU, &CReportListView::OnMenu, this);
    m_tree->Bind(wxEVT_CONTEXT_MENU, &CReportListView::OnContextMenu, this);
    m_tree->Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, &CReportListView::OnBeginLabelEdit, this);
    m_tree->Bind(wxEVT_TREE_END_LABEL_EDIT, &CReportListView::OnEndLabelEdit, this);
    m_tree->Bind(wxEVT_TREE_ITEM_ACTIVATED, &CReportListView::OnItemActivated, this);
    m_tree->Bind(wxEVT_KEY_UP, &CReportListView::OnKeyUp, this);
    // Refresh is off while the server is away: its key says why.  The key
    // is looked at before the window's accelerators take it.
    m_tree->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        ReportListContext* ctx = Context();
        // When SayServerAway answers true the key stops here: without Skip it does not go on to
        // the accelerator table, and no refresh starts. Other keys, and F5 with a modifier, pass
        // through.
        if (e.GetKeyCode() == WXK_F5 && !e.HasAnyModifiers() && ctx && ctx->connectionStatus &&
            SayServerAway(ctx->connectionStatus()))
            return;
        e.Skip();
    });
    m_tree->Bind(wxEVT_DESTROY, &CReportListView::OnTreeDestroy, this);
    OnInitialUpdate();
    return m_tree;
}

void CReportListView::OnInitialUpdate()
{
    g_reportListView.store(this);
    if (GetDocument())
        GetDocument()->SetTitle(WxText(ReportListText(IDS_REPORT_LIST_TITLE)));
    const wxBitmap strip = FindBitmapResource(kImageBitmap);
    // The image list cuts the strip into 16 by 16 pictures and treats pure green as transparent.
    // With a missing strip or one of another height, m_images stays null and the items are shown
    // without pictures.
    if (strip.IsOk() && strip.GetHeight() == 16) {
        m_images = std::make_unique<wxImageList>(16, 16, true);
        m_images->Add(strip, wxColour(0, 255, 0));
        m_tree->SetImageList(m_images.get());
    }
    FillReportTree();
}

ReportListContext* CReportListView::Context() const { return GetReportListContext(); }

wxTreeItemId CReportListView::Selected() const { return m_tree ? m_tree->GetSelection() : wxTreeItemId(); }

// Gives the tree's own record, not a copy: the pointer is good only until the item is deleted or
// the tree is cleared. The cast relies on items being added through AppendItem, which attaches a
// ReportItemData to each.
_ReportTreeItem* CReportListView::ItemOf(const wxTreeItemId& item) const
{
    if (!m_tree || !item.IsOk())
        return nullptr;
    auto* data = static_cast<ReportItemData*>(m_tree->GetItemData(item));
    return data ? data->item() : nullptr;
}

wxTreeItemId CReportListView::AppendItem(const wxTreeItemId& parent, const char* text,
                                         std::unique_ptr<_ReportTreeItem> data)
{
    // The kind is read before `data` is moved away below; afterwards the pointer is null.
    const int image = data->kind == REPORT_ITEM_SITE ? kImageSite : kImageReport;
    // An index beyond the list becomes -1, no picture. A strip 160 pixels wide gives 10 images, 0
    // to 9: reports get theirs, while the site's 15 falls outside.
    const int shown = m_images && image < m_images->GetImageCount() ? image : -1;
    auto* owned = new ReportItemData(std::move(data));
    // An invalid parent means the root is being added, which needs an empty tree, as a tree
    // control has one root.
    if (!parent.IsOk())
        return m_tree->AddRoot(WxText(text), shown, shown, owned);
    return m_tree->AppendItem(parent, WxText(text), shown, shown, owned);
}

// Expects an empty tree and an empty m_privileges; on a refresh ClearTree sees to both. One
// connection serves the two reads in turn. Whatever fails, the site item is there, expanded and
// selected.
void CReportListView::FillReportTree()
{
    ReportListContext* ctx = Context();
    if (!m_tree || !ctx)
        return;
    wxBusyCursor wait;
    CDBConnection c(ctx->pool);
    auto rootData = NewItem(REPORT_ITEM_SITE);
    rootData->site = ctx->site;
    const wxTreeItemId root = AppendItem(wxTreeItemId(), ctx->site.Name, std::move(rootData));

    // Without the privilege rows no report's rights are known: the read's
    // error is shown and the list keeps its root only (every report mask 0)
    // until a refresh reads them.
    std::vector<ReportPrivilegeRow> rows;
    const bool rowsRead = ReadReportPrivilegeRows(c, ctx->site.UniqueId, ctx->adminGroupId, &rows) != 0;
    // Ends the privilege statement before ReadSiteReports uses the same connection.
    c.Cancel();
    // Several rows may concern one report, the group's own and the default one, so they are merged
    // before any report asks for its mask.
    for (const ReportPrivilegeRow& row : rows)
        MergeReportPrivilegeRow(m_privileges, row);

    std::vector<std::unique_ptr<_ReportFixedRecord>> reports;
    if (!rowsRead) {
        CTMVError::KVErrorBox(kStepFailedStatus, "%s", "");
    } else if (!ReadSiteReports(c, ctx->site.UniqueId, ctx->adminGroupId, &reports)) {
        CTMVError::KVErrorBox(kStepFailedStatus, "%s", "");
    } else {
        for (auto& report : reports) {
            uint16_t mask = 0;
            // A report for which no mask is given is left out of the tree altogether, rather than
            // shown without rights.
            if (!TakeReportMask(m_privileges, report->UniqueId, &mask))
                continue;
            auto data = NewItem(REPORT_ITEM_REPORT);
            data->report = *report;
            data->mask = mask;
            const CString name = NameOf(*report);
            AppendItem(root, name, std::move(data));
        }
        // Added after the reports, and only when both reads succeeded.
        AppendItem(root, "Audit Access", NewItem(REPORT_ITEM_AUDIT_ACCESS));
    }
    m_tree->Expand(root);
    m_tree->SelectItem(root);
}

void CReportListView::ClearTree()
{
    if (m_tree)
        m_tree->DeleteAllItems();  // frees every item's data
    // Entries of an earlier fill must not outlive it: a report would keep
    // rights that an administrator has since taken away.
    m_privileges.clear();
}

// The item's record is freed with it, so pointers obtained from ItemOf for this item must not be
// used afterwards.
void CReportListView::DeleteTreeItem(const wxTreeItemId& item)
{
    if (m_tree && item.IsOk())
        m_tree->Delete(item);
}

bool CReportListView::IsSiteSelected() const
{
    const wxTreeItemId item = Selected();
    // The root is the one item without a parent. No selection answers false, so false does not
    // mean that a report is selected. An item that is OK also implies that m_tree is set.
    return item.IsOk() && !m_tree->GetItemParent(item).IsOk();
}

bool CReportListView::ReportBits(const wxTreeItemId& item, uint16_t bits) const
{
    ReportListContext* ctx = Context();
    const _ReportTreeItem* data = ItemOf(item);
    if (!ctx || !data)
        return false;
    // A hook that is not set counts as "not busy", and below as "connected" (0), so a context with
    // few hooks can still use the commands.
    const bool busy = ctx->listBusy && ctx->listBusy();
    const long status = ctx->connectionStatus ? ctx->connectionStatus() : 0;
    return ReportBitsAllowed(data->mask, bits, busy, status);
}

bool CReportListView::IsReportOptionAllowed(uint16_t bits) const { return ReportBits(Selected(), bits); }

// Reads one report's mask again after the sheet has stored it and replaces the entry in
// m_privileges. The tree item has its own copy of the mask, which the caller must set.
void CReportListView::LoadReportPrivilege(int32_t reportId)
{
    ReportListContext* ctx = Context();
    if (ctx)
        m_privileges[reportId] = LoadReportPrivilegeMask(ctx->pool, reportId, ctx->adminGroupId);
}

// Uses the id in the tree item to read the current record and, if `site` is given, the site row as
// well. The result is 0 only when everything asked for was found; the site is not read when the
// report fails.
int CReportListView::ReadReportOf(const wxTreeItemId& item, _ReportFixedRecord* report, _SiteFixedRecord* site) const
{
    ReportListContext* ctx = Context();
    const _ReportTreeItem* data = ItemOf(item);
    if (!ctx || !data || data->kind != REPORT_ITEM_REPORT)
        return kNotFoundStatus;
    int status = ReadReportRecord(ctx->pool, data->report.UniqueId, report);
    if (status != 0 || !site)
        return status;
    const _ReportTreeItem* parent = ItemOf(m_tree->GetItemParent(item));
    // The site comes from the parent item, not from the P_Site just read.
    const int32_t siteId = parent ? parent->site.UniqueId : 0;
    return ReadSiteRecord(ctx->pool, siteId, site);
}

int CReportListView::ReadSelectedReport(_ReportFixedRecord* report, _SiteFixedRecord* site) const
{
    return ReadReportOf(Selected(), report, site);
}

// Collects the selected item's mask, the two program options and the busy and connection states,
// and lets ComposeReportMenu choose the entries. Null means there is nothing to show: no context,
// no item data or no entries.
std::unique_ptr<wxMenu> CReportListView::BuildContextMenu() const
{
    ReportListContext* ctx = Context();
    const wxTreeItemId item = Selected();
    const _ReportTreeItem* data = ItemOf(item);
    if (!ctx || !data)
        return nullptr;
    ReportMenuState state;
    state.isRoot = !m_tree->GetItemParent(item).IsOk();
    state.itemMask = data->mask;
    // An option counts as off when the context has no look-up for it.
    state.optionNew = ctx->optionAvailable && ctx->optionAvailable(REPORT_OPTION_NEW);
    state.optionQuick = ctx->optionAvailable && ctx->optionAvailable(REPORT_OPTION_QUICK_REPORT);
    state.listBusy = ctx->listBusy && ctx->listBusy();
    state.connectionStatus = ctx->connectionStatus ? ctx->connectionStatus() : 0;
    const std::vector<ReportMenuEntry> entries = ComposeReportMenu(state);
    if (entries.empty())
        return nullptr;
    auto menu = std::make_unique<wxMenu>();
    for (const ReportMenuEntry& e : entries) {
        // Command 0 marks a separator.
        if (e.command == 0) {
            menu->AppendSeparator();
            continue;
        }
        menu->Append(WxMenuIdOfCommand(e.command), WxText(ReportListText(e.textId)));
        // The report sheet is a window of its own that arrives later; until
        // then its commands are shown but cannot be chosen.
        const bool needsSheet = e.command != ID_REPORT_DELETE && e.command != ID_REPORT_EXECUTE;
        menu->Enable(WxMenuIdOfCommand(e.command), !needsSheet || bool(ctx->runReportSheet));
    }
    return menu;
}

// Ids not handled here are skipped so that other handlers get them; Ctrl+N, which the frame's
// accelerators send as ID_FILE_NEW, depends on that.
void CReportListView::OnMenu(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (id == WxMenuIdOfCommand(ID_REPORT_NEW))
        OnNewReport();
    else if (id == WxMenuIdOfCommand(ID_REPORT_PROPERTIES))
        OnReportProperties();
    else if (id == WxMenuIdOfCommand(ID_REPORT_VIEW_ONLY))
        OnReportViewOnly();
    else if (id == WxMenuIdOfCommand(ID_REPORT_DELETE))
        OnDeleteReport();
    else if (id == WxMenuIdOfCommand(ID_REPORT_EXECUTE))
        OnExecuteReport();
    else if (id == WxMenuIdOfCommand(ID_REPORT_QUICK_REPORT))
        OnQuickReport();
    else if (id == WxMenuIdOfCommand(ID_REPORT_REFRESH))
        OnRefresh();
    else
        event.Skip();
}

void CReportListView::OnContextMenu(wxContextMenuEvent& event)
{
    ReportListContext* ctx = Context();
    if (!ctx || (ctx->listBusy && ctx->listBusy()) || (ctx->connectionStatus && ctx->connectionStatus() != 0))
        return;
    const wxPoint screen = event.GetPosition();
    // A menu asked for from the keyboard has no position and applies to the current selection.
    // With a position, the item under the pointer is looked up, and a click on empty space opens
    // nothing.
    if (screen != wxDefaultPosition) {
        int flags = 0;
        const wxTreeItemId hit = m_tree->HitTest(m_tree->ScreenToClient(screen), flags);
        if (!hit.IsOk())
            return;
        // The clicked item is selected first, because BuildContextMenu and the commands it offers
        // work on the selection.
        m_tree->SelectItem(hit);
    }
    const wxTreeItemId item = Selected();
    if (!item.IsOk())
        return;
    std::unique_ptr<wxMenu> menu = BuildContextMenu();
    if (!menu)
        return;
    wxRect label;
    wxPoint at(0, 0);
    // The menu opens at the middle of the label: a label at (20, 40) of size 80 by 16 gives (60,
    // 48). If the item has no visible rectangle, the tree's top left corner is used.
    if (m_tree->GetBoundingRect(item, label, true))
        at = wxPoint(label.x + label.width / 2, label.y + label.height / 2);
    // PopupMenu returns after the menu has closed, so the local pointer keeps the menu alive long
    // enough.
    m_tree->PopupMenu(menu.get(), at);
}

void CReportListView::OnBeginLabelEdit(wxTreeEvent& event)
{
    const wxTreeItemId item = event.GetItem();
    // The root has no parent and is refused first: it names the site, not a report. Other items
    // need the modify bit, tested together with the busy and connection states.
    if (!item.IsOk() || !m_tree->GetItemParent(item).IsOk() || !ReportBits(item, REPORT_PRIVILEGE_MODIFY))
        event.Veto();
}

void CReportListView::OnEndLabelEdit(wxTreeEvent& event)
{
    // The edited item, not the selection: the selection may have moved
    // while the edit box was open.
    const wxTreeItemId item = event.GetItem();
    ReportListContext* ctx = Context();
    _ReportFixedRecord report;
    // Read again, as the report may have been deleted since the fill. The veto then leaves the old
    // label in place.
    if (!ctx || ReadReportOf(item, &report, nullptr) != 0) {
        event.Veto();
        return;
    }
    CString holder;
    // Held until the end of the method. The name checks below do not return early, so a refused
    // name, a cancelled edit and a failed update all reach UnlockReport.
    const long lock = LockReport(*ctx, report.UniqueId, &holder);
    if (lock != 0) {
        CTMVError::KVErrorBox(int(lock), "%s", static_cast<const char*>(holder));
        event.Veto();
        return;
    }
    // The label is always set here, never by the toolkit from the typed text.
    event.Veto();
    CString name, reason;
    if (!event.IsEditCancelled()) {
        const CString refusal = CodePageRefusal(event.GetLabel());
        if (!refusal.IsEmpty()) {
            // A character the name cannot hold is refused, never stored as "?".
            CTMVError::MessageBoxA(refusal, IDS_ERROR_CAPTION, MB_OK | MB_ICONERROR, 0);
        } else if (!CheckReportName(TextFromWx(event.GetLabel()), &name, &reason)) {
            // A blank or over-long name is refused with its reason.
            CTMVError::MessageBoxA(reason, IDS_ERROR_CAPTION, MB_OK | MB_ICONERROR, 0);
        } else if (RenameReportRecord(ctx->pool, report.UniqueId, name) == 1) {
            AuditReport(*ctx, REPORT_AUDIT_CHANGED, name);
            // Set only after the update ran, from the name that was stored, so the tree does not
            // show a name the database lacks.
            m_tree->SetItemText(item, WxText(name));
        }
    }
    UnlockReport(*ctx, report.UniqueId);
}

void CReportListView::OnItemActivated(wxTreeEvent& event)
{
    const wxTreeItemId item = event.GetItem();
    const _ReportTreeItem* data = ItemOf(item);
    if (!data)
        return;
    // A report opened while the server is away says why nothing opens.
    if (data->kind == REPORT_ITEM_REPORT || data->kind == REPORT_ITEM_AUDIT_ACCESS) {
        ReportListContext* ctx = Context();
        if (ctx && ctx->connectionStatus && SayServerAway(ctx->connectionStatus()))
            return;
    }
    if (data->kind == REPORT_ITEM_REPORT && ReportBits(item, REPORT_PRIVILEGE_EXECUTE)) {
        // OnExecuteReport reads the selected report, so the activated item must be the selection
        // before the command arrives.
        m_tree->SelectItem(item);
        wxCommandEvent command(wxEVT_MENU, WxMenuIdOfCommand(ID_REPORT_EXECUTE));
        // Posted rather than called, so the job list opens after the tree has finished with the
        // double-click.
        m_tree->GetEventHandler()->AddPendingEvent(command);
    } else if (data->kind == REPORT_ITEM_AUDIT_ACCESS) {
        ReportListContext* ctx = Context();
        if (ctx && ctx->runAccessAudit)
            ctx->runAccessAudit();
    }
}

void CReportListView::OnKeyUp(wxKeyEvent& event)
{
    // With nothing selected the site test is false, but the privilege test finds no item data and
    // refuses.
    if (event.GetKeyCode() == WXK_DELETE && !IsSiteSelected() && IsReportOptionAllowed(REPORT_PRIVILEGE_DELETE))
        OnDeleteReport();
    event.Skip();
}

void CReportListView::OnTreeDestroy(wxWindowDestroyEvent& event)
{
    // Destroy events are command events and travel up from child windows, such as the label edit
    // box. Only the tree's own event may drop the pointers.
    if (event.GetEventObject() == m_tree) {
        m_privileges.clear();
        // The tree lets go of the image list before m_images frees it below. With m_tree null, the
        // destructor has nothing left to unbind.
        m_tree->SetImageList(nullptr);
        m_tree = nullptr;
        m_images.reset();
        CReportListView* self = this;
        g_reportListView.compare_exchange_strong(self, nullptr);
    }
    event.Skip();
}

void CReportListView::OnExecuteReport()
{
    ReportListContext* ctx = Context();
    if (!ctx || ReadSelectedReport(m_executeBuffer.get(), nullptr) != 0)
        return;
    // The job list is not opened for a report whose DisplayInformation is empty; the box names the
    // report instead.
    if (m_executeBuffer->DisplayInformation[0] == '\0') {
        const CString name = NameOf(*m_executeBuffer);
        CTMVError::KVErrorBox(kNoOutputStatus, "%s.", static_cast<const char*>(name));
        return;
    }
    if (ctx->openJobList)
        ctx->openJobList(*m_executeBuffer, false);
}

void CReportListView::OnReportProperties()
{
    ReportListContext* ctx = Context();
    const wxTreeItemId item = Selected();
    _ReportTreeItem* data = ItemOf(item);
    if (!ctx || !ctx->runReportSheet || !data || data->kind != REPORT_ITEM_REPORT)
        return;
    // The lock comes first: a record read before it could be older than
    // another user's save, and storing it would overwrite that save.
    const int32_t id = data->report.UniqueId;
    CString holder;
    const long lock = LockReport(*ctx, id, &holder);
    if (lock != 0) {
        CTMVError::KVErrorBox(int(lock), "%s", static_cast<const char*>(holder));
        return;
    }
    auto report = std::make_unique<_ReportFixedRecord>();
    _SiteFixedRecord site;
    // The sheet runs only when both the report and its site were read. A failed read or a
    // cancelled sheet skips the update and goes straight to the unlock.
    if (ReadReportOf(item, report.get(), &site) == 0 &&
        ctx->runReportSheet(report.get(), &site, REPORT_SHEET_MODIFY) == IDOK) {
        const CString name = NameOf(*report);
        AuditReport(*ctx, REPORT_AUDIT_CHANGED, name);
        // The sheet may have changed the report's privileges, so the mask is read again before it
        // goes into the tree item.
        LoadReportPrivilege(id);
        // Looked up anew, as the tree may have gone while the sheet was open; ItemOf then answers
        // null and `data` from above would be stale.
        if (_ReportTreeItem* still = ItemOf(item)) {
            still->mask = m_privileges[id];
            m_tree->SetItemText(item, WxText(name));
        }
    }
    UnlockReport(*ctx, id);
}

void CReportListView::OnReportViewOnly()
{
    ReportListContext* ctx = Context();
    if (!ctx || !ctx->runReportSheet)
        return;
    auto report = std::make_unique<_ReportFixedRecord>();
    _SiteFixedRecord site;
    if (ReadSelectedReport(report.get(), &site) != 0)
        return;
    ctx->runReportSheet(report.get(), &site, REPORT_SHEET_VIEW_ONLY);
    // The viewing is recorded however the sheet was closed. No lock is taken here, unlike in
    // OnReportProperties.
    AuditReport(*ctx, REPORT_AUDIT_VIEWED, NameOf(*report));
}

// Common start of New and Quick Report: an initialized record with its site set, the site row and
// the item under which a new report belongs. A null result covers a missing context, sheet, tree
// or selection, so the callers test nothing else before running the sheet.
std::unique_ptr<_ReportFixedRecord> CReportListView::PrepareNewReport(_SiteFixedRecord* site,
                                                                     wxTreeItemId* parent) const
{
    ReportListContext* ctx = Context();
    if (!ctx || !ctx->runReportSheet || !m_tree || !Selected().IsOk())
        return nullptr;
    auto report = std::make_unique<_ReportFixedRecord>();
    InitializeReportFixedRecord(report.get());
    // With the site selected the new report goes under it; with a report selected it goes beside
    // it, under the same parent.
    const wxTreeItemId item = Selected();
    *parent = IsSiteSelected() ? item : m_tree->GetItemParent(item);
    const _ReportTreeItem* root = ItemOf(*parent);
    // The context's site stands in when the parent item has no data.
    report->P_Site = root ? root->site.UniqueId : ctx->site.UniqueId;
    ReadSiteRecord(ctx->pool, report->P_Site, site);  // a missing row leaves it zeroed
    return report;
}

void CReportListView::OnNewReport()
{
    _SiteFixedRecord site;
    wxTreeItemId parent;
    auto report = PrepareNewReport(&site, &parent);
    ReportListContext* ctx = Context();
    // The test of `report` comes first: a null record may mean that there is no context, and the
    // sheet must not be called through it.
    if (!report || ctx->runReportSheet(report.get(), &site, REPORT_SHEET_NEW) != IDOK)
        return;
    const CString name = NameOf(*report);
    AuditReport(*ctx, REPORT_AUDIT_NEW, name);
    // The id is taken from the record after the sheet has returned. The mask loaded for it goes
    // into the new item below, so its commands work without a refresh.
    LoadReportPrivilege(report->UniqueId);
    auto data = NewItem(REPORT_ITEM_REPORT);
    data->report = *report;
    data->mask = m_privileges[report->UniqueId];
    if (parent.IsOk())
        AppendItem(parent, name, std::move(data));
}

// Runs the sheet on an unsaved record and opens the job list on it once. Nothing is added to the
// tree and no audit entry is written here.
void CReportListView::OnQuickReport()
{
    _SiteFixedRecord site;
    wxTreeItemId parent;
    auto report = PrepareNewReport(&site, &parent);
    if (!report)
        return;
    std::strcpy(report->Name, "Quick Report");
    ReportListContext* ctx = Context();
    if (ctx->runReportSheet(report.get(), &site, REPORT_SHEET_QUICK) == IDOK && ctx->openJobList)
        ctx->openJobList(*report, true);
}

void CReportListView::OnDeleteReport()
{
    ReportListContext* ctx = Context();
    const wxTreeItemId item = Selected();
    _ReportFixedRecord report;
    if (!ctx || ReadReportOf(item, &report, nullptr) != 0)
        return;
    const CString name = NameOf(report);
    const CString question = FillTextArgument(ReportListText(IDS_DELETE_REPORT_QUESTION), name);
    // Asked before the lock is taken, so the report is not kept locked while the question is open.
    if (CTMVError::MessageBoxA(question, int(IDS_CONFIRM_CAPTION), MB_YESNO | MB_ICONQUESTION, 0) != IDYES)
        return;
    CString holder;
    const long lock = LockReport(*ctx, report.UniqueId, &holder);
    if (lock != 0) {
        CTMVError::KVErrorBox(int(lock), "%s", static_cast<const char*>(holder));
        return;
    }
    if (DeleteReportAndPrivileges(ctx->pool, report.UniqueId, __FILE__, __LINE__) == 1) {
        // The record in the tree goes with the item; `report` and `name` are local copies and
        // remain usable for the steps below.
        DeleteTreeItem(item);
        // Removed along with the item, so m_privileges keeps no mask for a report that is gone.
        m_privileges.erase(report.UniqueId);
    } else {
        CTMVError::KVErrorBox(kNotFoundStatus, "%s [%s], <%s, %d>", "'Report'", static_cast<const char*>(name),
                              __FILE__, __LINE__);
    }
    AuditReport(*ctx, REPORT_AUDIT_DELETED, name);
    UnlockReport(*ctx, report.UniqueId);
}

void CReportListView::OnRefresh()
{
    // Must come first: the fill adds a root of its own and merges privilege rows into whatever
    // m_privileges still holds.
    ClearTree();
    FillReportTree();
}
