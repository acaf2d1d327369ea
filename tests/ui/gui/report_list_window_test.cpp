// The report list as the job list uses it: every column of the job list,
// ten thousand rows filled without a selection, the selection and focus
// carried through sorts, inserts and deletions, sideways scrolling to a
// column (also by find), and the keys that move down the list.
#include "support/gui_support.h"

#include "platform/message_box.h"
#include "ui/list_export.h"
#include "ui/wx_list_ctrl.h"

#include <wx/frame.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr int IDC_LIST = 32001;

class ListWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZAV_START_TOOLKIT_OR_SKIP();
        frame = new wxFrame(nullptr, wxID_ANY, "List", wxDefaultPosition, wxSize(460, 320));
        list = new CKPXListCtrl(frame, IDC_LIST, wxDefaultPosition, wxSize(440, 300));
        frame->Show();
        PumpUntil([this] { return list->IsShownOnScreen(); }, 2000);
    }
    void TearDown() override
    {
        if (frame) frame->Destroy();
        PumpUntilSettled();
    }
    void Columns(int n, int width)
    {
        for (int c = 0; c < n; ++c)
            ASSERT_EQ(list->AddColumn(("Column " + std::to_string(c)).c_str(), width, 0), c);
    }
    // The window of the rows (the list's other child is its header).
    wxWindow* Rows()
    {
        wxWindow* rows = nullptr;
        for (wxWindow* child : list->GetChildren())
            if (!rows || child->GetSize().GetHeight() > rows->GetSize().GetHeight())
                rows = child;
        return rows;
    }
    void Key(int code)
    {
        wxWindow* rows = Rows();
        wxKeyEvent down(wxEVT_KEY_DOWN);
        down.m_keyCode = code;
        down.SetEventObject(rows);
        if (!rows->GetEventHandler()->ProcessEvent(down)) {
            wxKeyEvent ch(wxEVT_CHAR);
            ch.m_keyCode = code;
            ch.SetEventObject(rows);
            rows->GetEventHandler()->ProcessEvent(ch);
        }
        PumpUntilSettled();  // the list's idle work (scrolling to the focus) is done
    }
    // The focused row as the toolkit itself knows it.
    long ToolkitFocus() const { return list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED); }
    std::vector<long> Selected() const
    {
        std::vector<long> rows;
        for (long r = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); r >= 0;
             r = list->GetNextItem(r, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
            rows.push_back(r);
        return rows;
    }
    CString Text(int row, int column) const
    {
        CString t;
        list->GetItemText(row, column, t);
        return t;
    }
    wxFrame* frame = nullptr;
    CKPXListCtrl* list = nullptr;
};

TEST_F(ListWindow, takesEveryJobListColumnAndFillsTenThousandRowsWithoutSelecting)
{
    Columns(54, 60);
    EXPECT_EQ(list->GetColumnCount(), 54);
    EXPECT_EQ(list->GetColWidth(53), 60);
    for (int r = 0; r < 10000; ++r) {
        const std::string id = std::to_string(r);
        const std::string last = "last " + id;
        ASSERT_EQ(list->AddRow(r, 0, 54, id.c_str(), "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l",
                               "m", "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "A", "B",
                               "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R",
                               "S", "T", "U", "V", "W", "X", "Y", "Z", "0", last.c_str()),
                  r);
    }
    PumpUntilSettled();
    EXPECT_EQ(list->GetCount(), 10000);
    EXPECT_EQ(list->GetItemCount(), 10000);
    EXPECT_EQ(list->GetSelectedItemCount(), 0);
    EXPECT_EQ(list->GetCurSel(), -1);
    EXPECT_EQ(Text(9999, 53), "last 9999");
    EXPECT_EQ(list->GetItemText(9999, 53), "last 9999");   // what the toolkit paints
    EXPECT_EQ(list->GetItemData(4321), 4321);

    // A selecting add makes the new row the only selected and focused one.
    list->SetCurSel(17);
    list->SetItemState(40, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    EXPECT_EQ(list->AddRow(77777, 1, "new"), 10000);
    EXPECT_EQ(Selected(), std::vector<long>{10000});
    EXPECT_EQ(list->GetCurSel(), 10000);
    EXPECT_EQ(ToolkitFocus(), 10000);
    EXPECT_GT(list->GetTopItem(), 0);   // scrolled to the new row
    EXPECT_TRUE(SaveScreenshot(frame, "lists_job_list_columns"));
}

TEST_F(ListWindow, selectionAndFocusGoWithTheirRowsThroughSortsInsertsAndDeletions)
{
    Columns(2, 100);
    const char* names[] = {"delta", "alpha", "echo", "bravo", "charlie"};
    for (int i = 0; i < 5; ++i)
        list->AddRow(100 + i, 0, 2, names[i], std::to_string(i).c_str());
    const int rows[] = {0, 2};
    list->SetSelItems(2, rows, 2);   // delta, echo; focus on echo
    list->SortItemsByColumn(0, 0);   // descending: echo delta charlie bravo alpha
    EXPECT_EQ(Text(0, 0), "echo");
    EXPECT_EQ(Selected(), (std::vector<long>{0, 1}));
    EXPECT_EQ(list->GetCurSel(), 0);
    EXPECT_EQ(ToolkitFocus(), 0);
    EXPECT_EQ(list->GetItemData(0), 102);

    // A deletion above moves the selected rows up with their texts.
    list->SortItemsByColumn(0, 0);   // ascending: alpha bravo charlie delta echo
    EXPECT_EQ(Selected(), (std::vector<long>{3, 4}));
    EXPECT_TRUE(list->DeleteItem(1));
    EXPECT_EQ(Selected(), (std::vector<long>{2, 3}));
    EXPECT_EQ(Text(2, 0), "delta");
    EXPECT_EQ(list->GetCurSel(), 3);
    EXPECT_EQ(ToolkitFocus(), 3);

    // Inserting in the middle without selecting keeps the selection on its rows.
    EXPECT_EQ(list->AddRowAt(0, 5, 1, "first"), 0);   // the inserting form selects it
    EXPECT_EQ(Selected(), std::vector<long>{0});
    const int again[] = {3};
    list->SetSelItems(1, again, -1);
    EXPECT_EQ(list->AddRowByItemData(4, 1, "zero"), 0);
    EXPECT_EQ(Selected(), std::vector<long>{0});
    EXPECT_EQ(list->GetCurSel(), 0);

    // The toolkit's own row calls work on the rows of the list.
    EXPECT_TRUE(list->SetItemText(1, "renamed"));
    EXPECT_EQ(Text(1, 0), "renamed");
    EXPECT_EQ(list->UpdateRowInPlace(9, 1, 2, "renamed", "x"), 1);
    EXPECT_EQ(Text(1, 1), "x");
    EXPECT_EQ(list->GetItemData(1), 9);
    EXPECT_FALSE(list->DeleteItem(99));
}

TEST_F(ListWindow, scrollsSidewaysToAColumnAndFindShowsTheMatchingColumn)
{
    Columns(20, 100);
    for (int r = 0; r < 30; ++r)
        list->AddRow(r, 0, 20, "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
                     "p", "q", "r", r == 25 ? "needle" : "s", "t");
    PumpUntilSettled();
    const int page = list->GetClientSize().GetWidth();
    ASSERT_LT(page, 1000);
    EXPECT_EQ(list->GetCurColPosition(), 0);

    const int x15 = list->GetColumnPosition(15);
    list->EnsureColumnVisible(x15);
    PumpUntil([&] { return list->GetCurColPosition() > 0; }, 5000);
    int pos = list->GetCurColPosition();
    EXPECT_GT(pos, 0);
    EXPECT_LE(pos, x15);
    EXPECT_LE(x15, pos + page);

    list->SetCurColPosition(600);
    EXPECT_EQ(list->GetCurColPosition(), 600);
    list->EnsureColumnVisible(700);   // already in view: nothing moves
    EXPECT_EQ(list->GetCurColPosition(), 600);
    list->SetCurColPosition(0);
    EXPECT_EQ(list->GetCurColPosition(), 0);

    ScopedMessageBoxRecorder boxes;
    list->SetCurSel(0);
    ASSERT_EQ(list->DoFindNextOccurence("needle", 1, 0, 0), 1);
    EXPECT_TRUE(boxes.Calls().empty());
    EXPECT_EQ(list->GetCurSel(), 25);
    const int x18 = list->GetColumnPosition(18);
    pos = list->GetCurColPosition();
    EXPECT_LE(pos, x18);
    EXPECT_LE(x18, pos + page);
    EXPECT_GT(list->GetTopItem(), 0);
    EXPECT_TRUE(SaveScreenshot(frame, "lists_scrolled_to_found_column"));

    // Selecting a row brings the view back to the left edge.
    list->SetCurSel(3);
    EXPECT_EQ(list->GetCurColPosition(), 0);
}

TEST_F(ListWindow, keysMoveTheFocusDownAndTheListFollows)
{
    Columns(3, 100);
    for (int r = 0; r < 500; ++r)
        list->AddRow(r, 0, 3, std::to_string(r).c_str(), "x", "y");
    list->SetCurSel(0);
    PumpUntilSettled();
    Key(WXK_END);
    EXPECT_EQ(ToolkitFocus(), 499);
    EXPECT_EQ(list->GetCurSel(), 499);
    EXPECT_GT(list->GetTopItem(), 400);
    Key(WXK_HOME);
    EXPECT_EQ(list->GetCurSel(), 0);
    EXPECT_EQ(list->GetTopItem(), 0);
    Key(WXK_PAGEDOWN);
    const int afterPage = list->GetCurSel();
    EXPECT_GT(afterPage, 1);
    EXPECT_EQ(afterPage, ToolkitFocus());
    Key(WXK_DOWN);
    EXPECT_EQ(list->GetCurSel(), afterPage + 1);
    EXPECT_EQ(Selected(), std::vector<long>{afterPage + 1});
}

TEST(ListExport, aCsvCellWithALineBreakStaysOnItsLine)
{
    const std::vector<CString> lines =
        CsvLines({"Name", "Note"}, {{"Smith, John", "first line\r\nsecond\nthird"}});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "Smith  John,first line  second third");
}

}  // namespace
