// Keys and set-up of the dialog bases as a person meets them: Escape and
// Return in a grid's cell editor end the edit and leave the dialog open,
// Escape cancels a property sheet, Apply is enabled only by a changed page
// (and can be hidden), and a dialog shown a second time shows the members'
// new values.
#include "support/gui_support.h"

#include "ui/wx_cell_editor.h"
#include "ui/wx_dialog.h"
#include "ui/wx_dialog_parts.h"
#include "ui/wx_property_sheet.h"
#include "ui/wx_tree_grid.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/imaglist.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <gtest/gtest.h>

namespace {

// Replays keys and repeated showings against a dialog with a grid, a property sheet and a dialog
// with one edit. CharHook sends a key from a child window upwards, so a cell editor gets it before
// the dialog does; the tests then look at counters in the test classes to see who handled it. The
// counters in OnCancel, OnOK and OnInitDialog are the evidence, so these overrides have to keep
// counting once per call.
constexpr UINT IDD_GRID_DIALOG = 30200;
constexpr int IDC_DIALOG_GRID = 30201;
constexpr UINT IDD_NAME_DIALOG = 30210;
constexpr int IDC_NAME_EDIT = 30211;
constexpr UINT IDD_KEYS_PAGE = 30220;
constexpr int IDC_KEYS_PAGE_EDIT = 30221;

// A key as the toolkit delivers it to a dialog: the char hook, sent from
// the focused window up to its top-level window.
void CharHook(wxWindow* from, int key)
{
    wxKeyEvent hook(wxEVT_CHAR_HOOK);
    hook.m_keyCode = key;
    hook.SetEventObject(from);
    // Lets the hook climb through the parents. A handler that consumes the key on the way, such as
    // a cell editor, keeps it from the dialog.
    hook.ResumePropagation(wxEVENT_PROPAGATE_MAX);
    from->GetEventHandler()->ProcessEvent(hook);
}

// Dialog holding a grid with one row, Reports and 3. The image list is a member because the grid
// is given its address and draws from it while the dialog is open.
class GridDialog : public CXDialog {
public:
    GridDialog() : CXDialog(IDD_GRID_DIALOG, nullptr) {}
    CSuperGridCtrl* grid = nullptr;
    wxImageList images;
    int cancelled = 0;

protected:
    void BuildTemplate() override
    {
        SetTitle("Grid");
        grid = new CSuperGridCtrl(this, IDC_DIALOG_GRID, wxDefaultPosition, wxSize(360, 160));
        wxBitmap bmp(16, 16);
        {
            // The inner scope destroys the drawing context and so releases the bitmap, which must
            // not be selected into one when it is added to the image list.
            wxMemoryDC dc(bmp);
            dc.SetBackground(*wxGREEN_BRUSH);
            dc.Clear();
        }
        images.Create(16, 16, true);
        images.Add(bmp);
        grid->SetImageList(&images);
        grid->InsertColumn("Name", 150);
        grid->InsertColumn("Count", 100);
        auto* info = new CItemInfo;
        info->SetItemText("Reports");
        // Column 0 is the item text, so sub-item 0 is column 1, the Count cell that the test
        // edits.
        info->AddSubItemText("3");
        grid->InsertRootItem(info);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(grid, 1, wxEXPAND | wxALL, 6);
        SetSizer(sizer);
    }
    void OnCancel() override
    {
        // Counts and then lets the base close the dialog, so the test sees both the call and its
        // effect.
        ++cancelled;
        CXDialog::OnCancel();
    }
};

// Dialog with one edit bound to m_strName. It counts its set-ups, to show that a second DoModal
// goes through OnInitDialog again.
class NameDialog : public CXDialog {
public:
    NameDialog() : CXDialog(IDD_NAME_DIALOG, nullptr) {}
    CString m_strName = "first";
    int initialisations = 0;

protected:
    void BuildTemplate() override
    {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(new wxTextCtrl(this, IDC_NAME_EDIT), 0, wxEXPAND | wxALL, 6);
        sizer->Add(OkCancelRow(this), 0, wxEXPAND | wxALL, 6);
        SetSizer(sizer);
    }
    BOOL OnInitDialog() override
    {
        ++initialisations;
        return CXDialog::OnInitDialog();
    }
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, IDC_NAME_EDIT, m_strName); }
};

// Page that replaces the OK and Cancel handlers with counters. It exchanges no data, so Apply
// depends on SetModified alone in the test.
class KeysPage : public CXPropertyPage {
public:
    KeysPage() : CXPropertyPage(IDD_KEYS_PAGE, 25230u) {}
    int applied = 0;
    int cancelled = 0;
    void OnOK() override { ++applied; }
    void OnCancel() override { ++cancelled; }

protected:
    void BuildTemplate() override
    {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(new wxTextCtrl(this, IDC_KEYS_PAGE_EDIT), 0, wxEXPAND | wxALL, 6);
        SetSizer(sizer);
    }
};

class DialogKeysWindow : public ::testing::Test {
protected:
    void SetUp() override { ZAV_START_TOOLKIT_OR_SKIP(); }
    void TearDown() override { PumpUntilSettled(); }
};

TEST_F(DialogKeysWindow, escapeAndReturnInACellEditorEndTheEditAndLeaveTheDialogOpen)
{
    auto* dialog = new GridDialog;
    ASSERT_TRUE(dialog->CreateModeless());
    CTreeItem* root = dialog->grid->GetTreeItem(0);
    ASSERT_NE(root, nullptr);

    auto* editor = dynamic_cast<CEditInListView*>(dialog->grid->EditLabelEx(0, 1));
    ASSERT_NE(editor, nullptr);
    // Leaves a value in the editor that Escape has to discard; the cell must still read 3
    // afterwards.
    editor->ChangeValue("99");
    CharHook(editor, WXK_ESCAPE);
    // Had the editor let the key through, the dialog would have counted a cancel here.
    EXPECT_EQ(dialog->cancelled, 0);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_TRUE(editor->IsCancelled());
    EXPECT_EQ(root->GetInfo()->GetSubItem(0), "3");
    // The editor window goes away later, from the event loop. Waiting for that keeps the old
    // editor from being mistaken for the next one under the same id.
    PumpUntil([&] { return dialog->grid->FindWindow(IDC_TREEGRID_CELL_EDIT) == nullptr; }, 5000);
    EXPECT_EQ(dialog->grid->FindWindow(IDC_TREEGRID_CELL_EDIT), nullptr);

    editor = dynamic_cast<CEditInListView*>(dialog->grid->EditLabelEx(0, 1));
    ASSERT_NE(editor, nullptr);
    editor->ChangeValue("42");
    CharHook(editor, WXK_RETURN);
    EXPECT_TRUE(dialog->IsShown());
    // Return stored 42 in the cell but did not press OK: the result is still 0.
    EXPECT_EQ(dialog->GetResult(), 0);
    EXPECT_EQ(root->GetInfo()->GetSubItem(0), "42");
    PumpUntil([&] { return dialog->grid->FindWindow(IDC_TREEGRID_CELL_EDIT) == nullptr; }, 5000);

    // Without an editor, Escape still cancels the dialog.
    CharHook(dialog->grid, WXK_ESCAPE);
    EXPECT_EQ(dialog->cancelled, 1);
    EXPECT_EQ(dialog->GetResult(), IDCANCEL);
    dialog->Destroy();
}

TEST_F(DialogKeysWindow, escapeCancelsASheetAndApplyFollowsThePagesChanges)
{
    auto* sheet = new CXPropertySheet("Sheet", nullptr, 0);
    auto* page = new KeysPage;
    sheet->AddPage(page);
    ASSERT_TRUE(sheet->CreateModeless());
    wxWindow* apply = sheet->FindWindow(ID_APPLY_NOW);
    ASSERT_NE(apply, nullptr);
    // Nothing has changed yet, so Apply starts disabled; SetModified on the page enables it.
    EXPECT_FALSE(apply->IsEnabled());
    page->SetModified();
    EXPECT_TRUE(apply->IsEnabled());
    ClickButton(sheet, ID_APPLY_NOW);
    EXPECT_EQ(page->applied, 1);
    // A successful Apply clears the page's modified mark, and that disables the button again.
    EXPECT_FALSE(page->IsModified());
    EXPECT_FALSE(apply->IsEnabled());
    sheet->HideApplyButton();
    EXPECT_FALSE(apply->IsShown());

    // Sent from the edit inside the page, so the key has to climb through the page to reach the
    // sheet.
    CharHook(sheet->FindWindow(IDC_KEYS_PAGE_EDIT), WXK_ESCAPE);
    EXPECT_EQ(sheet->GetResult(), IDCANCEL);
    // Cancelling the sheet also tells the page, once.
    EXPECT_EQ(page->cancelled, 1);
    EXPECT_FALSE(sheet->IsShown());
    sheet->Destroy();
}

TEST_F(DialogKeysWindow, aDialogShownTwiceIsSetUpAgainFromItsMembers)
{
    NameDialog dialog;
    wxString seen;
    WhenModal([&] {
        // The edit is read while the dialog is open, which shows what the user would see rather
        // than what the member holds.
        seen = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(IDC_NAME_EDIT))->GetValue();
        ClickButton(&dialog, IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(seen, "first");

    // Changed between the two showings. If the controls kept their old content, the second run
    // would still show first.
    dialog.m_strName = "second";
    WhenModal([&] {
        auto* edit = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(IDC_NAME_EDIT));
        seen = edit->GetValue();
        edit->ChangeValue("typed");
        ClickButton(&dialog, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(seen, "second");
    // OK copies the edit back to the member; the Cancel of the first run did not stop this second
    // one from working normally.
    EXPECT_EQ(dialog.m_strName, "typed");
    // One set-up for each DoModal, although the same object was used twice.
    EXPECT_EQ(dialog.initialisations, 2);
}

}  // namespace
