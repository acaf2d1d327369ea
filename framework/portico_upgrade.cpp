// CPortico's step before every connection: the single-instance check, the
// auto-upgrade step (the self-upgrade package, then the client packages and
// the queued ones), the rights check before the watcher is started, the web
// sign-on, and the watcher's start when a killed upgrade left its journal.
#include <unistd.h>

#include <cctype>
#include <cstring>

#include <wx/thread.h>

#include "autoupgrade/patchwell.h"
#include "common/client_log.h"
#include "common/registry.h"
#include "common/resource_format.h"
#include "common/tmv_error.h"
#include "common/tmv_string.h"
#include "framework/client_text.h"
#include "framework/portico.h"
#include "framework/portico_web_address.h"
#include "platform/handles.h"
#include "platform/message_box.h"
#include "platform/named_mutex.h"
#include "platform/registry_api.h"
#include "platform/shell_verbs.h"
#include "rpc/server_rpc_connection.h"

namespace {

constexpr int IDS_ALREADY_RUNNING = 26141;
constexpr int IDS_CONNECT_FAILED = 26111;

constexpr int IDS_AUTO_UPGRADE_NOTE = 24015;  // "Connecting to Corvela Auto Upgrade..."
const char kMachineKey[] = "SOFTWARE\\Orvanta\\Sonvale";
const char kClientKey[] = "SOFTWARE\\Orvanta\\Sonvale\\Client";

// Joins the formatted connection message and the system's text for the same code, on a line of its
// own.
CString ConnectFailedText(long code, const char* service, const char* address, const char* protocol)
{
    CString text = FormatStringId(IDS_CONNECT_FAILED, {NumberText(code), service, address, protocol});
    text += "\r\n";
    text += CTMVError::GetErrorMessage(int(code));
    return text;
}

// Files whose installation needs the machine's settings written.
bool NeedsAdministrator(const CStringArray& files)
{
    // The marks are in capitals because each name is compared as an upper-case copy. "setup.ocx"
    // becomes "SETUP.OCX" and matches ".OCX" at position 5; one match in the list is enough.
    static const char* const kMarks[] = {".OCX", "PLENARY.EXE", "TONEPACKS.EXE", ".INF"};
    for (const CString& file : files) {
        CString upper = file;
        upper.MakeUpper();
        for (const char* mark : kMarks) {
            const int at = upper.Find(mark);
            if (at > 0) return true;
        }
    }
    return false;
}

// Writes and deletes a value of the machine settings: whether this user
// may change what the installation needs.
bool MachineSettingsWritable()
{
    CRegistry key(kMachineKey, HKEY_LOCAL_MACHINE, 1, 0);
    if (!key.GetOpened()) return false;
    // The real write is the test; an opened key alone is not taken as proof. The value is removed
    // again so that the probe leaves nothing behind.
    if (!key.SetValue("CheckWrite", (unsigned long)1)) return false;
    key.DeleteValue("CheckWrite");
    return true;
}

// The program folder must be writable for the watcher to replace files.
bool ProgramFolderWritable()
{
    // The environment variable takes precedence over the program's own location; an empty value
    // counts as unset.
    const char* folder = std::getenv("ORVANTA_CLIENT_DIR");
    std::string path;
    if (folder && *folder) {
        path = folder;
    } else {
        char buffer[4096];
        // readlink does not terminate its result, so one byte of the buffer is kept back for the
        // zero written below.
        const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        if (n <= 0) return false;
        buffer[n] = 0;
        path = buffer;
        // "/opt/client/program" is cut to "/opt/client": replacing files needs write permission on
        // the folder, not on the program itself.
        path = path.substr(0, path.find_last_of('/'));
    }
    return ::access(path.c_str(), W_OK) == 0;
}

// The web application of each registration type that signs on through the
// browser.
const char* WebApplicationId(int registrationType)
{
    // A null result means that this registration type has no web sign-on, and OpenWebSignOn then
    // leaves the normal connection to go on.
    switch (registrationType) {
    case 1001: return "quillet";
    case 4564: return "scribe";
    case 10023: return "review";
    case 3486: return "dictate";
    case 694: return "console";
    default: return nullptr;
    }
}

}  // namespace

// Prepares a connection: it makes sure of the single instance, stops the check-in thread, clears
// the previous login and runs the upgrade step, whose result it returns. m_bUpgradeStepDone is 0
// until that step has returned.
long CPortico::PreResetConnection(const char* protocol, const char* address, const char* httpAddress)
{
    m_bUpgradeStepDone = 0;
    // The mutex is kept from one connection to the next. Without this test a reconnection would
    // try to create a mutex the program already owns and could take itself for a second instance.
    if (!m_bInstanceMutexHeld) {
        // Created owned in one step: of two programs starting at once only
        // one can win.
        if (HANDLE mutex = CreateOwnedMutex(GetAppName())) {
            m_hInstanceMutex = mutex;
            m_bInstanceMutexHeld = 1;
        }
    }
    if (!m_bInstanceMutexHeld) {
        const CString text = FormatStringId(IDS_ALREADY_RUNNING, {GetFullAppName()});
        CTMVError::MessageBoxA(text, IDS_ERROR_CAPTION, MB_OK | MB_ICONERROR, 1);
        return PORTICO_RESULT_ALREADY_RUNNING;
    }
    // The thread has to be gone before the login fields are cleared and the upgrade step runs,
    // since its cycles use the same object and can start an upgrade step of their own.
    // PostResetConnection starts a new thread.
    StopCheckinThread();
    SetConnectionStatus(ZAV_RESULT_GENERAL);
    m_bPasswordEntered = 0;
    m_bUserNameKnown = 0;
    m_strUserName.Empty();
    CanRetryLogin();
    const long result = DoAutoUpgrade(protocol, address, httpAddress);
    m_bUpgradeStepDone = 1;
    return result;
}

// Returns ZAV_RESULT_MUST_END only when a watcher was started for the journal. A watcher already
// running, no journal, or a failed start all return 0.
long CPortico::StartWatcherForRecovery()
{
    // A running watcher: the session's own test ends start-up.
    if (HANDLE watcher = OpenMutexA(0, FALSE, "ZAVVigiloMutex")) {
        CloseHandle(watcher);
        return 0;
    }
    if (!UpgradeJournalPresent()) return 0;
    ClientLog("An interrupted upgrade left its journal; the watcher finishes it first.");
    if (!SpawnUpgradeWatchForRecovery(GetIniFileIndex())) return 0;
    return ZAV_RESULT_MUST_END;
}

// The step's state as its parts hand it on.
struct CPortico::UpgradeStep {
    CStringArray files;
    long result = 0;
    bool selfUpgrade = false;
    bool cancelled = false;
    CString unwritable;  // the folder that stopped the upgrade, when one did
};

// Runs the download, then settles its outcome in a fixed order: stopped, cancelled, files to
// install, web sign-on. ZAV_RESULT_MUST_END tells the caller that the program has to end; another
// nonzero value is the code of a failed connection to the servers.
long CPortico::DoAutoUpgrade(const char* protocol, const char* addressList, const char* httpAddress)
{
    ClientLog("BEGIN DoAutoUpgrade()");
    AddPatchwellDLLToResourceChain();
    UpgradeStep step;
    if (m_bAutoUpgrade) {
        // Stopped: the program ends, and nothing of the step is handed on.
        if (!UpgradeFromServers(protocol, addressList, httpAddress, step)) return 0;
        ClearInfoMsg();
    }
    // Setting the result here also keeps files fetched before the cancellation from reaching the
    // watcher, because the next test requires a result of 0.
    if (step.cancelled) {
        TellUpgradeCancelled(step.unwritable);
        step.result = ZAV_RESULT_MUST_END;
    }
    if (step.files.GetSize() > 0 && step.result == 0) {
        HandDownloadsToWatcher(step.files, step.selfUpgrade);
        // The program must end even when HandDownloadsToWatcher refused for lack of rights: the
        // needed files are not installed in either case.
        step.result = ZAV_RESULT_MUST_END;
    }
    // Tried also after a connection error, but not once the program is already due to end. A
    // sign-on taken over by the browser ends the client as well.
    if (step.result != ZAV_RESULT_MUST_END && OpenWebSignOn()) return ZAV_RESULT_MUST_END;
    ClientLog("END DoAutoUpgrade()");
    return step.result;
}

// Returns false only when the communications were stopped, and the caller then drops the whole
// step. Failed connections and a cancelled download return true and are reported through step.
bool CPortico::UpgradeFromServers(const char* protocol, const char* addressList, const char* httpAddress,
                                  UpgradeStep& step)
{
    const CString auAddresses = GetAutoUpgradeAddress();
    const CString auProtocol = GetAutoUpgradeProtocol();
    // Without an upgrade server the step stays empty with result 0, so the connection goes ahead
    // without an upgrade.
    if (auAddresses.IsEmpty()) {
        ShowWarnMsg("The ZAV Commander could not locate a running auto upgrade server.");
        ClientLog("DoAutoUpgrade(): no running autoupgrade server.");
        return true;
    }
    // Decides two things: whether progress windows may be made, and whether the connection is
    // registered for StopCheckinThread. Only a step off the user-interface thread is registered.
    const bool userInterface = wxIsMainThread();
    const CString http = httpAddress ? httpAddress : "";
    AnnounceAutoUpgrade(auAddresses, auProtocol, http);
    CAutoUpgradeRpcConnection au(nullptr);
    // Progress windows only where windows may be made.
    au.SetShowProgressDialogs(userInterface ? 1 : 0);
    // The check-in thread's step is known to the thread's stop, which ends
    // it after the call it is in.
    struct StopHook {
        CPortico& app;
        CAutoUpgradeRpcConnection& au;
        bool registered;
        StopHook(CPortico& p, CAutoUpgradeRpcConnection& c, bool checkin) : app(p), au(c), registered(checkin)
        {
            if (!registered) return;
            std::lock_guard<std::mutex> lock(app.m_upgradeLock);
            app.m_pCheckinUpgrade = &au;
        }
        ~StopHook()
        {
            if (!registered) return;
            std::lock_guard<std::mutex> lock(app.m_upgradeLock);
            app.m_pCheckinUpgrade = nullptr;
        }
    } hook(*this, au, !userInterface);
    // Covers a stop that came before the registration, when StopCheckinThread found no pointer to
    // act on. The test has to follow the registration; the other way round, a stop between the two
    // would be missed.
    if (CheckinStopRequested()) au.StopCommunications();
    const bool auBound = UpgradeSelfPackage(au, auAddresses, auProtocol, http, step);
    // When the upgrade component itself was updated, the client packages are not asked for in this
    // run; the program restarts first.
    if (!step.selfUpgrade && auBound && !au.IsCancelled() && !au.IsStopped())
        step.result = UpgradeClientPackages(au, addressList, protocol ? protocol : "", http, step.files);
    if (au.IsCancelled()) step.cancelled = true;
    if (au.IsFolderUnwritable()) step.unwritable = au.GetUnwritableFolder();
    // Tested last, so a stop outweighs everything gathered above. The list is emptied so that a
    // partial download is not installed.
    if (au.IsStopped()) {
        // The program ends: nothing of the step is handed on.
        step.files.RemoveAll();
        ClearInfoMsg();
        ClientLog("END DoAutoUpgrade(): stopped, the program ends.");
        return false;
    }
    return true;
}

void CPortico::AnnounceAutoUpgrade(const CString& auAddresses, const CString& auProtocol, const CString& http)
{
    CString description = DescribeProtocol(auProtocol);
    if (!IsTalkingToCommander()) {
        // Format writes into description, so its old text is copied first instead of being passed
        // as an argument to its own replacement.
        CString plain = description;
        description.Format("%s [no commander]", static_cast<const char*>(plain));
    }
    // Ten characters cover both "ncacn_http" and "ncacn_https", which show the HTTP address.
    // "ncacn_ip_tcp" gives "ncacn_ip_t", does not match, and shows the server list.
    ShowInfoMsg(CTMVString(IDS_AUTO_UPGRADE_NOTE, 1), auProtocol.Left(10) == "ncacn_http" ? http : auAddresses,
                description);
}

// Tries the addresses in order and stays with the first that binds. True means that au is bound,
// whether or not a package came back; UpgradeClientPackages needs that binding.
bool CPortico::UpgradeSelfPackage(CAutoUpgradeRpcConnection& au, const CString& auAddresses,
                                  const CString& auProtocol, const CString& http, UpgradeStep& step)
{
    const std::vector<CString> items = SplitAddressList(auAddresses);
    for (size_t i = 0; i < items.size(); ++i) {
        const CString& item = items[i];
        ClientLog("DoAutoUpgrade() hits <%s> <%s>", static_cast<const char*>(item),
                  static_cast<const char*>(auProtocol));
        const long binding = au.BindToServer(http, item, auProtocol, GetVerbose());
        if (binding == 0) {
            unsigned short major = 0, minor = 0;
            // The package is requested for the interface version the bound server reports, so the
            // component is brought in line with that server.
            au.GetBoundInterfaceVersion(&major, &minor);
            au.SetMajorRpcVersionToUpgradeTo(major);
            au.SetMinorRpcVersionToUpgradeTo(minor);
            const int upgraded = au.PerformUpgrade(GetIniFileIndex(), "AutoUpgradeInterface2", "Patchwell", step.files);
            ClientLog("PerformUpgrade('AutoUpgradeInterface') returns %d files", int(step.files.GetSize()));
            // Both a successful return and at least one file are needed; otherwise the client
            // packages are still queried.
            if (upgraded && step.files.GetSize() > 0) {
                step.selfUpgrade = true;
                for (const CString& file : step.files)
                    ClientLog("PerformUpgrade('AutoUpgradeInterface') brought back <%s>",
                              static_cast<const char*>(file));
            }
            return true;
        }
        // Only the last failure is shown. With three addresses the first two fail without a
        // message, and an error appears only if the third fails too.
        if (i + 1 == items.size()) {
            ShowErrorMsg(ConnectFailedText(binding, "ZAV Auto Upgrade", item, auProtocol));
            ClientLog("PerformUpgrade('AutoUpgradeInterface') gets back <%s> connecting to AU server.",
                      static_cast<const char*>(CTMVError::GetErrorMessage(int(binding))));
        }
    }
    return false;
}

// Looks for the first server that answers and fetches the packages matching its interface version
// through au. The result is 0 once a server was reached, otherwise the code of the last one tried;
// an empty address list also gives 0.
long CPortico::UpgradeClientPackages(CAutoUpgradeRpcConnection& au, const char* addressList,
                                     const CString& serverProtocol, const CString& http, CStringArray& files)
{
    long result = 0;
    const std::vector<CString> servers = SplitAddressList(addressList);
    for (const CString& item : servers) {
        CServerRpcConnection server;
        server.SetHttpAddress(http);
        server.SetVerbose(GetVerbose());
        server.SetNetworkAddress(item);
        server.SetProtocol(serverProtocol);
        server.SetEndpointByClientType(CClientRpcConnection::CLIENT_TYPE_MAIN_SERVER);
        server.SetRpcExceptionHandler(BareBonesRpcExceptionHandler);
        // Over TCP a failed ping gives 1722 straight away and CreateBinding is not attempted.
        // Other protocols go directly to the binding.
        if (serverProtocol == "ncacn_ip_tcp" && !server.PingTest())
            result = 1722;
        else
            result = server.CreateBinding();
        if (result) continue;
        unsigned short major = 0, minor = 0;
        CString uuid, name;
        // The version comes from the main server and not from the upgrade server, so the client
        // files fit the server the client is about to use.
        server.GetInterfaceInformation(1, major, minor, uuid, name);
        au.SetMajorRpcVersionToUpgradeTo(major);
        au.SetMinorRpcVersionToUpgradeTo(minor);
        ClientLog("PerformUpgrade('Clients') queried...");
        au.PerformUpgrade(GetIniFileIndex(), "ZAV", "Clients", files);
        for (const CString& file : files)
            ClientLog("PerformUpgrade('Clients') brought back <%s>", static_cast<const char*>(file));
        if (DoesOSRequireVCRedist(m_osBlock)) au.PerformUpgrade(GetIniFileIndex(), "ZAV", "VCRedist", files);
        UpgradeRequestedPackages(au, files);
        // One reachable server is enough. The remaining addresses are not asked, and the queued
        // packages are fetched once.
        break;
    }
    return result;
}

void CPortico::UpgradeRequestedPackages(CAutoUpgradeRpcConnection& au, CStringArray& files)
{
    std::vector<AutoUpgradePackageRequest> requests;
    {
        std::lock_guard<std::mutex> lock(m_requestsLock);
        // The swap empties the queue under a short lock, so other threads can add requests during
        // the downloads; those wait for a later step. Requests taken here are not put back if
        // their download fails.
        requests.swap(m_packageRequests);
    }
    for (const AutoUpgradePackageRequest& request : requests) {
        au.SetMajorRpcVersionToUpgradeTo(request.major);
        au.SetMinorRpcVersionToUpgradeTo(request.minor);
        ClientLog("PerformUpgrade('%s') queried...", static_cast<const char*>(request.product));
        au.PerformUpgrade(GetIniFileIndex(), request.product, request.application, files);
        for (const CString& file : files)
            ClientLog("PerformUpgrade('%s') brought back <%s>", static_cast<const char*>(request.application),
                      static_cast<const char*>(file));
    }
}

// Tells the user why the step ended, naming the folder when an unwritable one was the cause. Off
// the user-interface thread the box is handed over and may be dropped at a stop, so the log line
// is written first.
void CPortico::TellUpgradeCancelled(const CString& unwritable)
{
    if (!unwritable.IsEmpty()) {
        ClientLog("Autoupgrade stopped: the folder <%s> cannot be written.", static_cast<const char*>(unwritable));
        CString text;
        text.Format("Auto upgrade stopped: the folder <%s> cannot be written, so the upgraded files could not be "
                    "saved.  The application cannot continue until a user who may write to that folder performs the "
                    "upgrade.",
                    static_cast<const char*>(unwritable));
        RunOnUserInterfaceThread([text] { ShowMessageBox(GetActiveWindow(), text, "Error", MB_OK | MB_ICONERROR); });
        return;
    }
    ClientLog("Autoupgrade cancelled by user.");
    // Windows, the active one too, are the user-interface thread's.
    RunOnUserInterfaceThread([] {
        ShowMessageBox(GetActiveWindow(),
                       "Auto upgrade cancelled.  The application cannot continue until the necessary files are "
                       "upgraded.",
                       "Error", MB_OK | MB_ICONERROR);
    });
}

// Starts the watcher that installs the files after the program has ended, or explains that the
// rights for it are missing. It returns nothing, as the caller ends the program in both cases.
void CPortico::HandDownloadsToWatcher(CStringArray& files, bool selfUpgrade)
{
    // The machine settings are probed only when a file in the list needs them, so an ordinary
    // upgrade does not write to the registry here. The program folder has to be writable for every
    // upgrade.
    const bool rightsMissing = (NeedsAdministrator(files) && !MachineSettingsWritable()) || !ProgramFolderWritable();
    if (rightsMissing) {
        RunOnUserInterfaceThread([] {
            ShowMessageBox(GetActiveWindow(),
                           "Files that have been upgraded require Power User or Administrator rights to this "
                           "computer, which you do not appear to have.  You will need to log into Windows with "
                           "these rights and perform this upgrade again.  The application will now exit.",
                           "Error", MB_OK | MB_ICONERROR);
        });
        ClientLog("Files downloaded require admin rights to load, and the user does not have them.");
        return;
    }
    ClientLog("Spawning vigilo application to move files on application exit.");
    // Started before the message is shown, so the installation does not depend on the user closing
    // the box or on the hand-off being carried out.
    SpawnUpgradeWatch(files, GetIniFileIndex());
    const char* text = selfUpgrade ? "The ZAV auto upgrade interface software has been updated.  This "
                                     "application must be restarted."
                                   : "ZAV application files were upgraded.  This application must be "
                                     "restarted.";
    // Capturing the bare pointer is enough, since text points to one of two string literals that
    // last as long as the program.
    RunOnUserInterfaceThread(
        [text] { CTMVError::MessageBoxA(text, IDS_INFORMATION_CAPTION, MB_OK | MB_ICONINFORMATION, 1); });
}

// Opens the browser for sign-on when four conditions hold: the client key opens, the value can be
// read, the registration type has a web application, and the last commander was reached over HTTP
// or HTTPS. False lets the normal connection go on.
bool CPortico::OpenWebSignOn()
{
    CRegistry client(kClientKey, HKEY_CURRENT_USER, 0, 1);
    unsigned long ignored = 0;
    const char* webId = WebApplicationId(GetRegistrationClientType());
    const bool overHttp = m_strLastCommanderProtocol == "ncacn_http" || m_strLastCommanderProtocol == "ncacn_https";
    // Only GetValue's return counts. The number stored in the value is not looked at, so a stored
    // 0 is treated like a stored 1.
    if (!(client.GetOpened() && client.GetValue("UseThinClientsWithHTTP", &ignored) && webId && overHttp))
        return false;
    CString url;
    if (BuildWebSignOnAddress(m_strLastCommanderProtocol == "ncacn_https", m_strLastCommanderAddress, webId, url)) {
        const HINSTANCE shell = ShellExecuteA(nullptr, "open", url, nullptr, nullptr, SW_SHOWNORMAL);
        // ShellExecute returns a value above 32 on success; 32 and below are error codes, not
        // handles.
        if (reinterpret_cast<intptr_t>(shell) <= 32) ShowErrorMsg("Failed to open URL");
    } else {
        ClientLog("The commander address <%s> is not a host name with an optional port; no web sign-on.",
                  static_cast<const char*>(m_strLastCommanderAddress));
        ShowErrorMsg("Failed to open URL");
    }
    // True also after a failed opening: the conditions for web sign-on were met, so DoAutoUpgrade
    // ends the client and does not fall back to the normal login.
    return true;
}
