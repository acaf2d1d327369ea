// Listen, Listen and View Notes, and Download against the testserver
// program's demonstration world, with recording scripts as the desktop's
// player and viewer: what the programs are given, the files on disk, the
// windows' steps, the messages, and the locks the server holds afterwards.
#include "support/loaded_rights.h"
#include <gtest/gtest.h>

#include <signal.h>

#include "support/listen_support.h"
#include "joblist/job_commands.h"
#include "joblist/job_operations.h"
#include "platform/resources.h"

namespace {

// Falls back to an empty string when the id has no resource text, because building a std::string
// from a null pointer is undefined.
std::string Text(UINT id)
{
    const char* t = FindResourceString(id);
    return t ? t : "";
}

// The box texts shown so far.
std::vector<std::string> BoxTexts(const RecordingMessageBox& boxes)
{
    std::vector<std::string> out;
    for (const MessageBoxCall& c : boxes.Calls()) out.push_back(c.text.GetString());
    return out;
}

// Signal 0 delivers nothing; kill only reports whether the pid can still be signalled. A child
// that has exited but has not been waited for still counts as present, so a true result also needs
// the player to have been reaped.
bool Ended(int pid)
{
    return WaitUntil([pid] { return ::kill(pid, 0) != 0; }, 5000, 50);
}

}  // namespace

// viewerStarts is kept apart from viewNotes because asking for notes does not ensure that there
// are any: job 20005 is run with viewNotes 1 and expects no viewer.
struct ListenCase {
    DWORD job;
    int viewNotes;
    bool viewerStarts;
};

class ListenCases : public ListenTest, public ::testing::WithParamInterface<ListenCase> {};

TEST_P(ListenCases, playerAndViewerGetTheFilesAndNothingStaysBehind)
{
    const ListenCase c = GetParam();
    // Each row is the job id, its status and whether it is selected, so this list has one selected
    // job.
    host_.rows = {{c.job, StatusOf(c.job), true}};
    CListenCommands commands(host_, &rpc_);
    commands.SetPollInterval(20);
    commands.OnJobListen(c.viewNotes);

    EXPECT_EQ(commands.LastResult(), 0);
    // The streamed text is evaluated only when the check fails, which means the list has an entry,
    // so index 0 is valid there.
    EXPECT_TRUE(BoxTexts(boxes_).empty()) << BoxTexts(boxes_)[0];
    // The player got the wave file's path as one argument, and the file
    // then held the server's audio byte for byte.
    EXPECT_EQ(RecordedArguments(dir_ + "/played"), std::vector<std::string>{WavePath(c.job)});
    // The bytes are compared through the script's copy because the wave file itself is gone once
    // OnJobListen has returned, as the folder check below shows.
    EXPECT_EQ(ReadBytes(dir_ + "/played.bytes"), ServerAudio(c.job));
    if (c.viewerStarts) {
        EXPECT_EQ(RecordedArguments(dir_ + "/viewed"), std::vector<std::string>{NotesPath(c.job)});
        std::string notes = testdb::DemoManifest::kNotesText;
        notes.push_back('\0');  // the chunk's pad byte, written unchanged
        EXPECT_EQ(ReadBytes(dir_ + "/viewed.bytes"), notes);
    } else {
        EXPECT_FALSE(FileExists(dir_ + "/viewed"));
    }
    // The player counts as a started viewer too: 2 with the notes program, 1 without it.
    EXPECT_EQ(commands.StartedViewers(), c.viewerStarts ? 2 : 1);
    // Both files are gone, nothing else was left, and the folder is the
    // owner's only.
    EXPECT_TRUE(FolderEntries().empty());
    struct stat st {};
    ASSERT_EQ(::stat(folder_.c_str(), &st), 0);
    // The mask removes the file type bits from st_mode, leaving only the permission bits to
    // compare.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_FALSE(Locked(c.job));
    // Only the first and last events are fixed here. The steps between them depend on the length
    // of the job's audio, and the two-block test below checks a full sequence.
    EXPECT_EQ(host_.events.front(), "wait+");
    EXPECT_EQ(host_.events.back(), "listening end");
}

// The notes job runs with and without viewNotes, so the second case shows that existing notes stay
// unopened unless asked for. The third case covers the opposite, a request for notes that starts
// no viewer.
INSTANTIATE_TEST_SUITE_P(Jobs, ListenCases,
                         ::testing::Values(ListenCase{testdb::DemoManifest::kNotesJob, 1, true},
                                           ListenCase{testdb::DemoManifest::kNotesJob, 0, false},
                                           ListenCase{20005, 1, false}),
                         [](const ::testing::TestParamInfo<ListenCase>& p) {
                             // Test names must be unique within the suite. The notes job appears
                             // twice, so the suffix is what tells its two cases apart.
                             return "job" + std::to_string(p.param.job) + (p.param.viewNotes ? "WithNotes" : "");
                         });

TEST_F(ListenTest, audioOfExactlyTwoBlocksShowsARangeOfThree)
{
    const DWORD job = testdb::DemoManifest::kExactBlockJob;
    // The expected events hold only for this size: 65536 bytes are two blocks of 32768. If the
    // demonstration data changed, this stops the test before the event list fails in a less
    // obvious way.
    ASSERT_EQ(ServerAudio(job).size(), 65536u);
    host_.rows = {{job, StatusOf(job), true}};
    CListenCommands commands(host_, &rpc_);
    commands.SetPollInterval(20);
    commands.OnJobListen(0);
    ASSERT_EQ(commands.LastResult(), 0);
    // The first window opens with range 0 and closes before the transfer window opens. The two
    // blocks give two steps in a range of 3, one more than the number of blocks, so the window
    // closes with a step left. "wait-" comes before "listening", so the wait state does not last
    // while the player runs.
    const std::vector<std::string> expected = {"wait+",
                                               "open " + Text(IDS_PLEASE_WAIT) + " 0",
                                               "close",
                                               "open " + Text(IDS_TRANSFERRING_AUDIO) + " 3",
                                               "step",
                                               "step",
                                               "close",
                                               "wait-",
                                               "listening " + std::to_string(job),
                                               "listening end"};
    EXPECT_EQ(host_.events, expected);
    EXPECT_EQ(ReadBytes(dir_ + "/played.bytes"), ServerAudio(job));
    EXPECT_FALSE(Locked(job));
}

TEST_F(ListenTest, stopEndsASlowPlayerAndReleasesTheJob)
{
    SetVerb(".WAV", "Play", dir_ + "/slow-player.sh");
    const DWORD job = 20043;
    host_.rows = {{job, StatusOf(job), true}};
    // Listening is to end through the host's stop and not through the player's own exit. The poll
    // count checked below must match this number exactly.
    host_.stopAfterPolls = 3;
    host_.stopOnceExists = dir_ + "/played";
    CListenCommands commands(host_, &rpc_);
    commands.SetPollInterval(100);
    const auto start = std::chrono::steady_clock::now();
    commands.OnJobListen(0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(host_.polls, 3);
    const int pid = std::atoi(ReadBytes(dir_ + "/played.pid").c_str());
    // atoi gives 0 for a missing or empty pid file. Going on with 0 would be wrong, because
    // kill(0, 0) addresses the caller's own process group and says nothing about the player.
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(Ended(pid));
    EXPECT_TRUE(FolderEntries().empty());
    EXPECT_FALSE(Locked(job));
}

TEST_F(ListenTest, noAssociationGivesItsMessageAndReleasesTheJob)
{
    // The "*" entry is removed along with the .WAV one, so that no wildcard association is left to
    // play the file.
    RemoveVerb(".WAV", "Play");
    RemoveVerb("*", "Play");
    const DWORD job = 20041;
    host_.rows = {{job, StatusOf(job), true}};
    CListenCommands commands(host_, &rpc_);
    commands.OnJobListen(1);
    // Notes were asked for as well, yet one message is expected for the whole command, not one for
    // each file.
    EXPECT_EQ(BoxTexts(boxes_), std::vector<std::string>{Text(IDS_LISTEN_NO_VIEWERS)});
    EXPECT_EQ(boxes_.Calls()[0].caption, "Error");
    EXPECT_EQ(commands.StartedViewers(), 0);
    EXPECT_FALSE(FileExists(dir_ + "/played"));
    EXPECT_TRUE(FolderEntries().empty());
    EXPECT_FALSE(Locked(job));
}

TEST_F(ListenTest, aJobLockedByAnotherSessionIsNotTouched)
{
    const DWORD job = 20042;
    // A second connection with its own registration and logon, so the lock belongs to a session
    // other than the one rpc_ uses. These steps are asserted because without the lock the listen
    // command would not be refused and the test would show nothing.
    CServerRpcConnection other;
    ASSERT_EQ(ConnectToTestServer(other, server_->process(), false), 0);
    DWORD token = 0;
    ASSERT_EQ(other.RegisterClient("", "station-other", "HOST", "demo", 3, 1, &token), 0);
    ASSERT_EQ(other.VerifyLogonClientUser("demo", kListenPassword), 0);
    ASSERT_EQ(other.LockAudioJobOnly(1, job, 0), 0);

    host_.rows = {{job, StatusOf(job), true}};
    CListenCommands commands(host_, &rpc_);
    commands.OnJobListen(0);
    const long refused = commands.LastResult();
    // The code itself is not fixed here. It is kept so that the message can be checked to quote
    // the same number that LastResult gave.
    ASSERT_NE(refused, 0);
    const std::vector<std::string> texts = BoxTexts(boxes_);
    ASSERT_EQ(texts.size(), 1u);
    // rfind with position 0 can match only at the start, so a result of 0 means that the text
    // begins with this phrase.
    EXPECT_EQ(texts[0].rfind("The job cannot be accessed because the docketry failed to lock the job", 0), 0u);
    EXPECT_NE(texts[0].find("(Error: " + std::to_string(refused) + "; "), std::string::npos);
    // Not even "wait+" was recorded, so the lock is tried before the host is told of anything.
    EXPECT_TRUE(host_.events.empty());
    EXPECT_FALSE(FileExists(dir_ + "/played"));
    // The other session's lock stays.
    EXPECT_TRUE(Locked(job));
    // Released through the connection that took it. The check after it shows that Locked follows
    // the server's state and did not just stay true.
    EXPECT_EQ(ReleaseJobLock(other, job), 0);
    EXPECT_FALSE(Locked(job));
    other.FreeBinding();
}

// A file where the data folder must be: neither command can write, both
// answer -91 and release every job they locked.
TEST_F(ListenTest, aFolderThatCannotBeWrittenGivesFileOpenFailedAndReleases)
{
    // The parent directories must exist first, since opening an output stream creates a file but
    // no directories.
    std::filesystem::create_directories(appData_ + "/Orvanta");
    { std::ofstream(folder_) << "not a folder"; }

    host_.rows = {{20031, StatusOf(20031), true}};
    CListenCommands listen(host_, &rpc_);
    listen.OnJobListen(0);
    EXPECT_EQ(listen.LastResult(), LISTEN_FILE_FAILED);
    const std::string message = "Failed to download audio file from the ZAV server for listening.  Error -91: ";
    ASSERT_EQ(BoxTexts(boxes_).size(), 1u);
    // Only the start is compared, because the wording after the error number is not fixed by this
    // test.
    EXPECT_EQ(BoxTexts(boxes_)[0].rfind(message, 0), 0u) << BoxTexts(boxes_)[0];
    EXPECT_FALSE(FileExists(dir_ + "/played"));
    EXPECT_FALSE(Locked(20031));

    host_.rows = {{20032, StatusOf(20032), true}, {20033, StatusOf(20033), true}};
    CListenCommands download(host_, &rpc_);
    download.SetJobPause(0);
    download.OnJobDownload();
    ASSERT_TRUE(host_.status);
    // A line for each job shows that the first job's failure does not end the run. Finished is
    // still set with no success at all.
    EXPECT_EQ(host_.status->FailureLines(),
              (std::vector<CString>{DownloadFailureLine(20032, -91), DownloadFailureLine(20033, -91)}));
    EXPECT_EQ(host_.status->Successes(), 0);
    EXPECT_TRUE(host_.status->Finished());
    EXPECT_FALSE(Locked(20032));
    EXPECT_FALSE(Locked(20033));
    // The obstacle must be left as it was: a failed command may not delete or overwrite what
    // stands in the folder's place.
    EXPECT_EQ(ReadBytes(folder_), "not a folder");
}

TEST_F(ListenTest, downloadLeavesEverySelectedJobsAudioInTheFolder)
{
    const std::vector<DWORD> jobs = {20011, 20012, testdb::DemoManifest::kNotesJob};
    for (DWORD id : jobs) host_.rows.push_back({id, StatusOf(id), true});
    host_.rows.push_back({20014, StatusOf(20014), false});  // not selected
    CListenCommands commands(host_, &rpc_);
    commands.OnJobDownload();
    ASSERT_TRUE(host_.status);
    EXPECT_EQ(host_.status->Successes(), 3);
    EXPECT_TRUE(host_.status->FailureLines().empty());
    EXPECT_TRUE(host_.status->Finished());
    std::vector<std::string> names;
    for (DWORD id : jobs) {
        names.push_back(std::to_string(id) + ".WAV");
        EXPECT_EQ(ReadBytes(WavePath(id)), ServerAudio(id)) << id;
        EXPECT_FALSE(Locked(id));
    }
    // The expected names are put in text order for the comparison, as the jobs were listed in
    // selection order. Comparing the whole listing also shows that the unselected 20014 left no
    // file and that no temporary file remains.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(FolderEntries(), names);
    // sox reads what arrived as the wave file the server holds.
    std::string output;
    // soxi -s prints the number of samples and -r, used below, the sample rate, each followed by a
    // line break. Both come from the wave header, so this checks that the file can be read as
    // audio as well as matching byte for byte.
    ASSERT_EQ(RunProgram({"/usr/bin/soxi", "-s", WavePath(20011)}, 30000, &output), 0) << output;
    EXPECT_EQ(output, "2000\n");
    output.clear();
    ASSERT_EQ(RunProgram({"/usr/bin/soxi", "-r", WavePath(testdb::DemoManifest::kNotesJob)}, 30000, &output), 0);
    EXPECT_EQ(output, "8000\n");
}

TEST_F(ListenTest, cancelDuringTheSecondJobRemovesItsFileAndLeavesTheThird)
{
    const DWORD first = 20021, second = testdb::DemoManifest::kExactBlockJob, third = 20023;
    // The order matters: jobs are counted from 0, so the cancelDuringJob value 1 set below means
    // the exact-block job, which is long enough to be interrupted between its two blocks.
    for (DWORD id : {first, second, third}) host_.rows.push_back({id, StatusOf(id), true});
    // Job 2's checks: before the job, before its first block, before its
    // second block: Cancel is pressed there, after one block arrived.
    host_.cancelDuringJob = 1;
    host_.cancelOnCall = 3;
    CListenCommands commands(host_, &rpc_);
    commands.OnJobDownload();
    ASSERT_TRUE(host_.status);
    EXPECT_EQ(host_.status->Successes(), 1);
    // The interrupted job gets its own line and the run gets one closing line. The third job,
    // never begun, is not reported as a failure.
    EXPECT_EQ(host_.status->FailureLines(),
              (std::vector<CString>{DownloadFailureLine(second, LISTEN_DOWNLOAD_CANCELLED),
                                    CString("Downloads canceled by user.")}));
    EXPECT_TRUE(host_.status->Finished());
    // Only the first job's file is left, so the block already received for the second was removed.
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{std::to_string(first) + ".WAV"});
    EXPECT_EQ(ReadBytes(WavePath(first)), ServerAudio(first));
    for (DWORD id : {first, second, third}) EXPECT_FALSE(Locked(id)) << id;
}

// A download of a job cancelled half way leaves the audio an earlier
// download of that job put in the folder as it was.
TEST_F(ListenTest, aCancelledDownloadKeepsTheJobsEarlierFile)
{
    const DWORD job = testdb::DemoManifest::kExactBlockJob;
    host_.rows.push_back({job, StatusOf(job), true});
    CListenCommands commands(host_, &rpc_);
    commands.SetJobPause(0);
    commands.OnJobDownload();
    ASSERT_TRUE(host_.status);
    ASSERT_EQ(host_.status->Successes(), 1);
    // A plain comparison inside ASSERT_TRUE keeps 65536 bytes of audio out of the failure output,
    // which ASSERT_EQ would print.
    ASSERT_TRUE(ReadBytes(WavePath(job)) == ServerAudio(job));
    // Again, with Cancel pressed after the first block arrived.
    host_.cancelDuringJob = 0;
    host_.cancelOnCall = 3;
    commands.OnJobDownload();
    // The same command object ran twice. The count is 0 and not 1, so each run starts from fresh
    // counts.
    EXPECT_EQ(host_.status->Successes(), 0);
    EXPECT_EQ(host_.status->FailureLines(),
              (std::vector<CString>{DownloadFailureLine(job, LISTEN_DOWNLOAD_CANCELLED),
                                    CString("Downloads canceled by user.")}));
    // The one name expected is the finished file's, so the cancelled run may not leave a partial
    // file beside it under another name.
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{std::to_string(job) + ".WAV"});
    EXPECT_TRUE(ReadBytes(WavePath(job)) == ServerAudio(job)) << "the earlier audio was lost";
    EXPECT_FALSE(Locked(job));
}

// When the job list enables the three commands.
TEST(ListenEnabling, oneRowNotPurgedForListenAReportWithoutPurgedForDownload)
{
    struct Case {
        int selected;
        uint32_t selection;
        uint32_t report;
        bool listen, download;
    };
    const uint32_t ready = JobStatusBit(JOB_STATUS_READY), purged = JobStatusBit(JOB_STATUS_PURGED);
    // Listen looks at the selection: exactly one row, and not one whose mask is purged alone, so
    // the last case still allows it. Download looks at the report: it works with nothing selected,
    // as in the third case, but a purged bit anywhere in the report disables it.
    const Case cases[] = {
        {1, ready, ready, true, true},
        {2, ready, ready, false, true},
        {0, 0, ready, false, true},
        {1, purged, ready | purged, false, false},
        {1, ready | purged, ready | purged, true, false},
    };
    for (const Case& c : cases) {
        JobCommandContext context;
        // All rights are granted, so that only the counts, the masks and the connection status
        // decide the results.
        context.rights = &EveryJobListRight();
        context.selectedCount = c.selected;
        context.selectionMask = c.selection;
        context.reportMask = c.report;
        SCOPED_TRACE(std::to_string(c.selected) + " " + std::to_string(c.selection) + " " + std::to_string(c.report));
        EXPECT_EQ(IsJobCommandEnabled(ID_JOB_LISTEN, context), c.listen);
        EXPECT_EQ(IsJobCommandEnabled(ID_JOB_LISTEN_NOTES, context), c.listen);
        EXPECT_EQ(IsJobCommandEnabled(ID_JOB_DOWNLOAD, context), c.download);
        // The connection status is changed after the normal checks, so cases that were enabled a
        // moment ago must now be refused.
        context.connectionStatus = -9;
        EXPECT_FALSE(IsJobCommandEnabled(ID_JOB_LISTEN, context));
        EXPECT_FALSE(IsJobCommandEnabled(ID_JOB_DOWNLOAD, context));
    }
}
