// Expander boxes, column and cell rectangles, hit tests, tree lines and
// shortened texts of the tree grid.
#include "ui/tree_grid_geometry.h"

#include "ui/tree_grid_model.h"

#include <algorithm>

// Turns rows, columns and scroll offsets into client pixels for the tree grid, and pixels back
// into rows and columns. CTreeGridLayout holds the state: RowRect and ColumnLeft apply topRow and
// scrollX, and the cell, label, editor and hit-test results build on them. CRectangle and
// TreeLines share the same centre formulas, so the lines meet the expander box. Row counts and
// tree nodes come from the caller or the model. Sizes and scroll positions must therefore be
// current before a call, with ClampScroll run after they change.
CRectangle::CRectangle(int imageWidth, int imageHeight, int indent, const TreeGridRect& row)
{
    // A 16-pixel image gives an 11-pixel box, 5 pixels either side of its centre.
    m_width = (imageWidth >> 1) + 3;
    m_height = (imageHeight >> 1) + 3;
    // The box is centred half an image left of the node's own image, which starts at indent *
    // imageWidth.
    m_centerX = indent * imageWidth + row.left - (imageWidth >> 1);
    m_centerY = row.top + (imageWidth >> 1) + ((row.Height() - imageHeight) >> 1);
    m_top = m_centerY - (m_height >> 1);
    m_left = m_centerX - (m_width >> 1);
}

int CTreeGridLayout::AddColumn(const CString& title, int width, TreeGridAlign align)
{
    columns.push_back(TreeGridColumn{title, width, align});
    // The column is pushed first, so GetNumCol() - 1 is already its index; it is displayed last.
    order.push_back(GetNumCol() - 1);
    return GetNumCol() - 1;
}

int CTreeGridLayout::IndexToOrder(int column) const
{
    auto it = std::find(order.begin(), order.end(), column);
    return it == order.end() ? -1 : static_cast<int>(it - order.begin());
}

int CTreeGridLayout::OrderToIndex(int position) const
{
    return position >= 0 && position < static_cast<int>(order.size()) ? order[static_cast<size_t>(position)] : -1;
}

int CTreeGridLayout::TotalWidth() const
{
    int width = 0;
    for (const TreeGridColumn& c : columns)
        width += c.width;
    return width;
}

// Sums the widths displayed before the column. The -1 for a column not in `order` can also be a
// real position, when one pixel is scrolled off, so callers check the index itself.
int CTreeGridLayout::ColumnLeft(int column) const
{
    const int position = IndexToOrder(column);
    if (position < 0)
        return -1;
    int x = -scrollX;
    for (int p = 0; p < position; ++p)
        x += columns[static_cast<size_t>(order[static_cast<size_t>(p)])].width;
    return x;
}

TreeGridRect CTreeGridLayout::RowRect(int row) const
{
    const int top = headerHeight + (row - topRow) * rowHeight;
    return {-scrollX, top, -scrollX + TotalWidth(), top + rowHeight};
}

TreeGridRect CTreeGridLayout::CellRect(int row, int column) const
{
    TreeGridRect r = RowRect(row);
    // An unknown column gives an empty rectangle at the row's left edge, keeping the row's height.
    if (column < 0 || column >= GetNumCol())
        return {r.left, r.top, r.left, r.bottom};
    r.left = ColumnLeft(column);
    r.right = r.left + columns[static_cast<size_t>(column)].width;
    return r;
}

TreeGridRect CTreeGridLayout::LabelRect(int row, int indent) const
{
    TreeGridRect cell = CellRect(row, 0);
    TreeGridRect r = cell;
    // The label starts one image and 2 pixels past the indent, but never beyond the cell, so a
    // narrow column gives an empty label.
    r.left = std::min(RowRect(row).left + imageWidth * (indent + 1) + 2, cell.right);
    return r;
}

int CTreeGridLayout::RowAt(int y, int rowCount) const
{
    // Without the header test, division truncating toward zero would map a y just above the rows
    // to topRow. The second test prevents dividing by zero.
    if (y < headerHeight || rowHeight <= 0)
        return -1;
    const int row = topRow + (y - headerHeight) / rowHeight;
    return row < rowCount ? row : -1;
}

int CTreeGridLayout::ColumnAt(int x) const
{
    for (int column = 0; column < GetNumCol(); ++column) {
        const int left = ColumnLeft(column);
        if (x >= left && x < left + columns[static_cast<size_t>(column)].width)
            return column;
    }
    return -1;
}

int CTreeGridLayout::VisibleRows() const
{
    return rowHeight > 0 ? std::max(0, (clientHeight - headerHeight) / rowHeight) : 0;
}

int CTreeGridLayout::ScrollToShowColumn(int column) const
{
    const int left = ColumnLeft(column);
    // The result is added to scrollX: at scrollX 50 the first column has left -50, and scrolling
    // by -50 shows it from its start.
    if (left < 0 && column >= 0)
        return left;
    if (column < 0 || column >= GetNumCol())
        return 0;
    const int right = left + columns[static_cast<size_t>(column)].width;
    if (left < 0 || right > clientWidth)
        return left;
    return 0;
}

int CTreeGridLayout::MaxTopRow(int rowCount) const
{
    // At least one row counts as visible, so the last row can still be the top one in a tiny
    // window. With 12 rows and 5 visible the limit is 7.
    return std::max(0, rowCount - std::max(1, VisibleRows()));
}

int CTreeGridLayout::MaxScrollX() const
{
    return std::max(0, TotalWidth() - clientWidth);
}

int CTreeGridLayout::TopRowShowing(int row, int rowCount) const
{
    if (row < 0 || row >= rowCount)
        return topRow;
    const int visible = std::max(1, VisibleRows());
    if (row < topRow)
        return row;
    if (row >= topRow + visible)
        return row - visible + 1;
    return topRow;
}

void CTreeGridLayout::ClampScroll(int rowCount)
{
    // Neither maximum is below 0, which std::clamp needs for a valid range.
    topRow = std::clamp(topRow, 0, MaxTopRow(rowCount));
    scrollX = std::clamp(scrollX, 0, MaxScrollX());
}

int CTreeGridLayout::NavigateRow(int current, NavigationKey key, int rowCount) const
{
    if (rowCount <= 0)
        return -1;
    // One row less than a full page keeps a row of the old page in sight: 5 visible rows move by
    // 4.
    const int page = std::max(1, VisibleRows() - 1);
    int next = current;
    switch (key) {
    case NAV_UP: next = current < 0 ? 0 : current - 1; break;
    case NAV_DOWN: next = current + 1; break;
    case NAV_PAGE_UP: next = current < 0 ? 0 : current - page; break;
    case NAV_PAGE_DOWN: next = current + page; break;
    case NAV_HOME: next = 0; break;
    case NAV_END: next = rowCount - 1; break;
    }
    // Catches steps past either end, so the cases above need no checks of their own.
    return std::clamp(next, 0, rowCount - 1);
}

int CTreeGridLayout::MoveColumn(int current, int step) const
{
    const int next = current + step;
    if (next < 0 || next >= GetNumCol())
        return current;
    return next;
}

// Leaves `rect` untouched on false. On true, `rect` is already where the cell will be after the
// caller scrolls by `scrollBy`.
bool CTreeGridLayout::EditorRect(int row, int column, int indent, TreeGridRect& rect, int& scrollBy) const
{
    scrollBy = 0;
    const TreeGridRect whole = RowRect(row);
    if (row < topRow || whole.bottom > clientHeight)
        return false;
    if (column == 0) {
        rect = LabelRect(row, indent);
    } else {
        rect = CellRect(row, column);
        // A cell starting outside the client area is moved to x 0; a left of -30 gives scrollBy
        // -30. Column 0 never asks for scrolling.
        if (rect.left < 0 || rect.left > clientWidth) {
            scrollBy = rect.left;
            rect.right -= scrollBy;
            rect.left -= scrollBy;
        }
    }
    rect.right = std::min(rect.right, clientWidth);
    return true;
}

TreeGridHitTest HitTestGrid(const CTreeGridModel& model, const CTreeGridLayout& layout, int x, int y)
{
    TreeGridHitTest hit;
    hit.row = layout.RowAt(y, model.GetRowCount());
    hit.column = layout.ColumnAt(x);
    if (hit.row < 0 || hit.column < 0) {
        // Outside the columns neither index is reported; below the last row the column is still
        // kept.
        hit.row = hit.column < 0 ? -1 : hit.row;
        return hit;
    }
    if (hit.column != 0) {
        hit.where = TG_HIT_CELL;
        return hit;
    }
    const CTreeItem* node = model.GetTreeItem(hit.row);
    const TreeGridRect row = layout.RowRect(hit.row);
    const int indent = node->GetIndent();
    // The box is tested first. What is neither box nor state image, including the indent to their
    // left, counts as label.
    if (model.ItemHasChildren(node) && CRectangle(layout.imageWidth, layout.imageHeight, indent, row).HitTest(x, y))
        hit.where = TG_HIT_SIGN;
    else if (x >= row.left + indent * layout.imageWidth && x < layout.LabelRect(hit.row, indent).left)
        hit.where = TG_HIT_STATE;
    else
        hit.where = TG_HIT_LABEL;
    return hit;
}

namespace {
// Whether a sibling after `node` in its parent's list (the roots for a
// root) is shown further down than `row`.
bool LaterSiblingShown(const CTreeGridModel& model, const CTreeItem* node, int row)
{
    bool after = false;
    auto check = [&](const CTreeItem* sibling) {
        // Tested before `after` is set, so the node never counts as its own later sibling.
        if (after && sibling->GetIndex() > row)
            return true;
        if (sibling == node)
            after = true;
        return false;
    };
    if (const CTreeItem* parent = node->GetParent()) {
        for (const CTreeItem* sibling : parent->Children())
            if (check(sibling))
                return true;
        return false;
    }
    for (int i = 0; i < model.GetRootCount(); ++i)
        if (check(model.GetRootItem(i)))
            return true;
    return false;
}
}

std::vector<TreeGridLine> TreeLines(const CTreeGridModel& model, const CTreeGridLayout& layout,
                                    const CTreeItem* node, const TreeGridRect& row)
{
    std::vector<TreeGridLine> lines;
    const int w = layout.imageWidth;
    const int h = layout.imageHeight;
    const int midY = row.top + (w >> 1) + ((row.Height() - h) >> 1);
    const int indent = node->GetIndent();
    auto levelX = [&](int level) { return level * w + row.left - (w >> 1); };
    const int column0Right = layout.CellRect(node->GetIndex(), 0).right;
    const int imageLeft = std::min(indent * w + row.left, column0Right);

    const int x = levelX(indent);
    // A later sibling continues the line through the row; otherwise it stops at the middle and
    // forms a corner.
    if (LaterSiblingShown(model, node, node->GetIndex()))
        lines.push_back({x, row.top, x, row.bottom});
    else
        lines.push_back({x, row.top, x, midY});
    lines.push_back({x, midY, imageLeft, midY});

    int level = indent - 1;
    // Each ancestor with a sibling below this row gets a line through it, at that ancestor's
    // level.
    for (const CTreeItem* a = node->GetParent(); a && level >= 1; a = a->GetParent(), --level)
        if (LaterSiblingShown(model, a, node->GetIndex()))
            lines.push_back({levelX(level), row.top, levelX(level), row.bottom});

    if (model.ItemHasChildren(node) && !node->IsCollapsed()) {
        // GetLeft gives the box's centre, so adding one image width reaches the children's level:
        // with 16-pixel images at indent 1, 8 + 16 = 24.
        const int bx = CRectangle(w, h, indent, row).GetLeft() + w;
        lines.push_back({bx, row.top + h + ((row.Height() - h) >> 1), bx, row.bottom});
    }
    return lines;
}

CString MakeShortString(const TextMeasure& measure, const CString& text, int width, int offset)
{
    if (text.IsEmpty() || measure(text) + offset <= width)
        return text;
    const int dots = measure(CString("..."));
    std::string shortened(text.GetString());
    // Drops characters from the end until text and dots are strictly narrower than the room. With
    // width 50, offset 4 and dots of 9, the kept text measures under 37. If nothing fits, "..."
    // alone is returned, even when too wide.
    while (!shortened.empty() && offset + measure(CString(shortened.c_str())) + dots >= width)
        shortened.pop_back();
    return CString((shortened + "...").c_str());
}
