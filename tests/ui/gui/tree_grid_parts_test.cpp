// The tree grid's parts without a display: the scrolling and key geometry,
// cell and label rectangles, MakeShortString, the cell editors' decisions,
// and the rows after Delete, CleanMe and a sort of the whole tree.
#include "ui/cell_editor.h"
#include "ui/tree_grid_geometry.h"
#include "ui/tree_grid_model.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// 10 pixels per character, so widths are easy to read.
int TenPerChar(const CString& text)
{
    return 10 * text.GetLength();
}

// The numbers are chosen for easy sums: the columns are 200 + 100 + 300 = 600 pixels wide in a
// client area of 400, and (224 - 24) / 20 gives ten rows.
CTreeGridLayout Layout()
{
    CTreeGridLayout l;
    l.AddColumn("Name", 200, TG_ALIGN_LEFT);
    l.AddColumn("Count", 100, TG_ALIGN_RIGHT);
    l.AddColumn("State", 300, TG_ALIGN_LEFT);
    l.imageWidth = 16;
    l.imageHeight = 16;
    l.rowHeight = 20;
    l.headerHeight = 24;
    l.clientWidth = 400;
    l.clientHeight = 224;   // ten rows below the header
    return l;
}

TEST(GridGeometry, scrollRangesAndTheTopRowThatShowsARow)
{
    CTreeGridLayout l = Layout();
    EXPECT_EQ(l.VisibleRows(), 10);
    // The last page of 100 rows starts at 100 - 10 = 90. Four rows fit whole, so there is nothing
    // to scroll.
    EXPECT_EQ(l.MaxTopRow(100), 90);
    EXPECT_EQ(l.MaxTopRow(4), 0);
    EXPECT_EQ(l.MaxScrollX(), 200);
    // The view moves no further than needed. From top 0 rows 0 to 9 show, so row 10 needs top 1;
    // from top 50, row 60 needs 51, while row 20 above the view becomes the top row itself. Rows
    // -1 and 100 do not exist and leave the top at 50.
    struct Case { int top, row, expected; } cases[] = {
        {0, 5, 0}, {0, 10, 1}, {0, 99, 90}, {50, 20, 20}, {50, 59, 50}, {50, 60, 51}, {50, -1, 50}, {50, 100, 50}};
    for (const auto& c : cases) {
        l.topRow = c.top;
        EXPECT_EQ(l.TopRowShowing(c.row, 100), c.expected) << "top " << c.top << " row " << c.row;
    }
    // Both positions start outside their range: 95 comes down to 90 and -5 up to 0. The second
    // call has three rows, so the top falls to 0, and 1000 is cut to 600 - 400 = 200.
    l.topRow = 95;
    l.scrollX = -5;
    l.ClampScroll(100);
    EXPECT_EQ(l.topRow, 90);
    EXPECT_EQ(l.scrollX, 0);
    l.scrollX = 1000;
    l.ClampScroll(3);
    EXPECT_EQ(l.topRow, 0);
    EXPECT_EQ(l.scrollX, 200);
}

TEST(GridGeometry, navigationKeysMoveByRowsAndPagesWithinTheRows)
{
    const CTreeGridLayout l = Layout();   // a page is 9 rows
    using K = CTreeGridLayout;
    // A page is one row less than the ten visible, so one row stays in sight as a link. 5 + 9 =
    // 14, but 95 + 9 = 104 stops at the last row, 99. With no current row (-1) Down starts at row
    // 0, and a grid without rows answers -1.
    struct Case { int current; K::NavigationKey key; int rows, expected; } cases[] = {
        {5, K::NAV_UP, 100, 4},        {0, K::NAV_UP, 100, 0},         {-1, K::NAV_DOWN, 100, 0},
        {99, K::NAV_DOWN, 100, 99},    {5, K::NAV_PAGE_DOWN, 100, 14}, {95, K::NAV_PAGE_DOWN, 100, 99},
        {5, K::NAV_PAGE_UP, 100, 0},   {50, K::NAV_PAGE_UP, 100, 41},  {50, K::NAV_HOME, 100, 0},
        {50, K::NAV_END, 100, 99},     {-1, K::NAV_END, 0, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(l.NavigateRow(c.current, c.key, c.rows), c.expected) << c.current << " key " << c.key;
}

TEST(GridGeometry, cellsFollowTheScrollAndTheEditorStaysInTheClientArea)
{
    CTreeGridLayout l = Layout();
    l.topRow = 3;
    // Row 3 is the top row, so it starts right below the header at 24. The rectangle spans all 600
    // pixels of the columns, not just the 400 of the client area.
    EXPECT_EQ(l.RowRect(3), (TreeGridRect{0, 24, 600, 44}));
    EXPECT_EQ(l.RowAt(30, 100), 3);
    EXPECT_EQ(l.RowAt(10, 100), -1);   // the header
    l.scrollX = 150;
    // Column 1 starts at 200 in the content, and 200 - 150 = 50 on screen. In the same way x = 60
    // means 210 in the content, which is column 1 again.
    EXPECT_EQ(l.CellRect(3, 1), (TreeGridRect{50, 24, 150, 44}));
    EXPECT_EQ(l.ColumnAt(60), 1);
    // The result is a distance to scroll by, not a position: 0 for a column shown whole, -150 to
    // bring back column 0. Column 2 runs from 150 to 450 on screen, past 400, and moving by 150
    // puts its left edge at 0.
    EXPECT_EQ(l.ScrollToShowColumn(1), 0);
    EXPECT_EQ(l.ScrollToShowColumn(0), -150);
    EXPECT_EQ(l.ScrollToShowColumn(2), 150);   // its right edge is beyond the client area
    // The label begins after the indent's images and the tree lines.
    EXPECT_EQ(l.LabelRect(3, 2).left, -150 + 16 * 3 + 2);

    TreeGridRect editor;
    int scrollBy = 0;
    // Column 2 begins at 300 - 150 = 150 on screen and would end at 450. Its beginning is in
    // sight, so the editor is cut at 400 and no scrolling is asked for.
    ASSERT_TRUE(l.EditorRect(3, 2, 1, editor, scrollBy));
    EXPECT_EQ(scrollBy, 0);
    EXPECT_EQ(editor.left, 150);
    EXPECT_EQ(editor.right, 400);   // cut at the client area
    l.scrollX = 0;
    l.clientWidth = 250;
    // Now the column begins at 300, outside a client area of 250. The caller is told to scroll by
    // 300, and the rectangle is already given as it will be after that scroll.
    ASSERT_TRUE(l.EditorRect(3, 2, 1, editor, scrollBy));
    EXPECT_EQ(scrollBy, 300);
    EXPECT_EQ(editor.left, 0);
    // A row not shown whole takes no editor.
    EXPECT_FALSE(l.EditorRect(2, 1, 1, editor, scrollBy));
    // Ten rows from top row 3 end with row 12, so 13 is the first one below the view.
    EXPECT_FALSE(l.EditorRect(13, 1, 1, editor, scrollBy));
}

TEST(GridGeometry, makeShortStringCutsFromTheEndUntilTheDotsFit)
{
    // The whole text may fill the width exactly (60 + 4 = 64), but a shortened one must stay below
    // it. At 63, three letters make 4 + 30 + 30 = 64, too wide, and two make 54. At 30 even the
    // dots alone do not fit, yet they are returned.
    struct Case { const char* text; int width, offset; const char* expected; } cases[] = {
        {"", 10, 4, ""},                       // empty stays
        {"abcdef", 64, 4, "abcdef"},           // 60 + 4 is not above 64
        {"abcdef", 63, 4, "ab..."},            // 4 + 20 + 30 < 63
        {"abcdef", 55, 12, "a..."},            // 12 + 10 + 30 < 55
        {"abcdef", 30, 12, "..."},             // down to no characters at all
        {"Cardiology", 100, 12, "Cardi..."},   // 12 + 50 + 30 < 100
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeShortString(&TenPerChar, c.text, c.width, c.offset), c.expected)
            << c.text << " in " << c.width;
}

TEST(CellEditors, keysKeptEndRecordsAndGrowth)
{
    // The two kinds differ in Delete and in keys pressed with Control: a text editor keeps them
    // for itself, a combo editor does not.
    struct Keep { CellEditorKind kind; CellKey key; bool control; int kept; } keeps[] = {
        {CELL_EDITOR_TEXT, CELL_KEY_RETURN, false, 1},  {CELL_EDITOR_TEXT, CELL_KEY_ESCAPE, false, 1},
        {CELL_EDITOR_TEXT, CELL_KEY_DELETE, false, 1},  {CELL_EDITOR_TEXT, CELL_KEY_OTHER, true, 1},
        {CELL_EDITOR_TEXT, CELL_KEY_OTHER, false, 0},   {CELL_EDITOR_COMBO, CELL_KEY_RETURN, false, 1},
        {CELL_EDITOR_COMBO, CELL_KEY_ESCAPE, false, 1}, {CELL_EDITOR_COMBO, CELL_KEY_DELETE, false, 0},
        {CELL_EDITOR_COMBO, CELL_KEY_OTHER, true, 0},
    };
    for (const auto& k : keeps)
        EXPECT_EQ(EditorKeepsKey(k.kind, k.key, k.control), k.kept) << k.kind << "/" << k.key << "/" << k.control;

    // The fourth argument marks the edit as cancelled: the typed text is dropped, but the cell is
    // still named, so the receiver knows which edit ended.
    const CellEditResult cancelled = MakeEditResult(4660, 3, 2, true, "typed");
    EXPECT_FALSE(cancelled.hasText);
    EXPECT_EQ(cancelled.textLength, 0);
    EXPECT_EQ(cancelled.item, 3);
    EXPECT_EQ(cancelled.subItem, 2);
    const CellEditResult combo = MakeComboResult(4661, 1, 1, false, "Urgent", 77);
    EXPECT_TRUE(combo.hasText);
    EXPECT_EQ(combo.text, "Urgent");
    EXPECT_EQ(combo.textLength, 6);
    EXPECT_EQ(combo.itemData, 77);
    // The mask bit tells the receiver that itemData has been filled in.
    EXPECT_NE(combo.mask & LVIF_PARAM_MASK, 0u);

    EXPECT_EQ(GrownEditorRight(10, 100, 80, 400), 100);   // wide enough: 90 >= 85
    EXPECT_EQ(GrownEditorRight(10, 100, 86, 400), 96);
    EXPECT_EQ(GrownEditorRight(10, 100, 500, 400), 400);  // never beyond the client area
}

// Returns a new object that the tests pass straight to an insert call and do not delete
// themselves.
CItemInfo* Data(const char* text, const char* sub)
{
    auto* info = new CItemInfo;
    info->SetItemText(text);
    info->AddSubItemText(sub);
    return info;
}

// Besides collecting the texts, this checks that every shown row's stored index equals its
// position, so each call also proves that the rows were renumbered correctly.
std::vector<std::string> Shown(const CTreeGridModel& m)
{
    std::vector<std::string> out;
    for (int r = 0; r < m.GetRowCount(); ++r) {
        EXPECT_EQ(m.GetTreeItem(r)->GetIndex(), r) << "row " << r;
        out.emplace_back(m.GetTreeItem(r)->GetInfo()->GetItemText().GetString());
    }
    return out;
}

using V = std::vector<std::string>;

TEST(GridRows, deleteAndCleanMeRenumberTheRowsLeft)
{
    CTreeGridModel m;
    CTreeItem* a = m.InsertRootItem(Data("A", "3"));
    CTreeItem* a1 = m.InsertItem(a, Data("a1", "1"));
    m.InsertItem(a1, Data("a1x", "9"));
    m.InsertItem(a, Data("a2", "2"));
    CTreeItem* b = m.InsertRootItem(Data("B", "1"));
    m.InsertItem(b, Data("b1", "5"));
    int last = 0;
    m.ExpandAll(a, last);
    // The row of B is looked up at this point because expanding A has just moved it, from 1 down
    // to 4.
    m.Expand(b, m.NodeToIndex(b));
    ASSERT_EQ(Shown(m), (V{"A", "a1", "a1x", "a2", "B", "b1"}));

    // Two rows go, a1 and its child a1x, while the result is 1, so it is not a count of rows. B
    // moves up from 4 to 2.
    EXPECT_EQ(m.Delete(a1, 1), 1);
    EXPECT_EQ(Shown(m), (V{"A", "a2", "B", "b1"}));
    EXPECT_EQ(m.NodeToIndex(b), 2);

    // Removes what is below A and leaves A itself, so B moves up once more, from 2 to 1.
    m.CleanMe(a);
    EXPECT_EQ(Shown(m), (V{"A", "B", "b1"}));
    EXPECT_EQ(b->GetIndex(), 1);

    // Kept out of the tree, a node shows no row.
    CTreeItem* kept = b;
    // With 0 the node is taken out of the tree but not freed. That is why its index can still be
    // read below and why the test has to delete it.
    EXPECT_EQ(m.Delete(kept, 0), 1);
    EXPECT_EQ(Shown(m), V{"A"});
    EXPECT_EQ(kept->GetIndex(), -1);
    delete kept;
}

TEST(GridRows, sortingTheWholeTreeOrdersSiblingsAndKeepsWhatIsShown)
{
    CTreeGridModel m;
    CTreeItem* a = m.InsertRootItem(Data("A", "2"));
    m.InsertItem(a, Data("a1", "10"));
    m.InsertItem(a, Data("a2", "9"));
    CTreeItem* b = m.InsertRootItem(Data("B", "10"));
    CTreeItem* b1 = m.InsertItem(b, Data("b1", "1"));
    m.Expand(a, 0);
    // B is row 3 now and row 0 after the sort, so a selection kept as a bare row number would
    // point to another node.
    m.SelectRow(m.NodeToIndex(b));
    ASSERT_EQ(Shown(m), (V{"A", "a1", "a2", "B"}));
    // By the second column as numbers, largest first.
    m.SortAll([](const CTreeItem* x, const CTreeItem* y) {
        // As numbers 10 comes before 2 and 9; as text it would come last here. The comparison is
        // strict, as sorting requires, so equal values count as neither before the other.
        // std::stoi throws on text without a number, so every node needs a numeric second column.
        return std::stoi(x->GetInfo()->GetSubItem(0).GetString()) > std::stoi(y->GetInfo()->GetSubItem(0).GetString());
    });
    EXPECT_EQ(Shown(m), (V{"B", "A", "a1", "a2"}));
    EXPECT_EQ(m.GetSelectedItem(), 0);   // the selection stays with its node
    EXPECT_EQ(b1->GetIndex(), -1);       // still under a collapsed node
}

}  // namespace
