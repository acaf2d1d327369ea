// Listen and Download over IListenHost (joblist/listen_download.h).
#include "joblist/listen_download.h"
#include "joblist/table_texts.h"

#include "audio/job_record.h"
#include "audio/wave_chunk.h"
#include "audio/wave_file.h"
#include "common/directories.h"
#include "common/tmv_error.h"
#include "platform/file_api.h"
#include "platform/file_ops.h"
#include "platform/last_error.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/replace_file.h"
#include "platform/resources.h"
#include "platform/runtime_dir.h"
#include "platform/shell_verbs.h"
#include "platform/wait.h"
#include "rpc/audio_download.h"
#include "rpc/server_rpc_connection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <thread>

namespace {

constexpr int IDS_ERROR_WORD = 241;
constexpr long kNotConnected = -9;

using table_texts::Filled;
using table_texts::StringOf;

void ErrorBox(const CString& text) { CTMVError::MessageBoxA(text, IDS_ERROR_CAPTION, MB_OK | MB_ICONERROR, 0); }

CString MessageOf(long code) { return CTMVError::GetErrorMessage(int(code)); }

// Writes bytes to a new file beside `path` and puts it in place: true when
// the whole file is there.  Like the audio, it is its owner's alone.
bool WriteWholeFile(const CString& path, const char* data, size_t size)
{
    // Only a zero return counts as written; mode 0600 lets the owner alone read and write the
    // file.
    return ReplaceFileContents(NativeFileName(path), std::string_view(data, size), 0600, false) == 0;
}

}  // namespace

long PrepareListenFolder(CString& folder)
{
    // Emptied first and set again only after the last check, so an empty folder tells the caller
    // that preparation failed; DownloadOne relies on this.
    folder = "";
    const std::string base = SystemTextFromNative(GetAppDataFolder().c_str());
    if (base.empty()) return LISTEN_FILE_FAILED;
    // The application data folder is the desktop's; the levels made here
    // are readable by their owner only: they hold dictations.
    struct stat st {};
    if (StatNative(base.c_str(), &st) != 0) CreateDirectoryTree(base.c_str());
    std::string path;
    // Parent before child, since mkdir makes one level at a time. A level that already exists is
    // accepted, and after the loop path holds the deepest one, which the checks below examine.
    for (const char* level : {"/Orvanta", "/Orvanta/Docketry"}) {
        path = base + level;
        if (MkdirNative(path.c_str(), 0700) != 0 && errno != EEXIST) return LISTEN_FILE_FAILED;
    }
    // EEXIST is also what mkdir reports when a plain file has the name, so the type is checked
    // here. Creating files in a directory needs both write and search permission.
    if (StatNative(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || AccessNative(path.c_str(), W_OK | X_OK) != 0)
        return LISTEN_FILE_FAILED;
    // A folder made earlier by another road (the skipped jobs' print file)
    // is closed to others too.
    if ((st.st_mode & 077) != 0 && st.st_uid == ::geteuid() && ::chmod(NativeFileName(path.c_str()).c_str(), 0700) != 0)
        return LISTEN_FILE_FAILED;
    folder = path.c_str();
    return 0;
}

CString ListenWavePath(const CString& folder, DWORD jobId)
{
    char name[32];
    // The largest id, 4294967295, makes a name of 15 characters, well within the buffer. The
    // leading slash joins it to a folder that has none at its end.
    std::snprintf(name, sizeof name, "/%u.WAV", unsigned(jobId));
    return folder + name;
}

CString ListenNotesPath(const CString& folder, DWORD jobId)
{
    char name[32];
    std::snprintf(name, sizeof name, "/%u.TXT", unsigned(jobId));
    return folder + name;
}

long ReleaseJobLock(CServerRpcConnection& rpc, DWORD jobId)
{
    // The release sends a whole job record as text, in which only the id is filled in; the zeroing
    // keeps stack leftovers out of the other fields.
    _AudioFixedRecord record;
    std::memset(&record, 0, sizeof record);
    record.JobId = jobId;
    const CAudioFixedRecord job(&record);
    const CString text = job;
    long r = rpc.ChangeJobStatus(LISTEN_RELEASE_LOCK_ACTION, LISTEN_CHANGE_SOURCE, text, "", 0);
    // One more attempt after any failure, because a lock that is not released stays on the job.
    // The caller gets the second attempt's result.
    if (r != 0) r = rpc.ChangeJobStatus(LISTEN_RELEASE_LOCK_ACTION, LISTEN_CHANGE_SOURCE, text, "", 0);
    return r;
}

CString DownloadFailureLine(DWORD jobId, long result)
{
    const CString message = MessageOf(result);
    char line[1200];
    std::snprintf(line, sizeof line, "%d [%s %ld: %s]", int(jobId), static_cast<const char*>(StringOf(IDS_ERROR_WORD)),
                  result, static_cast<const char*>(message));
    return line;
}

CListenCommands::CListenCommands(IListenHost& host, CServerRpcConnection* rpc) : m_host(host), m_pRpc(rpc) {}

bool CListenCommands::WriteNotes(const CString& wavePath, const CString& notesPath)
{
    CZAVWaveFile file;
    CZAVWaveChunk chunk;
    // A recording without a NOTE chunk, or with an empty one, gives false and leaves no notes
    // file, so the caller has neither a notes viewer to start nor a file to remove.
    if (file.GetChunkFromFile(wavePath, "NOTE", &chunk) != 0) return false;
    if (chunk.GetChunkDataSize() <= 0 || !chunk.GetChunkData()) return false;
    return WriteWholeFile(notesPath, chunk.GetChunkData(), size_t(chunk.GetChunkDataSize()));
}

HANDLE CListenCommands::StartViewer(const char* verb, const CString& path)
{
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    // Without this flag the shell returns no process handle to wait on. The handle belongs to the
    // caller, and WaitForViewers closes it. It can be null even on success, so callers test it.
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = verb;
    info.lpFile = path;
    info.nShow = SW_SHOW;
    if (!ShellExecuteEx(&info)) return nullptr;
    return info.hProcess;
}

void CListenCommands::WaitForViewers(DWORD jobId, std::vector<HANDLE>& processes)
{
    m_host.OpenListeningWindow(jobId);
    for (;;) {
        bool running = false;
        // A timeout of zero only polls. Just WAIT_TIMEOUT counts as running, so a handle whose
        // wait fails cannot keep the loop going.
        for (HANDLE h : processes)
            if (WaitForSingleObject(h, 0) == WAIT_TIMEOUT) running = true;
        if (!running) break;
        // The loop has no sleep of its own; the poll interval is passed to the host with the
        // question whether the user stopped listening.
        if (m_host.ListeningStopped(m_pollMs)) {
            // Stop: the programs are asked to end, then ended.
            for (HANDLE h : processes)
                if (WaitForSingleObject(h, 0) == WAIT_TIMEOUT) TerminateProcess(h, 1);
            break;
        }
    }
    // Both ways out of the loop come here, so the window is closed and each handle is closed once.
    m_host.CloseListeningWindow();
    for (HANDLE h : processes) CloseHandle(h);
    processes.clear();
}

void CListenCommands::OnJobListen(int viewNotes)
{
    // Reset before the first return, so that an early exit does not leave the values of an earlier
    // run.
    m_lastResult = 0;
    m_started = 0;
    const int item = m_host.GetCurSel();
    DWORD jobId = 0;
    int statusIndex = 0;
    if (item < 0 || !m_host.GetRowKey(item, jobId, statusIndex)) {
        m_lastResult = LISTEN_NO_ITEM_SELECTED;
        return CTMVError::KVErrorBox(int(LISTEN_NO_ITEM_SELECTED), -1, nullptr, nullptr);
    }
    if (!m_pRpc) {
        m_lastResult = kNotConnected;
        return CTMVError::KVErrorBox(int(kNotConnected), -1, nullptr, nullptr);
    }
    // The returns above hold no lock, and neither does a failed attempt here, so none of them has
    // anything to release.
    long result = m_pRpc->LockAudioJobOnly(LISTEN_CHANGE_SOURCE, jobId, 0);
    if (result != 0) {
        m_lastResult = result;
        ErrorBox(Filled(StringOf(IDS_LISTEN_LOCK_FAILED), {result}, {MessageOf(result)}));
        return;
    }

    // From here on the lock is released whatever happens.
    CString folder;
    result = PrepareListenFolder(folder);
    // Both paths stay empty when the folder failed, and the cleanup below then skips them.
    const CString wave = result == 0 ? ListenWavePath(folder, jobId) : CString();
    const CString notes = result == 0 ? ListenNotesPath(folder, jobId) : CString();
    if (result == 0) {
        m_host.BeginWaitCursor();
        m_host.OpenTransferWindow(StringOf(IDS_PLEASE_WAIT), 0);
        AudioDownloadSteps steps;
        // The first window opens with range 0 because the size is not yet known; this step
        // replaces it. The range is one per started 32768 bytes, plus one at exact multiples:
        // 100000 bytes give 3 + 1 = 4, and 0 bytes give 1.
        steps.opened = [this](LONG size) {
            m_host.CloseTransferWindow();
            const int range = int((uint32_t(size) >> 15) + 1);
            m_host.OpenTransferWindow(StringOf(IDS_TRANSFERRING_AUDIO), range);
        };
        steps.block = [this](LONG) { m_host.StepTransfer(); };
        result = DownloadLockedJobAudio(*m_pRpc, LISTEN_CHANGE_SOURCE, jobId, uint8_t(statusIndex), wave, steps);
        // Closes whichever transfer window is open, the waiting one if the download failed before
        // its size was known.
        m_host.CloseTransferWindow();
        m_host.EndWaitCursor();
    }

    bool notesWritten = false;
    if (result == 0) {
        notesWritten = WriteNotes(wave, notes);
        std::vector<HANDLE> processes;
        if (GetFileAttributes(wave) == INVALID_FILE_ATTRIBUTES) {
            // Read at once, before another system call can replace the error.
            const DWORD error = GetLastError();
            CString text;
            GetOSErrorString(error, text);
            ErrorBox(Filled(StringOf(IDS_LISTEN_FILE_MISSING), {long(error)}, {wave, text}));
        } else {
            if (HANDLE h = StartViewer("Play", wave)) processes.push_back(h);
            // The notes are written whether or not they are to be viewed; viewNotes decides only
            // whether a program opens them.
            if (viewNotes && notesWritten)
                if (HANDLE h = StartViewer("Open", notes)) processes.push_back(h);
            // Counted before the wait, which empties the vector.
            m_started = int(processes.size());
            // The wait must end before the cleanup below, which deletes the files the viewers are
            // using.
            if (processes.empty()) ErrorBox(StringOf(IDS_LISTEN_NO_VIEWERS));
            else WaitForViewers(jobId, processes);
        }
    } else {
        // A folder that could not be prepared is reported here too, since it sets the same result.
        ErrorBox(Filled(StringOf(IDS_LISTEN_DOWNLOAD_FAILED), {result}, {MessageOf(result)}));
    }

    if (!wave.IsEmpty()) UnlinkNative(wave);
    if (notesWritten) UnlinkNative(notes);
    const long released = ReleaseJobLock(*m_pRpc, jobId);
    if (released != 0) CTMVError::KVErrorBox(int(released), -1, nullptr, nullptr);
    // The download's error outranks a failed release, which has already been shown in its own box.
    m_lastResult = result != 0 ? result : released;
}

long CListenCommands::DownloadOne(DWORD jobId, int statusIndex, const CString& folder, OperationStatusLink& status)
{
    long result = m_pRpc->LockAudioJobOnly(LISTEN_CHANGE_SOURCE, jobId, 0);
    if (result != 0) return result;
    const CString wave = ListenWavePath(folder, jobId);
    // Tested after the lock is taken, so this failure also passes through the release below
    // instead of returning early.
    if (folder.IsEmpty()) {
        result = LISTEN_FILE_FAILED;
    } else {
        m_host.BeginWaitCursor();
        AudioDownloadSteps steps;
        // Asked during the transfer, so a cancel can take effect within a job and not only between
        // jobs. The link is captured by reference and outlives steps.
        steps.cancelled = [&status] {
            status.TakeCancelPresses();
            return status.Cancelled();
        };
        // A cancelled job leaves no file of its own: its part file is
        // removed by the download, and an earlier complete file of the job
        // stays as it was.
        result = DownloadLockedJobAudio(*m_pRpc, LISTEN_CHANGE_SOURCE, jobId, uint8_t(statusIndex), wave, steps);
        m_host.EndWaitCursor();
    }
    const long released = ReleaseJobLock(*m_pRpc, jobId);
    return result != 0 ? result : released;
}

void CListenCommands::OnJobDownload()
{
    const int count = m_host.GetSelectedCount();
    CString folder;
    // The result is not tested here: an empty folder makes DownloadOne fail for each job, so the
    // status window lists the failure job by job.
    PrepareListenFolder(folder);
    if (count < 1) return CTMVError::KVErrorBox(int(LISTEN_NO_ITEM_SELECTED), -1, nullptr, nullptr);
    if (!m_pRpc) return CTMVError::KVErrorBox(int(kNotConnected), -1, nullptr, nullptr);
    std::shared_ptr<OperationStatus> window = m_host.OpenStatusWindow(count);
    OperationStatusLink status(window);
    window.reset();  // the window owns its state
    int item = -1;
    // Starting from -1, each item found is the starting point of the next search; a negative item
    // ends the loop.
    while ((item = m_host.GetNextSelected(item)) >= 0 && !status.Cancelled()) {
        status.TakeCancelPresses();
        if (status.Cancelled()) break;
        DWORD jobId = 0;
        int statusIndex = 0;
        // A row without a key counts neither as a success nor as a failure.
        if (!m_host.GetRowKey(item, jobId, statusIndex)) continue;
        const long result = DownloadOne(jobId, statusIndex, folder, status);
        if (result != 0) status.AddFailure(DownloadFailureLine(jobId, result));
        else status.AddSuccess();
        if (m_pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(m_pauseMs));
    }
    if (status.Cancelled()) status.AddFailure("Downloads canceled by user.");
    // Reached after a cancel as well as after the last job, so the status window is always told
    // that the work has ended.
    status.SetFinished();
}
