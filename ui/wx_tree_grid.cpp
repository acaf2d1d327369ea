// The tree grid's window: painting rows, tree lines, cells and focus; mouse,
// keys, in-place editing and drag and drop forwarded to the model.
#include "ui/wx_tree_grid.h"

#include "common/resource_format.h"
#include "common/tmv_error.h"
#include "platform/message_box.h"
#include "ui/list_export.h"
#include "ui/list_text_widths.h"
#include "ui/list_find.h"
#include "ui/list_sort.h"
#include "ui/wx_cell_editor.h"
#include "ui/wx_list_ctrl.h"
#include "ui/wx_text.h"

#include <wx/dcbuffer.h>
#include <wx/headerctrl.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/utils.h>

namespace {
// Mouse, key, scroll and timer events become calls on m_model, which holds the rows, and changes
// to m_layout, which holds columns, sizes and scroll position; a repaint then shows the result.
// Code that changes rows just calls Refresh, and OnPaint brings the scroll bars up to date before
// it draws. A press on a row arms a drag, a move starts it, and the timer scrolls or expands while
// the pointer rests. m_nCurSubItem is a display position, not a column index, so it is converted
// wherever a column is needed.
constexpr int DRAG_TIMER_ID = 1;
// Serves both as the rest time before a collapsed target opens and as the pause between two scroll
// steps at an edge.
constexpr int DRAG_TIMER_MS = 300;

wxColour Colour(COLORREF c)
{
    // Red sits in the lowest byte: 0x000000FF gives (255, 0, 0) and 0x00FF0000 gives (0, 0, 255).
    return wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

COLORREF ToolkitWindowColour()
{
    const wxColour c = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    return TreeGridRgb(c.Red(), c.Green(), c.Blue());
}

wxRect Rect(const TreeGridRect& r)
{
    return wxRect(r.left, r.top, r.Width(), r.Height());
}

constexpr int IDS_FIND_NOT_FOUND = 25227;
constexpr int kLineScrollX = 16;   // pixels per sideways line of the scroll bar
constexpr int kMinColumnWidth = 8;

// The toolkit's header control over the grid's columns: it reads the titles,
// widths and alignments from the layout, so resizing only writes the width
// there and asks the header to read the column again.
class TreeGridHeader : public wxHeaderCtrl {
public:
    // The layout is held by reference, so a later change to a column shows as soon as the header
    // asks for it again.
    TreeGridHeader(wxWindow* parent, const CTreeGridLayout& layout)
        : wxHeaderCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                       wxHD_DEFAULT_STYLE & ~wxHD_ALLOW_REORDER),
          m_layout(layout)
    {
    }
    const wxHeaderColumn& GetColumn(unsigned int idx) const override
    {
        // The index is not checked, so the header's column count must never exceed the layout's.
        const TreeGridColumn& c = m_layout.columns[idx];
        const wxAlignment align = c.align == TG_ALIGN_RIGHT    ? wxALIGN_RIGHT
                                  : c.align == TG_ALIGN_CENTER ? wxALIGN_CENTER
                                                               : wxALIGN_LEFT;
        // One member serves all columns: the returned reference describes this column only until
        // the next call overwrites it.
        m_column = wxHeaderColumnSimple(WxText(c.title), std::max(c.width, 0), align, wxCOL_RESIZABLE);
        m_column.SetMinWidth(kMinColumnWidth);
        return m_column;
    }

private:
    const CTreeGridLayout& m_layout;
    mutable wxHeaderColumnSimple m_column{wxString()};
};
}

CSuperGridCtrl::CSuperGridCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxWindow(parent, id, pos, size,
               wxBORDER_SUNKEN | wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE | wxVSCROLL | wxHSCROLL),
      m_model(this), m_timer(this, DRAG_TIMER_ID)
{
    // -1 marks a column without a stored width; InsertColumn then keeps the width its caller gave.
    m_widths.fill(-1);
    m_header = new TreeGridHeader(this, m_layout);
    m_header->Bind(wxEVT_HEADER_RESIZING, &CSuperGridCtrl::OnHeaderResize, this);
    m_header->Bind(wxEVT_HEADER_END_RESIZE, &CSuperGridCtrl::OnHeaderResize, this);
    for (const wxEventTypeTag<wxScrollWinEvent>* type :
         {&wxEVT_SCROLLWIN_TOP, &wxEVT_SCROLLWIN_BOTTOM, &wxEVT_SCROLLWIN_LINEUP, &wxEVT_SCROLLWIN_LINEDOWN,
          &wxEVT_SCROLLWIN_PAGEUP, &wxEVT_SCROLLWIN_PAGEDOWN, &wxEVT_SCROLLWIN_THUMBTRACK,
          &wxEVT_SCROLLWIN_THUMBRELEASE})
        Bind(*type, &CSuperGridCtrl::OnScroll, this);
    SetSystemWindowColorSource(&ToolkitWindowColour);
    // wxAutoBufferedPaintDC in OnPaint requires this style, and it keeps the background from being
    // erased separately before each paint.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CSuperGridCtrl::OnPaint, this);
    Bind(wxEVT_SIZE, &CSuperGridCtrl::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &CSuperGridCtrl::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CSuperGridCtrl::OnLeftUp, this);
    Bind(wxEVT_LEFT_DCLICK, &CSuperGridCtrl::OnLeftDClick, this);
    Bind(wxEVT_MOTION, &CSuperGridCtrl::OnMotion, this);
    Bind(wxEVT_MOUSEWHEEL, &CSuperGridCtrl::OnWheel, this);
    Bind(wxEVT_KEY_DOWN, &CSuperGridCtrl::OnKeyDown, this);
    Bind(wxEVT_TIMER, &CSuperGridCtrl::OnTimer, this, DRAG_TIMER_ID);
    Bind(wxEVT_ZAV_END_LABEL_EDIT, &CSuperGridCtrl::OnEndLabelEdit, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CSuperGridCtrl::OnCaptureLost, this);
    // Comes after the header has been created, because the header's best height decides where the
    // rows begin.
    UpdateLayout();
}

CSuperGridCtrl::~CSuperGridCtrl()
{
    // The dialog's events are bound to this object and it works on m_findData, so it is closed
    // before the members go.
    CloseFindDlg();
    m_timer.Stop();
    // The toolkit expects a window to give up the mouse capture before it is destroyed.
    if (HasCapture())
        ReleaseMouse();
}

void CSuperGridCtrl::UpdateLayout()
{
    wxClientDC dc(this);
    // Must be the font OnPaint selects, or the row height would not fit the painted text.
    dc.SetFont(GetFont());
    wxCoord w = 0, h = 0, descent = 0, leading = 0;
    dc.GetTextExtent("Ag", &w, &h, &descent, &leading);
    // Four pixels are added to the line: a text 16 high with no leading gives rows of 20.
    m_layout.rowHeight = h + leading + 4;
    m_layout.headerHeight = m_header ? m_header->GetBestSize().GetHeight() : m_layout.rowHeight + 4;
    const wxSize client = GetClientSize();
    m_layout.clientWidth = client.GetWidth();
    m_layout.clientHeight = client.GetHeight();
    if (m_header)
        m_header->SetSize(0, 0, std::max(1, m_layout.clientWidth), m_layout.headerHeight);
}

// Clamps the scroll position, then updates each bar only when its values differ from those last
// set. OnPaint comes through here each time, so without the m_bar members every paint would set
// both bars again.
void CSuperGridCtrl::UpdateScrollbars()
{
    const int rows = m_model.GetRowCount();
    const int oldX = m_layout.scrollX;
    m_layout.ClampScroll(rows);
    // The clamp may have moved the columns sideways, for instance after the window grew, and what
    // is on screen still shows the old offset.
    if (m_header && oldX != m_layout.scrollX)
        Refresh();
    const int visible = std::max(1, m_layout.VisibleRows());
    const int width = m_layout.TotalWidth(), page = std::max(1, m_layout.clientWidth);
    if (rows != m_barRows || visible != m_barVisible || m_layout.topRow != m_barTop) {
        m_barRows = rows;
        m_barVisible = visible;
        m_barTop = m_layout.topRow;
        SetScrollbar(wxVERTICAL, m_layout.topRow, visible, rows);
    }
    if (width != m_barWidth || page != m_barPage || m_layout.scrollX != m_barX) {
        // The header follows the rows sideways.
        if (m_header && m_barX >= 0 && m_barX != m_layout.scrollX)
            m_header->ScrollWindow(m_barX - m_layout.scrollX, 0);
        else if (m_header && m_barX < 0 && m_layout.scrollX != 0)
            m_header->ScrollWindow(-m_layout.scrollX, 0);
        m_barWidth = width;
        m_barPage = page;
        m_barX = m_layout.scrollX;
        SetScrollbar(wxHORIZONTAL, m_layout.scrollX, page, width);
    }
}

// Callers may pass values out of range, such as a negative row after a page up at the top;
// UpdateScrollbars clamps them before the repaint.
void CSuperGridCtrl::ScrollTo(int topRow, int scrollX)
{
    m_layout.topRow = topRow;
    m_layout.scrollX = scrollX;
    UpdateScrollbars();
    Refresh();
}

int CSuperGridCtrl::GetColumnWidth(int column) const
{
    return column >= 0 && column < m_layout.GetNumCol() ? m_layout.columns[static_cast<size_t>(column)].width : -1;
}

void CSuperGridCtrl::SetColumnWidth(int column, int width)
{
    if (column < 0 || column >= m_layout.GetNumCol())
        return;
    // A width set by code may go down to 0, while a width dragged in the header stops at
    // kMinColumnWidth.
    m_layout.columns[static_cast<size_t>(column)].width = std::max(width, 0);
    if (m_header)
        m_header->UpdateColumn(static_cast<unsigned>(column));
    UpdateScrollbars();
    Refresh();
}

void CSuperGridCtrl::OnHeaderResize(wxHeaderCtrlEvent& event)
{
    const int column = event.GetColumn();
    if (column >= 0 && column < m_layout.GetNumCol()) {
        // The width is stored first because UpdateColumn makes the header read it back through
        // GetColumn; a drag to 3 pixels ends at 8.
        m_layout.columns[static_cast<size_t>(column)].width = std::max(event.GetWidth(), kMinColumnWidth);
        m_header->UpdateColumn(static_cast<unsigned>(column));
        UpdateScrollbars();
        Refresh();
    }
}

void CSuperGridCtrl::OnScroll(wxScrollWinEvent& event)
{
    SetFocus();
    const bool vertical = event.GetOrientation() == wxVERTICAL;
    // Vertical positions count rows and horizontal ones count pixels, the same units
    // UpdateScrollbars gives the two bars, so a thumb position can be used unchanged.
    int pos = vertical ? m_layout.topRow : m_layout.scrollX;
    const int line = vertical ? 1 : kLineScrollX;
    const int page = vertical ? std::max(1, m_layout.VisibleRows()) : std::max(1, m_layout.clientWidth);
    const int last = vertical ? m_layout.MaxTopRow(m_model.GetRowCount()) : m_layout.MaxScrollX();
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_SCROLLWIN_TOP)
        pos = 0;
    else if (type == wxEVT_SCROLLWIN_BOTTOM)
        pos = last;
    else if (type == wxEVT_SCROLLWIN_LINEUP)
        pos -= line;
    else if (type == wxEVT_SCROLLWIN_LINEDOWN)
        pos += line;
    else if (type == wxEVT_SCROLLWIN_PAGEUP)
        pos -= page;
    else if (type == wxEVT_SCROLLWIN_PAGEDOWN)
        pos += page;
    else
        pos = event.GetPosition();
    if (vertical)
        ScrollTo(pos, m_layout.scrollX);
    else
        ScrollTo(m_layout.topRow, pos);
}

int CSuperGridCtrl::InsertColumn(const CString& title, int width, TreeGridAlign align)
{
    const int n = m_layout.GetNumCol();
    // The stored width for this position replaces the caller's, which works only if
    // ReadRegistryInformation ran before the columns were added.
    if (m_bWidthsLoaded && n < LIST_MAX_COLUMNS && m_widths[static_cast<size_t>(n)] != -1)
        width = m_widths[static_cast<size_t>(n)];
    const int column = m_layout.AddColumn(title, width, align);
    // A new column starts at 1, and SortItemsByColumn flips the value before use, so the first
    // sort on a column passes 0 and the second passes 1.
    m_direction.resize(static_cast<size_t>(m_layout.GetNumCol()), 1);
    // Comes after AddColumn, since the header may ask for the new column at once and reads it from
    // the layout.
    if (m_header)
        m_header->SetColumnCount(static_cast<unsigned>(m_layout.GetNumCol()));
    UpdateScrollbars();
    Refresh();
    return column;
}

void CSuperGridCtrl::SetImageList(wxImageList* images)
{
    // Only the pointer is kept, so the caller must keep the list alive while the grid uses it.
    // With null, OnPaint stops after clearing the background.
    m_images = images;
    if (images && images->GetImageCount() > 0) {
        int width = 0, height = 0;
        // The size of the first image sets the indent step, the image slot and the expansion box
        // for every row.
        images->GetSize(0, width, height);
        m_layout.imageWidth = width;
        m_layout.imageHeight = height;
    }
    Refresh();
}

// Like the other calls that forward to the model, this only asks for a repaint; the scroll bars
// catch up with the new row count in OnPaint.
CTreeItem* CSuperGridCtrl::InsertRootItem(CItemInfo* info)
{
    CTreeItem* node = m_model.InsertRootItem(info);
    Refresh();
    return node;
}

CTreeItem* CSuperGridCtrl::InsertItem(CTreeItem* parent, CItemInfo* info, int show)
{
    CTreeItem* node = m_model.InsertItem(parent, info, show);
    Refresh();
    return node;
}

void CSuperGridCtrl::DeleteItemEx(CTreeItem* node, int row)
{
    m_model.DeleteItemEx(node, row);
    Refresh();
}

void CSuperGridCtrl::DeleteAll()
{
    m_model.DeleteAll();
    Refresh();
}

int CSuperGridCtrl::Expand(CTreeItem* node, int row)
{
    const int last = m_model.Expand(node, row);
    Refresh();
    return last;
}

void CSuperGridCtrl::Collapse(CTreeItem* node)
{
    m_model.Collapse(node);
    Refresh();
}

int CSuperGridCtrl::SelectNode(CTreeItem* node)
{
    wxBusyCursor wait;
    const int row = m_model.SelectNode(node);
    // A negative row scrolls nothing, so the result needs no test here.
    EnsureVisible(row);
    Refresh();
    return row;
}

void CSuperGridCtrl::EnsureVisible(int row)
{
    if (row < 0)
        return;
    ScrollTo(m_layout.TopRowShowing(row, m_model.GetRowCount()), m_layout.scrollX);
}

void CSuperGridCtrl::MakeColumnVisible(int column)
{
    // The layout answers with a relative distance, 0 when no scrolling is needed, so it is added
    // to the current offset.
    const int by = m_layout.ScrollToShowColumn(column);
    if (by != 0)
        ScrollTo(m_layout.topRow, std::max(0, m_layout.scrollX + by));
}

// ---- painting ----

void CSuperGridCtrl::OnPaint(wxPaintEvent&)
{
    // Rows may have come or gone through the model since the last paint.
    UpdateScrollbars();
    wxAutoBufferedPaintDC dc(this);
    dc.SetFont(GetFont());
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
    dc.Clear();
    // Nothing is drawn until the grid has its images; the header control
    // paints the column titles.
    if (!m_images)
        return;
    // Keeps partly scrolled rows from painting over the strip that belongs to the header control.
    wxDCClipper clip(dc, wxRect(0, m_layout.headerHeight, std::max(0, m_layout.clientWidth),
                                std::max(0, m_layout.clientHeight - m_layout.headerHeight)));
    // One row more than fits is drawn, to fill a partly visible last line: with top row 10, 5
    // visible and 100 rows, rows 10 to 15 are painted.
    const int last = std::min(m_model.GetRowCount(), m_layout.topRow + m_layout.VisibleRows() + 1);
    for (int row = m_layout.topRow; row < last; ++row)
        DrawRow(dc, row);
}

// Paints in layers, and the order matters: image and tree lines, label background, the item's own
// colour, focus, drop highlight, check box, then the text on top. The other columns follow, each
// with its own background, focus and text.
void CSuperGridCtrl::DrawRow(wxDC& dc, int row)
{
    CTreeItem* node = m_model.GetTreeItem(row);
    CItemInfo* info = node->GetInfo();
    const TreeGridRect rect = m_layout.RowRect(row);
    const bool selected = m_model.GetSelectedItem() == row;
    const wxColour back = selected ? Colour(GetCellRGB()) : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    const wxColour text = selected ? wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT)
                                   : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    // The hook's image is shown; the row data keeps its own.
    const int icon = GetIcon(node);
    const int image = icon != -1 ? icon : info->GetImage();

    const int indent = node->GetIndent();
    const TreeGridRect col0 = m_layout.CellRect(row, 0);
    // Each level moves the image one image width to the right: at indent 2 with images 16 wide it
    // starts 32 pixels in.
    const int imageX = indent * m_layout.imageWidth + rect.left;
    // Centres the image in the row: a row from 0 to 20 with an image 16 high gives 20 - 16 - 2 =
    // 2.
    const int imageY = rect.bottom - m_layout.imageHeight - ((rect.Height() - m_layout.imageHeight) >> 1);
    if (imageX < col0.right - 2) {
        if (image >= 0 && image < m_images->GetImageCount()) {
            wxDCClipper clip(dc, wxRect(col0.left, rect.top, col0.right - 2 - col0.left, rect.Height()));
            m_images->Draw(image, dc, imageX, imageY, wxIMAGELIST_DRAW_TRANSPARENT);
        }
        DrawTreeItem(dc, node, row, rect);
    }
    // The label of column 0.
    const TreeGridRect label = m_layout.LabelRect(row, indent);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(back));
    dc.DrawRectangle(Rect(label));
    // White counts as no colour of its own, and a selected row keeps the selection colour.
    if (info->GetItemClr() != TREE_GRID_WHITE && !selected) {
        dc.SetBrush(wxBrush(Colour(info->GetItemClr())));
        dc.DrawRectangle(Rect(label));
    }
    if (selected && m_nCurSubItem == 0 && !m_bIsDragging) {
        dc.SetBrush(wxBrush(Colour(GetCellRGB())));
        dc.DrawRectangle(Rect(label));
        wxRendererNative::Get().DrawFocusRect(this, dc, Rect(label));
    }
    // Filled after the item's own colour and the selection, so the drop target stands out on any
    // row.
    if (m_nDragTarget == row) {
        dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
        dc.DrawRectangle(Rect(label));
    }
    if (m_checkBoxes) {
        // The box takes the image's place with a margin of 2 on each side: images 16 wide in a row
        // 20 high give a box of 12. Below 3 pixels it is left out.
        const int box = std::min(m_layout.imageWidth, rect.Height()) - 4;
        if (box > 2) {
            const wxRect r(imageX + 2, rect.top + (rect.Height() - box) / 2, box, box);
            wxRendererNative::Get().DrawCheckBox(this, dc, r, m_model.GetRowCheck(row) ? int(wxCONTROL_CHECKED) : 0);
        }
    }
    auto measure = [&dc](const CString& s) { return dc.GetTextExtent(WxText(s)).GetWidth(); };
    dc.SetTextForeground(text);
    const wxRect labelText = Rect(label).Deflate(2, 2);
    // The 4 matches the 2 pixels that Deflate takes from each side, so a text that is not
    // shortened still fits.
    dc.DrawLabel(WxText(MakeShortString(measure, info->GetItemText(), label.Width(), 4)), labelText,
                 wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
    // The other columns.
    for (int c = 1; c < m_layout.GetNumCol(); ++c) {
        const TreeGridRect cell = m_layout.CellRect(row, c);
        // Columns scrolled wholly out of the window are skipped, which also saves measuring their
        // texts.
        if (cell.right < 0 || cell.left > m_layout.clientWidth)
            continue;
        // Sub-items are numbered from the second column on, so column 1 is sub-item 0; hence c - 1
        // here and below.
        dc.SetBrush(wxBrush(selected ? back : Colour(info->GetBkColor(c - 1))));
        dc.DrawRectangle(Rect(cell));
        const CString full = info->GetSubItem(c - 1);
        const CString shown = MakeShortString(measure, full, cell.Width(), 12);
        int align = wxALIGN_LEFT;
        // Only a text shown whole follows the column's alignment; a shortened one stays
        // left-aligned so that its beginning is seen.
        if (shown == full) {
            const TreeGridAlign a = m_layout.columns[static_cast<size_t>(c)].align;
            if (a == TG_ALIGN_RIGHT)
                align = wxALIGN_RIGHT;
            else if (a == TG_ALIGN_CENTER)
                align = wxALIGN_CENTER_HORIZONTAL;
        }
        if (selected && !m_bIsDragging && m_nCurSubItem == m_layout.IndexToOrder(c)) {
            dc.SetBrush(wxBrush(Colour(GetCellRGB())));
            dc.DrawRectangle(Rect(cell));
            wxRendererNative::Get().DrawFocusRect(this, dc, Rect(cell));
        }
        dc.DrawLabel(WxText(shown), Rect(cell).Deflate(6, 0), align | wxALIGN_CENTER_VERTICAL);
        CItemInfo::CONTROLTYPE type{};
        if (selected && info->GetControlType(c - 1, type) && type == CItemInfo::combobox) {
            const int bw = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
            // The metric is -1 on platforms that do not have it, and 16 then stands in.
            const int w = bw > 0 ? bw : 16;
            wxRendererNative::Get().DrawComboBoxDropButton(this, dc,
                                                           wxRect(cell.right - w, cell.top, w, cell.Height()));
        }
    }
}

// DrawRow calls this before it fills the label, so whatever reaches under the label is covered.
void CSuperGridCtrl::DrawTreeItem(wxDC& dc, CTreeItem* node, int row, const TreeGridRect& rect)
{
    dc.SetPen(wxPen(wxColour(192, 192, 192)));
    for (const TreeGridLine& l : TreeLines(m_model, m_layout, node, rect))
        dc.DrawLine(l.x1, l.y1, l.x2, l.y2);
    if (!m_model.ItemHasChildren(node))
        return;
    CRectangle box(m_layout.imageWidth, m_layout.imageHeight, node->GetIndent(), rect);
    dc.SetPen(wxPen(wxColour(198, 198, 198)));
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(Rect(box.GetHitTestRect()));
    dc.SetPen(*wxBLACK_PEN);
    const TreeGridLine h = box.Horizontal();
    dc.DrawLine(h.x1, h.y1, h.x2, h.y2);
    // The upright stroke turns the minus into a plus, so it is drawn only while the node is
    // collapsed.
    if (node->IsCollapsed()) {
        const TreeGridLine v = box.Vertical();
        dc.DrawLine(v.x1, v.y1, v.x2, v.y2);
    }
    (void)row;
}

// ---- mouse ----

int CSuperGridCtrl::HitTestOnSign(const wxPoint& point, const TreeGridHitTest& hit)
{
    if (hit.row < 0)
        return 1;
    if (m_checkBoxes && hit.where == TG_HIT_STATE) {
        m_model.ToggleCheck(hit.row);
        Refresh();
        return 0;
    }
    if (hit.where == TG_HIT_SIGN) {
        // ToggleExpansion may move this to another row, which is then scrolled into view; when
        // nothing toggles, the press counts as an ordinary one.
        int last = hit.row;
        if (m_model.ToggleExpansion(hit.row, last)) {
            EnsureVisible(last);
            Refresh();
            return 0;
        }
    }
    (void)point;
    return 1;
}

void CSuperGridCtrl::OnLeftDown(wxMouseEvent& event)
{
    SetFocus();
    const wxPoint p = event.GetPosition();
    const TreeGridHitTest hit = HitTestGrid(m_model, m_layout, p.x, p.y);
    // A result of 0 from this hook ends the press before any toggle, selection or drag.
    if (!OnItemLButtonDown(hit))
        return;
    if (!HitTestOnSign(p, hit))
        return;
    if (hit.row < 0)
        return;
    m_nCurSubItem = m_layout.IndexToOrder(hit.column);
    MakeColumnVisible(hit.column);
    // Must be read before SelectRow, after which the row would always count as already selected.
    const bool wasSelected = m_model.GetSelectedItem() == hit.row;
    m_model.SelectRow(hit.row);
    // Remembers where the press began; OnMotion starts a drag from here once the pointer has moved
    // far enough.
    m_pressAt = p;
    m_pressRow = hit.row;
    // A press on the row already selected edits the cell.
    if (wasSelected)
        OnControlLButtonDown(p, hit);
    Refresh();
}

void CSuperGridCtrl::OnLeftDClick(wxMouseEvent& event)
{
    const wxPoint p = event.GetPosition();
    const TreeGridHitTest hit = HitTestGrid(m_model, m_layout, p.x, p.y);
    if (!HitTestOnSign(p, hit))
        return;
    const int row = m_model.GetSelectedItem();
    if (row >= 0 && m_model.ItemHasChildren(m_model.GetTreeItem(row))) {
        int last = row;
        m_model.ToggleExpansion(row, last);
        EnsureVisible(last);
        Refresh();
    }
}

void CSuperGridCtrl::OnMotion(wxMouseEvent& event)
{
    const wxPoint p = event.GetPosition();
    // A drag needs more than 4 pixels in either direction, so a slightly shaky click at 4 pixels
    // stays a click and 5 begins the drag.
    if (!m_bIsDragging && event.LeftIsDown() && m_pressRow >= 0 &&
        (std::abs(p.x - m_pressAt.x) > 4 || std::abs(p.y - m_pressAt.y) > 4))
        BeginDrag(m_pressRow);
    if (m_bIsDragging) {
        if (event.RightIsDown() || event.MiddleIsDown() || wxGetKeyState(WXK_ESCAPE)) {
            StopDrag();
            return;
        }
        DragMotion(p);
    }
}

void CSuperGridCtrl::OnLeftUp(wxMouseEvent& event)
{
    // Disarms the press even when no drag began, so a later move cannot start one from an old row.
    m_pressRow = -1;
    if (m_bIsDragging)
        EndDrag(event.GetPosition());
}

void CSuperGridCtrl::OnWheel(wxMouseEvent& event)
{
    // A missing or zero delta is taken as 120, which also avoids a division by zero.
    const int delta = event.GetWheelDelta() > 0 ? event.GetWheelDelta() : 120;
    int steps = event.GetWheelRotation() / delta;
    // A turn smaller than one notch divides to 0 and is counted as a whole step, so fine-grained
    // wheels still scroll.
    if (steps == 0)
        steps = event.GetWheelRotation() > 0 ? 1 : (event.GetWheelRotation() < 0 ? -1 : 0);
    if (event.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL) {
        ScrollTo(m_layout.topRow, m_layout.scrollX + steps * kLineScrollX * 3);
        return;
    }
    const int lines = std::max(1, event.GetLinesPerAction());
    // A positive rotation moves towards the top: one step at 3 lines per action takes the top row
    // from 10 to 7.
    ScrollTo(m_layout.topRow - steps * lines, m_layout.scrollX);
}

void CSuperGridCtrl::OnSize(wxSizeEvent& event)
{
    // Comes first, because the scroll limits are worked out from the new client size.
    UpdateLayout();
    UpdateScrollbars();
    Refresh();
    event.Skip();
}

// ---- drag and drop ----

void CSuperGridCtrl::BeginDrag(int row)
{
    if (!m_model.GetTreeItem(row))
        return;
    m_nDragItem = row;
    m_bIsDragging = 1;
    // With the capture, moves and the button release still arrive here when the pointer leaves the
    // window.
    if (!HasCapture())
        CaptureMouse();
    Refresh();
}

void CSuperGridCtrl::DragMotion(const wxPoint& point)
{
    // Every move restarts the wait, so the timer fires only once the pointer has rested for
    // DRAG_TIMER_MS.
    m_timer.Stop();
    m_lastPointer = point;
    m_nDragTarget = m_layout.RowAt(point.y, m_model.GetRowCount());
    CTreeItem* target = m_model.GetTreeItem(m_nDragTarget);
    // The timer is needed in two cases only: near an edge, to scroll, and over a collapsed parent,
    // to open it.
    if (m_layout.NearEdge(point.y) ||
        (target && m_model.ItemHasChildren(target) && target->IsCollapsed()))
        m_timer.StartOnce(DRAG_TIMER_MS);
    Refresh();
}

// Scrolls by one row if the pointer rests near the top or bottom edge; only when no scrolling took
// place does it open the collapsed node under the pointer.
void CSuperGridCtrl::OnTimer(wxTimerEvent&)
{
    if (!m_bIsDragging)
        return;
    const int top = m_layout.topRow;
    if (m_lastPointer.y < m_layout.headerHeight + m_layout.imageHeight && top > 0)
        ScrollTo(top - 1, m_layout.scrollX);
    else if (m_lastPointer.y > m_layout.clientHeight - m_layout.imageHeight &&
             top + m_layout.VisibleRows() < m_model.GetRowCount())
        ScrollTo(top + 1, m_layout.scrollX);
    // Compares the real position, because ScrollTo clamps. The timer is set again only while rows
    // still move, so scrolling ends at the first or last row.
    if (m_layout.topRow != top) {
        m_timer.StartOnce(DRAG_TIMER_MS);
        return;
    }
    m_nDragTarget = m_layout.RowAt(m_lastPointer.y, m_model.GetRowCount());
    CTreeItem* target = m_model.GetTreeItem(m_nDragTarget);
    // Fetched as a pointer before the expansion, since rows opening above the dragged one shift
    // its number: dragging row 8 while row 3 opens two children makes it row 10. GetIndex then
    // supplies the new number.
    CTreeItem* dragged = m_model.GetTreeItem(m_nDragItem);
    if (target && dragged && m_model.ItemHasChildren(target) && target->IsCollapsed()) {
        int last = m_nDragTarget;
        m_model.ToggleExpansion(m_nDragTarget, last);
        m_nDragItem = dragged->GetIndex();
        EnsureVisible(last);
    }
    Refresh();
}

// Leaves m_nDragItem alone; EndDrag clears it separately after taking its copy.
void CSuperGridCtrl::StopDrag()
{
    m_timer.Stop();
    m_bIsDragging = 0;
    m_nDragTarget = -1;
    if (HasCapture())
        ReleaseMouse();
    Refresh();
}

int CSuperGridCtrl::EndDrag(const wxPoint& point)
{
    if (!m_bIsDragging)
        return 0;
    // The row is worked out from the release point rather than taken from m_nDragTarget, which may
    // be older than this event.
    const int target = m_layout.RowAt(point.y, m_model.GetRowCount());
    const int drag = m_nDragItem;
    // The drag state and the capture are gone before the model moves anything, so whatever DropRow
    // sets off finds the grid at rest.
    StopDrag();
    m_nDragItem = -1;
    wxBusyCursor wait;
    return m_model.DropRow(target, drag);
}

// The toolkit requires this handler in a window that captures the mouse. The capture is already
// lost, so the drag is dropped without calling ReleaseMouse.
void CSuperGridCtrl::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    m_timer.Stop();
    m_bIsDragging = 0;
    m_nDragTarget = -1;
    m_nDragItem = -1;
    Refresh();
}

// ---- keys ----

void CSuperGridCtrl::OnKeyDown(wxKeyEvent& event)
{
    const int row = m_model.GetSelectedItem();
    CTreeItem* node = m_model.GetTreeItem(row);
    switch (event.GetKeyCode()) {
    case WXK_RETURN:
        OnVkReturn();
        event.Skip();
        return;
    case WXK_LEFT:
    case WXK_RIGHT: {
        // Moves along the display order, and OrderToIndex then gives the column that has to be
        // scrolled into view.
        const int next = m_layout.MoveColumn(m_nCurSubItem, event.GetKeyCode() == WXK_LEFT ? -1 : 1);
        if (next != m_nCurSubItem) {
            m_nCurSubItem = next;
            MakeColumnVisible(m_layout.OrderToIndex(next));
            Refresh();
        }
        return;
    }
    case WXK_SPACE:
        if (m_checkBoxes && node) {
            m_model.ToggleCheck(row);
            Refresh();
        }
        return;
    case WXK_NUMPAD_MULTIPLY:
        // As with the plus and minus keys, the hook is asked first, and a result of 0 leaves the
        // node as it is.
        if (node && OnVKMultiply(node, row)) {
            wxBusyCursor wait;
            int last = row;
            // ExpandAll updates the row number it is given, and the view then follows to that row.
            m_model.ExpandAll(node, last);
            EnsureVisible(last);
        }
        break;
    case WXK_NUMPAD_ADD:
        if (node && OnVKAdd(node, row)) {
            wxBusyCursor wait;
            EnsureVisible(m_model.Expand(node, row));
        }
        break;
    case WXK_NUMPAD_SUBTRACT:
        if (node && OnVkSubTract(node, row)) {
            wxBusyCursor wait;
            m_model.Collapse(node);
        }
        break;
    case WXK_UP:
    case WXK_DOWN:
    case WXK_PAGEUP:
    case WXK_PAGEDOWN:
    case WXK_HOME:
    case WXK_END:
    case WXK_NUMPAD_UP:
    case WXK_NUMPAD_DOWN:
    case WXK_NUMPAD_PAGEUP:
    case WXK_NUMPAD_PAGEDOWN:
    case WXK_NUMPAD_HOME:
    case WXK_NUMPAD_END: {
        const int code = event.GetKeyCode();
        const CTreeGridLayout::NavigationKey key =
            code == WXK_UP || code == WXK_NUMPAD_UP               ? CTreeGridLayout::NAV_UP
            : code == WXK_DOWN || code == WXK_NUMPAD_DOWN         ? CTreeGridLayout::NAV_DOWN
            : code == WXK_PAGEUP || code == WXK_NUMPAD_PAGEUP     ? CTreeGridLayout::NAV_PAGE_UP
            : code == WXK_PAGEDOWN || code == WXK_NUMPAD_PAGEDOWN ? CTreeGridLayout::NAV_PAGE_DOWN
            : code == WXK_HOME || code == WXK_NUMPAD_HOME         ? CTreeGridLayout::NAV_HOME
                                                                  : CTreeGridLayout::NAV_END;
        const int next = m_layout.NavigateRow(row, key, m_model.GetRowCount());
        // A negative result selects nothing, and EnsureVisible below ignores it as well.
        if (next >= 0)
            m_model.SelectRow(next);
        EnsureVisible(next);
        break;
    }
    default:
        event.Skip();
        return;
    }
    Refresh();
}

// ---- editing ----

void CSuperGridCtrl::OnControlLButtonDown(const wxPoint&, const TreeGridHitTest& hit)
{
    if (hit.row < 0 || hit.column < 0)
        return;
    // Column 0 holds the item's label and needs the indent for its rectangle, so it is edited
    // here; the other columns go through EditLabelEx.
    if (hit.column > 0) {
        EditLabelEx(hit.row, hit.column);
        return;
    }
    CTreeItem* node = m_model.GetTreeItem(hit.row);
    TreeGridRect rect;
    int scrollBy = 0;
    if (!m_layout.EditorRect(hit.row, 0, node->GetIndent(), rect, scrollBy))
        return;
    auto* editor = new CEditInListView(hit.row, 0, node->GetInfo()->GetItemText());
    // Once created, the editor is a child window and the toolkit manages its lifetime; only after
    // a failed Create must it be deleted by hand.
    if (!editor->Create(this, IDC_TREEGRID_LABEL_EDIT, rect, TG_ALIGN_LEFT))
        delete editor;
}

// Opens an editor on a cell of column 1 or higher. Returns null for a missing row, for column 0,
// when the layout has no place for the editor, or when the window cannot be created.
wxWindow* CSuperGridCtrl::EditLabelEx(int row, int column)
{
    CTreeItem* node = m_model.GetTreeItem(row);
    if (!node || column <= 0 || column >= m_layout.GetNumCol())
        return nullptr;
    // Must come before EditorRect, whose result depends on the row's position on screen.
    EnsureVisible(row);
    TreeGridRect rect;
    int scrollBy = 0;
    if (!m_layout.EditorRect(row, column, node->GetIndent(), rect, scrollBy))
        return nullptr;
    if (scrollBy != 0) {
        // The editor goes where the cell is once scrolled (the scroll may
        // have been kept in range).
        ScrollTo(m_layout.topRow, std::max(0, m_layout.scrollX + scrollBy));
        m_layout.EditorRect(row, column, node->GetIndent(), rect, scrollBy);
    }
    auto* editor = new CEditInListView(row, column, node->GetInfo()->GetSubItem(column - 1));
    if (!editor->Create(this, IDC_TREEGRID_CELL_EDIT, rect, m_layout.columns[static_cast<size_t>(column)].align)) {
        delete editor;
        return nullptr;
    }
    return editor;
}

void CSuperGridCtrl::OnEndLabelEdit(CellEditEvent& event)
{
    const CellEditResult& edit = event.result;
    // Looked up again by row number, because the row may be gone by the time the edit ends;
    // without a node the text is dropped.
    CTreeItem* node = m_model.GetTreeItem(edit.item);
    if (edit.hasText && node)
        OnUpdateListViewItem(node, edit);
    SetFocus();
    Refresh();
    event.Skip();   // the list's parent sees the end of the edit too
}

void CSuperGridCtrl::OnUpdateListViewItem(CTreeItem* node, const CellEditResult& edit)
{
    CItemInfo* info = node->GetInfo();
    // The setters take text and colour together, so the present colour is passed back to keep it
    // unchanged.
    if (edit.subItem == 0)
        info->SetItemText(edit.text, info->GetItemClr());
    else if (edit.subItem > 0)
        info->SetSubItemText(edit.subItem - 1, edit.text, info->GetBkColor(edit.subItem - 1));
}

// ---- what the report list offers ----

CString CSuperGridCtrl::GetCellText(int row, int column) const
{
    const CTreeItem* node = m_model.GetTreeItem(row);
    // With no columns defined, column 0 can still be read, so the labels of a plain tree can be
    // searched.
    if (!node || column < 0 || column >= std::max(1, m_layout.GetNumCol()))
        return CString();
    const CItemInfo* info = node->GetInfo();
    return column == 0 ? info->GetItemText() : info->GetSubItem(column - 1);
}

// Searches from the selected row, or from row 0 without a selection. A hit selects the row and
// makes its cell current and visible, giving 1; otherwise a message is shown and the result is 0.
int CSuperGridCtrl::DoFindNextOccurence(const CString& text, int down, int matchCase, int wholeWord)
{
    int start = m_model.GetSelectedItem();
    if (start < 0)
        start = 0;
    const ListFindHit hit = FindNextListCell(m_model.GetRowCount(), std::max(1, m_layout.GetNumCol()), start,
                                             down != 0, text, matchCase != 0, wholeWord != 0,
                                             [this](int r, int c) { return GetCellText(r, c); });
    if (hit.row >= 0) {
        m_model.SelectRow(hit.row);
        m_nCurSubItem = std::max(0, m_layout.IndexToOrder(hit.column));
        EnsureVisible(hit.row);
        MakeColumnVisible(hit.column);
        Refresh();
        return 1;
    }
    // Nothing found is news, not a failure: an information box.
    CommonMessageBox(FormatStringId(IDS_FIND_NOT_FOUND, {text}), IDS_INFORMATION_CAPTION, MB_OK | MB_ICONINFORMATION);
    // The starting row is selected even if there was no selection before, in which case row 0
    // becomes selected.
    if (m_model.GetRowCount() > 0)
        m_model.SelectRow(start);
    Refresh();
    return 0;
}

// Appends fixed-width lines to the list without clearing it. The column widths in pixels are
// turned into character counts, which wholeTexts widens to the longest text in each column.
void CSuperGridCtrl::ToStringList(std::list<CString>& lines, int selectedOnly, bool wholeTexts) const
{
    wxWindow* measured = GetParent() ? GetParent() : const_cast<CSuperGridCtrl*>(this);
    wxClientDC dc(measured);
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    std::vector<int> pixels;
    std::vector<CString> headers;
    for (const TreeGridColumn& c : m_layout.columns) {
        pixels.push_back(c.width);
        headers.push_back(c.title);
    }
    std::vector<std::vector<CString>> rows;
    for (int r = 0; r < m_model.GetRowCount(); ++r) {
        // The selection is a single row, so selectedOnly gives at most one row of data.
        if (selectedOnly && r != m_model.GetSelectedItem())
            continue;
        std::vector<CString> row;
        for (int c = 0; c < m_layout.GetNumCol(); ++c)
            row.push_back(GetCellText(r, c));
        rows.push_back(std::move(row));
    }
    std::vector<int> chars = ColumnCharacterWidths(
        pixels, dc.GetCharWidth(), headers, rows,
        [&dc](const CString& t) { return dc.GetTextExtent(WxText(t)).GetWidth(); });
    if (wholeTexts)
        chars = WidenToLongestTexts(std::move(chars), headers, rows);
    for (const CString& line : FixedWidthLines(headers, rows, chars))
        lines.push_back(line);
}

void CSuperGridCtrl::ToCSVList(std::list<CString>& lines) const
{
    std::vector<CString> headers;
    for (const TreeGridColumn& c : m_layout.columns)
        headers.push_back(c.title);
    std::vector<std::vector<CString>> rows;
    for (int r = 0; r < m_model.GetRowCount(); ++r) {
        std::vector<CString> row;
        for (int c = 0; c < m_layout.GetNumCol(); ++c)
            row.push_back(GetCellText(r, c));
        rows.push_back(std::move(row));
    }
    for (const CString& line : CsvLines(headers, rows))
        lines.push_back(line);
}

// Each call on the same column reverses its order; the other columns keep their own direction.
void CSuperGridCtrl::SortItemsByColumn(int column, int padWidth)
{
    if (column < 0 || column >= m_layout.GetNumCol())
        return;
    int& direction = m_direction[static_cast<size_t>(column)];
    direction = direction ? 0 : 1;
    const int ascending = direction;
    // Siblings are ordered among themselves, at every level, by the report
    // list's comparison of the column's texts.
    auto text = [column](const CTreeItem* node) {
        const CItemInfo* info = node->GetInfo();
        return column == 0 ? info->GetItemText() : info->GetSubItem(column - 1);
    };
    m_model.SortAll([&](const CTreeItem* a, const CTreeItem* b) {
        // Equal texts must give false in both directions, as a sort predicate requires, hence the
        // strict comparison with 0.
        return CompareListTexts(text(a), text(b), padWidth, ascending) < 0;
    });
    Refresh();
}

int CSuperGridCtrl::ReadRegistryInformation(const char* keyPath, const char* valueName, HKEY root)
{
    // The key, value name and root are remembered because WriteRegistryInformation takes no
    // arguments and writes back to the same place.
    m_strRegKey = keyPath ? keyPath : "";
    m_strRegValue = valueName ? valueName : "";
    m_hRegRoot = root;
    m_bWidthsLoaded = ReadRegistryWidths(m_strRegKey, m_strRegValue, root, m_widths);
    return m_bWidthsLoaded;
}

int CSuperGridCtrl::WriteRegistryInformation()
{
    std::vector<int> widths;
    for (const TreeGridColumn& c : m_layout.columns)
        widths.push_back(c.width);
    return WriteRegistryWidths(m_strRegKey, m_strRegValue, m_hRegRoot, widths);
}

DWORD CSuperGridCtrl::SaveAsText()
{
    // Passes a function instead of finished lines, so the export helper decides when the list is
    // built.
    return CKPXListCtrl::SaveExportAsText(this, [this] {
        std::list<CString> lines;
        ToStringList(lines, 0, true);
        return lines;
    });
}

DWORD CSuperGridCtrl::SaveAsCSV(const CString& fileName, int ask)
{
    return CKPXListCtrl::SaveExportAsCSV(this, fileName, ask, [this] {
        std::list<CString> lines;
        ToCSVList(lines);
        return lines;
    });
}

void CSuperGridCtrl::FindDlg()
{
    if (m_pFindDlg)
        return;
    // The dialog works on this member through a pointer, so it must outlive the dialog; it is
    // reset so that each opening starts empty and searches downwards.
    m_findData.SetFindString(wxString());
    m_findData.SetFlags(wxFR_DOWN);
    m_pFindDlg = new wxFindReplaceDialog(this, &m_findData, _("Find"), 0);
    m_pFindDlg->Bind(wxEVT_FIND, &CSuperGridCtrl::OnFindEvent, this);
    m_pFindDlg->Bind(wxEVT_FIND_NEXT, &CSuperGridCtrl::OnFindEvent, this);
    m_pFindDlg->Bind(wxEVT_FIND_CLOSE, &CSuperGridCtrl::OnFindEvent, this);
    m_pFindDlg->Show();
}

void CSuperGridCtrl::CloseFindDlg()
{
    if (!m_pFindDlg)
        return;
    wxFindReplaceDialog* dialog = m_pFindDlg;
    // Cleared before Destroy, so a close event arriving meanwhile finds no dialog and does
    // nothing. Destroy puts off the deletion, which lets OnFindEvent call this from the dialog's
    // own event.
    m_pFindDlg = nullptr;
    dialog->Destroy();
}

void CSuperGridCtrl::OnFindEvent(wxFindDialogEvent& event)
{
    if (event.GetEventType() == wxEVT_FIND_CLOSE) {
        CloseFindDlg();
        return;
    }
    // The find dialog's buffers hold 80 characters.
    const CString text = TextFromWx(event.GetFindString()).Left(80);
    const int flags = event.GetFlags();
    DoFindNextOccurence(text, (flags & wxFR_DOWN) != 0, (flags & wxFR_MATCHCASE) != 0,
                        (flags & wxFR_WHOLEWORD) != 0);
}
