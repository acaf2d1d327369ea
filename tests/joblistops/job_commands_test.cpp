// The job commands' run over a small list host against the test server's
// demonstration world: lines and counts, the override question, Delete's
// row search, Cancel between jobs, the dialogs that end a command, the
// rows redrawn from the job as the server left it, the sticky note in the
// SQL table, and the enabling rules.
#include "support/loaded_rights.h"
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <utility>

#include "support/command_host.h"
#include "support/ops_support.h"

#include "common/tmv_error.h"
#include "joblist/job_list_menu.h"
#include "ui/sonvale_security.h"

namespace {

// Runs the job commands over host_, a scripted job list, and checks both what the host recorded
// and what the server's tables hold afterwards. A test takes real jobs from the server, adds them
// to host_ as selected rows, sets the answers its dialogs will give, and calls one command. The
// command runs to its end within that call, so answers must be in place before it. Questions, the
// status window and redrawn cells are then read back from host_, and the outcome from SQL. The
// tests without the fixture check the enabling rules, the column masks and the menu table.
class Commands : public JobOpsTest {
protected:
    // The commands work on this same host_, so answers changed after Make() still count, and
    // everything the commands record can be read back from it.
    JobCommands Make() { return JobCommands(host_, manager_, pool()); }
    // Counts rows rather than testing for one, so a replaced note that left a second row behind
    // would show up as 2.
    long Notes(DWORD id)
    {
        return Scalar("SELECT COUNT(*) FROM SonvOnline.dbo.StickyNote WHERE JobId = " + std::to_string(id));
    }
    CommandHost host_;
};

// A failing job does not stop the run: the third job is still changed, and progress counts
// failures too, 2 + 1 = 3.
TEST_F(Commands, threeJobsWithTheMiddleOneFailing)
{
    const DWORD first = TakeJob(JOB_STATUS_OPEN), third = TakeJob(JOB_STATUS_OPEN);
    host_.Add(first, JOB_STATUS_OPEN);
    host_.Add(kFailOpenJob, JOB_STATUS_OPEN);
    host_.Add(third, JOB_STATUS_OPEN);
    JobCommands commands = Make();
    commands.OnJobMarkReady();
    ASSERT_EQ(host_.confirmations.size(), 1u);
    EXPECT_EQ(host_.confirmations[0], "Are you sure that you wish to make 3 jobs ready?");
    ASSERT_NE(host_.window, nullptr);
    EXPECT_EQ(host_.window->Successes(), 2);
    EXPECT_EQ(host_.window->Failures(), 1);
    EXPECT_EQ(host_.window->Progress(), 3);
    EXPECT_EQ(host_.window->TotalText(), "3");
    EXPECT_TRUE(host_.window->OkEnabled());
    ASSERT_EQ(host_.window->FailureLines().size(), 1u);
    // A failure line starts with the job id and ends with the code in brackets after the text.
    EXPECT_EQ(std::string(host_.window->FailureLines()[0].GetString()),
              std::to_string(kFailOpenJob) + " [Error: " + CTMVError::GetErrorMessage(-1).GetString() + " (-1)]");
    EXPECT_EQ(StatusOf(first), JOB_STATUS_READY);
    EXPECT_EQ(StatusOf(kFailOpenJob), JOB_STATUS_OPEN);
    EXPECT_EQ(StatusOf(third), JOB_STATUS_READY);
    // The row's own status moves only for a job that succeeded; the failed row keeps Open, in step
    // with the server.
    EXPECT_EQ(host_.rows[0].index, JOB_STATUS_READY);
    EXPECT_EQ(host_.rows[1].index, JOB_STATUS_OPEN);
    // Cell 1 is the Status column. The failed row must have no such cell at all, which shows it
    // was not redrawn, not merely redrawn with the old status.
    EXPECT_EQ(host_.rows[0].cells[1], "S0");
    EXPECT_EQ(host_.rows[1].cells.count(1), 0u);
    // The list is redrawn once for the whole run, not once per job.
    EXPECT_EQ(host_.redrawAll, 1);
}

TEST_F(Commands, theRisOverrideAnsweredYesAndNo)
{
    host_.Add(kRisOverrideOpenJob, JOB_STATUS_OPEN);
    host_.Add(kRisOverrideOpenJob2, JOB_STATUS_OPEN);
    // Answers are used up in the order the questions come: Yes for the first job, No for the
    // second.
    host_.overrideAnswers = {IDYES, IDNO};
    JobCommands commands = Make();
    commands.OnJobMarkReady();
    ASSERT_EQ(host_.overrideQuestions.size(), 2u);
    const std::string id = std::to_string(kRisOverrideOpenJob);
    // Title and text are recorded as one string with '|' between them, so a single comparison
    // covers both.
    EXPECT_EQ(host_.overrideQuestions[0],
              "Override RIS error for Job " + id + "|Voice Error -86 (" + CTMVError::GetErrorMessage(-86).GetString() +
                  ") has occured.  This error will prevent job " +
                  id + " from being Marked Ready.  If you wish to override this error and continue with the operation, "
                       "choose 'Yes'.  If you do continue, the job will be Marked Ready, but the RIS system may not be "
                       "notified of this modification.  This may result in additional RIS errors.  If you do not want "
                       "to continue, choose 'No', correct the cause of the error and then retry this operation.");
    // Yes lets the change through and counts as a success. No leaves the job Open, and its failure
    // line carries the -86 that raised the question.
    EXPECT_EQ(StatusOf(kRisOverrideOpenJob), JOB_STATUS_READY);
    EXPECT_EQ(StatusOf(kRisOverrideOpenJob2), JOB_STATUS_OPEN);
    EXPECT_EQ(host_.window->Successes(), 1);
    ASSERT_EQ(host_.window->FailureLines().size(), 1u);
    EXPECT_EQ(std::string(host_.window->FailureLines()[0].GetString()), std::to_string(kRisOverrideOpenJob2) + " [Error: " +
                                                   CTMVError::GetErrorMessage(-86).GetString() + " (-86)]");
    // With a RIS status the first sentence names it.
    EXPECT_EQ(std::string(RisOverrideText(7, -86, 19, "Marked Open").GetString()).substr(0, 36),
              "RIS interface error 19 has occured. ");
}

// Rows vanish while the run goes on, so a row number noted at the start goes stale. Once ids[1] is
// gone, ids[2] sits at 1 and ids[4] at 3; once ids[2] is gone, ids[4] sits at 2. The right rows go
// only if each is found again by its job.
TEST_F(Commands, deleteOfRowsTwoThreeAndFive)
{
    DWORD ids[5];
    for (int i = 0; i < 5; ++i) {
        ids[i] = TakeJob(JOB_STATUS_TRANSFERRED);
        // The last argument selects the row. The test's name counts rows from one, the indexes
        // here from zero.
        host_.Add(ids[i], JOB_STATUS_TRANSFERRED, i == 1 || i == 2 || i == 4);
    }
    JobCommands commands = Make();
    commands.OnJobDelete();
    EXPECT_EQ(host_.confirmations.at(0), "Are you sure that you wish to delete 3 jobs?  Deleting jobs will remove audio "
                                         "and job records and is an unrecoverable action!");
    ASSERT_EQ(host_.rows.size(), 2u);
    // The two unselected rows close up and keep their order, so ids[3] is now at index 1.
    EXPECT_EQ(host_.rows[0].id, ids[0]);
    EXPECT_EQ(host_.rows[1].id, ids[3]);
    for (int i : {1, 2, 4}) EXPECT_FALSE(Exists(ids[i]));
    EXPECT_TRUE(Exists(ids[0]));
    EXPECT_EQ(host_.window->Successes(), 3);
}

TEST_F(Commands, cancelDuringTheSecondOfFiveJobs)
{
    DWORD ids[5];
    for (DWORD& id : ids) {
        id = TakeJob(JOB_STATUS_READY);
        host_.Add(id, JOB_STATUS_READY);
    }
    host_.pressAfter = 2;  // pressed while job 2 runs, taken before job 3
    JobCommands commands = Make();
    commands.OnJobMarkTransferred();
    // Jobs already done stay done: indexes 0 to 2 are Transferred and count as successes, while 3
    // and 4 were never started and remain Ready.
    EXPECT_EQ(host_.window->Successes(), 3);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(StatusOf(ids[i]), i < 3 ? JOB_STATUS_TRANSFERRED : JOB_STATUS_READY) << i;
    // A cancelled run leaves the window open for reading: OK becomes available and Cancel goes
    // off, since nothing is left to stop.
    EXPECT_TRUE(host_.window->Cancelled());
    EXPECT_TRUE(host_.window->OkEnabled());
    EXPECT_FALSE(host_.window->CancelEnabled());
}

// A refused dialog or question must end the command before the run starts. The count of status
// windows staying at 0 shows that, and the job's unchanged status confirms it.
TEST_F(Commands, dialogsAndConfirmationsThatEndACommand)
{
    const DWORD id = TakeJob(JOB_STATUS_READY);
    host_.Add(id, JOB_STATUS_READY);
    JobCommands commands = Make();
    host_.chooserOk = false;
    commands.OnJobAssign();
    host_.priorityOk = false;
    // The chooser is accepted again so that the refused priority dialog alone can end this
    // command.
    host_.chooserOk = true;
    commands.OnJobAssignPriorityNote();
    // One No for each of the two commands that follow.
    host_.confirmAnswers = {IDNO, IDNO};
    commands.OnJobMarkTransferred();
    commands.OnJobMarkInterrupted();
    EXPECT_EQ(host_.statusWindows, 0);
    EXPECT_EQ(StatusOf(id), JOB_STATUS_READY);

    // No selection: -207, and nothing more.
    host_.rows[0].selected = false;
    commands.OnJobMarkReady();
    // One box in the whole test also shows that the cancelled dialogs above put up none.
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_NE(std::string(boxes_.Calls()[0].text.GetString()).find(CTMVError::GetErrorMessage(-207).GetString()),
              std::string::npos);
    EXPECT_EQ(host_.statusWindows, 0);
}

// The first command gives the chosen worker an interrupted job, which is the very state that must
// block the second command for the same worker and site.
TEST_F(Commands, markInterruptedChecksTheTranscriptionistFirst)
{
    const DWORD first = TakeJob(JOB_STATUS_READY), second = TakeJob(JOB_STATUS_READY);
    host_.chosenUser = "cmd-worker";
    host_.chosenSite = 2;
    host_.Add(first, JOB_STATUS_READY);
    JobCommands commands = Make();
    commands.OnJobMarkInterrupted();
    EXPECT_EQ(StatusOf(first), JOB_STATUS_INTERRUPTED);
    EXPECT_EQ(host_.rows[0].cells[20], "t20");  // the transcribing machine redrawn
    ASSERT_EQ(host_.statusWindows, 1);

    // Reuses the row for another selected Ready job with no cells; the chosen user and site stay
    // as they were.
    host_.rows[0] = {second, JOB_STATUS_READY, true, {}};
    commands.OnJobMarkInterrupted();
    EXPECT_EQ(StatusOf(second), JOB_STATUS_READY);
    // Still the one window of the first command: the check refuses before a run begins, so the
    // message comes as a box and not as a failure line.
    EXPECT_EQ(host_.statusWindows, 1);
    ASSERT_EQ(boxes_.Calls().size(), 1u);
    EXPECT_EQ(boxes_.Calls()[0].text,
              "That transcriptionist already has an interrupted job and cannot be given another.");
    EXPECT_EQ(boxes_.Calls()[0].caption, "Error");
}

TEST_F(Commands, rowsAreRedrawnFromTheJobAsTheServerLeftIt)
{
    const DWORD special = TakeJob(JOB_STATUS_SPECIAL_ASSIGNED), ready = TakeJob(JOB_STATUS_READY);
    host_.Add(special, JOB_STATUS_SPECIAL_ASSIGNED);
    // Old text is planted so that the empty cell expected below proves the column was rewritten;
    // without it, a column never touched would look the same.
    host_.rows[0].cells[14] = "old worker";
    JobCommands commands = Make();
    commands.OnJobMarkReady();
    EXPECT_EQ(host_.rows[0].cells[1], "S0");
    EXPECT_EQ(host_.rows[0].cells[14], "");

    // Replacing the row also drops its cells, so those checked next were written by the
    // assignment.
    host_.rows[0] = {ready, JOB_STATUS_READY, true, {}};
    host_.chosenUser = "asmith";
    commands.OnJobAssign();
    EXPECT_EQ(StatusOf(ready), JOB_STATUS_SPECIAL_ASSIGNED);
    EXPECT_EQ(host_.rows[0].cells[1], "S6");
    EXPECT_EQ(host_.rows[0].cells[14], "asmith");
    EXPECT_EQ(host_.rows[0].cells[49], "t49");  // the Flags re-read succeeded

    // Mark Open on a reviewed job: the line of the reviewed status.
    const DWORD reviewed = TakeJob(JOB_STATUS_READY, false, true);
    host_.rows[0] = {reviewed, JOB_STATUS_READY, true, {}};
    commands.OnJobMarkOpen();
    ASSERT_EQ(host_.window->FailureLines().size(), 1u);
    // Here the code stands before the text, as "[Error -275: ...]", unlike the "[Error: ... (-1)]"
    // form used for the failures in the tests above.
    EXPECT_EQ(std::string(host_.window->FailureLines()[0].GetString()), std::to_string(reviewed) + " [Error -275: " +
                                                   CTMVError::GetErrorMessage(-275).GetString() + "]");
}

TEST_F(Commands, assignWithPriorityAndNote)
{
    const DWORD id = TakeJob(JOB_STATUS_READY);
    host_.Add(id, JOB_STATUS_READY);
    host_.priority = 9;
    host_.priorityNote = "Urgent: call the ward";
    JobCommands commands = Make();
    commands.OnJobAssignPriorityNote();
    EXPECT_EQ(StatusOf(id), JOB_STATUS_SPECIAL_ASSIGNED);
    EXPECT_EQ(host_.rows[0].cells[1], "S6");
    // The priority is read from the job's SQL row, so the check does not rest on what the list
    // shows.
    EXPECT_EQ(Scalar("SELECT Priority FROM SonvOnline.dbo.Aud_Online WHERE JobId = " + std::to_string(id)), 9);
    EXPECT_EQ(host_.window->Successes(), 1);
    EXPECT_TRUE(host_.window->FailureLines().empty());
    // Status, priority and note all have to arrive, yet the job counts as one success.
    EXPECT_EQ(Notes(id), 1);
    CString note;
    EXPECT_EQ(commands.ReadStickyNote(id, note), 0);
    EXPECT_EQ(note, "Urgent: call the ward");
}

TEST_F(Commands, stickyNoteWrittenReplacedAndCleared)
{
    const DWORD id = TakeJob(JOB_STATUS_READY);
    ASSERT_EQ(Notes(id), 0);
    host_.Add(id, JOB_STATUS_READY);
    JobCommands commands = Make();
    host_.noteTyped = "First note";
    commands.OnJobStickyNote();
    // The dialog is opened with the stored note, which is empty as long as the job has no row.
    EXPECT_EQ(host_.noteShown, "");
    EXPECT_EQ(Notes(id), 1);
    // A count of 1 would also fit a row deleted and inserted anew; the row's UniqueId tells the
    // two apart.
    const long row = Scalar("SELECT UniqueId FROM SonvOnline.dbo.StickyNote WHERE JobId = " + std::to_string(id));

    // Replaced in the same row.
    host_.noteTyped = "Second note";
    commands.OnJobStickyNote();
    EXPECT_EQ(host_.noteShown, "First note");
    EXPECT_EQ(Notes(id), 1);
    EXPECT_EQ(Scalar("SELECT UniqueId FROM SonvOnline.dbo.StickyNote WHERE JobId = " + std::to_string(id)), row);
    CString note;
    EXPECT_EQ(commands.ReadStickyNote(id, note), 0);
    EXPECT_EQ(note, "Second note");

    // Cancelled or unchanged: nothing is written.
    const size_t mark = server_->LogLines();
    host_.noteOk = false;
    commands.OnJobStickyNote();
    host_.noteOk = true;
    commands.OnJobStickyNote();  // typed the same text
    for (const std::string& s : server_->Operations(mark)) {
        EXPECT_EQ(s.find("DELETE"), std::string::npos) << s;
        EXPECT_EQ(s.find("INSERT"), std::string::npos) << s;
    }

    // Emptied: the row goes.
    host_.noteTyped = "";
    // An empty text deletes the note instead of storing an empty one, so the count returns to 0.
    commands.OnJobStickyNote();
    EXPECT_EQ(Notes(id), 0);
    EXPECT_TRUE(boxes_.Calls().empty());
}

// The rules depend only on the context passed in, so no server or list is needed.
TEST(JobCommandRules, enabling)
{
    JobCommandContext c;
    // With every right granted, only selection, status, connection and the busy flag can turn a
    // command off.
    c.rights = &EveryJobListRight();
    c.selectedCount = 1;
    // The mask holds one bit for each status present in the selection. With Ready alone there is
    // nothing for Mark Ready to change, so it is off.
    c.selectionMask = JobStatusBit(JOB_STATUS_READY);
    EXPECT_TRUE(IsJobCommandEnabled(ID_JOB_MARK_TRANSFERRED, c));
    EXPECT_FALSE(IsJobCommandEnabled(ID_JOB_MARK_READY, c));
    EXPECT_TRUE(IsJobCommandEnabled(ID_JOB_MARK_INTERRUPTED, c));
    // Commands meant for one job go off with a second row selected, while Delete takes several.
    c.selectedCount = 2;
    EXPECT_FALSE(IsJobCommandEnabled(ID_JOB_MARK_INTERRUPTED, c));
    EXPECT_FALSE(IsJobCommandEnabled(ID_JOB_STICKY_NOTE, c));
    EXPECT_TRUE(IsJobCommandEnabled(ID_JOB_DELETE, c));
    // One suitable status in a mixed selection is enough: adding Open turns Mark Ready on although
    // Ready is still in the mask.
    c.selectionMask |= JobStatusBit(JOB_STATUS_OPEN);
    EXPECT_TRUE(IsJobCommandEnabled(ID_JOB_MARK_READY, c));
    EXPECT_TRUE(IsJobCommandEnabled(ID_JOB_ASSIGN, c));
    // Edit needs a selected row, Listen exactly one.
    EXPECT_TRUE(IsJobCommandEnabled(ID_JOB_EDIT, c));
    EXPECT_TRUE(IsJobCommandEnabled(ID_JOB_NEW_EXTERNAL, c));
    EXPECT_FALSE(IsJobCommandEnabled(ID_JOB_LISTEN, c));
    {
        // Works on a copy, so that c keeps its two selected rows for the checks below.
        JobCommandContext none = c;
        none.selectedCount = 0;
        EXPECT_FALSE(IsJobCommandEnabled(ID_JOB_EDIT, none));
        EXPECT_FALSE(IsJobCommandEnabled(ID_VIEW_STATISTICS, none));  // no totals
        // Statistics depends on the totals, not on a selection, and stays available while the list
        // is busy.
        none.haveTotals = 1;
        none.listBusy = 1;
        EXPECT_TRUE(IsJobCommandEnabled(ID_VIEW_STATISTICS, none));
    }

    // With the connection retrying, only Statistics and Find may be on.
    c.connectionStatus = -9;
    // Walks the whole command table, so a command added later is held to this rule as well.
    for (std::size_t i = 0; i < g_jobCommands_count; ++i) {
        const int id = g_jobCommands[i].id;
        if (id == ID_SEARCH_FIND) {
            EXPECT_TRUE(IsJobCommandEnabled(id, c));
        } else if (id != ID_VIEW_STATISTICS) {
            EXPECT_FALSE(IsJobCommandEnabled(id, c)) << id;
        }
    }
    // The connection is good again, so the busy flag alone must account for Delete being off.
    c.connectionStatus = 0;
    c.listBusy = 1;
    EXPECT_FALSE(IsJobCommandEnabled(ID_JOB_DELETE, c));
    EXPECT_TRUE(IsJobCommandEnabled(ID_SEARCH_FIND, c));
}

TEST_F(Commands, theSelectionStatusMask)
{
    host_.Add(1, JOB_STATUS_READY);
    host_.Add(2, JOB_STATUS_OPEN, false);
    host_.Add(3, JOB_STATUS_VALIDATE);
    JobCommands commands = Make();
    // Bit n stands for status n: Ready is 0 and Validate is 7, giving 0x1 + 0x80 = 0x81. The Open
    // row is not selected; counted, it would add 0x2.
    EXPECT_EQ(commands.UpdateSelectedStatusMask(), 0x81u);
    // The value just computed is kept, and this call returns it.
    EXPECT_EQ(commands.SelectedStatusMask(), 0x81u);
}

}  // namespace

namespace {

// The changed-row redraw writes exactly the shown columns its masks name.
TEST(ChangedRowRedraw, masksToShownColumns)
{
    CommandHost list;
    list.Add(1, 3);
    // Columns 4, 30 and 50 are on display but not named by the first mask, so they must stay
    // unwritten.
    list.shownTokens = {1, 14, 15, 16, 20, 4, 30, 50};
    ResultRow row{};
    row.job.CurrentAudioTableIndex = 3;
    // 0x32c00 has five bits set (10, 11, 13, 16 and 17), and five columns are written.
    EXPECT_EQ(RedrawChangedColumns(list, 0, row, 0x32c00, 0, 0), 0);
    std::vector<int> written;
    for (const auto& [token, text] : list.rows[0].cells) written.push_back(token);
    EXPECT_EQ(written, (std::vector<int>{1, 14, 15, 16, 20}));

    // The cells are cleared so that only the second call's writes are collected.
    list.rows[0].cells.clear();
    list.shownTokens = {4, 30, 50};
    RedrawChangedColumns(list, 0, row, 0x10000, 0x1, 0x100);
    written.clear();
    for (const auto& [token, text] : list.rows[0].cells) written.push_back(token);
    EXPECT_EQ(written, (std::vector<int>{30, 50}));  // no Status column on display

    // Takes the number of the mask, 0 to 2, and a single bit in it; a bit that belongs to no
    // column gives -1.
    EXPECT_EQ(JobChangeColumnToken(0, 0x80000000u), 49);
    EXPECT_EQ(JobChangeColumnToken(1, 0x200), 39);
    EXPECT_EQ(JobChangeColumnToken(2, 0x1000), 53);
    EXPECT_EQ(JobChangeColumnToken(2, 0x1), -1);
}

}  // namespace

// Within each menu of the job list window, and within the Mark submenu,
// no two entries share an access key: a shared key only moves between
// them instead of choosing one.
TEST(JobListMenuTable, accessKeysAreUniqueWithinEachMenu)
{
    // Keyed by menu and by whether the entry is in the Mark submenu, so the submenu may reuse a
    // letter of the menu that holds it.
    std::map<std::pair<int, bool>, std::map<char, std::string>> keys;
    for (std::size_t i = 0; i < g_jobListMenu_count; ++i) {
        const JobListMenuRow& row = g_jobListMenu[i];
        if (row.kind == JLM_TITLE || row.kind == JLM_SEPARATOR) continue;
        const std::string text = row.text;
        const std::size_t at = text.find('&');
        // An entry without '&', or with nothing after it, has no access key and cannot clash.
        if (at == std::string::npos || at + 1 >= text.size()) continue;
        // Access keys ignore case, so 'D' and 'd' must count as the same. The cast matters because
        // tolower is undefined for negative char values.
        const char key = char(std::tolower(static_cast<unsigned char>(text[at + 1])));
        auto& taken = keys[{row.menu, row.kind == JLM_MARK_COMMAND}];
        // The message is built only on failure, so taken[key] in it does not add an empty entry
        // while the check passes.
        EXPECT_EQ(taken.count(key), 0u) << "\"" << text << "\" and \"" << taken[key] << "\" share '" << key << "'";
        taken.emplace(key, text);
    }
}
