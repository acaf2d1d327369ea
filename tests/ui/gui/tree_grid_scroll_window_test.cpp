// The tree grid on a display with more rows and columns than it shows:
// scrolled down and sideways with keys, scroll bars and the wheel, a column
// resized by dragging its header separator, find, exports and sorting as
// the report list offers them, and a paint that leaves the row data alone.
#include "support/gui_support.h"

#include "platform/message_box.h"
#include "ui/wx_tree_grid.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/fdrepdlg.h>
#include <wx/headerctrl.h>

#include <cstdlib>
#include <fstream>

#include <list>
#include <string>

#include <gtest/gtest.h>

namespace {

constexpr int IDC_SCROLL_GRID = 31501;
// 200 rows and columns of 160 + 7 * 120 = 1000 pixels are more than the 420 by 300 frame can show,
// so the grid has something to scroll in both directions.
constexpr int kRows = 200;

// A grid whose hook shows image 0 whatever the row data holds.
class IconGrid : public CSuperGridCtrl {
public:
    using CSuperGridCtrl::CSuperGridCtrl;
    int GetIcon(const CTreeItem*) override { return 0; }
};

class GridScrollWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZAV_START_TOOLKIT_OR_SKIP();
        frame = new wxFrame(nullptr, wxID_ANY, "Scrolled grid", wxDefaultPosition, wxSize(420, 300));
        grid = new IconGrid(frame, IDC_SCROLL_GRID, wxDefaultPosition, wxSize(400, 280));
        wxBitmap bmp(16, 16);
        {
            // The inner block ends the memory DC before the bitmap is used: a bitmap still
            // selected into a DC must not be handed on.
            wxMemoryDC dc(bmp);
            dc.SetBackground(*wxRED_BRUSH);
            dc.Clear();
        }
        images.Create(16, 16, true);
        images.Add(bmp);
        // The grid gets the address of a fixture member, which lives until after TearDown has
        // destroyed the frame and the grid in it.
        grid->SetImageList(&images);
        grid->InsertColumn("Name", 160);
        for (int c = 1; c < 8; ++c)
            grid->InsertColumn(("Column " + std::to_string(c)).c_str(), 120, TG_ALIGN_RIGHT);
        for (int r = 0; r < kRows; ++r) {
            auto* info = new CItemInfo;
            info->SetItemText(("Row " + std::to_string(r)).c_str());
            // The numbers follow from row and column: row 0 gets 1 to 7, which the CSV check
            // expects. The word "needle" stands in a single cell, row 150 and column 6, so a
            // search has exactly one place to find.
            for (int c = 1; c < 8; ++c)
                info->AddSubItemText(c == 6 && r == 150 ? "needle" : std::to_string((r * 7 + c) % 23).c_str());
            // The image list holds one image, index 0. The 5 is there to differ from what GetIcon
            // returns, so a paint that wrote the shown image back would be noticed.
            info->SetImage(5);
            grid->InsertRootItem(info);
        }
        frame->Show();
        PumpUntil([this] { return grid->IsShownOnScreen(); }, 2000);
        ASSERT_TRUE(PumpUntilDrawn(grid)) << "the grid was not drawn";  // laid out at its size
        // The number of rows depends on the client height, so it is read after the grid has been
        // shown and drawn.
        visible = grid->GridLayout().VisibleRows();
    }
    void TearDown() override
    {
        if (frame) frame->Destroy();
        PumpUntilSettled();
    }
    // The event goes straight to the grid's handler, which needs no keyboard focus and has
    // finished when ProcessEvent returns; the tests can check the result at once. Bar and Mouse
    // work the same way.
    void Key(int code)
    {
        wxKeyEvent e(wxEVT_KEY_DOWN);
        e.m_keyCode = code;
        e.SetEventObject(grid);
        grid->GetEventHandler()->ProcessEvent(e);
    }
    // The position matters for thumb tracking, where it is the row to bring to the top; the other
    // calls leave it at 0.
    void Bar(wxEventType type, int orientation, int position = 0)
    {
        wxScrollWinEvent e(type, position, orientation);
        e.SetEventObject(grid);
        grid->GetEventHandler()->ProcessEvent(e);
    }
    void Mouse(wxWindow* w, wxEventType type, int x, int y, bool left)
    {
        wxMouseEvent e(type);
        e.m_x = x;
        e.m_y = y;
        e.m_leftDown = left;
        e.SetEventObject(w);
        w->GetEventHandler()->ProcessEvent(e);
    }
    // Whether the whole of a column lies in the client area.
    bool ColumnShown(int column)
    {
        // The column edges are the same in every row, so the top row serves for the question.
        const TreeGridRect cell = grid->GridLayout().CellRect(grid->GetTopRow(), column);
        return cell.left >= 0 && cell.right <= grid->GridLayout().clientWidth;
    }
    wxFrame* frame = nullptr;
    IconGrid* grid = nullptr;
    wxImageList images;
    int visible = 0;
};

TEST_F(GridScrollWindow, keysScrollBarsAndTheWheelMoveTheRowsShown)
{
    ASSERT_GT(visible, 3);
    ASSERT_LT(visible, kRows);
    EXPECT_EQ(grid->GetScrollRange(wxVERTICAL), kRows);
    EXPECT_EQ(grid->GetScrollThumb(wxVERTICAL), visible);
    EXPECT_EQ(grid->GetScrollRange(wxHORIZONTAL), grid->GridLayout().TotalWidth());

    // The keys move from the selected row, so the test starts from a known one.
    grid->Model().SelectRow(0);
    Key(WXK_END);
    EXPECT_EQ(grid->GetSelectedItem(), kRows - 1);
    EXPECT_EQ(grid->GetTopRow(), kRows - visible);
    EXPECT_EQ(grid->GetScrollPos(wxVERTICAL), kRows - visible);
    Key(WXK_HOME);
    EXPECT_EQ(grid->GetSelectedItem(), 0);
    EXPECT_EQ(grid->GetTopRow(), 0);
    // A key page is one row less than the rows shown. With ten visible rows the selection would go
    // from 0 to 9, still in view, and then to 18, which makes the grid scroll.
    Key(WXK_PAGEDOWN);
    EXPECT_EQ(grid->GetSelectedItem(), visible - 1);
    Key(WXK_PAGEDOWN);
    EXPECT_EQ(grid->GetSelectedItem(), 2 * (visible - 1));
    EXPECT_GT(grid->GetTopRow(), 0);
    EXPECT_LE(grid->GetTopRow(), grid->GetSelectedItem());
    Key(WXK_PAGEUP);
    EXPECT_EQ(grid->GetSelectedItem(), visible - 1);

    Bar(wxEVT_SCROLLWIN_TOP, wxVERTICAL);
    EXPECT_EQ(grid->GetTopRow(), 0);
    // The scroll bar's page is the full number of visible rows, one more than the key's.
    Bar(wxEVT_SCROLLWIN_PAGEDOWN, wxVERTICAL);
    EXPECT_EQ(grid->GetTopRow(), visible);
    Bar(wxEVT_SCROLLWIN_THUMBTRACK, wxVERTICAL, 120);
    EXPECT_EQ(grid->GetTopRow(), 120);
    // One pixel below the header lies in the top row, so the hit test must agree with the bar's
    // position.
    EXPECT_EQ(grid->GridLayout().RowAt(grid->GridLayout().headerHeight + 1, kRows), 120);
    Bar(wxEVT_SCROLLWIN_BOTTOM, wxVERTICAL);
    EXPECT_EQ(grid->GetTopRow(), kRows - visible);
    Bar(wxEVT_SCROLLWIN_LINEDOWN, wxVERTICAL);   // already at the end
    EXPECT_EQ(grid->GetTopRow(), kRows - visible);

    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    // One notch (120 / 120) of 3 lines. A positive rotation scrolls up, so the top row drops by 3
    // from the end.
    wheel.m_wheelRotation = 120;
    wheel.m_wheelDelta = 120;
    wheel.m_linesPerAction = 3;
    wheel.SetEventObject(grid);
    grid->GetEventHandler()->ProcessEvent(wheel);
    EXPECT_EQ(grid->GetTopRow(), kRows - visible - 3);

    // Sideways: the bar, then a column made visible, then the left edge again.
    Bar(wxEVT_SCROLLWIN_LINEDOWN, wxHORIZONTAL);
    // One step of the horizontal bar is 16 pixels.
    EXPECT_EQ(grid->GetScrollX(), 16);
    Bar(wxEVT_SCROLLWIN_BOTTOM, wxHORIZONTAL);
    EXPECT_EQ(grid->GetScrollX(), grid->GridLayout().TotalWidth() - grid->GridLayout().clientWidth);
    EXPECT_TRUE(ColumnShown(7));
    EXPECT_TRUE(PumpUntilDrawn(grid)) << "the grid was not drawn";
    EXPECT_TRUE(SaveScreenshot(frame, "lists_tree_grid_scrolled_sideways"));
    // Column 1 begins at 160, so showing it still leaves the grid scrolled; column 0 begins at 0
    // and needs the left edge.
    grid->MakeColumnVisible(1);
    EXPECT_TRUE(ColumnShown(1));
    EXPECT_GT(grid->GetScrollX(), 0);
    grid->MakeColumnVisible(0);
    EXPECT_EQ(grid->GetScrollX(), 0);
    grid->EnsureVisible(150);
    EXPECT_LE(grid->GetTopRow(), 150);
    EXPECT_GT(grid->GetTopRow() + visible, 150);
    EXPECT_TRUE(PumpUntilDrawn(grid)) << "the grid was not drawn";
    EXPECT_TRUE(SaveScreenshot(frame, "lists_tree_grid_scrolled"));
}

TEST_F(GridScrollWindow, aColumnIsResizedByDraggingItsHeaderSeparator)
{
    wxHeaderCtrl* header = grid->GetHeader();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->GetColumnCount(), 8u);
    EXPECT_EQ(header->GetPosition().y, 0);
    // Half the header's height, so that the pointer is well inside it.
    const int y = header->GetSize().GetHeight() / 2;
    const int edge = 160 - 1;   // the separator at the right edge of column 0
    // The separator is taken at 159 and released at 219, 60 pixels on, so the width becomes 160 +
    // 60 = 220. The motion at 40 is just a stop on the way; the place of release decides.
    Mouse(header, wxEVT_LEFT_DOWN, edge, y, true);
    Mouse(header, wxEVT_MOTION, edge + 40, y, true);
    Mouse(header, wxEVT_LEFT_UP, edge + 60, y, false);
    // Waits for the new width to arrive. If it does not, the check below still runs and reports
    // the width found.
    PumpUntil([&] { return std::abs(grid->GetColumnWidth(0) - 220) <= 2; }, 5000);
    EXPECT_NEAR(grid->GetColumnWidth(0), 220, 2);
    EXPECT_EQ(grid->GridLayout().ColumnLeft(1), grid->GetColumnWidth(0));
    EXPECT_EQ(grid->GetScrollRange(wxHORIZONTAL), grid->GridLayout().TotalWidth());

    // A width set by the program moves the columns after it.
    grid->SetColumnWidth(2, 75);
    EXPECT_EQ(grid->GridLayout().ColumnLeft(3), grid->GetColumnWidth(0) + 120 + 75);
}

TEST_F(GridScrollWindow, findExportAndSortAsTheReportListDoes)
{
    // Declared before the first search, so that the "cannot be found" message is recorded and can
    // be compared.
    ScopedMessageBoxRecorder boxes;
    grid->Model().SelectRow(0);
    // Returns 1 for a hit, selects its row and sub-item, and scrolls in both directions until the
    // cell is in view.
    ASSERT_EQ(grid->DoFindNextOccurence("needle", 1, 0, 0), 1);
    EXPECT_EQ(grid->GetSelectedItem(), 150);
    EXPECT_EQ(grid->GetCurSubItem(), 6);
    EXPECT_TRUE(ColumnShown(6));
    EXPECT_LE(grid->GetTopRow(), 150);
    EXPECT_GT(grid->GetTopRow() + visible, 150);
    // A miss returns 0, reports it in one message box and leaves the selection on row 150.
    EXPECT_EQ(grid->DoFindNextOccurence("haystack", 1, 0, 0), 0);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, "The string 'haystack' cannot be found.");
    EXPECT_EQ(boxes.Calls()[0].caption, "Information");
    EXPECT_EQ(grid->GetSelectedItem(), 150);

    std::list<CString> csv;
    grid->ToCSVList(csv);
    // One line for the header and one for each of the 200 rows.
    ASSERT_EQ(csv.size(), static_cast<size_t>(kRows + 1));
    EXPECT_EQ(csv.front(), "Name,Column 1,Column 2,Column 3,Column 4,Column 5,Column 6,Column 7");
    EXPECT_EQ(*std::next(csv.begin()), "Row 0,1,2,3,4,5,6,7");
    TempFolder dir;
    const std::string file = dir.Path() + "/grid.csv";
    EXPECT_EQ(grid->SaveAsCSV(file.c_str(), 0), 0u);
    std::ifstream in(file);
    std::string head;
    std::getline(in, head);
    // std::getline takes off just the line feed. The \r still there shows that the file's lines
    // end in CR LF, unlike the entries of the list above.
    EXPECT_EQ(head, "Name,Column 1,Column 2,Column 3,Column 4,Column 5,Column 6,Column 7\r");

    // The modeless find dialog searches the grid and is forgotten when it closes.
    grid->Model().SelectRow(0);
    grid->FindDlg();
    ASSERT_NE(grid->GetFindReplaceDlg(), nullptr);
    wxFindDialogEvent find(wxEVT_FIND, grid->GetFindReplaceDlg()->GetId());
    find.SetFindString("needle");
    find.SetFlags(wxFR_DOWN);
    find.SetEventObject(grid->GetFindReplaceDlg());
    // Sent to the dialog's own handler, as a press of its Find button would be, so the link from
    // dialog to grid is tested too.
    grid->GetFindReplaceDlg()->GetEventHandler()->ProcessEvent(find);
    EXPECT_EQ(grid->GetSelectedItem(), 150);
    wxFindDialogEvent close(wxEVT_FIND_CLOSE, grid->GetFindReplaceDlg()->GetId());
    close.SetEventObject(grid->GetFindReplaceDlg());
    grid->GetFindReplaceDlg()->GetEventHandler()->ProcessEvent(close);
    // The grid drops its pointer while the close event is handled; the window itself goes when
    // events are pumped.
    EXPECT_EQ(grid->GetFindReplaceDlg(), nullptr);
    PumpUntilSettled();  // the find dialog is deleted

    std::list<CString> text;
    // With 1 the list holds the header and the selected row 150. Both lines have the same length
    // because the cells are padded into columns.
    grid->ToStringList(text, 1);
    ASSERT_EQ(text.size(), 2u);
    EXPECT_EQ(text.front().GetLength(), text.back().GetLength());
    EXPECT_GE(text.back().Find("needle"), 0);

    // Column 0 by text: descending first ("Row 99" before "Row 9"), then ascending.
    grid->SortItemsByColumn(0, 0);
    EXPECT_EQ(grid->GetCellText(0, 0), "Row 99");
    // The same call on the same column turns the order round. "Row 10" then comes before "Row 2",
    // since the text is compared character by character.
    grid->SortItemsByColumn(0, 0);
    EXPECT_EQ(grid->GetCellText(0, 0), "Row 0");
    EXPECT_EQ(grid->GetCellText(1, 0), "Row 1");
    EXPECT_EQ(grid->GetCellText(2, 0), "Row 10");
    EXPECT_EQ(grid->GetCellText(grid->GetSelectedItem(), 0), "Row 150");   // the selection went along
}

TEST_F(GridScrollWindow, paintingShowsTheHooksImageWithoutWritingItIntoTheRowData)
{
    grid->Refresh();
    // Refresh just marks the window as needing a paint; Update carries it out at once.
    grid->Update();
    ASSERT_TRUE(PumpUntilDrawn(grid)) << "the grid was not drawn";
    // Every painted row asked GetIcon and got 0, so a 5 in each shows that the hook's answer was
    // used for drawing alone.
    for (int r = 0; r < visible; ++r)
        EXPECT_EQ(grid->GetTreeItem(r)->GetInfo()->GetImage(), 5) << "row " << r;
}

}  // namespace
