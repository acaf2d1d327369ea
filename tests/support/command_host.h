// A small list window for the command tests: rows of (job id, status,
// selected), cells by column token, the boxes and dialogs answered from
// queues, and an Operation Status state that can take a Cancel press while
// a chosen job runs.
#pragma once

#include "joblist/job_commands.h"
#include "support/selected_rows.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

// Plays the job list window for command code, with its rows in a plain vector. The selection calls
// read that vector, and the status, delete and cell calls change it. Box and dialog calls answer
// at once from queues and preset fields, which a test fills before the command runs; the questions
// and counters are kept for it to check afterwards. OpenStatusWindow hands out a TestStatus that
// cancels itself when enough jobs have ended.
struct HostRow {
    DWORD id;
    int index;
    bool selected;
    std::map<int, std::string> cells;  // token -> text
};

// Takes a queued Cancel press once `pressAfter` jobs have ended.
class TestStatus : public OperationStatus {
public:
    using OperationStatus::OperationStatus;
    // Below 0 no press is ever taken. With 2, the first call that finds Progress() at 2 or more
    // cancels; with 0, the very first call does.
    int pressAfter = -1;
    void TakeCancelPresses() override
    {
        if (pressAfter >= 0 && Progress() >= pressAfter) Cancel();
    }
};

class CommandHost : public IJobListHost {
public:
    std::vector<HostRow> rows;
    // The position is the column number and the value its token, so here token 16 is column 3.
    // GetColumnText turns a token into a column and UpdateCol turns it back, so the list must stay
    // the same between the two.
    std::vector<int> shownTokens = {1, 14, 15, 16, 20, 49};  // on display
    std::deque<int> confirmAnswers;
    std::vector<std::string> confirmations;
    std::deque<int> overrideAnswers;
    std::vector<std::string> overrideQuestions;
    bool chooserOk = true;
    long chosenSite = 1;
    std::string chosenUser = "jdoe";
    bool priorityOk = true;
    int priority = 7;
    std::string priorityNote;
    bool noteOk = true;
    std::string noteShown, noteTyped;
    int statusWindows = 0;
    // Copied into the status window as it opens, so it must be set before the command starts.
    int pressAfter = -1;
    // Shared with the command, so a test can still look at it afterwards; a later window replaces
    // it.
    std::shared_ptr<TestStatus> window;
    int redrawAll = 0;
    int targetTimeShown = 0;

    void Add(DWORD id, int index, bool selected = true) { rows.push_back({id, index, selected, {}}); }

    int GetSelectedCount() override { return SelectedRowCount(rows); }
    int GetNextSelected(int after) override { return NextSelectedRow(rows, after); }
    bool GetRowKey(int item, DWORD& id, int& index) override { return RowKeyOf(rows, item, id, index); }
    void SetRowStatus(int item, int index) override { rows[item].index = index; }
    // Later rows move up by one: after row 1 is deleted, the former row 2 is row 1, and item
    // numbers taken earlier no longer fit.
    void DeleteRow(int item) override { rows.erase(rows.begin() + item); }
    void RedrawAllRows() override { ++redrawAll; }
    uint32_t RequeryChangedLookups(ResultRow&, uint32_t) override { return 0; }
    int RefreshTargetTime(ResultRow&) override { return targetTimeShown; }
    int Confirm(const CString& text) override
    {
        confirmations.push_back(static_cast<const char*>(text));
        // With nothing queued the answer is yes, while AskOverrideRisError answers no, so a test
        // queues only the answers that differ.
        if (confirmAnswers.empty()) return IDYES;
        const int a = confirmAnswers.front();
        confirmAnswers.pop_front();
        return a;
    }
    int AskOverrideRisError(DWORD id, int result, long risError, const char* verb) override
    {
        // Caption and text are joined with a bar, so one comparison covers both.
        overrideQuestions.push_back(static_cast<const char*>(RisOverrideCaption(id)) + std::string("|") +
                                    static_cast<const char*>(RisOverrideText(id, result, risError, verb)));
        if (overrideAnswers.empty()) return IDNO;
        const int a = overrideAnswers.front();
        overrideAnswers.pop_front();
        return a;
    }
    bool ChooseTranscriptionist(long& site, CString& user) override
    {
        // A cancelled dialog leaves the caller's site and user untouched.
        if (!chooserOk) return false;
        site = chosenSite;
        user = chosenUser.c_str();
        return true;
    }
    bool AskPriorityAndNote(int& p, CString& note) override
    {
        if (!priorityOk) return false;
        p = priority;
        note = priorityNote.c_str();
        return true;
    }
    bool EditStickyNote(CString& note) override
    {
        // Recorded before the cancel check, so the note that was shown is known even when the edit
        // is refused.
        noteShown = static_cast<const char*>(note);
        if (!noteOk) return false;
        note = noteTyped.c_str();
        return true;
    }
    std::shared_ptr<OperationStatus> OpenStatusWindow(int total) override
    {
        ++statusWindows;
        window = std::make_shared<TestStatus>(total);
        window->pressAfter = pressAfter;
        window->ShowTotal();
        return window;
    }
    bool GetColumnText(const ResultRow& row, int token, int& column, CString& text) override
    {
        for (size_t i = 0; i < shownTokens.size(); ++i)
            if (shownTokens[i] == token) {
                column = int(i);
                char t[64];
                // The text tells which field it came from: an audio table index of 3 gives S3, and
                // a token without a case of its own, such as 20, gives t20.
                if (token == 1) std::snprintf(t, sizeof t, "S%d", row.job.CurrentAudioTableIndex);
                else if (token == 14) std::snprintf(t, sizeof t, "%s", row.job.TranscriptionistId);
                else if (token == 16) std::snprintf(t, sizeof t, "%d", row.job.DateTransCompleted.year);
                else std::snprintf(t, sizeof t, "t%d", token);
                text = t;
                return true;
            }
        return false;
    }
    int currentItemForCells = -1;
    void UpdateCol(int item, int column, const CString& text) override
    {
        // Kept by token, not by column, so a test's checks do not depend on the column order.
        rows[item].cells[shownTokens[column]] = static_cast<const char*>(text);
    }
};
