// The tree grid on a display: clicks on expander boxes, the cell editor's
// end of edit (typed text and Escape), keys moving the current column, a
// drag by mouse events, and a screenshot.
#include "support/gui_support.h"

#include "ui/wx_cell_editor.h"
#include "ui/wx_tree_grid.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include <gtest/gtest.h>

namespace {

// The test addresses the grid by pointer. This id only has to differ from IDC_TREEGRID_CELL_EDIT,
// because the editor is looked up below the grid by its own id.
constexpr int IDC_GRID = 31001;

// The text is the tree label in column 0, and a and b become sub-items 0 and 1, shown in columns 1
// and 2. Sub-item n therefore belongs to column n + 1, which the editor test relies on.
CItemInfo* Row(const char* text, const char* a, const char* b)
{
    auto* info = new CItemInfo;
    info->SetItemText(text);
    info->AddSubItemText(a);
    info->AddSubItemText(b);
    info->SetImage(0);
    return info;
}

// The tree is Reports (Cardiology (Echo), Radiology) and Archive: five nodes, of which only the
// two roots are visible at first. Row numbers in the tests are visible rows, so they shift
// whenever a node is opened or closed.
class GridWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZAV_START_TOOLKIT_OR_SKIP();
        frame = new wxFrame(nullptr, wxID_ANY, "Tree grid", wxDefaultPosition, wxSize(520, 300));
        grid = new CSuperGridCtrl(frame, IDC_GRID, wxDefaultPosition, wxSize(500, 280));
        wxBitmap bmp(16, 16);
        {
            // The inner block ends the memory DC before the bitmap goes into the image list; a
            // bitmap still selected into a DC must not be used elsewhere.
            wxMemoryDC dc(bmp);
            dc.SetBackground(*wxBLUE_BRUSH);
            dc.Clear();
        }
        images.Create(16, 16, true);
        images.Add(bmp);
        // The grid is given the address of a fixture member, which lives on until after TearDown
        // has destroyed the frame.
        grid->SetImageList(&images);
        grid->InsertColumn("Name", 200);
        grid->InsertColumn("Count", 100, TG_ALIGN_RIGHT);
        grid->InsertColumn("State", 150);
        root = grid->InsertRootItem(Row("Reports", "3", "open"));
        child = grid->InsertItem(root, Row("Cardiology", "2", "open"));
        grid->InsertItem(child, Row("Echo", "1", "done"));
        grid->InsertItem(root, Row("Radiology", "1", "open"));
        other = grid->InsertRootItem(Row("Archive", "0", "closed"));
        frame->Show();
        PumpUntil([this] { return grid->IsShownOnScreen(); }, 2000);
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(PumpUntilDrawn(grid)) << "the grid was not drawn";
    }
    void TearDown() override
    {
        // The frame is null when SetUp ended before creating it. Destroy only schedules a
        // top-level window for deletion, so the event loop must run afterwards for the frame and
        // its grid to go away.
        if (frame) frame->Destroy();
        PumpUntilSettled();
    }
    // ProcessEvent runs the handlers before it returns, so a test can check the grid right after
    // the call. The last argument is the button state during the event: true for a press and for
    // motion in a drag, false for the release.
    void Mouse(wxEventType type, wxPoint p, bool left = false)
    {
        wxMouseEvent e(type);
        e.SetPosition(p);
        e.m_x = p.x;
        e.m_y = p.y;
        e.m_leftDown = left;
        e.SetEventObject(grid);
        grid->GetEventHandler()->ProcessEvent(e);
    }
    void Key(int code)
    {
        wxKeyEvent e(wxEVT_KEY_DOWN);
        e.m_keyCode = code;
        e.SetEventObject(grid);
        grid->GetEventHandler()->ProcessEvent(e);
    }
    // Rebuilds the 16 by 16 expander box from the item's indent and the row's rectangle, then
    // takes its left edge at half height. It reads the current layout, so call it anew after each
    // change of the rows.
    wxPoint SignOf(int row)
    {
        CRectangle box(16, 16, grid->GetTreeItem(row)->GetIndent(), grid->GridLayout().RowRect(row));
        return wxPoint(box.GetLeft(), box.CenterY());
    }
    wxPoint CellOf(int row, int column)
    {
        TreeGridRect r = grid->GridLayout().CellRect(row, column);
        return wxPoint(r.left + r.Width() / 2, r.top + r.Height() / 2);
    }
    wxFrame* frame = nullptr;
    CSuperGridCtrl* grid = nullptr;
    wxImageList images;
    CTreeItem *root = nullptr, *child = nullptr, *other = nullptr;
};

TEST_F(GridWindow, clickOnTheExpanderBoxExpandsAndCollapses)
{
    ASSERT_EQ(grid->Model().GetRowCount(), 2);
    // Opening Reports adds Cardiology and Radiology, 2 + 2 = 4 rows; opening Cardiology in row 1
    // adds Echo, which makes 5.
    Mouse(wxEVT_LEFT_DOWN, SignOf(0), true);
    EXPECT_EQ(grid->Model().GetRowCount(), 4);
    Mouse(wxEVT_LEFT_DOWN, SignOf(1), true);
    EXPECT_EQ(grid->Model().GetRowCount(), 5);
    EXPECT_TRUE(SaveScreenshot(frame, "tree_grid_expanded"));
    // Closing Reports hides its open child's row as well, so the count drops from 5 to 2 and
    // Archive moves up to index 1.
    Mouse(wxEVT_LEFT_DOWN, SignOf(0), true);
    EXPECT_EQ(grid->Model().GetRowCount(), 2);
    EXPECT_EQ(grid->NodeToIndex(other), 1);
}

TEST_F(GridWindow, leftAndRightMoveTheCurrentColumnWithinRange)
{
    Mouse(wxEVT_LEFT_DOWN, CellOf(0, 0), true);
    EXPECT_EQ(grid->GetSelectedItem(), 0);
    EXPECT_EQ(grid->GetCurSubItem(), 0);
    Key(WXK_LEFT);
    EXPECT_EQ(grid->GetCurSubItem(), 0);
    // Three steps from column 0 would reach 3, but the grid has columns 0 to 2, so the last step
    // changes nothing.
    Key(WXK_RIGHT);
    Key(WXK_RIGHT);
    Key(WXK_RIGHT);
    EXPECT_EQ(grid->GetCurSubItem(), 2);
}

TEST_F(GridWindow, cellEditorStoresTypedTextAndEscapeKeepsTheOld)
{
    int seenByParent = 0;
    // Counts the end-of-edit events that reach the frame; Skip lets the event go on to further
    // handlers.
    frame->Bind(wxEVT_ZAV_END_LABEL_EDIT, [&](CellEditEvent& e) {
        ++seenByParent;
        e.Skip();
    });
    // Column 2 shows sub-item 1, hence the "open" below. The cast gives null for a window of
    // another type, and the assertion stops the test before the pointer is used.
    auto* editor = dynamic_cast<CEditInListView*>(grid->EditLabelEx(0, 2));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetId(), IDC_TREEGRID_CELL_EDIT);
    EXPECT_EQ(editor->GetValue(), "open");
    editor->ChangeValue("closed");
    editor->EndEdit();
    EXPECT_EQ(root->GetInfo()->GetSubItem(1), "closed");
    EXPECT_EQ(seenByParent, 1);
    PumpUntil([&] { return grid->FindWindow(IDC_TREEGRID_CELL_EDIT) == nullptr; }, 5000);  // the editor is gone

    // The first editor must be gone by now, since both carry the same id and a lookup by id could
    // find the wrong one.
    editor = dynamic_cast<CEditInListView*>(grid->EditLabelEx(0, 1));
    ASSERT_NE(editor, nullptr);
    editor->ChangeValue("99");
    wxKeyEvent esc(wxEVT_CHAR);
    esc.m_keyCode = WXK_ESCAPE;
    editor->GetEventHandler()->ProcessEvent(esc);
    // Escape drops the typed "99" but still sends the end-of-edit event, so the count rises to 2.
    EXPECT_EQ(root->GetInfo()->GetSubItem(0), "3");
    EXPECT_EQ(seenByParent, 2);
    PumpUntil([&] { return grid->FindWindow(IDC_TREEGRID_CELL_EDIT) == nullptr; }, 5000);
    EXPECT_EQ(grid->FindWindow(IDC_TREEGRID_CELL_EDIT), nullptr);
}

TEST_F(GridWindow, dragByMouseMovesANodeWithItsData)
{
    int last = -1;
    grid->Model().ExpandAll(root, last);
    grid->Refresh();
    // Rows: Reports, Cardiology, Echo, Radiology, Archive.
    Mouse(wxEVT_LEFT_DOWN, CellOf(3, 0), true);
    // Motion with the button held starts the drag. The dragged row is the pressed one, 3, and not
    // row 2 that the pointer has reached.
    Mouse(wxEVT_MOTION, CellOf(2, 0), true);
    ASSERT_EQ(grid->IsDragging(), 1);
    EXPECT_EQ(grid->GetDragItem(), 3);
    Mouse(wxEVT_MOTION, CellOf(4, 0), true);
    EXPECT_EQ(grid->GetDropTargetItem(), 4);
    Mouse(wxEVT_LEFT_UP, CellOf(4, 0));
    EXPECT_EQ(grid->IsDragging(), 0);
    // Archive had no children, so the one found here is the dropped Radiology with its sub-items.
    // The count of five below shows that the node was moved and not copied.
    ASSERT_EQ(other->Children().size(), 1u);
    EXPECT_EQ(other->Children().front()->GetInfo()->GetItemText(), "Radiology");
    EXPECT_EQ(other->Children().front()->GetInfo()->GetSubItem(1), "open");
    EXPECT_EQ(grid->GetCount(), 5);
    EXPECT_TRUE(SaveScreenshot(frame, "tree_grid_after_drag"));
}

}
