// The small controls where the toolkit is stricter than the class library:
// "the selection" of a multiple-selection list box, insertion into sorted
// boxes, the check list box of the site chooser, and the drop-down cell
// editor's end of edit with the chosen entry's item data.
#include "support/gui_support.h"

#include "ui/wx_cell_editor.h"
#include "ui/wx_small_controls.h"

#include <wx/frame.h>

#include <gtest/gtest.h>

namespace {

// The tests create their controls as children of this frame, so destroying it in TearDown removes
// them as well and no test deletes a control itself.
class SmallControlsWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZAV_START_TOOLKIT_OR_SKIP();
        frame = new wxFrame(nullptr, wxID_ANY, "Controls", wxDefaultPosition, wxSize(400, 300));
        frame->Show();
    }
    void TearDown() override
    {
        if (frame) frame->Destroy();
        PumpUntilSettled();
    }
    wxFrame* frame = nullptr;
};

TEST_F(SmallControlsWindow, aMultipleSelectionBoxAnswersForItsFirstSelectedEntry)
{
    // wxWidgets does not allow the plain GetSelection on a list box of this style, so the class
    // has to work out "the selection" from the list of selected entries.
    auto* box = new CKPXListBox(frame, wxID_ANY, wxLB_MULTIPLE);
    box->AddStringPlus(10, "ten", 0);
    box->AddStringPlus(20, "twenty", 0);
    box->AddStringPlus(30, "thirty", 0);
    // Nothing is selected yet. The answer is -1 as an unsigned value, so the expected value needs
    // the same cast.
    EXPECT_EQ(box->GetCurItemData(), static_cast<DWORD_PTR>(-1));
    CString text;
    DWORD_PTR data = 0;
    EXPECT_EQ(box->GetTextAndData(-1, text, data), -1);
    // In a multiple-selection box SetSelection adds to the selection. After both calls entries 1
    // and 2 are selected, and the lower one answers with its data 20.
    box->SetSelection(1);
    box->SetSelection(2);
    EXPECT_EQ(box->GetCurItemData(), 20u);
    EXPECT_EQ(box->GetTextAndData(-1, text, data), 1);
    EXPECT_EQ(text, "twenty");
    // Without an index or data, the first selected entry gets the new text and keeps its 20.
    EXPECT_EQ(box->UpdateStringPlus("twenty-one"), 1);
    EXPECT_EQ(box->GetEntryData(1), 20u);
    // Index -1 deletes the first selected entry alone. The result counts what is left: 3 - 1 = 2.
    EXPECT_EQ(box->DeleteStringPlus(-1, 0), 2);
    // Given the 2 entries left, the last one, index 1, is selected.
    EXPECT_EQ(box->SetSelByDeleteCount(2), 1);
    EXPECT_TRUE(box->IsSelected(1));
}

TEST_F(SmallControlsWindow, sortedBoxesTakeInsertedEntriesAtTheirSortedPlace)
{
    auto* box = new CKPXListBox(frame, wxID_ANY, wxLB_SORT);
    box->AddStringPlus(3, "cherry", 0);
    box->AddStringPlus(1, "apple", 0);
    // Position 0 is asked for, but wxWidgets takes no insertion by position in a sorted box. The
    // text decides, and "banana" lands behind "apple" at 1.
    EXPECT_EQ(box->InsertStringPlus(0, 2, "banana", 1), 1);
    // By its data 9 the entry would go last; in a sorted box the text wins and puts it first. The
    // order is then aardvark, apple, banana, cherry.
    EXPECT_EQ(box->AddStringByItemData(9, "aardvark", 0), 0);
    EXPECT_EQ(box->GetString(3), "cherry");
    EXPECT_EQ(box->GetEntryData(2), 2u);
    EXPECT_EQ(box->GetSelection(), 2);   // banana, moved down by aardvark

    auto* combo = new CKPXComboBox(frame, wxID_ANY, wxCB_READONLY | wxCB_DROPDOWN | wxCB_SORT);
    combo->AddStringPlus(5, "Radiology", 0);
    // The new entry pushes "Radiology" to index 1, where its data 5 must still be found.
    EXPECT_EQ(combo->AddStringByItemData(1, "Cardiology", 1), 0);
    EXPECT_EQ(combo->GetCurData(), 1u);
    EXPECT_EQ(combo->FindItemByItemData(5), 1);
}

TEST_F(SmallControlsWindow, checkListBoxGivesAndTakesTheCheckedItemData)
{
    auto* sites = new CKPXCheckListBox(frame, wxID_ANY);
    EXPECT_EQ(sites->AddStringPlus(7, "MAIN", 1), 0);
    EXPECT_EQ(sites->AddStringPlus(9, "NORTH", 0), 1);
    EXPECT_EQ(sites->AddStringPlus(4, "SOUTH", 1), 2);
    std::vector<DWORD_PTR> checked;
    // The result is the number of checked rows, and their data come in row order: 7 from row 0,
    // then 4 from row 2.
    EXPECT_EQ(sites->GetCheckedData(checked), 2);
    EXPECT_EQ(checked, (std::vector<DWORD_PTR>{7, 4}));
    // The new set replaces the old checks, so row 0 loses its own. No row holds 99, and the result
    // counts just the one that matched.
    EXPECT_EQ(sites->SetCheckedData({9, 99}), 1);
    EXPECT_FALSE(sites->IsChecked(0));
    EXPECT_TRUE(sites->IsChecked(1));
    EXPECT_EQ(sites->FindItemByItemData(4), 2);
    // Rows 0 to 2 exist, and an index past them is answered with -1.
    EXPECT_EQ(sites->GetEntryData(5), static_cast<DWORD_PTR>(-1));
    EXPECT_TRUE(SaveScreenshot(frame, "lists_site_check_list"));
}

TEST_F(SmallControlsWindow, comboCellEditorReportsTheChosenEntryWithItsDataAndNothingWhenNoneWasChosen)
{
    auto* list = new wxWindow(frame, 30301, wxDefaultPosition, wxSize(300, 200));
    std::vector<CellEditResult> ends;
    // Each reported end of edit adds one result, so the size of ends also shows when nothing was
    // reported.
    list->Bind(wxEVT_ZAV_END_LABEL_EDIT, [&](CellEditEvent& e) { ends.push_back(e.result); });
    CStringArray choices;
    choices.Add("Routine");
    choices.Add("Urgent");

    // The first two numbers are the item and the sub-item, which come back unchanged in the
    // result.
    auto* combo = new CComboInListView(4, 2, choices);
    ASSERT_TRUE(combo->Create(list, 4661, TreeGridRect{10, 10, 150, 30}));
    combo->SetItemDataOf(1, 77);
    EXPECT_EQ(combo->GetCount(), 2u);
    EXPECT_EQ(combo->GetSelection(), wxNOT_FOUND);
    combo->EndEdit();   // left without a choice
    EXPECT_TRUE(ends.empty());
    // The editor's window goes away while events are pumped, not necessarily inside EndEdit. The
    // next editor uses the same id 4661, so the old one must be gone before FindWindow can tell
    // them apart.
    PumpUntil([&] { return list->FindWindow(4661) == nullptr; }, 5000);  // the editor is gone

    combo = new CComboInListView(5, 1, choices);
    ASSERT_TRUE(combo->Create(list, 4661, TreeGridRect{10, 10, 150, 30}));
    // The data belongs to entry 1, "Urgent", the one selected next, so 77 in the result proves
    // that the chosen entry's own data was sent.
    combo->SetItemDataOf(1, 77);
    combo->SetSelection(1);
    combo->EndEdit();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_TRUE(ends[0].hasText);
    EXPECT_EQ(ends[0].text, "Urgent");
    EXPECT_EQ(ends[0].itemData, 77);
    EXPECT_EQ(ends[0].item, 5);
    EXPECT_EQ(ends[0].subItem, 1);
    PumpUntil([&] { return list->FindWindow(4661) == nullptr; }, 5000);

    // Escape: the choice is reported cancelled, without its text.
    combo = new CComboInListView(6, 1, choices);
    ASSERT_TRUE(combo->Create(list, 4661, TreeGridRect{10, 10, 150, 30}));
    combo->SetSelection(0);
    combo->EndByKey(true);
    // Unlike the edit left without a choice, a cancelled one does send a result, so the count
    // rises to 2.
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_FALSE(ends[1].hasText);
    PumpUntil([&] { return list->FindWindow(4661) == nullptr; }, 5000);
}

}  // namespace
