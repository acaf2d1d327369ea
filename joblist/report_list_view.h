// CReportListView: the report list window.  A tree with the user's site as
// its root, one item per saved report the user's group may see and a last
// item "Audit Access"; from it the user creates, opens, renames, deletes
// and executes reports.  Changes are guarded by the server's report lock
// and written to the audit log.  The decisions (privilege merge, menu) are
// in report_privileges.h, the statements in report_list_store.h; what the
// view needs of the program comes through the report list context.
#pragma once

#include "dbclient/tables.h"
#include "joblist/report_privileges.h"

#include <wx/docview.h>
#include <wx/treectrl.h>

#include <memory>

class wxMenu;
struct ReportListContext;

// The kinds of tree items.
enum REPORT_ITEM_TYPE : int32_t {
    REPORT_ITEM_SITE = 0,
    REPORT_ITEM_REPORT = 1,
    REPORT_ITEM_AUDIT_ACCESS = 2,
};

// The data of one tree item; only the part of the item's kind is set.
struct _ReportTreeItem {
    int32_t kind;
    _ReportFixedRecord report;  // kind 1
    _SiteFixedRecord site;      // kind 0
    uint16_t mask;              // kind 1; 0 for the others
};
static_assert(sizeof(_ReportTreeItem) == 4592);

class CReportListView : public wxView {
public:
    CReportListView();
    ~CReportListView() override;

    // Opened by the document template: makes a child frame of the program's
    // main frame and the tree in it.
    bool OnCreate(wxDocument* doc, long flags) override;
    void OnDraw(wxDC*) override {}
    bool OnClose(bool deleteWindow) override;

    // Makes the tree as a child of `parent` (the view's frame, or a test's
    // window) and runs the first update.
    wxTreeCtrl* CreateTree(wxWindow* parent);
    void OnInitialUpdate();

    // Commands.
    void OnNewReport();
    void OnReportProperties();
    void OnReportViewOnly();
    void OnDeleteReport();
    void OnExecuteReport();
    void OnQuickReport();
    void OnRefresh();

    void FillReportTree();
    void ClearTree();
    void DeleteTreeItem(const wxTreeItemId& item);
    bool IsSiteSelected() const;
    bool IsReportOptionAllowed(uint16_t bits) const;
    void LoadReportPrivilege(int32_t reportId);
    // The selected item's report (and the site of its parent): GetRow's
    // status, 0 found.
    int ReadSelectedReport(_ReportFixedRecord* report, _SiteFixedRecord* site) const;

    // The context menu of the selected item (null when none is offered);
    // the entries whose window is not part of the program yet are disabled.
    std::unique_ptr<wxMenu> BuildContextMenu() const;

    wxTreeCtrl* GetTree() const { return m_tree; }
    const ReportPrivilegeMap& GetPrivilegeMap() const { return m_privileges; }
    // The item data of an item (null for none).
    _ReportTreeItem* ItemOf(const wxTreeItemId& item) const;

private:
    ReportListContext* Context() const;
    wxTreeItemId Selected() const;
    int ReadReportOf(const wxTreeItemId& item, _ReportFixedRecord* report, _SiteFixedRecord* site) const;
    wxTreeItemId AppendItem(const wxTreeItemId& parent, const char* text, std::unique_ptr<_ReportTreeItem> data);
    // A new report record under the selected site, with the site's row read;
    // null when nothing is selected or no sheet can run.
    std::unique_ptr<_ReportFixedRecord> PrepareNewReport(_SiteFixedRecord* site, wxTreeItemId* parent) const;
    bool ReportBits(const wxTreeItemId& item, uint16_t bits) const;

    void OnMenu(wxCommandEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnBeginLabelEdit(wxTreeEvent& event);
    void OnEndLabelEdit(wxTreeEvent& event);
    void OnItemActivated(wxTreeEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnTreeDestroy(wxWindowDestroyEvent& event);

    wxTreeCtrl* m_tree = nullptr;
    ReportPrivilegeMap m_privileges;
    std::unique_ptr<_ReportFixedRecord> m_executeBuffer;
    std::unique_ptr<wxImageList> m_images;

    wxDECLARE_DYNAMIC_CLASS(CReportListView);
    wxDECLARE_EVENT_TABLE();
};

// The program's report list view (null while none is open): File > New
// activates its frame instead of opening a second one.
CReportListView* GetReportListView();
