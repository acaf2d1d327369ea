// Listen, Listen and View Notes, and Download of the job list window as
// plain C++: the job is locked, its audio fetched block by block into the
// program's data folder (a new file put in place only when complete), the
// notes chunk written beside it, the desktop's player and viewer started
// through the shell verbs "Play" and "Open" and waited for under a
// Listening... window with Stop, the files removed and the lock released
// on every path.  Download fetches every selected job into the same folder
// and reports each in the Operation Status window.  The windows (wait and
// transfer window, Listening window, Operation Status window) are behind
// IListenHost; message boxes go through the one message-box interface.
#pragma once

#include "joblist/operation_status.h"
#include "platform/cstring.h"
#include "platform/wintypes.h"

#include <memory>
#include <string>
#include <vector>

class CServerRpcConnection;

// Statuses of these commands besides the server's own.
constexpr long LISTEN_FILE_FAILED = -91;
constexpr long LISTEN_NO_ITEM_SELECTED = -207;
constexpr long LISTEN_DOWNLOAD_CANCELLED = -448;
// The status-change action that releases the caller's lock of a job.
constexpr unsigned short LISTEN_RELEASE_LOCK_ACTION = 29;
// The value the lock, download and release calls carry first.
constexpr LONG LISTEN_CHANGE_SOURCE = 1;

// Texts of the program's string table.
constexpr UINT IDS_SERVER_PREPARING_AUDIO = 245;
constexpr UINT IDS_PLEASE_WAIT = 246;
constexpr UINT IDS_LISTEN_DOWNLOAD_FAILED = 61459;
constexpr UINT IDS_LISTEN_NO_VIEWERS = 61460;
constexpr UINT IDS_LISTEN_FILE_MISSING = 61461;
constexpr UINT IDS_TRANSFERRING_AUDIO = 61462;
constexpr UINT IDS_LISTEN_LOCK_FAILED = 61463;
constexpr UINT IDS_LISTENING_CAPTION = 61490;
constexpr UINT IDS_LISTENING_TEXT = 61521;

// What the commands need of the list window.
class IListenHost {
public:
    virtual ~IListenHost() = default;
    // Rows: the focused selected row (-1 none), the count selected, the
    // next selected row after `after` (-1 from the start), a row's key.
    virtual int GetCurSel() = 0;
    virtual int GetSelectedCount() = 0;
    virtual int GetNextSelected(int after) = 0;
    virtual bool GetRowKey(int item, DWORD& jobId, int& statusIndex) = 0;
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
    // The file transfer window, centred over the list, with its caption;
    // `range` 0 hides the progress bar, otherwise it runs from 0 to range
    // in steps of 1.  One window at a time.
    virtual void OpenTransferWindow(const CString& caption, int range) = 0;
    virtual void StepTransfer() = 0;
    virtual void CloseTransferWindow() = 0;
    // The Listening... window with Stop, shown while the player and viewer
    // run; ListeningStopped lets the windows answer for about
    // `milliseconds` and is true once Stop was pressed.
    virtual void OpenListeningWindow(DWORD jobId) = 0;
    virtual bool ListeningStopped(int milliseconds) = 0;
    virtual void CloseListeningWindow() = 0;
    // A new Operation Status window of `total` jobs, shown at once.
    virtual std::shared_ptr<OperationStatus> OpenStatusWindow(int total) = 0;
};

// The folder of the downloaded files, "<APPDATA>/Orvanta/Docketry" in the
// system's text, made (mode 0700 for the levels made here) when missing:
// 0 with the folder, or -91 when it is not a folder that can be used.
long PrepareListenFolder(CString& folder);
// "<folder>/<id>.WAV" and "<folder>/<id>.TXT".
CString ListenWavePath(const CString& folder, DWORD jobId);
CString ListenNotesPath(const CString& folder, DWORD jobId);

// Releases this session's lock of the job (asked again once when the first
// answer is not 0): the last answer.
long ReleaseJobLock(CServerRpcConnection& rpc, DWORD jobId);

// The failure line of a downloaded job in the Operation Status window.
CString DownloadFailureLine(DWORD jobId, long result);

class CListenCommands {
public:
    CListenCommands(IListenHost& host, CServerRpcConnection* rpc);

    // Listen (viewNotes 0) and Listen and View Notes (1) on the current row.
    void OnJobListen(int viewNotes);
    // Download of every selected row.
    void OnJobDownload();

    // What the last Listen did, for the caller and its tests: its result
    // (0, or the status that was shown) and whether the player and viewer
    // started.
    long LastResult() const { return m_lastResult; }
    int StartedViewers() const { return m_started; }
    // How often the wait loop polls the started programs.
    void SetPollInterval(int milliseconds) { m_pollMs = milliseconds; }
    // The pause between downloaded jobs.
    void SetJobPause(int milliseconds) { m_pauseMs = milliseconds; }

private:
    // Writes the notes chunk of the wave file into notesPath: true when
    // notes were written.
    bool WriteNotes(const CString& wavePath, const CString& notesPath);
    // Starts the verb's program on the file: the process handle or null.
    HANDLE StartViewer(const char* verb, const CString& path);
    // Waits for the started programs under the Listening window; Stop ends
    // those still running.
    void WaitForViewers(DWORD jobId, std::vector<HANDLE>& processes);
    long DownloadOne(DWORD jobId, int statusIndex, const CString& folder, OperationStatusLink& status);

    IListenHost& m_host;
    CServerRpcConnection* m_pRpc;
    long m_lastResult = 0;
    int m_started = 0;
    int m_pollMs = 200;
    int m_pauseMs = 300;
};
