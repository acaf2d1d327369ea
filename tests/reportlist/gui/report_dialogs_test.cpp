// The report privilege dialogs and the site chooser on a display, against
// the demonstration world's groups and sites.
#include "support/reportlist_gui_support.h"
#include "support/owned_privilege_list.h"

#include "joblist/admin_groups_dlg.h"
#include "joblist/group_privileges_dlg.h"
#include "joblist/report_list_texts.h"
#include "joblist/site_selection_dlg.h"
#include "ui/wx_list_ctrl.h"
#include "ui/wx_small_controls.h"

#include <wx/checkbox.h>

#include <algorithm>

namespace {

// Drives the two privilege dialogs and the site chooser the way a user would and checks what they
// leave in the caller's list or text. DoModal blocks, so each test first arms a callback through
// WhenDialogOf; the callback clicks, copies what it sees into locals and has to end the dialog
// itself. The checks on those locals follow once DoModal has returned. Message boxes are recorded
// in boxes_, and an answer must be queued there before the click that asks for it.
std::vector<std::string> Rows(CKPXListCtrl* list)
{
    std::vector<std::string> out;
    for (int r = 0; r < list->GetCount(); ++r) {
        std::string row;
        // Five columns: the group's name and four marks. The bar goes before each column but the
        // first, so empty cells stay countable: Physicians with Modify alone gives
        // "Physicians||Yes||".
        for (int c = 0; c < 5; ++c) {
            CString t;
            list->GetItemText(r, c, t);
            row += (c ? "|" : "") + t.str();
        }
        out.push_back(row);
    }
    return out;
}

// Keeps the combo's own order, so a comparison with the result checks the order of the entries as
// well as their names.
std::vector<std::string> ComboTexts(CKPXComboBox* combo)
{
    std::vector<std::string> out;
    for (unsigned i = 0; i < combo->GetCount(); ++i) out.push_back(combo->GetString(i).utf8_string());
    return out;
}

}  // namespace

using ReportDialogs = ReportListGuiTest;

TEST_F(ReportDialogs, deletingTheOnlyModifyRightOrEveryoneIsRefused)
{
    OwnedPrivilegeList l;
    // The entry with group id 0 is the one whose row reads "Everyone". Two entries hold Modify at
    // the start, so the rule about the last Modify right does not apply until the mask of entry 0
    // is changed below.
    l.list = {PrivilegeEntry(0, REPORT_PRIVILEGE_EXECUTE | REPORT_PRIVILEGE_MODIFY, ""),
              PrivilegeEntry(kPhysicians, REPORT_PRIVILEGE_MODIFY, "Physicians"),
              PrivilegeEntry(9, REPORT_PRIVILEGE_VIEW, "Transcription")};
    CAdminGroupsDlg dlg(&l.list, 1, 1, nullptr);
    std::vector<std::string> rows, afterEveryone, afterOnly;
    size_t boxesAfterEveryone = 0;
    WhenDialogOf<CAdminGroupsDlg>::Arm([&](CAdminGroupsDlg* d) {
        rows = Rows(d->GetList());
        EXPECT_EQ(d->GetList()->GetCurSel(), 2);  // the last row added is current
        EXPECT_TRUE(SaveScreenshot(d, "reportlist_admin_groups"));
        // "Everyone" is refused before any question, even with Modify.
        d->GetList()->SetCurSel(0);
        ClickButton(d, IDC_GROUP_DELETE);
        boxesAfterEveryone = boxes_.Calls().size();
        // The Transcription row may go; afterwards Physicians is the only
        // Modify right beside Everyone ... which cannot go; drop Everyone's
        // Modify to test the rule on Physicians.
        boxes_.QueueAnswer(IDYES);
        d->GetList()->SetCurSel(2);
        ClickButton(d, IDC_GROUP_DELETE);
        // Changes the entry while the dialog is open. The dialog's rule reads the shared entries
        // and so sees the new mask, but the row is not drawn again: afterOnly still shows
        // "Everyone|Yes|Yes||" although only Execute is left.
        l.list[0]->mask = REPORT_PRIVILEGE_EXECUTE;
        boxes_.QueueAnswer(IDYES);
        d->GetList()->SetCurSel(1);
        ClickButton(d, IDC_GROUP_DELETE);
        afterOnly = Rows(d->GetList());
        ClickButton(d, IDCANCEL);
    });
    dlg.DoModal();
    EXPECT_EQ(rows, (std::vector<std::string>{"Everyone|Yes|Yes||", "Physicians||Yes||", "Transcription|||Yes|"}));
    // Guards the indexing up to 3. The boxes come in this order: the refusal for Everyone, the
    // question for Transcription, the question for Physicians, then the refusal for Physicians.
    // The rule about the last Modify right is thus applied after the user has said yes.
    ASSERT_GE(boxes_.Calls().size(), 4u);
    EXPECT_EQ(boxesAfterEveryone, 1u);
    EXPECT_EQ(boxes_.Calls()[0].text.str(), "You cannot delete the 'Everyone' permission group.");
    EXPECT_EQ(boxes_.Calls()[1].text.str(), "Are you sure you wish to delete this administration group?");
    EXPECT_EQ(boxes_.Calls()[3].text.str(), "At least one group must be allowed to modify the report.");
    // The dialog was left with Cancel, yet Transcription is gone from the caller's list: a delete
    // acts on that list at once and Cancel does not bring the entry back.
    ASSERT_EQ(l.list.size(), 2u);
    EXPECT_EQ(l.list[1]->groupId, uint32_t(kPhysicians));
    EXPECT_EQ(afterOnly, (std::vector<std::string>{"Everyone|Yes|Yes||", "Physicians||Yes||"}));
}

TEST_F(ReportDialogs, modifyReturnsUntilSomeGroupMayModify)
{
    OwnedPrivilegeList l;
    l.list = {PrivilegeEntry(kPhysicians, REPORT_PRIVILEGE_MODIFY, "Physicians")};
    CAdminGroupsDlg dlg(&l.list, 0, 1, nullptr);
    int privilegeRuns = 0;
    std::vector<std::string> finalRows;
    WhenDialogOf<CAdminGroupsDlg>::Arm([&](CAdminGroupsDlg* groups) {
        // First run: Modify taken away, OK; second run: Cancel (the loop
        // goes on); third run: Modify given back.
        WhenDialogOf<CGroupPrivilegesDlg>::Arm([&](CGroupPrivilegesDlg* p) {
            ++privilegeRuns;
            // Modify changes the rights of the chosen group, not which group it is, so the combo
            // holds that one name and is locked.
            EXPECT_FALSE(p->GetGroups()->IsEnabled());
            EXPECT_EQ(ComboTexts(p->GetGroups()), (std::vector<std::string>{"Physicians"}));
            static_cast<wxCheckBox*>(p->FindWindow(IDC_PRIV_MODIFY))->SetValue(false);
            static_cast<wxCheckBox*>(p->FindWindow(IDC_PRIV_EXECUTE))->SetValue(true);
            // Armed before the click on OK, because the refused OK opens the dialog again straight
            // away and that run must already find its own callback.
            WhenDialogOf<CGroupPrivilegesDlg>::Arm([&](CGroupPrivilegesDlg* p2) {
                ++privilegeRuns;
                WhenDialogOf<CGroupPrivilegesDlg>::Arm([&](CGroupPrivilegesDlg* p3) {
                    ++privilegeRuns;
                    static_cast<wxCheckBox*>(p3->FindWindow(IDC_PRIV_MODIFY))->SetValue(true);
                    ClickButton(p3, IDOK);
                });
                ClickButton(p2, IDCANCEL);
            });
            ClickButton(p, IDOK);
        });
        groups->GetList()->SetCurSel(0);
        // This click returns only after all three runs of the inner dialog, so the rows read next
        // are the final ones.
        ClickButton(groups, IDC_GROUP_MODIFY);
        finalRows = Rows(groups->GetList());
        ClickButton(groups, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(privilegeRuns, 3);
    // Execute was ticked in the first run only and is still set here. The refused OK therefore
    // kept its choices, and neither the cancelled second run nor the third one took them back.
    EXPECT_EQ(l.list[0]->mask, REPORT_PRIVILEGE_EXECUTE | REPORT_PRIVILEGE_MODIFY);
    EXPECT_EQ(finalRows, (std::vector<std::string>{"Physicians|Yes|Yes||"}));
    // One validity box per failed test: after the first OK and after Cancel.
    size_t validity = 0;
    for (const MessageBoxCall& c : boxes_.Calls())
        validity += c.text.str() == "At least one group must be allowed to modify the report.";
    EXPECT_EQ(validity, 2u);
}

TEST_F(ReportDialogs, newOffersTheSitesSharedGroupsNotYetListed)
{
    OwnedPrivilegeList l;
    // Group 0 keeps its Modify right throughout, so the list still has a group that may modify
    // when the added one gets View alone.
    l.list = {PrivilegeEntry(0, REPORT_PRIVILEGE_MODIFY, "")};
    CAdminGroupsDlg dlg(&l.list, 0, 1, nullptr);
    std::vector<std::string> offered;
    WhenDialogOf<CAdminGroupsDlg>::Arm([&](CAdminGroupsDlg* groups) {
        WhenDialogOf<CGroupPrivilegesDlg>::Arm([&](CGroupPrivilegesDlg* p) {
            offered = ComboTexts(p->GetGroups());
            EXPECT_TRUE(SaveScreenshot(p, "reportlist_group_privileges"));
            const int at = p->GetGroups()->FindString("Radiology Night Team");
            ASSERT_NE(at, wxNOT_FOUND);
            p->GetGroups()->SetSelection(at);
            static_cast<wxCheckBox*>(p->FindWindow(IDC_PRIV_VIEW))->SetValue(true);
            ClickButton(p, IDOK);
        });
        ClickButton(groups, IDC_GROUP_NEW);
        ClickButton(groups, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // Not "Everyone" again, not the personal group, not site 3's group.
    EXPECT_EQ(offered, (std::vector<std::string>{"Administrators", "Supervisors", "Reviewers", "Records", "Quality",
                                                 "Guests", "Physicians", "Residents", "Transcription",
                                                 "Radiology Night Team"}));
    // The new entry is appended after the existing one, with the id and the name of the group
    // chosen in the combo.
    ASSERT_EQ(l.list.size(), 2u);
    EXPECT_STREQ(l.list[1]->groupName, "Radiology Night Team");
    EXPECT_EQ(l.list[1]->groupId, 11u);
    EXPECT_EQ(l.list[1]->mask, REPORT_PRIVILEGE_VIEW);
}

TEST_F(ReportDialogs, newWithEveryGroupListedSaysSo)
{
    OwnedPrivilegeList l;
    // All twelve entries bear the same name "G", so the dialog can only recognise a group as
    // already listed by its id.
    for (uint32_t g = 1; g <= 12; ++g) l.list.push_back(PrivilegeEntry(g, REPORT_PRIVILEGE_MODIFY, "G"));
    CAdminGroupsDlg dlg(&l.list, 1, 1, nullptr);
    WhenDialogOf<CAdminGroupsDlg>::Arm([&](CAdminGroupsDlg* groups) {
        ClickButton(groups, IDC_GROUP_NEW);
        ClickButton(groups, IDCANCEL);
    });
    dlg.DoModal();
    // A single box means that the command ended with this message; no question or second notice
    // followed it.
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_EQ(boxes_.Calls()[0].text.str(), "All groups are displayed.");
    EXPECT_EQ(l.list.size(), 12u);
}

TEST_F(ReportDialogs, viewModeShowsTheListOnly)
{
    OwnedPrivilegeList l;
    l.list = {PrivilegeEntry(kPhysicians, REPORT_PRIVILEGE_MODIFY, "Physicians")};
    CAdminGroupsDlg dlg(&l.list, 2, 1, nullptr);
    std::vector<bool> enabled;
    // Starts as true, so that a callback that never runs fails the check at the end instead of
    // passing it.
    bool privilegesOk = true;
    WhenDialogOf<CAdminGroupsDlg>::Arm([&](CAdminGroupsDlg* groups) {
        for (int id : {IDC_GROUP_NEW, IDC_GROUP_MODIFY, IDC_GROUP_DELETE, int(IDOK)})
            enabled.push_back(groups->FindWindow(id)->IsEnabled());
        // A double-click reaches the dialog as an event of its own and does not pass through the
        // disabled Modify button, so view mode has to hold it off separately.
        wxListEvent activate(wxEVT_LIST_ITEM_ACTIVATED, IDC_GROUP_LIST);
        activate.SetEventObject(groups->GetList());
        groups->GetList()->GetEventHandler()->ProcessEvent(activate);  // nothing opens
        WhenDialogOf<CGroupPrivilegesDlg>::Arm([&](CGroupPrivilegesDlg* p) {
            privilegesOk = p->FindWindow(IDOK)->IsEnabled();
            ClickButton(p, IDCANCEL);
        });
        // The list opens no inner dialog in view mode, so the test builds one itself with the same
        // mode, 2. Its OK is disabled too, which is why the callback leaves by Cancel.
        CGroupPrivilegesDlg view(2, l.list[0], &l.list, 1, groups);
        view.DoModal();
        ClickButton(groups, IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(enabled, (std::vector<bool>{false, false, false, false}));
    EXPECT_FALSE(privilegesOk);
}

namespace {

// What one run of the chooser showed and left behind. The dialog works on text through a pointer,
// so it holds the incoming ids first and the outcome afterwards.
struct SiteRun {
    std::vector<std::string> items;  // "name=id*" when checked
    int result = 0;
    CString text;
};

}  // namespace

class SiteChooser : public ReportListGuiTest {
protected:
    // Opens the chooser for the governing site on the text, checks the
    // listed names (when given) and presses OK.
    SiteRun Run(int32_t governingId, const char* text, std::vector<std::string> tick = {}, int limit = -1,
                const char* shot = nullptr)
    {
        SiteRun run;
        _SiteFixedRecord governing;
        // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a function
        // that returns a SiteRun cannot do.
        EXPECT_EQ(ReadSiteRecord(client_.pool(), governingId, &governing), 0);
        run.text = text;
        CSiteSelectionDlg dlg(client_.pool(), &run.text, &governing, limit, nullptr);
        WhenDialogOf<CSiteSelectionDlg>::Arm([&](CSiteSelectionDlg* d) {
            CKPXCheckListBox* list = d->GetList();
            // Read before anything is ticked, so a star shows what the incoming text alone had
            // checked.
            for (unsigned i = 0; i < list->GetCount(); ++i)
                run.items.push_back(list->GetString(i).utf8_string() + "=" +
                                    std::to_string(list->GetEntryData(int(i))) + (list->IsChecked(i) ? "*" : ""));
            if (shot) {
                EXPECT_TRUE(SaveScreenshot(d, shot));
            }
            // Ticks by name, so a name that two sites share would tick both of them.
            for (const std::string& name : tick)
                for (unsigned i = 0; i < list->GetCount(); ++i)
                    if (list->GetString(i).utf8_string() == name) list->Check(i, true);
            ClickButton(d, IDOK);
            // Without this Cancel a refused OK would leave DoModal waiting. It also makes the
            // refusal visible to the caller, as result is then IDCANCEL.
            if (d->IsModal()) ClickButton(d, IDCANCEL);  // OK was refused
        });
        run.result = dlg.DoModal();
        return run;
    }
};

TEST_F(SiteChooser, everySiteForASiteThatSeesAll)
{
    const SiteRun run = Run(1, "=3,17", {}, -1, "reportlist_site_selection");
    // Sorted by name; two sites named alike stay apart by id (in either
    // order); 17 is no site.
    std::vector<std::string> items = run.items;
    // The sort below reaches positions 4 and 5, the two North Clinic entries, so the size has to
    // be certain first.
    ASSERT_EQ(items.size(), 8u);
    std::sort(items.begin() + 4, items.begin() + 6);
    EXPECT_EQ(items, (std::vector<std::string>{"<Default>=2", "East Annex=6", "Island Clinic=7", "Main Hospital=1",
                                                   "North Clinic=3*", "North Clinic=5", "South Clinic=4",
                                                   "West Clinic=8"}));
    EXPECT_EQ(run.result, IDOK);
    EXPECT_STREQ(run.text, "3");
    // The result follows the list's order, not the incoming text's.
    const SiteRun two = Run(1, "4,1");
    // Main Hospital (1) stands before South Clinic (4) in the list, so "4,1" comes back as "1,4".
    EXPECT_STREQ(two.text, "1,4");
}

TEST_F(SiteChooser, listedSitesItselfOrNone)
{
    // Site 3 is offered two other sites and does not appear in its own list, while site 4 below
    // gets itself alone.
    EXPECT_EQ(Run(3, "1").items, (std::vector<std::string>{"Main Hospital=1*", "South Clinic=4"}));
    const SiteRun alone = Run(4, "3,4");
    EXPECT_EQ(alone.items, (std::vector<std::string>{"South Clinic=4*"}));
    EXPECT_STREQ(alone.text, "4");  // 3 is outside its visibility
    const SiteRun none = Run(6, "1");
    EXPECT_TRUE(none.items.empty());
    // With nothing to tick OK is still accepted, and the incoming "1" is dropped.
    EXPECT_EQ(none.result, IDOK);
    EXPECT_STREQ(none.text, "");
}

TEST_F(SiteChooser, aResultLongerThanTheLimitIsRefused)
{
    // The limit counts characters of the resulting text, not sites: the two ticks give "1,4",
    // three characters against a limit of 2. The caller's text keeps its old value after the
    // refusal.
    const SiteRun run = Run(1, "", {"Main Hospital", "South Clinic"}, 2);
    EXPECT_EQ(run.result, IDCANCEL);
    EXPECT_STREQ(run.text, "");
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_EQ(boxes_.Calls()[0].text.str(), "Too many sites have been selected.");
}
