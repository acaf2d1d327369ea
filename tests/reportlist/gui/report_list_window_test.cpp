// The report list window on a display, against the testserver program's
// demonstration world: the tree filled for jdoe (site 1, group 7), its
// menus, Execute, Delete (also when another session holds the lock and when
// the server fails the privilege delete), the in-place rename, Refresh and
// Properties through a stand-in report sheet, what a double-click and F5
// say while the server is away; the audit entries read back.
#include "support/reportlist_gui_support.h"

#include "joblist/report_list_doc.h"
#include "joblist/report_list_texts.h"
#include "joblist/report_list_view.h"
#include "joblist/quillet_pictures.h"

#include <wx/docview.h>
#include <wx/frame.h>
#include <wx/imaglist.h>
#include <wx/menu.h>

#include <functional>
#include <set>

// Checks the report list window against a running test server: what its tree and menus show, and
// what its commands change in the tree, the database and the audit entries. SetUp builds a
// document, a view and a frame and ends with a filled tree; a test then selects an item, calls a
// command of the view or sends the tree an event, and reads those places back. ctx_ holds
// replaceable functions such as runReportSheet and openJobList, which must be set before the
// command that uses them. Message boxes are answered from and recorded in boxes_. A derived
// fixture starts its server with a database fault.
class ReportListWindow : public ReportListGuiTest {
protected:
    void SetUp() override
    {
        ReportListGuiTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function only. Without
        // this check the window would be built on a fixture that is not ready; the pointers stay
        // null instead, and TearDown copes with that.
        if (IsSkipped() || HasFatalFailure()) return;
        // The constructor registers the new object as the current manager, so its pointer need not
        // be kept, and the check stops later tests in the same process from making another.
        if (!wxDocManager::GetDocumentManager())
            new wxDocManager;  // lives for the process, as the program's does
        frame_ = new wxFrame(nullptr, wxID_ANY, "Report List", wxDefaultPosition, wxSize(420, 520));
        doc_ = new CReportListDocument;
        view_ = new CReportListView;
        // Also enters the view in the document's list of views, which is why TearDown deletes the
        // view and not the document.
        view_->SetDocument(doc_);
        RegisterQuilletPictures();
        view_->CreateTree(frame_);
        frame_->Show();
        ASSERT_TRUE(PumpUntilDrawn(frame_)) << "the window was not drawn";
    }
    void TearDown() override
    {
        // Destroy only marks the frame for deletion; it goes while events are handled, hence the
        // pumping in the next line. Were the view deleted first, the tree could still send events
        // to it.
        if (frame_) frame_->Destroy();
        PumpUntilSettled();  // the frame is deleted before its view
        delete view_;  // the document goes with its last view
        ReportListGuiTest::TearDown();
    }

    wxTreeCtrl* tree() { return view_->GetTree(); }
    // Walks the direct children of the root in tree order, so comparing the result checks the
    // order of the reports as well.
    std::vector<std::string> Children()
    {
        std::vector<std::string> out;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId i = tree()->GetFirstChild(tree()->GetRootItem(), cookie); i.IsOk();
             i = tree()->GetNextChild(tree()->GetRootItem(), cookie))
            out.push_back(tree()->GetItemText(i).utf8_string());
        return out;
    }
    // Finds the first child with exactly this text, or answers an invalid id, which tests use to
    // show that an item is gone. It searches anew at each call, so it is the way to find an item
    // again after a refresh.
    wxTreeItemId Item(const std::string& text)
    {
        wxTreeItemIdValue cookie;
        for (wxTreeItemId i = tree()->GetFirstChild(tree()->GetRootItem(), cookie); i.IsOk();
             i = tree()->GetNextChild(tree()->GetRootItem(), cookie))
            if (tree()->GetItemText(i).utf8_string() == text) return i;
        return wxTreeItemId();
    }
    // An empty text stands for the root, the site's own item. A missing item is a fatal failure,
    // but that ends this helper only, not the test that called it.
    void Select(const std::string& text)
    {
        const wxTreeItemId i = text.empty() ? tree()->GetRootItem() : Item(text);
        ASSERT_TRUE(i.IsOk()) << text;
        tree()->SelectItem(i);
    }
    // The labels of the context menu and whether each can be chosen.
    std::vector<std::string> Menu()
    {
        std::vector<std::string> out;
        std::unique_ptr<wxMenu> menu = view_->BuildContextMenu();
        // The view answers null when it has no menu to offer, as while the list is busy; the test
        // then sees an empty vector.
        if (!menu) return out;
        for (wxMenuItem* item : menu->GetMenuItems()) {
            if (item->IsSeparator()) {
                out.push_back("-");
                continue;
            }
            // The label keeps its "&" for the shortcut letter, and a greyed entry gets a suffix,
            // so New without a sheet to run reads "&New (off)".
            out.push_back(item->GetItemLabel().utf8_string() + (item->IsEnabled() ? "" : " (off)"));
        }
        return out;
    }
    // Sends the end of an in-place edit of the item: true when the toolkit
    // was allowed to take the typed label.
    bool EndEdit(const wxTreeItemId& item, const char* label, bool cancelled = false)
    {
        // No editor is open here and the event goes straight to the handlers, so the toolkit does
        // not write the label itself. A new text in the tree after this call was therefore set by
        // the view.
        wxTreeEvent e(wxEVT_TREE_END_LABEL_EDIT, tree(), item);
        e.SetLabel(wxString::FromUTF8(label));
        e.SetEditCanceled(cancelled);
        tree()->GetEventHandler()->ProcessEvent(e);
        return e.IsAllowed();
    }
    // The event counts as allowed until a handler vetoes it, so false means that the view refused
    // the edit.
    bool BeginEdit(const wxTreeItemId& item)
    {
        wxTreeEvent e(wxEVT_TREE_BEGIN_LABEL_EDIT, tree(), item);
        tree()->GetEventHandler()->ProcessEvent(e);
        return e.IsAllowed();
    }

    // The three objects have different owners: the frame is destroyed through the toolkit, the
    // view is deleted by TearDown, and the document goes with the view.
    wxFrame* frame_ = nullptr;
    CReportListDocument* doc_ = nullptr;
    CReportListView* view_ = nullptr;
};

TEST_F(ReportListWindow, treeHoldsTheReportsTheGroupMaySee)
{
    EXPECT_EQ(tree()->GetItemText(tree()->GetRootItem()).utf8_string(), "Main Hospital");
    // Hidden: 12 (the group's row of 0 over a default), 13 (a default of 0)
    // and 19 (another site); "Audit Access" comes last.
    EXPECT_EQ(Children(), (std::vector<std::string>{"All Ready", "All Open", "All Interrupted", "All Signed Off",
                                                    "All Transferred", "All Purged", "All Special Assigned",
                                                    "All Validate", "Jane Doe's jobs", "Ready and Open",
                                                    "Chris Davis's jobs", "Execute only", "View only", "No output",
                                                    "O'Brien's cases", "Totals %s%n", "Audit Access"}));
    // The mask stored with an item decides what the user may do with it. The items checked here
    // cover a single right, full rights and no right at all.
    EXPECT_EQ(view_->ItemOf(Item("Execute only"))->mask, REPORT_PRIVILEGE_EXECUTE);
    EXPECT_EQ(view_->ItemOf(Item("All Ready"))->mask, REPORT_PRIVILEGE_FULL);
    // Audit Access is listed in spite of its mask of 0, so unlike a report it does not depend on a
    // right to be seen.
    EXPECT_EQ(view_->ItemOf(Item("Audit Access"))->mask, 0);
    EXPECT_EQ(view_->ItemOf(tree()->GetRootItem())->site.UniqueId, 1);
    EXPECT_TRUE(tree()->IsSelected(tree()->GetRootItem()));
    // A hidden report has no entry in the map at all, rather than an entry of 0.
    EXPECT_EQ(view_->GetPrivilegeMap().count(kReportGroupZero), 0u);
    EXPECT_EQ(GetReportListView(), view_);
    EXPECT_STREQ(TextFromWx(doc_->GetTitle()), "Report List");
    EXPECT_TRUE(boxes_.Calls().empty());
    EXPECT_TRUE(SaveScreenshot(frame_, "reportlist_tree"));
}

TEST_F(ReportListWindow, treeShowsTheSiteAndReportPictures)
{
    wxImageList* images = tree()->GetImageList();
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(images->GetImageCount(), 28);
    EXPECT_EQ(tree()->GetItemImage(tree()->GetRootItem()), 15);
    wxTreeItemIdValue cookie;
    int children = 0;
    for (wxTreeItemId i = tree()->GetFirstChild(tree()->GetRootItem(), cookie); i.IsOk();
         i = tree()->GetNextChild(tree()->GetRootItem(), cookie), ++children)
        EXPECT_EQ(tree()->GetItemImage(i), 9) << tree()->GetItemText(i);
    // The loop above would also pass with no children, so this makes sure that it compared
    // something.
    EXPECT_GT(children, 1);
    // Pictures, not plain colours: each of the two shows several colours
    // where its mask lets it through, and they differ.
    auto colours = [images](int index) {
        const wxImage image = images->GetBitmap(index).ConvertToImage();
        // Holds each colour once, packed into one number as red, green and blue: pure red (255, 0,
        // 0) becomes 255 << 16, which is 16711680. Pixels that the mask hides are left out, so a
        // background colour cannot count as part of the picture.
        std::set<unsigned long> seen;
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                if (!image.HasMask() || !image.IsTransparent(x, y))
                    seen.insert((unsigned long)image.GetRed(x, y) << 16 | image.GetGreen(x, y) << 8 | image.GetBlue(x, y));
        return seen;
    };
    EXPECT_GE(colours(15).size(), 3u);
    EXPECT_GE(colours(9).size(), 3u);
    EXPECT_NE(colours(15), colours(9));
    EXPECT_TRUE(SaveScreenshot(frame_, "reportlist_pictures"));
}

TEST_F(ReportListWindow, menusFollowTheItemAndTheRights)
{
    // No sheet function is set yet, so New, Properties and Quick Report are shown but greyed in
    // the first three menus. The root and Audit Access offer no report commands at all.
    Select("");
    EXPECT_EQ(Menu(), (std::vector<std::string>{"&New (off)", "-", "&Quick Report (off)"}));
    Select("Audit Access");
    EXPECT_EQ(Menu(), (std::vector<std::string>{"&New (off)", "-", "&Quick Report (off)"}));
    Select("All Ready");
    EXPECT_EQ(Menu(), (std::vector<std::string>{"&New (off)", "&Delete", "E&xecute", "-", "&Properties (off)", "-",
                                                "&Quick Report (off)"}));
    Select("View only");
    // An option that is not available drops out of the menu, whereas a missing sheet only greys
    // its entry.
    ctx_.optionAvailable = [](int option) { return option != REPORT_OPTION_NEW; };
    ctx_.runReportSheet = [](_ReportFixedRecord*, _SiteFixedRecord*, int) { return IDCANCEL; };
    // Without the rights to change or run the report, Delete and Execute are gone and Properties
    // says that it only shows. The separator stays at the top even with nothing above it.
    EXPECT_EQ(Menu(), (std::vector<std::string>{"-", "&Properties (View only)", "-", "&Quick Report"}));
    ctx_.listBusy = [] { return true; };
    EXPECT_TRUE(Menu().empty());
    // While the list is busy even a right that the selected report does grant is refused.
    EXPECT_FALSE(view_->IsReportOptionAllowed(REPORT_PRIVILEGE_VIEW));
}

TEST_F(ReportListWindow, executeChecksTheOutputAndDoubleClickNeedsTheExecuteRight)
{
    std::vector<int32_t> opened;
    ctx_.openJobList = [&](const _ReportFixedRecord& r, bool once) {
        EXPECT_FALSE(once);
        opened.push_back(r.UniqueId);
    };
    int audits = 0;
    ctx_.runAccessAudit = [&] { ++audits; };
    // The execute command stops at a report without an output format and names the report in its
    // box; no job list is opened.
    Select("No output");
    view_->OnExecuteReport();
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_EQ(boxes_.Calls()[0].text.str(), "There currently is no Output Format selected for this report.  Please "
                                            "configure the Output for report: No output.");
    EXPECT_TRUE(opened.empty());

    Select("All Ready");
    view_->OnExecuteReport();
    EXPECT_EQ(opened, (std::vector<int32_t>{kReportAllReady}));

    // A double-click on the item; then a wait until `done` holds or, where
    // nothing is to happen, until what the event left to do is done.
    auto activate = [&](const char* text, const std::function<bool()>& done = nullptr) {
        // The event is built by hand and sent to the tree's handler. The view does the opening
        // later, from the event loop, so a check made right after ProcessEvent would come too
        // early.
        wxTreeEvent e(wxEVT_TREE_ITEM_ACTIVATED, tree(), Item(text));
        tree()->GetEventHandler()->ProcessEvent(e);
        if (done) PumpUntil(done, 5000);
        else PumpUntilSettled();
    };
    activate("View only");  // no Execute bit: nothing
    EXPECT_EQ(opened.size(), 1u);
    activate("Execute only", [&] { return opened.size() > 1; });
    EXPECT_EQ(opened, (std::vector<int32_t>{kReportAllReady, kReportExecuteOnly}));
    // Audit Access has no Execute right either, but its activation runs the access audit instead
    // of opening a job list, so the right is not asked for.
    activate("Audit Access", [&] { return audits > 0; });
    EXPECT_EQ(audits, 1);
}

TEST_F(ReportListWindow, openingOrRefreshingWhileTheServerIsAwaySaysSo)
{
    std::vector<int32_t> opened;
    ctx_.openJobList = [&](const _ReportFixedRecord& r, bool) { opened.push_back(r.UniqueId); };
    long status = -9;  // the check-in thread has found the server gone
    ctx_.connectionStatus = [&] { return status; };
    const std::vector<std::string> before = Children();
    const std::string away = "The server is not connected, so nothing was done.  The program connects again by "
                             "itself once the server answers; then try again.";
    wxTreeEvent open(wxEVT_TREE_ITEM_ACTIVATED, tree(), Item("All Ready"));
    tree()->GetEventHandler()->ProcessEvent(open);
    PumpUntil([&] { return !boxes_.Calls().empty(); }, 5000);
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_EQ(boxes_.Calls()[0].text.str(), away);
    wxKeyEvent f5(wxEVT_CHAR_HOOK);
    // A key event made in code carries no key and no sender, so both are filled in before it is
    // sent.
    f5.m_keyCode = WXK_F5;
    f5.SetEventObject(tree());
    tree()->GetEventHandler()->ProcessEvent(f5);
    PumpUntil([&] { return boxes_.Calls().size() > 1; }, 5000);
    ASSERT_EQ(boxes_.Calls().size(), 2u);
    EXPECT_EQ(boxes_.Calls()[1].text.str(), away);
    EXPECT_TRUE(opened.empty());
    // The refused refresh left the tree as it was; it was not emptied first and then found
    // impossible to fill.
    EXPECT_EQ(Children(), before);

    // Back: the same double-click opens the job list, without a word.
    status = 0;
    wxTreeEvent again(wxEVT_TREE_ITEM_ACTIVATED, tree(), Item("All Ready"));
    tree()->GetEventHandler()->ProcessEvent(again);
    PumpUntil([&] { return !opened.empty(); }, 5000);
    EXPECT_EQ(opened, (std::vector<int32_t>{kReportAllReady}));
    EXPECT_EQ(boxes_.Calls().size(), 2u);
}

TEST_F(ReportListWindow, deleteAsksLocksDeletesAndAudits)
{
    // The name contains printf directives. It has to pass through the question, the database and
    // the audit entry as plain text.
    Select("Totals %s%n");
    boxes_.QueueAnswer(IDNO);
    view_->OnDeleteReport();
    EXPECT_EQ(ReportName(client_.pool(), kReportFormatName), "Totals %s%n");
    boxes_.QueueAnswer(IDYES);
    view_->OnDeleteReport();
    const auto calls = boxes_.Calls();
    // Two questions and nothing else: a delete that succeeds shows no further box.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].text.str(), "Delete report Totals %s%n?");
    EXPECT_EQ(calls[1].caption.str(), "Please confirm!");
    EXPECT_FALSE(Item("Totals %s%n").IsOk());
    EXPECT_EQ(ReportName(client_.pool(), kReportFormatName), "");
    // The privilege map loses its entry together with the tree item and the record, so no right
    // outlives the report.
    EXPECT_EQ(view_->GetPrivilegeMap().count(kReportFormatName), 0u);
    const std::vector<AuditRow> audits = ReportAudits(client_.pool());
    // The command ran twice, but the delete that was answered with No left no audit entry.
    ASSERT_EQ(audits.size(), 1u);
    EXPECT_EQ(audits[0].event, int32_t(REPORT_AUDIT_DELETED));
    EXPECT_EQ(audits[0].who, "jdoe");
    EXPECT_EQ(audits[0].name, "Totals %s%n");
    EXPECT_EQ(audits[0].what, "Report");
    // The lock was given back.
    ReportListClient other;
    ASSERT_TRUE(other.Connect(*server_));
    char text[120] = {};
    // Asked by a second session: were the lock still held by the window's session, the answer
    // would be -241 and not 0.
    EXPECT_EQ(other.rpc()->LockGenericObject(0, kReportFormatName, 1, text, sizeof text), 0);
    other.Disconnect();
}

TEST_F(ReportListWindow, anotherSessionsLockGivesTheBoxAndChangesNothing)
{
    ReportListClient other;
    ASSERT_TRUE(other.Connect(*server_));
    char text[120] = {};
    ASSERT_EQ(other.rpc()->LockGenericObject(0, kReportQuoted, 1, text, sizeof text), 0);
    bool sheetRan = false;
    ctx_.runReportSheet = [&](_ReportFixedRecord*, _SiteFixedRecord*, int) {
        sheetRan = true;
        return IDOK;
    };

    Select("O'Brien's cases");
    // One answer is enough for three commands: delete asks its question before it tries for the
    // lock, while properties and rename go straight to the lock.
    boxes_.QueueAnswer(IDYES);
    view_->OnDeleteReport();
    view_->OnReportProperties();
    // False means that the view vetoed the typed label, so the toolkit may not show a name that
    // was never stored.
    EXPECT_FALSE(EndEdit(Item("O'Brien's cases"), "Renamed"));
    EXPECT_FALSE(sheetRan);
    const auto calls = boxes_.Calls();
    ASSERT_EQ(calls.size(), 4u);  // the question, then one lock box per command
    for (size_t i = 1; i < calls.size(); ++i) {
        EXPECT_NE(calls[i].text.str().find("jdoe"), std::string::npos) << calls[i].text.str();
        // Searching backwards from position 0 matches at the very start only, so the box has to
        // begin with the text of error -241; the name of the lock's holder may stand anywhere.
        EXPECT_EQ(calls[i].text.str().rfind(CTMVError::GetErrorMessage(-241).str(), 0), 0u) << calls[i].text.str();
    }
    EXPECT_EQ(ReportName(client_.pool(), kReportQuoted), "O'Brien's cases");
    EXPECT_TRUE(Item("O'Brien's cases").IsOk());
    EXPECT_TRUE(ReportAudits(client_.pool()).empty());
    // The other session still holds it.
    CString holder;
    // Tried through the window's own context. An answer of -241 shows that the three refused
    // commands did not release a lock that was not theirs.
    EXPECT_EQ(LockReport(ctx_, kReportQuoted, &holder), -241);
    other.Disconnect();
}

TEST_F(ReportListWindow, renameTakesTheEditedItemTrimmedAndBounded)
{
    Select("");  // the selection is elsewhere while the edit ends
    // Three different reasons to refuse: the root is the site, Audit Access is no report with
    // rights, and the third report lacks the Modify right.
    EXPECT_FALSE(BeginEdit(tree()->GetRootItem()));
    EXPECT_FALSE(BeginEdit(Item("Audit Access")));
    EXPECT_FALSE(BeginEdit(Item("Execute only")));  // no Modify bit
    EXPECT_TRUE(BeginEdit(Item("O'Brien's cases")));

    // The id is kept because a search for the old text finds nothing once the rename has worked.
    const wxTreeItemId item = Item("O'Brien's cases");
    // The blanks at both ends are cut before the name is stored, and the apostrophe has to survive
    // the update statement.
    EndEdit(item, "  O'Brien's list  ");
    EXPECT_EQ(tree()->GetItemText(item).utf8_string(), "O'Brien's list");
    EXPECT_EQ(ReportName(client_.pool(), kReportQuoted), "O'Brien's list");
    // The rename followed the item in the event. Had it gone by the selection, it would have aimed
    // at the root.
    EXPECT_TRUE(tree()->IsSelected(tree()->GetRootItem()));

    // One character over the limit of 50. The next call is refused because three blanks trim to
    // nothing, which its message counts as 0 characters; the cancelled edit after it ends without
    // a box.
    EndEdit(item, std::string(51, 'x').c_str());
    EndEdit(item, "   ");
    EndEdit(item, "Cancelled", true);
    EXPECT_EQ(tree()->GetItemText(item).utf8_string(), "O'Brien's list");
    EXPECT_EQ(ReportName(client_.pool(), kReportQuoted), "O'Brien's list");
    const std::vector<AuditRow> audits = ReportAudits(client_.pool());
    // The two refused names and the cancelled edit left no audit entry, and the one entry carries
    // the new name, not the old one.
    ASSERT_EQ(audits.size(), 1u);
    EXPECT_EQ(audits[0].event, int32_t(REPORT_AUDIT_CHANGED));
    EXPECT_EQ(audits[0].name, "O'Brien's list");
    // The over-long and the blank name were refused with their reasons.
    ASSERT_EQ(boxes_.Calls().size(), 2u);
    EXPECT_STREQ(boxes_.Calls()[0].text, "The value can hold at most 50 characters.  You have entered 51 characters.");
    EXPECT_STREQ(boxes_.Calls()[1].text,
                 "The string must be at least 1 characters in length.  You have entered 0 characters.");
}

TEST_F(ReportListWindow, refreshReadsThePrivilegesAfresh)
{
    ASSERT_TRUE(Item("No output").IsOk());
    EXPECT_EQ(view_->GetPrivilegeMap().at(kReportNoOutput), 255);
    // An administrator hides the report from group 7.
    ASSERT_EQ(RunSql(client_.pool(), "INSERT INTO SonvUserConfig.dbo.ReportPrivilegeMap (ReportPointer, "
                                     "AdminGroupPointer, PrivilegeMask, P_Site) VALUES (16, 7, 0, 1)"),
              1);
    // Refresh as the window menu and F5 send it.
    wxCommandEvent refresh(wxEVT_MENU, WxMenuIdOfCommand(ID_REPORT_REFRESH));
    // The handler does its work before this call returns, so the tree and the map can be checked
    // at once, without pumping events.
    view_->ProcessEvent(refresh);
    EXPECT_FALSE(Item("No output").IsOk());
    EXPECT_EQ(view_->GetPrivilegeMap().count(kReportNoOutput), 0u);
    // The full tree has 17 children, Audit Access included; hiding one report leaves 16.
    EXPECT_EQ(Children().size(), 16u);
}

TEST_F(ReportListWindow, propertiesLocksBeforeItReadsAndUpdatesTheItem)
{
    ReportListClient other;
    ASSERT_TRUE(other.Connect(*server_));
    int modes = -1;
    // Stands in for the report sheet: it notes the mode, and in modify mode it plays a user who
    // renames the report and presses OK.
    ctx_.runReportSheet = [&](_ReportFixedRecord* report, _SiteFixedRecord* site, int mode) {
        modes = mode;
        if (mode != REPORT_SHEET_MODIFY) return IDCANCEL;
        // The lock is held while the sheet is open.
        char text[120] = {};
        EXPECT_EQ(other.rpc()->LockGenericObject(0, report->UniqueId, 1, text, sizeof text), -241);
        EXPECT_STREQ(report->Name, "All Open");
        EXPECT_STREQ(site->Name, "Main Hospital");
        // Written into the record that the view passed in; after IDOK the item takes its new text
        // from there.
        std::strcpy(report->Name, "All Open Jobs");
        // OK is answered only if the update touched exactly one row, so the tree cannot show a
        // name that the database does not hold.
        return RenameReportRecord(client_.pool(), report->UniqueId, report->Name) == 1 ? IDOK : IDCANCEL;
    };
    Select("All Open");
    view_->OnReportProperties();
    EXPECT_EQ(modes, REPORT_SHEET_MODIFY);
    EXPECT_TRUE(Item("All Open Jobs").IsOk());
    // The update replaces the name but keeps the rights stored with the item.
    EXPECT_EQ(view_->ItemOf(Item("All Open Jobs"))->mask, 255);
    char text[120] = {};
    EXPECT_EQ(other.rpc()->LockGenericObject(0, 2, 1, text, sizeof text), 0);  // unlocked again

    Select("View only");
    view_->OnReportViewOnly();
    EXPECT_EQ(modes, REPORT_SHEET_VIEW_ONLY);
    const std::vector<AuditRow> audits = ReportAudits(client_.pool());
    // The view-only run is audited as viewed although its sheet answered IDCANCEL, so that entry
    // does not depend on how the sheet was closed.
    ASSERT_EQ(audits.size(), 2u);
    EXPECT_EQ(audits[0].event, int32_t(REPORT_AUDIT_CHANGED));
    EXPECT_EQ(audits[0].name, "All Open Jobs");
    EXPECT_EQ(audits[1].event, int32_t(REPORT_AUDIT_VIEWED));
    EXPECT_EQ(audits[1].name, "View only");
    other.Disconnect();
}

TEST_F(ReportListWindow, newAndQuickReportStartAtTheSiteOfTheSelection)
{
    std::vector<int> modes;
    ctx_.runReportSheet = [&](_ReportFixedRecord* report, _SiteFixedRecord* site, int mode) {
        // Both sheets must start with the site filled in, once with a report selected and once
        // with the root.
        modes.push_back(mode);
        EXPECT_EQ(report->P_Site, 1);
        EXPECT_STREQ(site->Name, "Main Hospital");
        if (mode == REPORT_SHEET_QUICK) {
            EXPECT_STREQ(report->Name, "Quick Report");
            return IDOK;
        }
        // The stand-in keeps the new report in the tree only.
        std::strcpy(report->Name, "Fresh report");
        report->UniqueId = 990;
        return IDOK;
    };
    std::vector<std::string> opened;
    ctx_.openJobList = [&](const _ReportFixedRecord& r, bool once) {
        EXPECT_TRUE(once);
        opened.push_back(r.Name);
    };
    Select("All Ready");
    view_->OnNewReport();
    Select("");
    view_->OnQuickReport();
    EXPECT_EQ(modes, (std::vector<int>{REPORT_SHEET_NEW, REPORT_SHEET_QUICK}));
    ASSERT_TRUE(Item("Fresh report").IsOk());
    EXPECT_EQ(view_->ItemOf(Item("Fresh report"))->report.UniqueId, 990);
    // No privilege row exists for the new report, yet its item gets full rights at once.
    EXPECT_EQ(view_->ItemOf(Item("Fresh report"))->mask, REPORT_PRIVILEGE_FULL);
    // OK in the quick sheet opens a job list, with the once flag set, while OK in the new sheet
    // only adds an item.
    EXPECT_EQ(opened, (std::vector<std::string>{"Quick Report"}));
    const std::vector<AuditRow> audits = ReportAudits(client_.pool());
    // The quick report is neither kept in the tree nor audited; the one entry belongs to the new
    // report.
    ASSERT_EQ(audits.size(), 1u);
    EXPECT_EQ(audits[0].event, int32_t(REPORT_AUDIT_NEW));
    EXPECT_EQ(audits[0].name, "Fresh report");

    // Without a sheet to run neither starts.
    modes.clear();
    // A command can be called without going through its greyed menu entry, so it has to check for
    // the sheet itself. It then ends quietly, without a box.
    ctx_.runReportSheet = nullptr;
    view_->OnNewReport();
    view_->OnQuickReport();
    EXPECT_TRUE(modes.empty());
    EXPECT_TRUE(boxes_.Calls().empty());
}

// The server fails the privilege delete of report 15.
class ReportListWindowFaults : public ReportListWindow {
protected:
    // Hides the base fixture's function of the same name, so this suite runs against a server of
    // its own and the fault does not reach the other tests.
    static void SetUpTestSuite()
    {
        // The fault picks its statement by text, so a change in how the program writes this
        // DELETE, blanks included, may leave the fault without a match.
        StartServer("zav-reportlist-gui-faults-",
                    {"--db-fault", "DELETE FROM SonvUserConfig.dbo.ReportPrivilegeMap  WHERE  ReportPointer = 15 "});
    }
};

TEST_F(ReportListWindowFaults, aFailedPrivilegeDeleteKeepsTheReportWhole)
{
    Select("View only");
    boxes_.QueueAnswer(IDYES);
    view_->OnDeleteReport();
    const auto calls = boxes_.Calls();
    // The question and then one error box, which gives the kind of object and, in brackets, its
    // name.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_NE(calls[1].text.str().find("'Report' [View only], <"), std::string::npos) << calls[1].text.str();
    EXPECT_TRUE(Item("View only").IsOk());
    EXPECT_EQ(ReportName(client_.pool(), kReportViewOnly), "View only");
    // The privilege row has to survive along with the record: a report that lost its row would be
    // left with different rights.
    EXPECT_EQ(PrivilegeRowCount(client_.pool(), kReportViewOnly), 1);
    const std::vector<AuditRow> audits = ReportAudits(client_.pool());
    // The delete failed, yet a deleted entry was written. The entry records the attempt and is no
    // proof that the report is gone.
    ASSERT_EQ(audits.size(), 1u);
    EXPECT_EQ(audits[0].event, int32_t(REPORT_AUDIT_DELETED));
}
