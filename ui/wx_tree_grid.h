// CSuperGridCtrl: the tree grid on the toolkit, a report list whose rows
// form a tree, painted by this control itself: tree lines and expander
// boxes in column 0, cell colours, drop-down buttons, the focused cell, in
// place editing and drag and drop with auto-scrolling.  The tree, the rows
// and the geometry live in CTreeGridModel and CTreeGridLayout; this class
// paints them and forwards the mouse and the keys.  A deriving grid
// overrides the hooks (row data copies, images, vetoes).
#pragma once

#include "platform/registry_api.h"
#include "ui/cell_editor.h"
#include "ui/list_widths.h"
#include "ui/tree_grid_geometry.h"
#include "ui/tree_grid_model.h"

#include <wx/fdrepdlg.h>
#include <wx/imaglist.h>
#include <wx/timer.h>
#include <wx/window.h>

#include <list>
#include <vector>

class CellEditEvent;
class wxDC;
class wxHeaderCtrl;
class wxHeaderCtrlEvent;

class ZAV_API CSuperGridCtrl : public wxWindow, public CTreeGridHooks {
public:
    CSuperGridCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize);
    ~CSuperGridCtrl() override;

    CTreeGridModel& Model() { return m_model; }
    CTreeGridLayout& GridLayout() { return m_layout; }

    // Setup by the deriving grid.
    int InsertColumn(const CString& title, int width, TreeGridAlign align = TG_ALIGN_LEFT);
    void SetImageList(wxImageList* images);   // not owned
    void SetCheckBoxes(bool on) { m_checkBoxes = on; }

    // Tree building and expansion, repainted.
    CTreeItem* InsertRootItem(CItemInfo* info);
    CTreeItem* InsertItem(CTreeItem* parent, CItemInfo* info, int show = 0);
    void DeleteItemEx(CTreeItem* node, int row);
    void DeleteAll();
    int Expand(CTreeItem* node, int row);
    void Collapse(CTreeItem* node);
    int SelectNode(CTreeItem* node);
    int GetSelectedItem() const { return m_model.GetSelectedItem(); }
    CTreeItem* GetTreeItem(int row) const { return m_model.GetTreeItem(row); }
    int NodeToIndex(const CTreeItem* node) const { return m_model.NodeToIndex(node); }
    int GetCount() const { return m_model.GetCount(); }
    int GetNumCol() const { return m_layout.GetNumCol(); }
    int GetCurSubItem() const { return m_nCurSubItem; }
    int GetDragItem() const { return m_nDragItem; }
    int GetDropTargetItem() const { return m_nDragTarget; }
    int IsDragging() const { return m_bIsDragging; }
    void EnsureVisible(int row);
    void MakeColumnVisible(int column);
    // The first row shown and the sideways scroll position in pixels.
    int GetTopRow() const { return m_layout.topRow; }
    int GetScrollX() const { return m_layout.scrollX; }
    // Scrolls to that top row and sideways position (both kept in range).
    void ScrollTo(int topRow, int scrollX);
    int GetColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);
    wxHeaderCtrl* GetHeader() const { return m_header; }

    // What the report list offers, on the rows shown: find (the row is
    // selected and its column made visible; 1 when found, else the
    // not-found message), the fixed-width and CSV lines, the sort of every
    // node's children by one column (direction flipping at each call), and
    // the column widths remembered in the registry.
    int DoFindNextOccurence(const CString& text, int down, int matchCase, int wholeWord);
    // wholeTexts widens each column to its longest text (Save as text);
    // otherwise the widths on screen cut longer texts (printing).
    void ToStringList(std::list<CString>& lines, int selectedOnly, bool wholeTexts = false) const;
    void ToCSVList(std::list<CString>& lines) const;
    DWORD SaveAsText();
    DWORD SaveAsCSV(const CString& fileName, int ask);
    // The toolkit's modeless find dialog over the grid, as the report list's.
    void FindDlg();
    void CloseFindDlg();
    wxFindReplaceDialog* GetFindReplaceDlg() const { return m_pFindDlg; }
    void SortItemsByColumn(int column, int padWidth);
    int ReadRegistryInformation(const char* keyPath, const char* valueName, HKEY root);
    int WriteRegistryInformation();
    // The text of a cell as the grid shows it (column 0: the item text).
    CString GetCellText(int row, int column) const;
    // The in-place editor of a cell (column above 0); null when the row
    // cannot be shown whole.
    wxWindow* EditLabelEx(int row, int column);
    // Drag steps, also reached from the mouse.
    void BeginDrag(int row);
    void DragMotion(const wxPoint& point);
    int EndDrag(const wxPoint& point);

    // Hooks of the window.
    virtual int GetIcon(const CTreeItem* node) { return 0; }
    virtual COLORREF GetCellRGB() { return TreeGridRgb(192, 0, 0); }
    virtual void OnUpdateListViewItem(CTreeItem* node, const CellEditResult& edit);
    virtual void OnControlLButtonDown(const wxPoint& point, const TreeGridHitTest& hit);
    virtual int OnVkReturn() { return 1; }
    virtual int OnItemLButtonDown(const TreeGridHitTest& hit) { return 1; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnLeftDClick(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnWheel(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnEndLabelEdit(CellEditEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void OnHeaderResize(wxHeaderCtrlEvent& event);
    void OnFindEvent(wxFindDialogEvent& event);
    void UpdateScrollbars();
    int HitTestOnSign(const wxPoint& point, const TreeGridHitTest& hit);
    void DrawRow(wxDC& dc, int row);
    void DrawTreeItem(wxDC& dc, CTreeItem* node, int row, const TreeGridRect& rect);
    void StopDrag();
    void UpdateLayout();

    CTreeGridModel m_model;
    CTreeGridLayout m_layout;
    int m_nCurSubItem = 0;
    int m_nDragItem = -1;
    int m_nDragTarget = -1;
    int m_bIsDragging = 0;
    bool m_checkBoxes = false;
    wxPoint m_pressAt = wxDefaultPosition;
    int m_pressRow = -1;
    wxPoint m_lastPointer;
    wxImageList* m_images = nullptr;
    wxTimer m_timer;
    wxHeaderCtrl* m_header = nullptr;
    wxFindReplaceDialog* m_pFindDlg = nullptr;
    wxFindReplaceData m_findData;
    // What the scroll bars were last set to: rows, shown rows, width, page.
    int m_barRows = -1, m_barVisible = -1, m_barWidth = -1, m_barPage = -1, m_barTop = -1, m_barX = -1;
    std::vector<int> m_direction;
    CString m_strRegKey, m_strRegValue;
    HKEY m_hRegRoot = nullptr;
    int m_bWidthsLoaded = 0;
    RememberedWidths m_widths{};
};
