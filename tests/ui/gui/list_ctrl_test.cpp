// The report list control in a dialog: rows and item data, sort, selection,
// find with its message, exports and remembered widths.
#include "support/gui_support.h"
#include "support/registry_folder.h"

#include "platform/message_box.h"
#include "ui/wx_dialog.h"
#include "ui/wx_list_ctrl.h"

#include <wx/fdrepdlg.h>
#include <wx/sizer.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace {

// Tests a list control inside a small dialog built in code. The ListCtrl fixture opens the dialog
// and adds three columns before a test body runs; Fill supplies three rows whose ids and dates
// sort differently as text and by value, and Column reads a column back in display order for
// comparison. Item data serves as the identity of a row, since its index changes with sorting,
// moving and deleting. The last test uses a registry fixture instead and passes column widths from
// one dialog to a second one through a registry key.
constexpr UINT IDD_LIST_TEST = 30100;
constexpr int IDC_LIST = 30101;

class ListDialog : public CXDialog {
public:
    ListDialog() : CXDialog(IDD_LIST_TEST, nullptr) {}
    // Null until BuildTemplate has run. The dialog, as parent window, deletes the list, so this
    // pointer must not be used after the dialog is gone.
    CKPXListCtrl* list = nullptr;

protected:
    void BuildTemplate() override
    {
        SetTitle("List");
        list = new CKPXListCtrl(this, IDC_LIST, wxDefaultPosition, wxSize(420, 200));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        // Proportion 1 with wxEXPAND makes the list take all the space of the dialog, so its final
        // width follows the window and not just the 420 asked for above.
        sizer->Add(list, 1, wxEXPAND | wxALL, 6);
        SetSizer(sizer);
    }
};

class ListCtrl : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZAV_START_TOOLKIT_OR_SKIP();
        m_dialog = new ListDialog;
        ASSERT_TRUE(m_dialog->CreateModeless());
        // The lookup by id searches all top-level windows, so the dialog of an earlier test has to
        // be gone by now.
        m_list = dynamic_cast<CKPXListCtrl*>(wxWindow::FindWindowById(IDC_LIST));
        ASSERT_NE(m_list, nullptr);
        m_list->AddColumn("Id", 60, 0);
        m_list->AddColumn("Name", 150, 0);
        m_list->AddColumn("Date", 150, 0);
    }
    void TearDown() override
    {
        // The pointer is still null when SetUp skipped the test before creating the dialog,
        // because TearDown runs in that case too. The pumping afterwards lets the queued deletion
        // happen.
        if (m_dialog) m_dialog->Destroy();
        PumpUntilSettled();
    }
    // Item data 3, 1, 2 differs from the row indexes 0, 1, 2, so a mix-up of the two shows.
    // "Smith, John" holds a comma for the CSV checks.
    void Fill()
    {
        m_list->AddRow(3, 3, "10", "Smith, John", "01/02/2004 10:00");
        m_list->AddRow(1, 3, "9", "adams", "12/31/2003 09:00");
        m_list->AddRow(2, 3, "100", "Baker", "06/01/2003 08:00");
    }
    std::vector<CString> Column(int col)
    {
        std::vector<CString> out;
        for (int r = 0; r < m_list->GetCount(); ++r) {
            CString t;
            m_list->GetItemText(r, col, t);
            out.push_back(t);
        }
        return out;
    }
    ListDialog* m_dialog = nullptr;
    CKPXListCtrl* m_list = nullptr;
};

TEST_F(ListCtrl, rowsKeepWholePointerItemDataAndGoInPlaceByItemData)
{
    // This value needs more than 32 bits, so storing it in a narrower type would lose its upper
    // part.
    const LIST_ITEM_DATA wide = static_cast<LIST_ITEM_DATA>(0x123456789ABCll);
    EXPECT_EQ(m_list->AddRow(wide, 2, "a", "b"), 0);
    EXPECT_EQ(m_list->GetItemData(0), wide);
    // This form of AddRow leaves the new row current, while the calls below, with an extra 0
    // before the text count, leave the list without a selection.
    EXPECT_EQ(m_list->GetCurSel(), 0);
    m_list->ResetContent();
    m_list->AddRow(3, 0, 1, "three");
    m_list->AddRow(5, 0, 1, "five");
    m_list->AddRow(7, 0, 1, "seven");
    EXPECT_EQ(m_list->GetCurSel(), -1);
    // Item data need not be unique. The rows hold 3, 5, 7, and the new 5 goes in behind the
    // existing one at index 2, which pushes 7 to index 3.
    EXPECT_EQ(m_list->AddRowByItemData(5, 1, "five again"), 2);
    EXPECT_EQ(m_list->FindRowByData(7), 3);
    // A search that fails returns the row count, here 4, and not -1, so callers must compare with
    // the count.
    EXPECT_EQ(m_list->FindRowByData(99), 4);
    // Row 9 does not exist. Reading it gives -1, and the text read below leaves the caller's
    // string as it was.
    EXPECT_EQ(m_list->GetItemData(9), -1);
    CString text = "kept";
    EXPECT_EQ(m_list->GetItemText(9, 0, text), -1);
    EXPECT_EQ(text, "kept");
}

TEST_F(ListCtrl, sortFlipsPerColumnAndKeepsItemDataWithTheRow)
{
    Fill();
    m_list->SortItemsByColumn(0, 0);   // first sort: descending, as text
    // As text "9" comes first, and "100" ranks above "10" because it is the longer string with the
    // same beginning.
    EXPECT_EQ(Column(0), (std::vector<CString>{"9", "100", "10"}));
    m_list->SortItemsByColumn(2, 0);   // another column in between
    // Dates are compared by time even with mode 0: as plain text, descending, 12/31/2003 would
    // lead.
    EXPECT_EQ(Column(2)[0], "01/02/2004 10:00");
    // The direction is remembered for each column, so sorting column 2 in between does not reset
    // the flip of column 0.
    m_list->SortItemsByColumn(0, 3);   // second sort of column 0: ascending, by value
    EXPECT_EQ(Column(0), (std::vector<CString>{"9", "10", "100"}));
    // Fill gave "9" the item data 1 and "100" the item data 2, and both values have travelled with
    // their rows.
    EXPECT_EQ(m_list->GetItemData(0), 1);
    EXPECT_EQ(m_list->GetItemData(2), 2);
    m_list->SortItemsByColumn(2, 0);   // ascending dates in time order
    EXPECT_EQ(Column(2), (std::vector<CString>{"06/01/2003 08:00", "12/31/2003 09:00", "01/02/2004 10:00"}));
    EXPECT_EQ(m_list->GetItemData(2), 3);
}

// Rows of item data alone: every text comes from the owner's records, as
// the list paints, sorts, finds, sizes and exports them; the owner's
// change shows at the next paint, and a rewritten cell keeps the others.
TEST_F(ListCtrl, providedRowsTakeEveryTextFromTheOwnersRecords)
{
    struct Record {
        const char* id;
        const char* name;
        const char* date;
    };
    std::vector<Record> records = {{"10", "Smith, John", "01/02/2004 10:00"},
                                   {"9", "adams", "12/31/2003 09:00"},
                                   {"100", "Baker", "06/01/2003 08:00"}};
    int asked = 0;
    // The provider receives the item data of the row, not its index, and here uses it as a
    // position in records. The capture by reference lets later edits of records show through.
    m_list->SetCellTextProvider([&](LIST_ITEM_DATA data, int column) {
        ++asked;
        const Record& r = records.at(static_cast<size_t>(data));
        return CString(column == 0 ? r.id : column == 1 ? r.name : r.date);
    });
    const LIST_ITEM_DATA keys[] = {0, 1, 2};
    EXPECT_EQ(m_list->AddDataRows(keys, 3), 0);
    EXPECT_EQ(m_list->GetCount(), 3);
    EXPECT_EQ(m_list->GetItemCount(), 3);
    EXPECT_EQ(m_list->GetCurSel(), -1);   // no selection made
    EXPECT_EQ(m_list->GetSelectedItemCount(), 0);
    EXPECT_EQ(Column(1), (std::vector<CString>{"Smith, John", "adams", "Baker"}));
    EXPECT_EQ(m_list->GetItemText(1, 2).ToStdString(), "12/31/2003 09:00");   // what the toolkit paints

    // Sorting asks the owner and keeps each row's item data with its texts.
    m_list->SortItemsByColumn(0, 3);   // first sort: descending, by value
    // By value 100 leads; as text "9" would. The row of "100" brings its key 2 along to index 0.
    EXPECT_EQ(Column(0), (std::vector<CString>{"100", "10", "9"}));
    EXPECT_EQ(m_list->GetItemData(0), 2);
    m_list->SortItemsByColumn(2, 0);
    EXPECT_EQ(Column(2)[0], "01/02/2004 10:00");
    EXPECT_EQ(m_list->GetItemData(0), 0);

    // Find and the exports see the same texts.
    EXPECT_EQ(m_list->DoFindNextOccurence("baker", 1, 0, 0), 1);
    // After the date sort the rows stand as keys 0, 1, 2 again, so "Baker" is found in row 2,
    // whatever the case of its letters.
    EXPECT_EQ(m_list->GetItemData(m_list->GetCurSel()), 2);
    std::list<CString> csv;
    m_list->ToCSVList(csv);
    // The comma inside "Smith, John" becomes a space, which leaves two spaces in a row and keeps
    // every line at three fields.
    EXPECT_EQ(std::vector<CString>(csv.begin(), csv.end()),
              (std::vector<CString>{"Id,Name,Date", "10,Smith  John,01/02/2004 10:00", "9,adams,12/31/2003 09:00",
                                    "100,Baker,06/01/2003 08:00"}));

    // Size To Fit measures the provided texts.
    m_list->SetColumnWidth(1, 5);
    m_list->SizeToFit(0);
    EXPECT_GT(m_list->GetColWidth(1), 40);

    // A change of the owner's record shows once the row is redrawn; a
    // rewritten cell of a provided row keeps the row's other texts.
    records[1].name = "Adams, Ann";
    m_list->RedrawRow(1);
    EXPECT_EQ(Column(1)[1], "Adams, Ann");
    EXPECT_EQ(m_list->UpdateCol(1, 0, "99", 0), 1);
    // Rewriting one cell made the row keep its own texts, so this later edit of the record must
    // not appear: the name stays "Adams, Ann".
    records[1].name = "changed later";
    CString cell;
    m_list->GetItemText(1, 1, cell);
    EXPECT_EQ(cell, "Adams, Ann");
    m_list->GetItemText(1, 0, cell);
    EXPECT_EQ(cell, "99");

    // Rows added with texts keep their own.
    m_list->AddRow(7, 0, 3, "7", "own", "");
    m_list->GetItemText(3, 1, cell);
    EXPECT_EQ(cell, "own");
    EXPECT_GT(asked, 0);
    EXPECT_TRUE(PumpUntilDrawn(m_list)) << "the list was not drawn";
}

TEST_F(ListCtrl, selectionFocusMovesAndDeletions)
{
    Fill();
    m_list->SetCurSel(1);
    m_list->SetItemState(2, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    m_list->SetItemState(1, 0, wxLIST_STATE_SELECTED);
    // The current row follows the focus: row 2 is selected and row 1 is not, yet 1 is still
    // returned.
    EXPECT_EQ(m_list->GetCurSel(), 1);   // focused, though not selected
    const int rows[] = {0, 2};
    EXPECT_EQ(m_list->SetSelItems(2, rows, -1), 2);
    // Selecting rows 0 and 2 moves the focus to the last one given.
    EXPECT_EQ(m_list->GetCurSel(), 2);
    std::vector<LIST_ITEM_DATA> data;
    EXPECT_EQ(m_list->GetSelItemData(&data), 2);
    EXPECT_EQ(data, (std::vector<LIST_ITEM_DATA>{3, 2}));
    long positions[4];
    EXPECT_EQ(m_list->GetSelItems(4, positions), 2);
    // Two of the four slots receive positions. The array starts uninitialised, so the 0 in the
    // last slot shows that the unused ones are cleared.
    EXPECT_EQ(positions[3], 0);
    // Row 2 changes places with row 1, giving 10, 100, 9, and its item data 2 moves too. Moving
    // the top row up or the bottom row down is refused with 0.
    EXPECT_EQ(m_list->MoveUp(2), 1);
    EXPECT_EQ(Column(0)[1], "100");
    EXPECT_EQ(m_list->GetItemData(1), 2);
    EXPECT_EQ(m_list->MoveUp(0), 0);
    EXPECT_EQ(m_list->MoveDown(2), 0);
    EXPECT_EQ(m_list->DeleteItemPlus(2, 1), 2);
    // The deleted row was the last, so the selection falls back to row 1, now the bottom one.
    EXPECT_EQ(m_list->GetCurSel(), 1);
    EXPECT_EQ(m_list->SetCurSelByCount(2), 1);
    EXPECT_TRUE(SaveScreenshot(m_dialog, "dialog_report_list_control"));
}

TEST_F(ListCtrl, findWrapsAndNotFoundShowsTheTextAndReturnsToTheStart)
{
    Fill();
    ScopedMessageBoxRecorder boxes;
    m_list->SetCurSel(2);
    // The search starts at row 2, runs off the end and goes on from the top, where it finds row 0
    // without regard to case.
    EXPECT_EQ(m_list->DoFindNextOccurence("smith", 1, 0, 0), 1);
    EXPECT_EQ(m_list->GetCurSel(), 0);
    EXPECT_EQ(m_list->DoFindNextOccurence("Smith", 0, 1, 1), 0);   // "Smith," is the word
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, "The string 'Smith' cannot be found.");
    EXPECT_EQ(boxes.Calls()[0].caption, "Information");
    // The style also carries the button bits, so the mask leaves just the icon for comparison.
    EXPECT_EQ(boxes.Calls()[0].style & MB_ICONMASK, MB_ICONINFORMATION);
    EXPECT_EQ(m_list->GetCurSel(), 0);
}

TEST_F(ListCtrl, findDialogSearchesAndForgetsItselfWhenClosed)
{
    Fill();
    m_list->FindDlg();
    wxFindReplaceDialog* dialog = m_list->GetFindReplaceDlg();
    ASSERT_NE(dialog, nullptr);
    m_list->FindDlg();
    // A second call while the dialog is open must reuse it and not create another.
    EXPECT_EQ(m_list->GetFindReplaceDlg(), dialog);
    wxFindDialogEvent next(wxEVT_FIND_NEXT, dialog->GetId());
    next.SetEventObject(dialog);
    next.SetFindString("baker");
    next.SetFlags(wxFR_DOWN);
    // ProcessEvent handles the event before it returns, so the selection can be checked at once
    // without pumping.
    dialog->GetEventHandler()->ProcessEvent(next);
    EXPECT_EQ(m_list->GetCurSel(), 2);
    EXPECT_EQ(m_list->GetLastFindString(), "baker");
    EXPECT_EQ(m_list->GetLastFindDirection(), 1);
    EXPECT_TRUE(SaveScreenshot(dialog, "dialog_list_find"));
    wxFindDialogEvent close(wxEVT_FIND_CLOSE, dialog->GetId());
    close.SetEventObject(dialog);
    dialog->GetEventHandler()->ProcessEvent(close);
    // Closing clears the pointer, so the next FindDlg can make a new dialog, while the last search
    // text is kept.
    EXPECT_EQ(m_list->GetFindReplaceDlg(), nullptr);
    EXPECT_EQ(m_list->GetLastFindString(), "baker");
}

// Binary mode keeps the "\r\n" pairs that the export checks compare. A file that cannot be opened
// gives an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(ListCtrl, exportsWriteCsvAndFixedWidthAndReportFailures)
{
    Fill();
    TempFolder dir;
    const std::string csv = dir.Path() + "/jobs.csv";
    EXPECT_EQ(m_list->SaveAsCSV(csv.c_str(), 0), 0u);
    EXPECT_EQ(ReadFile(csv), "Id,Name,Date\r\n10,Smith  John,01/02/2004 10:00\r\n"
                             "9,adams,12/31/2003 09:00\r\n100,Baker,06/01/2003 08:00\r\n");

    const std::string text = dir.Path() + "/JobList.txt";
    // The chooser is a static setting that outlives this test, so the old one is kept and put back
    // further down.
    auto previous = CKPXListCtrl::SetSaveAsChooser(
        [&](wxWindow*, const CString& initial, const char* ext, const char*, CString& path) {
            EXPECT_EQ(initial, "JobList.txt");
            EXPECT_STREQ(ext, "txt");
            path = text.c_str();
            return true;
        });
    EXPECT_EQ(m_list->SaveAsText(), 0u);
    // The saved form: each column as wide as its longest text.
    std::list<CString> lines;
    m_list->ToStringList(lines, 0, true);
    ASSERT_EQ(lines.size(), 4u);
    for (const CString& line : lines)
        EXPECT_EQ(line.GetLength(), lines.front().GetLength());
    const std::string saved = ReadFile(text);
    // One header and three rows make four line ends, so the last line is terminated as well.
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 4);
    EXPECT_EQ(saved.substr(0, saved.find('\r')), lines.front().str());
    CKPXListCtrl::SetSaveAsChooser([](wxWindow*, const CString&, const char*, const char*, CString&) { return false; });
    EXPECT_EQ(m_list->SaveAsText(), ERROR_EXPORT_CANCELLED);
    // With 1 as second argument the chooser is asked despite the given name, and its false answer
    // counts as a cancel; the first CSV export passed 0 and wrote straight to the path.
    EXPECT_EQ(m_list->SaveAsCSV("x.csv", 1), ERROR_EXPORT_CANCELLED);
    CKPXListCtrl::SetSaveAsChooser(previous);

    ScopedMessageBoxRecorder boxes;
    // The folder does not exist, so the write fails: a nonzero code, no file and one message that
    // names the path.
    const std::string missing = dir.Path() + "/no/such/folder/jobs.csv";
    EXPECT_NE(m_list->SaveAsCSV(missing.c_str(), 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(missing));
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_NE(boxes.Calls()[0].text.Find(missing.c_str()), -1);
}

TEST_F(ListCtrl, printSelectionListsHoldTheHeaderAndTheSelectedRows)
{
    Fill();
    const int rows[] = {1};
    m_list->SetSelItems(1, rows, 1);
    std::list<CString> lines;
    m_list->ToStringList(lines, 1);
    // With 1 as second argument just the selected rows are listed: the header plus "adams" makes
    // two lines.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines.back().Find("adams"), -1);
}

using ListWidths = RegistryFolder;

TEST_F(ListWidths, rememberedWidthsApplyToColumnsAddedLater)
{
    // This fixture does not start the toolkit itself, so the test body does.
    ZAV_START_TOOLKIT_OR_SKIP();
    const char* key = "SOFTWARE\\Orvanta\\Sonvale\\Test\\Lists";
    {
        ListDialog dialog;
        ASSERT_TRUE(dialog.CreateModeless());
        // Returns 0 as nothing is stored yet. The key and name must be given here because
        // WriteRegistryInformation below takes no arguments.
        EXPECT_EQ(dialog.list->ReadRegistryInformation(key, "Jobs", HKEY_CURRENT_USER), 0);
        dialog.list->AddColumn("A", 70, 0);
        dialog.list->AddColumn("B", 90, 0);
        EXPECT_EQ(dialog.list->GetColWidth(1), 90);
        EXPECT_EQ(dialog.list->GetColWidth(2), -1);
        // The position is the sum of the widths to the left: column 1 starts at 70, the width of
        // column 0.
        EXPECT_EQ(dialog.list->GetColumnPosition(1), 70);
        dialog.list->SetColumnWidth(1, 130);
        EXPECT_EQ(dialog.list->WriteRegistryInformation(), 1);
    }
    ListDialog dialog;
    ASSERT_TRUE(dialog.CreateModeless());
    // Reading comes before the columns are added, as the stored widths are applied by AddColumn:
    // 70 and 130 replace the 10 passed in, and the third column, with nothing stored, keeps its
    // 55.
    EXPECT_EQ(dialog.list->ReadRegistryInformation(key, "Jobs", HKEY_CURRENT_USER), 1);
    dialog.list->AddColumn("A", 10, 0);
    dialog.list->AddColumn("B", 10, 0);
    dialog.list->AddColumn("C", 55, 0);
    EXPECT_EQ(dialog.list->GetColWidth(0), 70);
    EXPECT_EQ(dialog.list->GetColWidth(1), 130);
    EXPECT_EQ(dialog.list->GetColWidth(2), 55);
    // The widths add up to 70 + 130 + 55 = 255, which leaves room to widen the last column. At
    // 2000 it already reaches past the list, and the call returns 0.
    EXPECT_EQ(dialog.list->ResizeLastColumnToFit(), 1);
    dialog.list->SetColumnWidth(2, 2000);
    EXPECT_EQ(dialog.list->ResizeLastColumnToFit(), 0);
}

} // namespace
