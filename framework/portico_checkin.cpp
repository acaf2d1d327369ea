// CPortico's check-in thread and what it shares with the user-interface
// thread: the thread's start after a connection, its cycles (check-in, log
// upload, recovery, status), its stop with a time limit, the hand-off of
// window work to the user-interface thread, the shutdown of the client's
// windows and the client log's upload.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <wx/dialog.h>
#include <wx/toplevel.h>

#include "autoupgrade/patchwell.h"
#include "common/client_log.h"
#include "common/resource_format.h"
#include "common/seh_exception.h"
#include "common/tmv_error.h"
#include "framework/log_compress.h"
#include "framework/portico.h"
#include "framework/portico_checkin_control.h"
#include "platform/message_box.h"
#include "rpc/server_rpc_connection.h"
#include "ui/connection_holder.h"
#include "ui/wx_password_dialogs.h"

namespace {

// The first check-in comes 1000 ms after the thread starts, later ones 30000 ms after the previous
// cycle has ended, so a slow cycle pushes the next one back. Both waits end early when the stop
// event is set.
constexpr DWORD kFirstCheckinDelayMs = 1000;
constexpr DWORD kCheckinIntervalMs = 30000;
constexpr long kLogRequested = -423;
constexpr int IDS_SHUTDOWN_TEXT = 26142;

// The check-in thread's own stop event, for the hand-offs it asks for.
thread_local std::shared_ptr<CheckinControl> t_control;
// Set once the user-interface thread no longer runs hand-offs.
std::atomic<bool> g_userInterfaceGone{false};

// One piece of work handed to the user-interface thread. The mutex guards the three flags, and
// both sides hold the request by shared pointer, so whichever finishes last frees it. Either
// running or abandoned gets set, not both, which decides whether the work runs at all.
struct UiRequest {
    std::mutex m;
    std::condition_variable cv;
    bool running = false;
    bool done = false;
    bool abandoned = false;
    std::function<void()> work;
};

}  // namespace

DWORD CPortico::GetCheckinIntervalMs() const { return kCheckinIntervalMs; }

// The old thread must be joined first, because assigning to a std::thread that is still joinable
// ends the program. A stop event stays set once used, so each connection gets a new
// CheckinControl, and the thread holds its own reference to it.
long CPortico::PostResetConnection()
{
    StopCheckinThread();
    g_userInterfaceGone = false;
    m_checkin = std::make_shared<CheckinControl>();
    std::shared_ptr<CheckinControl> control = m_checkin;
    m_checkinThread = std::thread([this, control] { CheckServerThread(control); });
    m_bConnectedOnce = 1;
    // The check-in thread is already running while this dialog is open, so check-ins continue
    // behind it. The dialog's outcome is only logged; the method returns 0 either way.
    if (!GetConnectButNoLoginOnInit()) {
        CPasswordStatus dialog(nullptr);
        CConnectionHolder holder(GetRpc(), GetSecurityObject(), 0, m_strUserName, nullptr);
        dialog.SetHolder(&holder);
        const int shown = dialog.DoModal();
        ClientLog("The password status of <%s>: %d.", static_cast<const char*>(m_strUserName), shown);
    }
    return 0;
}

// Runs one check-in with the connection's messages switched off and puts the former setting back
// afterwards. The time is taken with the steady clock, so a change of the system time does not
// distort the ping.
long CPortico::CheckinOnce(unsigned long* ping)
{
    CServerRpcConnection* rpc = GetRpc();
    const BOOL verbose = rpc->GetVerbose();
    rpc->SetVerbose(FALSE);
    const auto start = std::chrono::steady_clock::now();
    const long result = s_bCheckinWithActivity ? CheckinWithServerWithActivity() : long(CheckinWithServer());
    *ping = (unsigned long)std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                  start)
                .count();
    rpc->SetVerbose(verbose);
    return result;
}

// Each cycle checks in, then either reloads lost rights or tries to recover, and finally publishes
// status and ping. The stop event is tested again after each long call, so a thread that has been
// told to stop leaves without publishing a status that is out of date.
void CPortico::CheckServerThread(std::shared_ptr<CheckinControl> control)
{
    t_control = control;
    // Declared outside the try block, so t_control is still set while the catch blocks log and is
    // cleared on every way out.
    struct EndMark {
        ~EndMark() { t_control.reset(); }
    } end;
    _set_se_translator(ExceptionTranslator);
    try {
        if (control->WaitStop(kFirstCheckinDelayMs)) return;
        const DWORD interval = GetCheckinIntervalMs();
        int failures = 0;
        long status = 0;
        for (;;) {
            if (!GetRpc()) return;
            unsigned long ping = 0;
            long result = CheckinOnce(&ping);
            if (control->Stopped()) return;
            // A request for the log counts as a successful check-in: result becomes 0 whatever the
            // upload returns, so a failed upload does not start the recovery below.
            if (result == kLogRequested) {
                long upload = UploadClientLog();
                ClientLog("The server asked for the client log; the upload returns %ld.", upload);
                result = 0;
            }
            if (result == 0) {
                SetLastCheckinResult(0);
                // A reconnection whose rights did not load keeps the
                // connection down until they do.
                status = ReloadRightsIfLost();
                if (control->Stopped()) return;
                if (status == 0)
                    failures = 0;
                else if (++failures <= 2)
                    status = ZAV_RESULT_GENERAL;
            } else {
                ++failures;
                const int verbose = GetVerbose();
                // Recovery runs without messages. Every exit from this branch, the two early
                // returns included, has to restore the saved setting.
                SetVerbose(0);
                CServerRpcConnection* rpc = GetRpc();
                const CString protocol = rpc->GetProtocol();
                const CString address = rpc->GetNetworkAddress();
                const CString http = rpc->GetHttpAddress();
                // The upgrade step comes before any reconnection, since it may find that the
                // program has to end and be restarted with new files.
                status = DoAutoUpgrade(protocol, address, http);
                if (control->Stopped()) {
                    SetVerbose(verbose);
                    return;
                }
                if (status == ZAV_RESULT_MUST_END) {
                    SetVerbose(verbose);
                    PostQuit(int(ZAV_RESULT_MUST_END));
                    return;
                }
                if (status == 0) {
                    // GetLastCheckinResult still holds the previous cycle's value here, because
                    // this cycle's is stored further down. A positive code now or last time, or
                    // ZAV_RESULT_GENERAL now, calls for a reconnection; after any other code a
                    // second check-in alone is tried.
                    if (result > 0 || GetLastCheckinResult() > 0 || result == ZAV_RESULT_GENERAL) status = Reconnect();
                    if (status == 0 && !control->Stopped()) {
                        unsigned long again = 0;
                        status = CheckinOnce(&again);
                    }
                }
                if (status != 0 && failures <= 2) status = ZAV_RESULT_GENERAL;
                // Stores the code of the first check-in, not that of the retry, so the next cycle
                // still sees that this one had failed.
                SetLastCheckinResult(result);
                SetVerbose(verbose);
                if (control->Stopped()) return;
            }
            SetConnectionStatus(status);
            SetPingTime(ping);
            ResetDependentConnections();
            if (control->WaitStop(interval)) return;
        }
    } catch (const CSEHException& e) {
        // The thread ends silently; the last status stays.
        ClientLog("The check-in thread ends after exception %s.", e.GetExceptionString());
    } catch (...) {
        ClientLog("The check-in thread ends after an exception.");
    }
}

// Sets the stop event, interrupts an upgrade step in progress, then joins. With no thread to join
// it only drops the control, so it may be called before the first connection or twice in a row.
void CPortico::StopCheckinThread()
{
    if (!m_checkinThread.joinable()) {
        m_checkin.reset();
        return;
    }
    std::shared_ptr<CheckinControl> control = m_checkin;
    // The event must be set before m_upgradeLock is taken. An upgrade step that registers after
    // the locked block below then finds the stop in its own CheckinStopRequested test; one that
    // registered earlier is stopped through the pointer.
    control->Stop();
    {
        // An upgrade step of the thread ends after the call it is in.
        std::lock_guard<std::mutex> lock(m_upgradeLock);
        if (m_pCheckinUpgrade) m_pCheckinUpgrade->StopCommunications();
    }
    // Every wait of the thread ends at the stop event and every call at its
    // deadline: the thread is always joined, never left to use the object.
    const auto start = std::chrono::steady_clock::now();
    m_checkinThread.join();
    ClientLog("The check-in thread ended %lld ms after its stop.",
              (long long)std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                               start)
                  .count());
    m_checkin.reset();
}

// t_control is set only on the check-in thread, so on other threads this returns false and an
// upgrade step on the user-interface thread is not cut short by it.
bool CPortico::CheckinStopRequested() { return t_control && t_control->Stopped(); }

// Runs work on the user-interface thread and waits for it. True means the work has finished; false
// means it was dropped and will not run later, so the caller must not count on its effect.
bool CPortico::RunOnUserInterfaceThread(std::function<void()> work)
{
    // On the user-interface thread itself the work runs directly; queuing it and then waiting
    // would block the very loop that has to run it.
    if (wxIsMainThread()) {
        work();
        return true;
    }
    if (g_userInterfaceGone) return false;
    auto request = std::make_shared<UiRequest>();
    request->work = std::move(work);
    CallAfter([request] {
        {
            std::lock_guard<std::mutex> lock(request->m);
            // The waiter gave up before this call's turn came, so the queued work does nothing.
            if (request->abandoned) return;
            request->running = true;
        }
        request->work();
        {
            std::lock_guard<std::mutex> lock(request->m);
            request->done = true;
        }
        request->cv.notify_all();
    });
    std::shared_ptr<CheckinControl> control = t_control;
    std::unique_lock<std::mutex> lock(request->m);
    for (;;) {
        if (request->done) return true;
        const bool stopped = (control && control->Stopped()) || g_userInterfaceGone;
        // Work already running finishes (the user-interface thread is busy
        // with it, not waiting for this thread); work not yet begun is
        // dropped.
        if (stopped && !request->running) {
            request->abandoned = true;
            return false;
        }
        // Stop() and PorticoUserInterfaceGone() do not notify this condition variable, so the wait
        // wakes every 50 ms to look at them. Without the time limit, StopCheckinThread on the
        // user-interface thread and this wait could block each other for good.
        request->cv.wait_for(lock, std::chrono::milliseconds(50));
    }
}

// Only the call that moves m_bClosing from 0 to 1 does the shutdown and records its error; a later
// call with another code returns at once and leaves m_nStopError alone.
int CPortico::ShutdownClient(int error)
{
    int expected = 0;
    if (!m_bClosing.compare_exchange_strong(expected, 1)) return m_bClosing;
    m_nStopError = error;
    RunOnUserInterfaceThread([this, error] { DoShutdownClient(error); });
    return m_bClosing;
}

void CPortico::DoShutdownClient(int error)
{
    const CString text = FormatStringId(IDS_SHUTDOWN_TEXT, {GetFullAppName(), NumberText(error)});
    CTMVError::MessageBoxA(text, IDS_ERROR_CAPTION, MB_OK | MB_ICONINFORMATION, 1);
    // The dialogs are collected first because closing one can change wxTopLevelWindows during the
    // walk.
    std::vector<wxDialog*> dialogs;
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(window))
            if (dialog->IsShown() && !dialog->IsBeingDeleted()) dialogs.push_back(dialog);
    for (wxDialog* dialog : dialogs) dialog->Close();
    CloseAllDocuments(TRUE);
}

// Sends the log compressed, under its bare file name. The count in sent is that of the compressed
// bytes; it is zeroed first, so early returns report 0, and it is set before the upload's result
// is known.
long CPortico::UploadClientLog(DWORD* sent)
{
    if (sent) *sent = 0;
    const CString path = GetGlobalLogFileName();
    FILE* file = path.IsEmpty() ? nullptr : std::fopen(path, "rb");
    if (!file) return PORTICO_LOG_NOT_FOUND;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return 0;
    }
    std::vector<unsigned char> data(static_cast<size_t>(size), 0);
    // An empty log skips fread, as the vector's data may then be null. The size was taken once, so
    // lines appended meanwhile are not sent.
    const bool read = size == 0 || std::fread(data.data(), 1, data.size(), file) == data.size();
    std::fclose(file);
    if (!read) return PORTICO_LOG_NOT_READ;
    std::vector<unsigned char> packed = CompressedLogBuffer(data.data(), data.size());
    CString name = path;
    const int slash = name.ReverseFind('/');
    // "/var/log/client.log" becomes "client.log"; a path without a slash is kept whole.
    if (slash >= 0) name = name.Mid(slash + 1);
    if (sent) *sent = DWORD(packed.size());
    return GetRpc()->UploadMSINFOLog(packed.data(), DWORD(packed.size()), name);
}

void PorticoUserInterfaceGone() { g_userInterfaceGone = true; }
