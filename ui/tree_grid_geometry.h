// Geometry of the tree grid without a display: the expander box of a row,
// column positions in display order, cell and label rectangles, hit
// testing, the tree lines of a row, shortened texts, the in-place editor's
// rectangle and the column moves of the Left and Right keys.  The window
// class paints and scrolls by what these functions answer.
#pragma once

#include "platform/cstring.h"
#include "platform/export.h"

#include <functional>
#include <vector>

class CTreeItem;
class CTreeGridModel;

struct TreeGridRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    friend bool operator==(const TreeGridRect&, const TreeGridRect&) = default;
};

struct TreeGridLine {
    int x1, y1, x2, y2;
    friend bool operator==(const TreeGridLine&, const TreeGridLine&) = default;
};

// The expander box of one row.
class ZAV_API CRectangle {
public:
    CRectangle(int imageWidth, int imageHeight, int indent, const TreeGridRect& row);
    int GetLeft() const { return m_centerX; }
    int GetTop() const { return m_top; }
    TreeGridRect GetHitTestRect() const { return {m_left, m_top, m_left + m_width, m_top + m_height}; }
    int HitTest(int x, int y) const { return GetHitTestRect().Contains(x, y) ? 1 : 0; }
    // The strokes of the signs: + is both, - only the horizontal one.
    TreeGridLine Horizontal() const { return {m_centerX - 2, m_centerY, m_centerX + 3, m_centerY}; }
    TreeGridLine Vertical() const { return {m_centerX, m_centerY - 2, m_centerX, m_centerY + 3}; }
    int CenterY() const { return m_centerY; }

private:
    int m_width, m_height, m_centerX, m_top, m_left, m_centerY;
};

enum TreeGridAlign { TG_ALIGN_LEFT = 0, TG_ALIGN_RIGHT = 1, TG_ALIGN_CENTER = 2 };

struct TreeGridColumn {
    CString title;
    int width = 0;
    TreeGridAlign align = TG_ALIGN_LEFT;
};

// Columns in their display order and the row layout of the client area.
class ZAV_API CTreeGridLayout {
public:
    std::vector<TreeGridColumn> columns;
    std::vector<int> order;   // display position -> column
    int imageWidth = 0, imageHeight = 0;
    int rowHeight = 16, headerHeight = 0;
    int scrollX = 0, topRow = 0;
    int clientWidth = 0, clientHeight = 0;

    int AddColumn(const CString& title, int width, TreeGridAlign align);
    int GetNumCol() const { return static_cast<int>(columns.size()); }
    int IndexToOrder(int column) const;
    int OrderToIndex(int position) const;
    int TotalWidth() const;
    int ColumnLeft(int column) const;   // client x, scrolled
    TreeGridRect RowRect(int row) const;
    TreeGridRect CellRect(int row, int column) const;
    TreeGridRect LabelRect(int row, int indent) const;
    int RowAt(int y, int rowCount) const;     // -1 outside rows
    int ColumnAt(int x) const;                // -1 outside columns
    int VisibleRows() const;
    // The sideways scroll that shows the column whole; 0 when it is shown.
    int ScrollToShowColumn(int column) const;
    // Scrolling: the furthest top row and sideways position, the top row
    // that shows `row` whole (the current one when it does), and the two
    // positions brought into their ranges.
    int MaxTopRow(int rowCount) const;
    int MaxScrollX() const;
    int TopRowShowing(int row, int rowCount) const;
    void ClampScroll(int rowCount);
    // The row a navigation key moves the selection to from `current`
    // (-1: none): a page is the rows shown less one, at least one row.
    enum NavigationKey { NAV_UP, NAV_DOWN, NAV_PAGE_UP, NAV_PAGE_DOWN, NAV_HOME, NAV_END };
    int NavigateRow(int current, NavigationKey key, int rowCount) const;
    // The current column after Left (-1) or Right (+1): unchanged at the ends.
    int MoveColumn(int current, int step) const;
    // Where the in-place editor of a cell goes, after `scrollBy` pixels of
    // sideways scrolling: false when the row cannot be shown whole.
    bool EditorRect(int row, int column, int indent, TreeGridRect& rect, int& scrollBy) const;
    // Whether the drag's auto-scroll timer runs for the pointer at `y`.
    bool NearEdge(int y) const { return y < headerHeight + imageHeight || y > clientHeight - imageHeight; }
};

enum TreeGridHit { TG_HIT_NOWHERE = 0, TG_HIT_SIGN = 1, TG_HIT_STATE = 2, TG_HIT_LABEL = 3, TG_HIT_CELL = 4 };
struct TreeGridHitTest {
    int row = -1, column = -1;
    TreeGridHit where = TG_HIT_NOWHERE;
};
ZAV_API TreeGridHitTest HitTestGrid(const CTreeGridModel& model, const CTreeGridLayout& layout, int x, int y);

// The tree lines of a row, in drawing order (the expander box apart).
ZAV_API std::vector<TreeGridLine> TreeLines(const CTreeGridModel& model, const CTreeGridLayout& layout,
                                            const CTreeItem* node, const TreeGridRect& row);

// The text shortened to fit `width` with "..." appended; `measure` gives a
// text's width in pixels.
using TextMeasure = std::function<int(const CString&)>;
ZAV_API CString MakeShortString(const TextMeasure& measure, const CString& text, int width, int offset);
