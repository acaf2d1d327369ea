// List box, combo box, typed tree, bitmap button and the disabling of a
// dialog's controls.
#include "support/gui_support.h"
#include "platform/message_box.h"

#include "ui/wx_bitmap_button.h"
#include "ui/wx_dialog.h"
#include "ui/wx_small_controls.h"
#include "ui/wx_tree_ctrl.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <gtest/gtest.h>

namespace {

// These ids tie BuildTemplate to the tests: each control is created with its id and later looked
// up by it, so a control added to the dialog needs an id of its own here.
constexpr UINT IDD_CONTROLS_TEST = 30200;
constexpr int IDC_LISTBOX = 30201, IDC_COMBO = 30202, IDC_TREE = 30203, IDC_LABEL = 30204,
              IDC_EDIT = 30205, IDC_PICTURE = 30206;

class ControlsDialog : public CXDialog {
public:
    ControlsDialog() : CXDialog(IDD_CONTROLS_TEST, nullptr) {}

protected:
    // Each control gets the dialog as its parent, so destroying the dialog destroys them too, and
    // SetSizer hands the sizer tree to the dialog. The two buttons use the standard IDOK and
    // IDCANCEL, which the disabling test relies on.
    void BuildTemplate() override
    {
        SetTitle("Controls");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(new wxStaticText(this, IDC_LABEL, "Entries"), 0, wxALL, 4);
        sizer->Add(new CKPXListBox(this, IDC_LISTBOX), 0, wxEXPAND | wxALL, 4);
        sizer->Add(new CKPXComboBox(this, IDC_COMBO), 0, wxEXPAND | wxALL, 4);
        // The tree has proportion 1 and the other entries 0, so it takes the height left over.
        sizer->Add(new CCxTreeCtrl(this, IDC_TREE), 1, wxEXPAND | wxALL, 4);
        sizer->Add(new wxTextCtrl(this, IDC_EDIT, "text"), 0, wxEXPAND | wxALL, 4);
        // A plain button is enough here: the bitmap button test binds its own object to this id
        // through DDX_Control.
        sizer->Add(new wxButton(this, IDC_PICTURE, "Picture"), 0, wxALL, 4);
        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        buttons->Add(new wxButton(this, IDOK, "OK"), 0, wxALL, 4);
        buttons->Add(new wxButton(this, IDCANCEL, "Cancel"), 0, wxALL, 4);
        sizer->Add(buttons);
        SetSizer(sizer);
    }
};

class SmallControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Runs before the first window is made. If the test is skipped at this point, m_dialog is
        // still null, which is why TearDown checks it.
        ZAV_START_TOOLKIT_OR_SKIP();
        m_dialog = new ControlsDialog;
        ASSERT_TRUE(m_dialog->CreateModeless());
    }
    void TearDown() override
    {
        if (m_dialog) m_dialog->Destroy();
        // Destroy on a top-level window puts off the deletion, so events are pumped until it has
        // happened and the next test starts without this dialog.
        PumpUntilSettled();
    }
    // Gives null both for an unknown id and for a control of another class, so the callers assert
    // on the result before they use it.
    template <class T>
    T* Get(int id) { return dynamic_cast<T*>(m_dialog->FindWindow(id)); }
    ControlsDialog* m_dialog = nullptr;
};

TEST_F(SmallControls, listBoxKeepsItemDataThroughInsertsMovesAndDeletes)
{
    auto* box = Get<CKPXListBox>(IDC_LISTBOX);
    ASSERT_NE(box, nullptr);
    box->AddStringPlus(3, "three", 0);
    box->AddStringPlus(5, "five", 0);
    box->AddStringPlus(7, "seven", 1);
    // The entry is placed by its data: 5 goes behind the equal 5 and before 7, which gives index 2
    // and the order three, five, five b, seven.
    EXPECT_EQ(box->AddStringByItemData(5, "five b", 0), 2);
    // The value needs 48 bits, so a list box that kept its item data in 32 bits would fail the
    // lookup below.
    const DWORD_PTR wide = static_cast<DWORD_PTR>(0xABCDEF012345ull);
    EXPECT_EQ(box->AddStringPlus(wide, "wide", 0), 4);
    EXPECT_EQ(box->FindItemByItemData(wide), 4);
    // "five b" changes places with "five". The selection goes with it, as the next call shows: its
    // index -1 stands for the selected entry and it answers 1.
    EXPECT_EQ(box->MoveUp(2), 1);
    CString text;
    DWORD_PTR data = 0;
    EXPECT_EQ(box->GetTextAndData(-1, text, data), 1);
    EXPECT_EQ(text, "five b");
    EXPECT_EQ(data, 5u);
    // The first entry has nowhere to go, which is answered with -1.
    EXPECT_EQ(box->MoveUp(0), -1);
    // Data of -1 means "leave the data as it is": the text becomes "five c" while the entry keeps
    // its 5.
    EXPECT_EQ(box->UpdateStringPlus(1, "five c", static_cast<DWORD_PTR>(-1)), 1);
    EXPECT_EQ(box->GetEntryData(1), 5u);
    // The result is the number of entries left, 5 - 1 = 4. The selection then rests on the last of
    // them, index 3.
    EXPECT_EQ(box->DeleteStringPlus(4, 1), 4);
    EXPECT_EQ(box->GetSelection(), 3);
    EXPECT_EQ(box->FindItemByItemData(99), -1);
}

TEST_F(SmallControls, comboBoxSelectsByDataAndRestoresAPushedText)
{
    auto* combo = Get<CKPXComboBox>(IDC_COMBO);
    ASSERT_NE(combo, nullptr);
    combo->AddStringPlus(10, "English", 0);
    combo->AddStringPlus(20, "Nederlands", 1);
    combo->AddStringPlus(30, "Deutsch", 0);
    EXPECT_EQ(combo->GetCurData(), 20u);
    // Unknown data gives -1 and also moves the selection, from entry 1 to entry 0.
    EXPECT_EQ(combo->SetCurSelByData(99), -1);
    EXPECT_EQ(combo->GetSelection(), 0);
    EXPECT_EQ(combo->SetCurSelByData(30), 2);
    // Remembers the text "Deutsch" rather than the index, so that it can be found again after the
    // entries have changed.
    EXPECT_EQ(combo->PushSelectionText(), 2);
    EXPECT_EQ(combo->DeleteStringPlus(2), 2);
    EXPECT_EQ(combo->GetSelection(), 1);
    combo->AddStringPlus(31, "deutsch (AT)", 0);
    // The pushed "Deutsch" is gone, but "deutsch (AT)" begins with it when case is ignored, so
    // that entry is selected at index 2.
    EXPECT_EQ(combo->PopSelectionText(), 2);
    EXPECT_EQ(combo->GetCurString(), "deutsch (AT)");
    // 15 lies between 10 and 20, so the entry goes in at index 1.
    EXPECT_EQ(combo->AddStringByItemData(15, "Between", 0), 1);
}

TEST_F(SmallControls, treeItemsCarryTypeAndDataAndForgetThemWhenDeleted)
{
    auto* tree = Get<CCxTreeCtrl>(IDC_TREE);
    ASSERT_NE(tree, nullptr);
    int payload = 0;
    const wxTreeItemId top = tree->CxInsertItem("Reports", 1, -1, -1, &payload);
    tree->SelectItem(top);
    // No parent is passed: the new item goes under the selected one, so "Reports" has to be
    // selected first.
    const wxTreeItemId child = tree->CxInsertItem("Mine", 2, -1, -1, nullptr);
    EXPECT_EQ(tree->GetItemParent(child), top);
    EXPECT_EQ(tree->CxGetItemType(top), 1u);
    // An invalid id stands for the selected item, which is still "Reports".
    EXPECT_EQ(tree->CxGetItemData(wxTreeItemId()), &payload);
    tree->CxInsertItemUnder(top, "Shared", 3, -1, -1, nullptr);
    // With false, just the direct children count: "Mine" and "Shared".
    EXPECT_EQ(tree->GetChildrenCount(top, false), 2u);
    tree->DeleteAllChildren(top);
    EXPECT_EQ(tree->GetChildrenCount(top, false), 0u);
    // Options are added to those already set: 4 and then 1 give 5, not 1.
    tree->SetOptions(4);
    tree->SetOptions(1);
    EXPECT_EQ(tree->GetOptions(), 5);
    // No bitmap is registered under this id, so no image list can be made and the call returns
    // false.
    EXPECT_FALSE(tree->CreateSimpleImages(31999, 16, 4));
    // A strip 48 pixels wide, cut into images of 16, gives 48 / 16 = 3 images; the 4 passed below
    // does not change that count.
    RegisterBitmapResource(31998, wxBitmap(48, 16));
    EXPECT_TRUE(tree->CreateSimpleImages(31998, 16, 4));
    EXPECT_EQ(tree->GetImageList()->GetImageCount(), 3);
}

TEST_F(SmallControls, bitmapButtonNeedsItsBitmapAndShowsIt)
{
    // Checks the type thrown. The constructor runs a second time below to read the text, which
    // EXPECT_THROW does not hand over.
    EXPECT_THROW(CSimpleBitmapButton missing(31997), const char*);
    try {
        CSimpleBitmapButton missing(31997);
    } catch (const char* text) {
        EXPECT_STREQ(text, "Error creating bitmap");
    }
    RegisterBitmapResource(31996, wxBitmap(20, 20));
    CSimpleBitmapButton button(31996);
    // FALSE is the direction from the variables to the dialog; the integer test passes TRUE to
    // read the edit field.
    CDataExchange dx(m_dialog, FALSE);
    DDX_Control(&dx, IDC_PICTURE, button);
    ASSERT_NE(button.GetButton(), nullptr);
    EXPECT_TRUE(button.GetButton()->GetBitmap().IsOk());
}

// An integer past the 32-bit range is refused with the range its field
// takes, not as "no integer"; without a range check it is no integer.
TEST_F(SmallControls, anIntegerOutOfRangeIsRefusedWithItsRange)
{
    ScopedMessageBoxRecorder boxes;
    auto* edit = static_cast<wxTextCtrl*>(m_dialog->FindWindow(IDC_EDIT));
    // Returns true if the whole exchange went through. Finish belongs inside the try, so that a
    // failure raised there counts as a refusal like one from the calls before it.
    const auto exchange = [&](bool rangeCheck) {
        CDataExchange dx(m_dialog, TRUE);
        try {
            int value = 0;
            DDX_Text(&dx, IDC_EDIT, value);
            if (rangeCheck) DDV_MinMaxInt(&dx, value, 1, 250);
            dx.Finish();
        } catch (const CDataExchangeFailure&) {
            return false;
        }
        return true;
    };
    // "300" fits an int and fails just the range check, while "12a" is refused as no integer even
    // with a range given. The eleven-digit numbers lie beyond the 32-bit limit of 2147483647.
    const struct {
        const char* typed;
        bool rangeCheck;
        bool taken;
        const char* message;  // "" for none
    } cases[] = {
        {"99999999999", true, false, "Please enter an integer between 1 and 250."},
        {"-99999999999", true, false, "Please enter an integer between 1 and 250."},
        {"300", true, false, "Please enter an integer between 1 and 250."},
        {"12a", true, false, "Please enter an integer."},
        {"99999999999", false, false, "Please enter an integer."},
        {"42", true, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Without this, the messages of earlier cases would still be recorded and the count of one
        // would fail.
        boxes.Clear();
        // ChangeValue sets the text without sending a text event, so no handler runs before the
        // exchange.
        edit->ChangeValue(c.typed);
        EXPECT_EQ(exchange(c.rangeCheck), c.taken);
        if (*c.message) {
            ASSERT_EQ(boxes.Calls().size(), 1u);
            EXPECT_EQ(boxes.Calls()[0].text, c.message);
        } else {
            EXPECT_TRUE(boxes.Calls().empty());
        }
    }
}

TEST_F(SmallControls, disablingADialogLeavesOnlyOkAndCancel)
{
    DisableAllDialogItems(m_dialog);
    // The label is in the list too: static text is disabled along with the controls that take
    // input.
    for (int id : {IDC_LABEL, IDC_LISTBOX, IDC_COMBO, IDC_TREE, IDC_EDIT, IDC_PICTURE})
        EXPECT_FALSE(m_dialog->FindWindow(id)->IsEnabled()) << id;
    EXPECT_TRUE(m_dialog->FindWindow(IDOK)->IsEnabled());
    EXPECT_TRUE(m_dialog->FindWindow(IDCANCEL)->IsEnabled());
    EXPECT_TRUE(SaveScreenshot(m_dialog, "dialog_small_controls_disabled"));
}

} // namespace
