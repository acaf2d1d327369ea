// CPortico: the application base of the interactive client programs.  It is
// the window toolkit's application and the client's server session at once:
// it fixes the start-up order (language, operating-system data, the start
// log line, the saved window rectangle, the server connection with the
// single-instance check and the auto-upgrade step, the environment record),
// keeps a check-in thread that checks in with the server, reconnects after
// failures and publishes the connection status, asks for the logon, shows
// the About box, uploads the client log when the server asks for it and
// shuts the client down in a fixed order.
//
// A program derives its application class from it, overrides InitInstance
// (calling this one first), ShutdownClient and ResetDependentConnections,
// and starts with PorticoMain.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/event.h>

#include "common/locked_secret.h"
#include "common/system_info.h"
#include "framework/client_status_model.h"
#include "framework/portico_export.h"
#include "framework/zav_client.h"
#include "platform/cstring.h"
#include "platform/cstringarray.h"
#include "platform/window_geometry.h"
#include "platform/wintypes.h"

class PleaseWaitDlg;
class CheckinControl;
class CAutoUpgradeRpcConnection;

// An extra upgrade package the next upgrade step asks for.
struct AutoUpgradePackageRequest {
    CString product;
    CString application;
    unsigned short major = 0;
    unsigned short minor = 0;
};

// The name of the connection-status broadcast, and its event: an int of
// the status, queued to the application object from the check-in thread.
// Nothing in the framework handles it; a program may bind to it.
constexpr const char* kPorticoStatusChangeName = "Orvanta Portico Status Change";
PORTICO_API wxDECLARE_EVENT(EVT_PORTICO_STATUS_CHANGE, wxThreadEvent);

// Results of start-up that the programs test for.
constexpr long PORTICO_RESULT_INIT_FAILED = -1;
constexpr long PORTICO_RESULT_ALREADY_RUNNING = -419;
// UploadClientLog: the client log was not found, or could not be read.
constexpr long PORTICO_LOG_NOT_FOUND = -91;
constexpr long PORTICO_LOG_NOT_READ = -58;

class PORTICO_API CPortico : public wxApp, public CZAVClient, public CClientStatusSource {
public:
    CPortico(int appIndex, int registrationClientType, _CT_ENUM securityKind, int requiredRight);
    CPortico(const CPortico&) = delete;
    CPortico& operator=(const CPortico&) = delete;
    // Stops the check-in thread, writes the stop audit entry, logs
    // "STOP application." and tells the server the client ends.
    ~CPortico() override;

    // ---- the application side -------------------------------------------
    // TRUE only when Init returns 0.  A program's override calls this one
    // first and then builds its windows.
    virtual BOOL InitInstance();
    // Once only: the error box, then every dialog and document of the
    // program is closed.  Returns the closing flag.  Safe from any thread
    // (the work is done on the user-interface thread).
    virtual int ShutdownClient(int error);
    // Called by the check-in thread after each cycle (on that thread):
    // copies what depends on the server session (the token) to the
    // program's other connections.  Empty here.
    virtual void ResetDependentConnections();
    // Closes the program's documents without asking (ShutdownClient's last
    // step).  Empty here; a document program closes its documents.
    virtual void CloseAllDocuments(BOOL endSession);
    // Closes one document of the program (CheckAndHandleRPCError's -198):
    // `document` is a wxDocument, closed through its manager.
    // Empty here.
    virtual void CloseDocument(void* document);
    // The standard help commands: the help file's contents, its index, and
    // how to use help.
    virtual void OnHelpIndex();
    virtual void OnHelpUsing();

    // The program's short name (the session's, not the toolkit's).
    const char* GetAppName() const { return CZAVClient::GetAppName(); }

    // ---- the session side (CZAVClient's hooks) ----------------------------
    int GetUserNameA(CString& user) override;
    int GetPassword(CString& password) override;
    long Init() override;
    long PreResetConnection(const char* protocol, const char* address, const char* httpAddress) override;
    long PostResetConnection() override;
    long GetCommanderData(int forceDialog, CCommanderRpcConnection* commander, CString& protocol,
                          CString& address) override;
    void ShowWarnMsg(const char* text) override;
    void ShowErrorMsg(const char* text) override;
    void ShowInfoMsg(const char* message, const char* address, const char* protocolText) override;
    void ClearInfoMsg() override;
    int CanRetryLogin() override;

    // The user name as a value.
    CString GetUserNameA();
    void PromptForLoginAndPassword();
    void GetLastSelectedCommanderData(CString& protocol, CString& address) const;

    // The upgrade step before every connection (and from the check-in
    // thread after a failure): 0 to go on, -12 when the program must end,
    // or a server binding error.
    long DoAutoUpgrade(const char* protocol, const char* addressList, const char* httpAddress);
    void AskForAdditionalAutoUpgradePackages(const char* product, const char* application, unsigned short major,
                                             unsigned short minor);
    void SetAutoUpgrade(int flag) { m_bAutoUpgrade = flag; }
    int GetAutoUpgrade() const { return m_bAutoUpgrade; }
    static void SetCheckinWithActivity(int flag) { s_bCheckinWithActivity = flag; }
    long GetLastCommanderQueryResultForFerrane() const { return m_lLastConnectionResult; }

    int ParseIniFile();
    void InitOSBlock();
    void LogTheSystemInformation();
    // The saved main-window rectangle (valid when GetRectanglePresent).
    const RECT& GetSavedRectangle() const { return m_rcSaved; }
    int GetRectanglePresent() const { return m_bRectanglePresent; }

    // The connection state: any thread.
    void SetConnectionStatus(long status);
    long GetConnectionStatus() const override { return m_lConnectionStatus.load(); }
    void SetPingTime(unsigned long ms);
    unsigned long GetPingTime() const override { return m_ulPingTime.load(); }
    unsigned long GetMaxPingTime() const override { return m_ulMaxPingTime.load(); }
    CString GetStatusServerAddress() const override;
    CString GetStatusUserName() const override;
    CString GetStatusProtocol() const override;
    BOOL GetStatusSecure() const override;

    // 0 nothing; -198 closes the document given (when one is); any other
    // value shuts the client down.
    void CheckAndHandleRPCError(long error, void* document);
    // The handler a program may bind to the status event: the status and
    // the document it concerns (or null).  0.
    long OnAppStatusChange(long status, void* document);
    // Tells the current server this client ends, then connects anew with
    // the server-selection dialog.
    long SelectNewServerConnection();
    // The About box.
    void OnZavAbout();
    // The client log, compressed, to the server: its result, -91 when the
    // log cannot be opened, -58 when it cannot be read; with `sent`, the
    // number of bytes sent (0 when nothing was sent).
    long UploadClientLog(DWORD* sent = nullptr);

    // Ends the message loop with `code` as the program's result (any
    // thread); the -12 of the check-in thread arrives this way.
    void PostQuit(int code);

    // Runs `work` on the user-interface thread and waits for it; false when
    // the check-in thread was stopped (or the program is closing) before
    // the work ran: the work is then dropped.  On the user-interface thread
    // it runs at once.
    bool RunOnUserInterfaceThread(std::function<void()> work);

    // The toolkit's entry points.
    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;

protected:
    // How long the check-in thread waits between cycles; 30 s.  A test
    // build of a program may answer less.
    virtual DWORD GetCheckinIntervalMs() const;
    // The thread's body; runs until the stop event.
    void CheckServerThread(std::shared_ptr<CheckinControl> control);
    void StopCheckinThread();
    // Whether this is the check-in thread and its stop event is set.
    static bool CheckinStopRequested();

private:
    long CheckinOnce(unsigned long* ping);
    void SendEnvironmentRecord();
    long StartWatcherForRecovery();
    // The parts of DoAutoUpgrade, in their order (portico_upgrade.cpp).
    struct UpgradeStep;
    // The packages of the upgrade servers, with one auto-upgrade
    // connection; false when the program ends meanwhile.
    bool UpgradeFromServers(const char* protocol, const char* addressList, const char* httpAddress,
                            UpgradeStep& step);
    // The note that the auto-upgrade server is being reached.
    void AnnounceAutoUpgrade(const CString& auAddresses, const CString& auProtocol, const CString& http);
    // The self-upgrade package from the first auto-upgrade server that
    // binds; whether one did.
    bool UpgradeSelfPackage(CAutoUpgradeRpcConnection& au, const CString& auAddresses, const CString& auProtocol,
                            const CString& http, UpgradeStep& step);
    // The client packages (and the runtime's, and the requested ones) for
    // the version of the first server that binds; the binding result of
    // the last server tried.
    long UpgradeClientPackages(CAutoUpgradeRpcConnection& au, const char* addressList, const CString& serverProtocol,
                               const CString& http, CStringArray& files);
    // The packages asked for with AskForAdditionalAutoUpgradePackages,
    // each taken from the queue.
    void UpgradeRequestedPackages(CAutoUpgradeRpcConnection& au, CStringArray& files);
    // The box of a cancelled step: by the user, or for a folder that
    // cannot be written.
    void TellUpgradeCancelled(const CString& unwritable);
    // The downloads to the watcher when this user may install them, then
    // the note that the program must be restarted; else the box that
    // rights are missing.
    void HandDownloadsToWatcher(CStringArray& files, bool selfUpgrade);
    // The browser's sign-on where it is set up for this program; whether it
    // was opened (or tried).
    bool OpenWebSignOn();
    void DoShutdownClient(int error);

    RECT m_rcSaved = {0, 0, 0, 0};
    int m_bRectanglePresent = 0;
    std::atomic<int> m_bClosing{0};
    int m_nStopError = 0;
    HANDLE m_hInstanceMutex = nullptr;
    int m_bInstanceMutexHeld = 0;
    // Set on the user-interface thread, read by the check-in thread too.
    std::atomic<int> m_bPasswordEntered{0};
    int m_bUserNameKnown = 0;
    CString m_strUserName;
    // What a reconnect logs on with, in locked memory.
    LockedSecret m_password;
    CString m_strLastCommanderAddress;
    CString m_strLastCommanderProtocol;
    std::thread m_checkinThread;
    std::shared_ptr<CheckinControl> m_checkin;
    // The upgrade step the check-in thread runs, so that its stop ends the
    // step after the call it is in.
    std::mutex m_upgradeLock;
    CAutoUpgradeRpcConnection* m_pCheckinUpgrade = nullptr;
    int m_bConnectedOnce = 0;
    std::atomic<long> m_lConnectionStatus{-11};
    std::atomic<unsigned long> m_ulPingTime{0};
    std::atomic<unsigned long> m_ulMaxPingTime{0};
    int m_bAutoUpgrade = 1;
    int m_bUpgradeStepDone = 0;
    OSDataBlock m_osBlock{};
    std::mutex m_requestsLock;
    std::vector<AutoUpgradePackageRequest> m_packageRequests;
    long m_lLastConnectionResult = 0;
    long m_lLanguage = 0;
    CString m_strCommandLineCommander;
    HANDLE m_hClientMutex = nullptr;
    long m_lStartResult = 0;
    std::atomic<int> m_nExitCode{0};
    std::atomic<bool> m_bQuitRequested{false};
    PleaseWaitDlg* m_pWait = nullptr;

    static std::atomic<int> s_bCheckinWithActivity;
};

// The application object while one runs (null before and after).
PORTICO_API CPortico* GetPorticoApp();

// Runs a program on `app` (made with new; the toolkit deletes it at the
// end): the toolkit's start, InitInstance, the message loop, the
// shutdown.  Returns the program's result: Init's failure code when start-up
// ended early (-12, -413, -419...), else the message loop's result (-12
// when the check-in thread ended the program), else 0.
PORTICO_API int PorticoMain(CPortico* app, int argc, char** argv);
