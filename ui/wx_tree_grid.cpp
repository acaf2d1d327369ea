// The tree grid's window: painting rows, tree lines, cells and focus; mouse,
// keys, in-place editing and drag and drop forwarded to the model.
#include "ui/wx_tree_grid.h"

#include "ui/wx_cell_editor.h"
#include "ui/wx_text.h"

#include <wx/dcbuffer.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/utils.h>

namespace {
constexpr int DRAG_TIMER_ID = 1;
constexpr int DRAG_TIMER_MS = 300;

wxColour Colour(COLORREF c)
{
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
}

CSuperGridCtrl::CSuperGridCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxWindow(parent, id, pos, size, wxBORDER_SUNKEN | wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE),
      m_model(this), m_timer(this, DRAG_TIMER_ID)
{
    SetSystemWindowColorSource(&ToolkitWindowColour);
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
    UpdateLayout();
}

CSuperGridCtrl::~CSuperGridCtrl()
{
    m_timer.Stop();
    if (HasCapture())
        ReleaseMouse();
}

void CSuperGridCtrl::UpdateLayout()
{
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    wxCoord w = 0, h = 0, descent = 0, leading = 0;
    dc.GetTextExtent("Ag", &w, &h, &descent, &leading);
    m_layout.rowHeight = h + leading + 4;
    m_layout.headerHeight = m_layout.rowHeight + 4;
    const wxSize client = GetClientSize();
    m_layout.clientWidth = client.GetWidth();
    m_layout.clientHeight = client.GetHeight();
}

int CSuperGridCtrl::InsertColumn(const CString& title, int width, TreeGridAlign align)
{
    const int column = m_layout.AddColumn(title, width, align);
    Refresh();
    return column;
}

void CSuperGridCtrl::SetImageList(wxImageList* images)
{
    m_images = images;
    if (images && images->GetImageCount() > 0) {
        int width = 0, height = 0;
        images->GetSize(0, width, height);
        m_layout.imageWidth = width;
        m_layout.imageHeight = height;
    }
    Refresh();
}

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
    EnsureVisible(row);
    Refresh();
    return row;
}

void CSuperGridCtrl::EnsureVisible(int row)
{
    if (row < 0)
        return;
    const int visible = std::max(1, m_layout.VisibleRows());
    if (row < m_layout.topRow)
        m_layout.topRow = row;
    else if (row >= m_layout.topRow + visible)
        m_layout.topRow = row - visible + 1;
    Refresh();
}

void CSuperGridCtrl::MakeColumnVisible(int column)
{
    const int by = m_layout.ScrollToShowColumn(column);
    if (by != 0) {
        m_layout.scrollX = std::max(0, m_layout.scrollX + by);
        Refresh();
    }
}

// ---- painting ----

void CSuperGridCtrl::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetFont(GetFont());
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
    dc.Clear();
    // The header.
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_3DSHADOW)));
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    for (int c = 0; c < m_layout.GetNumCol(); ++c) {
        const int left = m_layout.ColumnLeft(c);
        const wxRect r(left, 0, m_layout.columns[static_cast<size_t>(c)].width, m_layout.headerHeight);
        dc.DrawRectangle(r);
        dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
        dc.DrawLabel(WxText(m_layout.columns[static_cast<size_t>(c)].title), r.Deflate(4, 0),
                     wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
    }
    // Nothing is drawn until the grid has its images.
    if (!m_images)
        return;
    const int last = std::min(m_model.GetRowCount(), m_layout.topRow + m_layout.VisibleRows() + 1);
    for (int row = m_layout.topRow; row < last; ++row)
        DrawRow(dc, row);
}

void CSuperGridCtrl::DrawRow(wxDC& dc, int row)
{
    CTreeItem* node = m_model.GetTreeItem(row);
    CItemInfo* info = node->GetInfo();
    const TreeGridRect rect = m_layout.RowRect(row);
    const bool selected = m_model.GetSelectedItem() == row;
    const wxColour back = selected ? Colour(GetCellRGB()) : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    const wxColour text = selected ? wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT)
                                   : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    const int icon = GetIcon(node);
    if (icon != -1 && icon != info->GetImage())
        info->SetImage(icon);

    const int indent = node->GetIndent();
    const TreeGridRect col0 = m_layout.CellRect(row, 0);
    const int imageX = indent * m_layout.imageWidth + rect.left;
    const int imageY = rect.bottom - m_layout.imageHeight - ((rect.Height() - m_layout.imageHeight) >> 1);
    if (imageX < col0.right - 2) {
        if (info->GetImage() >= 0 && info->GetImage() < m_images->GetImageCount()) {
            wxDCClipper clip(dc, wxRect(col0.left, rect.top, col0.right - 2 - col0.left, rect.Height()));
            m_images->Draw(info->GetImage(), dc, imageX, imageY, wxIMAGELIST_DRAW_TRANSPARENT);
        }
        DrawTreeItem(dc, node, row, rect);
    }
    // The label of column 0.
    const TreeGridRect label = m_layout.LabelRect(row, indent);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(back));
    dc.DrawRectangle(Rect(label));
    if (info->GetItemClr() != TREE_GRID_WHITE && !selected) {
        dc.SetBrush(wxBrush(Colour(info->GetItemClr())));
        dc.DrawRectangle(Rect(label));
    }
    if (selected && m_nCurSubItem == 0 && !m_bIsDragging) {
        dc.SetBrush(wxBrush(Colour(GetCellRGB())));
        dc.DrawRectangle(Rect(label));
        wxRendererNative::Get().DrawFocusRect(this, dc, Rect(label));
    }
    if (m_nDragTarget == row) {
        dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
        dc.DrawRectangle(Rect(label));
    }
    if (m_checkBoxes) {
        const int box = std::min(m_layout.imageWidth, rect.Height()) - 4;
        if (box > 2) {
            const wxRect r(imageX + 2, rect.top + (rect.Height() - box) / 2, box, box);
            wxRendererNative::Get().DrawCheckBox(this, dc, r, m_model.GetRowCheck(row) ? int(wxCONTROL_CHECKED) : 0);
        }
    }
    auto measure = [&dc](const CString& s) { return dc.GetTextExtent(WxText(s)).GetWidth(); };
    dc.SetTextForeground(text);
    const wxRect labelText = Rect(label).Deflate(2, 2);
    dc.DrawLabel(WxText(MakeShortString(measure, info->GetItemText(), label.Width(), 4)), labelText,
                 wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
    // The other columns.
    for (int c = 1; c < m_layout.GetNumCol(); ++c) {
        const TreeGridRect cell = m_layout.CellRect(row, c);
        if (cell.right < 0 || cell.left > m_layout.clientWidth)
            continue;
        dc.SetBrush(wxBrush(selected ? back : Colour(info->GetBkColor(c - 1))));
        dc.DrawRectangle(Rect(cell));
        const CString full = info->GetSubItem(c - 1);
        const CString shown = MakeShortString(measure, full, cell.Width(), 12);
        int align = wxALIGN_LEFT;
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
            const int w = bw > 0 ? bw : 16;
            wxRendererNative::Get().DrawComboBoxDropButton(this, dc,
                                                           wxRect(cell.right - w, cell.top, w, cell.Height()));
        }
    }
}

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
    if (!OnItemLButtonDown(hit))
        return;
    if (!HitTestOnSign(p, hit))
        return;
    if (hit.row < 0)
        return;
    m_nCurSubItem = m_layout.IndexToOrder(hit.column);
    MakeColumnVisible(hit.column);
    const bool wasSelected = m_model.GetSelectedItem() == hit.row;
    m_model.SelectRow(hit.row);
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
    m_pressRow = -1;
    if (m_bIsDragging)
        EndDrag(event.GetPosition());
}

void CSuperGridCtrl::OnWheel(wxMouseEvent& event)
{
    const int step = event.GetWheelRotation() > 0 ? -1 : 1;
    const int maxTop = std::max(0, m_model.GetRowCount() - m_layout.VisibleRows());
    m_layout.topRow = std::clamp(m_layout.topRow + step, 0, maxTop);
    Refresh();
}

void CSuperGridCtrl::OnSize(wxSizeEvent& event)
{
    UpdateLayout();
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
    if (!HasCapture())
        CaptureMouse();
    Refresh();
}

void CSuperGridCtrl::DragMotion(const wxPoint& point)
{
    m_timer.Stop();
    m_lastPointer = point;
    m_nDragTarget = m_layout.RowAt(point.y, m_model.GetRowCount());
    CTreeItem* target = m_model.GetTreeItem(m_nDragTarget);
    if (m_layout.NearEdge(point.y) ||
        (target && m_model.ItemHasChildren(target) && target->IsCollapsed()))
        m_timer.StartOnce(DRAG_TIMER_MS);
    Refresh();
}

void CSuperGridCtrl::OnTimer(wxTimerEvent&)
{
    if (!m_bIsDragging)
        return;
    const int top = m_layout.topRow;
    if (m_lastPointer.y < m_layout.headerHeight + m_layout.imageHeight && top > 0)
        --m_layout.topRow;
    else if (m_lastPointer.y > m_layout.clientHeight - m_layout.imageHeight &&
             top + m_layout.VisibleRows() < m_model.GetRowCount())
        ++m_layout.topRow;
    if (m_layout.topRow != top) {
        m_timer.StartOnce(DRAG_TIMER_MS);
        Refresh();
        return;
    }
    m_nDragTarget = m_layout.RowAt(m_lastPointer.y, m_model.GetRowCount());
    CTreeItem* target = m_model.GetTreeItem(m_nDragTarget);
    CTreeItem* dragged = m_model.GetTreeItem(m_nDragItem);
    if (target && dragged && m_model.ItemHasChildren(target) && target->IsCollapsed()) {
        int last = m_nDragTarget;
        m_model.ToggleExpansion(m_nDragTarget, last);
        m_nDragItem = dragged->GetIndex();
        EnsureVisible(last);
    }
    Refresh();
}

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
    const int target = m_layout.RowAt(point.y, m_model.GetRowCount());
    const int drag = m_nDragItem;
    StopDrag();
    m_nDragItem = -1;
    wxBusyCursor wait;
    return m_model.DropRow(target, drag);
}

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
        if (node && OnVKMultiply(node, row)) {
            wxBusyCursor wait;
            int last = row;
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
        if (row > 0)
            m_model.SelectRow(row - 1);
        EnsureVisible(m_model.GetSelectedItem());
        break;
    case WXK_DOWN:
        if (row + 1 < m_model.GetRowCount())
            m_model.SelectRow(row + 1);
        EnsureVisible(m_model.GetSelectedItem());
        break;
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
    if (!editor->Create(this, IDC_TREEGRID_LABEL_EDIT, rect, TG_ALIGN_LEFT))
        delete editor;
}

wxWindow* CSuperGridCtrl::EditLabelEx(int row, int column)
{
    CTreeItem* node = m_model.GetTreeItem(row);
    if (!node || column <= 0 || column >= m_layout.GetNumCol())
        return nullptr;
    EnsureVisible(row);
    TreeGridRect rect;
    int scrollBy = 0;
    if (!m_layout.EditorRect(row, column, node->GetIndent(), rect, scrollBy))
        return nullptr;
    if (scrollBy != 0) {
        m_layout.scrollX = std::max(0, m_layout.scrollX + scrollBy);
        Refresh();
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
    if (edit.subItem == 0)
        info->SetItemText(edit.text, info->GetItemClr());
    else if (edit.subItem > 0)
        info->SetSubItemText(edit.subItem - 1, edit.text, info->GetBkColor(edit.subItem - 1));
}
