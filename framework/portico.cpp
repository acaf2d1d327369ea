// CPortico's life and start-up: construction, the start-up sequence, the
// toolkit's entry points, the logon and commander hooks, the messages, the
// connection state and the destructor's order.  The upgrade step is in
// portico_upgrade.cpp, the check-in thread and the shutdown in
// portico_checkin.cpp.
#include "framework/portico.h"

#include <pwd.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <cstring>

#include <wx/dialog.h>
#include <wx/docview.h>

#include "common/client_log.h"
#include "common/registry.h"
#include "common/seh_exception.h"
#include "common/timestamp.h"
#include "common/tmv_error.h"
#include "common/version_info.h"
#include "common/window_placement.h"
#include "framework/client_text.h"
#include "framework/please_wait_dlg.h"
#include "framework/portico_checkin_control.h"
#include "framework/portico_environment.h"
#include "platform/command_line.h"
#include "platform/core_dumps.h"
#include "platform/handles.h"
#include "platform/message_box.h"
#include "platform/named_mutex.h"
#include "platform/registry_api.h"
#include "rpc/http_tunnel.h"
#include "rpc/server_rpc_connection.h"
#include "ui/about.h"
#include "ui/connection_holder.h"
#include "ui/help_map.h"
#include "ui/language_dialog.h"
#include "ui/logon_data.h"
#include "ui/password_wipe.h"
#include "ui/wx_common_dialogs.h"
#include "ui/wx_help.h"
#include "ui/wx_logon.h"
#include "ui/wx_message_box.h"
#include "ui/wx_password_dialogs.h"
#include "ui/wx_server_dialogs.h"

wxDEFINE_EVENT(EVT_PORTICO_STATUS_CHANGE, wxThreadEvent);

std::atomic<int> CPortico::s_bCheckinWithActivity{0};

namespace {

std::atomic<CPortico*> g_app{nullptr};
// Outlives the application object: OnInit or OnRun stores the result here, and PorticoMain reads
// it after wxEntry has deleted that object.
std::atomic<int> g_programResult{0};

const char kClientKey[] = "SOFTWARE\\Orvanta\\Sonvale\\Client";
const char kLastLoginValue[] = "LastSuccessfulLogin";
constexpr int kWindowsUserMax = 40;

// The commander address given after "/con:" on the command line.
CString CommanderFromCommandLine()
{
    CString line = GetCommandLine();
    int at = line.Find("/con:");
    if (at < 0) return CString();
    // Skips the five characters of "/con:". With "/con:host1 /lang:1033" the rest is "host1
    // /lang:1033", and the cut at the first space leaves "host1". An address that itself holds a
    // space would be cut there too.
    CString rest = line.Mid(at + 5);
    int end = rest.Find(' ');
    return end < 0 ? rest : rest.Left(end);
}

// The Windows-style user name: the account's login name, cut to 40
// characters.
CString AccountUserName()
{
    CString name;
    // The record belongs to the C library and a later lookup may overwrite it, so the name is
    // copied at once. USER serves only when there is no record or its name is empty.
    if (const passwd* pw = ::getpwuid(::geteuid())) name = pw->pw_name;
    if (name.IsEmpty())
        if (const char* user = std::getenv("USER")) name = user;
    return name.Left(kWindowsUserMax);
}

// Boxes asked for by another thread are shown on the user-interface
// thread, the asking thread waiting for the answer; an abandoned question
// counts as the answer that lets nothing happen.
class UiThreadPresenter : public IMessageBoxPresenter {
public:
    void Attach(IMessageBoxPresenter* inner) { m_inner = inner; }
    int Show(const MessageBoxCall& call) override
    {
        IMessageBoxPresenter* inner = m_inner;
        CPortico* app = GetPorticoApp();
        if (!inner) return IDCANCEL;
        // Without an application object there is no thread to hand the question to, so it is shown
        // directly on the calling thread.
        if (wxIsMainThread() || !app) return inner->Show(call);
        const UINT type = call.style & MB_TYPEMASK;
        // The answer that stands if the work is dropped before it runs: No for the two Yes/No
        // types, OK for a plain notice, and Cancel for the rest, such as OK/Cancel.
        int answer = type == MB_YESNO || type == MB_YESNOCANCEL ? IDNO : type == MB_OK ? IDOK : IDCANCEL;
        // The work shares ownership of the answer and carries its own copy of the call structure,
        // so it holds no reference to this stack frame should the wait end before it has run.
        auto shared = std::make_shared<int>(answer);
        MessageBoxCall copy = call;
        app->RunOnUserInterfaceThread([inner, copy, shared] { *shared = inner->Show(copy); });
        return *shared;
    }

private:
    IMessageBoxPresenter* m_inner = nullptr;
};
UiThreadPresenter g_uiPresenter;

}  // namespace

CPortico* GetPorticoApp() { return g_app.load(); }

CPortico::CPortico(int appIndex, int registrationClientType, _CT_ENUM securityKind, int requiredRight)
    : CZAVClient(appIndex, registrationClientType, securityKind, requiredRight)
{
    // Registered before the rest of the construction, so that code called from here on can already
    // find the object through GetPorticoApp.
    g_app = this;
    CString id;
    GenerateAndFetchSystemUUID(id);
    SetUniqueClientIdentifier(id);
    SetVerbose(1);
    m_strCommandLineCommander = CommanderFromCommandLine();
    m_hClientMutex = CreateMutexA(nullptr, FALSE, "ZAVClientMutex");
    SetGlobalApplicatioName(GetAppName());
    s_bCheckinWithActivity = 0;
    SetClientStatusSource(this);
}

CPortico::~CPortico()
{
    // The closing flag is set first, then the check-in thread is stopped before the session and
    // the members it uses are torn down. OnExit makes the same two calls, but the toolkit skips
    // OnExit when OnInit returned false, so a failed start-up relies on these.
    m_bClosing = 1;
    PorticoUserInterfaceGone();
    StopCheckinThread();
    {
        std::lock_guard<std::mutex> lock(m_requestsLock);
        m_packageRequests.clear();
    }
    // The stop entry is written only by a program that was connected at some time and still has
    // its connection object. A stop error of 5 gives the reason "Error 5", and 0 gives "user
    // request".
    if (m_bConnectedOnce && GetRpc()) {
        CString reason;
        if (m_nStopError)
            reason.Format("Error %d", m_nStopError);
        else
            reason = "user request";
        // Silences ShowWarnMsg, ShowErrorMsg and ShowInfoMsg, which test this flag, so that a
        // failure of the last server call opens no box through them while the program ends.
        SetVerbose(0);
        if (GetIniFileIndex() != 13)
            GetRpc()->AuditLog(m_strUserName, 100001, 1, reason, "", "", "", "", "", 0);
    }
    if (m_hClientMutex) CloseHandle(m_hClientMutex);
    m_hClientMutex = nullptr;
    ClientLog("STOP application.");
    m_password.Clear();
    SetClientStatusSource(nullptr);
    UninstallWindowMessageBoxes();
    CPortico* self = this;
    // Clears the global pointer only if it still names this object. The exchange needs a variable
    // for the expected value, as it writes the value found back into it on failure.
    g_app.compare_exchange_strong(self, nullptr);
}

// ---- the toolkit's entry points -------------------------------------------

bool CPortico::OnInit()
{
    // The command line holds the system's own switches ("/con:", "/lang:"),
    // not the toolkit's: the toolkit's parser is not run.
    InstallWindowMessageBoxes();
    // The presenter handed back by SetMessageBoxPresenter becomes the inner one, which does the
    // showing; this one stands in front of it and moves calls to the user-interface thread.
    g_uiPresenter.Attach(SetMessageBoxPresenter(&g_uiPresenter));
    InstallHtmlHelp();
    m_lStartResult = 0;
    const BOOL ok = InitInstance();
    if (!ok) {
        // A program's InitInstance can fail after Init has returned 0. The result must then be
        // made nonzero, or PorticoMain would take it for "nothing stored". It is stored here
        // because the toolkit does not call OnRun after a failed OnInit.
        if (m_lStartResult == 0) m_lStartResult = PORTICO_RESULT_INIT_FAILED;
        g_programResult = int(m_lStartResult);
    }
    return ok != FALSE;
}

int CPortico::OnRun()
{
    int rc = 0;
    // PostQuit may have been called during start-up, in which case the loop is never entered. The
    // flag is tested again afterwards because a PostQuit during the loop must replace the loop's
    // own result with its code.
    if (!m_bQuitRequested) rc = wxApp::OnRun();
    if (m_bQuitRequested) rc = m_nExitCode.load();
    g_programResult = rc;
    return rc;
}

int CPortico::OnExit()
{
    PorticoUserInterfaceGone();
    StopCheckinThread();
    // The note is a window, so it is destroyed here while the toolkit is still up; the destructor
    // does not touch it.
    ClearInfoMsg();
    UninstallWindowMessageBoxes();
    return wxApp::OnExit();
}

void CPortico::PostQuit(int code)
{
    // The code is stored before the flag, so that OnRun, once it sees the flag, reads the code
    // that belongs to it. CallAfter then queues the loop's end for the user-interface thread,
    // which lets other threads call this.
    m_nExitCode = code;
    m_bQuitRequested = true;
    CallAfter([this] { ExitMainLoop(); });
}

int PorticoMain(CPortico* app, int argc, char** argv)
{
    // Every program on the framework holds the logon password and the
    // process's credentials: no core file, and closed to other processes
    // of the same user, before any of them is read.
    MakeProcessNonDumpable();
    g_programResult = 0;
    // Must come before wxEntry, which uses an application object already set instead of creating
    // one itself.
    wxApp::SetInstance(app);
    const int rc = wxEntry(argc, argv);
    const int result = g_programResult.load();
    // A stored result wins: when Init ends with -419, OnInit stores it and -419 is returned
    // whatever wxEntry gave. With 0 stored, wxEntry's own code is returned, which also covers a
    // toolkit that failed before OnInit.
    return result ? result : rc;
}

// ---- start-up ---------------------------------------------------------------

BOOL CPortico::InitInstance()
{
    m_lStartResult = Init();
    return m_lStartResult == 0;
}

long CPortico::Init()
{
    _set_se_translator(ExceptionTranslator);
    uint32_t lcid = 0;
    if (PerformLanguageOperations(&lcid) == 2) return PORTICO_RESULT_INIT_FAILED;
    m_lLanguage = long(lcid);
    const DWORD locale = lcid ? DWORD(lcid) : GetUserDefaultLCID();
    const CString suffix = LanguageSuffix(locale);
    // Builds the name of the translation package: a program file "/opt/bin/viewer.bin" with the
    // suffix "_xx" gives "Translations\viewer_xx". Only the last extension is cut, and a name
    // whose only dot is its first character stays whole. The request is queued before
    // CZAVClient::Init connects, so that the upgrade step before the connection can find it.
    if (!suffix.IsEmpty()) {
        std::string program = RunningProgramFile();
        size_t slash = program.find_last_of('/');
        if (slash != std::string::npos) program = program.substr(slash + 1);
        size_t dot = program.find_last_of('.');
        if (dot != std::string::npos && dot > 0) program = program.substr(0, dot);
        CString application = "Translations\\";
        application += program.c_str();
        application += suffix;
        AskForAdditionalAutoUpgradePackages("ZAV", application, 80, 0);
    }
    // Must come before the log lines and the environment record, which both read this block.
    InitOSBlock();
    LogTheSystemInformation();
    m_bInstanceMutexHeld = m_hInstanceMutex != nullptr;
    if (!ParseIniFile()) return PORTICO_RESULT_INIT_FAILED;

    if (long recovery = StartWatcherForRecovery()) return recovery;
    long r = CZAVClient::Init();
    // A refused logon leaves start-up at once, with neither another server tried nor offline work
    // offered.
    if (r != ZAV_RESULT_LOGIN_FAILED) {
        for (;;) {
            // Two cases go round again: the upgrade step was done but the connection is not
            // started, unless the program must end, or the result is one of those listed as
            // unreachable. Any other result, 0 included, leaves the loop. For example, 1722
            // without offline mode leads to a new connection attempt; if that returns 0 with the
            // connection started, the next pass breaks out with 0.
            const bool bindingFailedAfterUpgrade = r != ZAV_RESULT_MUST_END && m_bUpgradeStepDone && !IsRpcStarted();
            if (!bindingFailedAfterUpgrade) {
                const bool unreachable = r == -416 || r == -468 || IsInternetError(r) || r == 1722;
                if (!unreachable) break;
            }
            // Offline mode turns the failure into a successful start; the real result stays
            // readable through GetLastCommanderQueryResultForFerrane.
            if (GetAllowOfflineMode()) {
                m_lLastConnectionResult = r;
                r = 0;
                break;
            }
            // Cleared so that the next pass does not judge the new attempt by a flag left from the
            // one before.
            m_bUpgradeStepDone = 0;
            r = FireUpRpcConnectivity(1, 0);
            m_lLastConnectionResult = r;
        }
    }
    if (r == 0) SendEnvironmentRecord();
    return r;
}

void CPortico::SendEnvironmentRecord()
{
    EnvironmentRecordFields fields;
    fields.computer = GetSpecialComputerName();
    struct sysinfo info;
    if (::sysinfo(&info) == 0) {
        // The system counts memory in units of mem_unit bytes. Converting to double before
        // multiplying avoids integer overflow where long has 32 bits: 2097152 units of 4096 bytes
        // are 8589934592 bytes.
        fields.totalMemory = double(info.totalram) * info.mem_unit;
        fields.availableMemory = double(info.freeram) * info.mem_unit;
    }
    // The system drive: the file system of the root folder.
    struct statvfs disk;
    if (::statvfs("/", &disk) == 0) {
        fields.diskTotal = double(disk.f_blocks) * disk.f_frsize;
        // f_bavail counts the blocks open to ordinary users, without those reserved for root, and
        // like f_blocks it is in units of f_frsize.
        fields.diskFree = double(disk.f_bavail) * disk.f_frsize;
    }
    fields.os = m_osBlock;
    fields.registrationClientType = GetRegistrationClientType();
    fields.user = m_strUserName;
    GetLocalBiasedTime(&fields.localTime);
    std::vector<unsigned char> record = BuildEnvironmentRecord(fields);
    GetRpc()->UploadEnvironmentData(reinterpret_cast<_RPCEnvironmentDataRecord*>(record.data()));
}

int CPortico::ParseIniFile()
{
    // A missing saved placement is no error: the result is 1 either way, and the flag tells
    // whether the rectangle may be used.
    m_bRectanglePresent = LoadMainWindowPlacement(GetIniFileIndex(), &m_rcSaved) ? 1 : 0;
    return 1;
}

void CPortico::InitOSBlock()
{
    m_osBlock = OSDataBlock{};
    FillOSDataBlock(m_osBlock);
}

void CPortico::LogTheSystemInformation()
{
    CString version;
    GetUnparsedFileVersionInfo(RunningProgramFile().c_str(), version);
    ClientLog("START application; system <%s>, version <%s>", static_cast<const char*>(GetSpecialComputerName()),
              static_cast<const char*>(version));
    CString os;
    GetOSString(m_osBlock, os);
    ClientLog("%s", static_cast<const char*>(os));
}

// ---- logon and commander hooks ------------------------------------------------

int CPortico::GetUserNameA(CString& user)
{
    // The name is looked up once and then kept: first the name last confirmed in the logon dialog,
    // read from the registry, else the account's name. A cancelled logon or CanRetryLogin clears
    // the flag, so the next call looks it up again.
    if (!m_bUserNameKnown) {
        CRegistry key(kClientKey, HKEY_CURRENT_USER, 0, 1);
        CString saved;
        if (key.GetOpened() && key.GetValue(kLastLoginValue, saved) && !saved.IsEmpty())
            m_strUserName = saved;
        else
            m_strUserName = AccountUserName();
        m_bUserNameKnown = 1;
    }
    user = m_strUserName;
    return m_bUserNameKnown;
}

CString CPortico::GetUserNameA()
{
    CString user;
    GetUserNameA(user);
    return user;
}

int CPortico::GetPassword(CString& password)
{
    // The logon dialog is asked for only on the user-interface thread and
    // never while the check-in thread reconnects with what it holds.
    if (!m_bPasswordEntered && PromptsAllowed() && wxIsMainThread()) PromptForLoginAndPassword();
    WipeString(password);
    // Still unset when the dialog was cancelled or could not be asked for on this thread. The
    // caller's string has been wiped by then, so it does not keep an earlier password.
    if (!m_bPasswordEntered) return 0;
    LockedSecret::Reader secret(m_password);
    password.Append(secret.c_str(), int(secret.size()));
    return 1;
}

void CPortico::PromptForLoginAndPassword()
{
    _LogonDialogData data;
    std::memset(&data, 0, sizeof data);
    SetLogonText(data.szLoginName, GetUserNameA());
    if (RunLogonDialog(&data, nullptr) == IDOK) {
        m_strUserName = data.szLoginName;
        m_password.Set(data.szPassword);
        m_bPasswordEntered = 1;
        m_bUserNameKnown = 1;
        CRegistry key(kClientKey, HKEY_CURRENT_USER, 1, 0);
        if (key.GetOpened()) key.SetValue(kLastLoginValue, m_strUserName, REG_SZ);
    } else {
        // On cancel an earlier password stays in m_password, but this flag keeps GetPassword from
        // handing it out.
        m_bPasswordEntered = 0;
        m_bUserNameKnown = 0;
    }
    // Reached after both outcomes, because the dialog's data on the stack can hold the typed
    // password.
    WipeLogonData(data);
}

int CPortico::CanRetryLogin()
{
    // Forgets name and password together, so that the next GetPassword on the user-interface
    // thread asks again, if prompts are allowed, instead of repeating the refused logon.
    m_bPasswordEntered = 0;
    m_bUserNameKnown = 0;
    m_strUserName.Empty();
    m_password.Clear();
    return 1;
}

long CPortico::GetCommanderData(int forceDialog, CCommanderRpcConnection*, CString& protocol, CString& address)
{
    // The sources are tried in order: the command line, the stored default, then the dialog;
    // forceDialog skips the first two. A command-line address always goes with TCP, since the
    // switch names no protocol.
    if (!m_strCommandLineCommander.IsEmpty() && !forceDialog) {
        protocol = "ncacn_ip_tcp";
        address = m_strCommandLineCommander;
    } else {
        // Constructed even when no dialog will be shown, because the stored default is read from
        // the object's members.
        CDlgServerSelection dialog(0, nullptr);
        if (!forceDialog && dialog.m_bDefaultFound) {
            protocol = dialog.m_strDefaultProtocol;
            address = dialog.m_strDefaultAddress;
        } else {
            if (!wxIsMainThread() || !PromptsAllowed()) return ZAV_RESULT_SELECTION_CANCELLED;
            if (dialog.DoModal() != IDOK) return ZAV_RESULT_SELECTION_CANCELLED;
            protocol = dialog.m_strProtocol;
            address = dialog.m_strAddress;
        }
    }
    // Reached only with a selection made; a cancelled one returns earlier and leaves the last pair
    // as it was.
    m_strLastCommanderAddress = address;
    m_strLastCommanderProtocol = protocol;
    return 0;
}

void CPortico::GetLastSelectedCommanderData(CString& protocol, CString& address) const
{
    protocol = m_strLastCommanderProtocol;
    address = m_strLastCommanderAddress;
}

// ---- messages ---------------------------------------------------------------

void CPortico::ShowWarnMsg(const char* text)
{
    if (GetVerbose()) ShowMessageBox(nullptr, text, "Warning", MB_OK | MB_ICONWARNING);
}

void CPortico::ShowErrorMsg(const char* text)
{
    if (GetVerbose()) ShowMessageBox(nullptr, text, "Error", MB_OK | MB_ICONERROR);
}

void CPortico::ShowInfoMsg(const char* message, const char* address, const char* protocolText)
{
    // A courtesy note: only the user-interface thread shows it.
    if (!GetVerbose() || !wxIsMainThread()) return;
    // Removes the note of an earlier call first, since m_pWait can hold only one and the old
    // window would otherwise stay open with nothing pointing to it.
    ClearInfoMsg();
    m_pWait = new PleaseWaitDlg(message, address, protocolText);
    if (!m_pWait->StartModeless()) {
        m_pWait->Destroy();
        m_pWait = nullptr;
        return;
    }
    m_pWait->Update();
}

void CPortico::ClearInfoMsg()
{
    if (!m_pWait || !wxIsMainThread()) return;
    // Destroy lets the toolkit delete the window once its pending events are done, which a plain
    // delete would not wait for. The pointer is dropped at once so that nothing uses it meanwhile.
    m_pWait->Destroy();
    m_pWait = nullptr;
}

// ---- the connection state -----------------------------------------------------

void CPortico::SetConnectionStatus(long status)
{
    // Stored before the event is queued, so that a handler calling GetConnectionStatus does not
    // find an older status. QueueEvent may be called from any thread and takes over the event,
    // which must therefore come from new and not be deleted here.
    m_lConnectionStatus = status;
    auto* event = new wxThreadEvent(EVT_PORTICO_STATUS_CHANGE);
    event->SetInt(int(status));
    QueueEvent(event);
}

void CPortico::SetPingTime(unsigned long ms)
{
    m_ulPingTime = ms;
    unsigned long largest = m_ulMaxPingTime.load();
    // A failed exchange reloads `largest`, and the test is then made again. With a maximum of 40
    // and a ping of 70, if another thread stores 90 first, the exchange fails, 70 is not above 90,
    // and the loop ends with 90 kept.
    while (ms > largest && !m_ulMaxPingTime.compare_exchange_weak(largest, ms)) {
    }
}

// The status can be asked for before a connection exists; address and protocol are then empty and
// the secure flag is FALSE.
CString CPortico::GetStatusServerAddress() const { return GetRpc() ? CString(GetRpcAddress()) : CString(); }
CString CPortico::GetStatusUserName() const { return m_strUserName; }
CString CPortico::GetStatusProtocol() const { return GetRpc() ? CString(GetRpcProtocol()) : CString(); }
BOOL CPortico::GetStatusSecure() const { return GetRpc() ? IsSecureHTTP() : FALSE; }

// ---- commands -----------------------------------------------------------------

void CPortico::CheckAndHandleRPCError(long error, void* document)
{
    if (error == 0) return;
    if (error == -198) {
        if (document) CloseDocument(document);
        return;
    }
    ShutdownClient(int(error));
}

long CPortico::OnAppStatusChange(long status, void* document)
{
    CheckAndHandleRPCError(status, document);
    return 0;
}

long CPortico::SelectNewServerConnection()
{
    // The old server must be told first, as the call needs the connection that the next line sets
    // up anew.
    if (GetClientRegistered()) GetRpc()->ShutdownClient(GetRegistraionName());
    return FireUpRpcConnectivity(1, 0);
}

void CPortico::OnZavAbout()
{
    CZAVAboutDlg dialog(GetIniFileIndex());
    CConnectionHolder holder(GetRpc(), GetSecurityObject(), 0, m_strUserName, nullptr);
    dialog.SetHolder(&holder);
    dialog.SetOSDataBlock(&m_osBlock);
    dialog.DoModal();
}

void CPortico::AskForAdditionalAutoUpgradePackages(const char* product, const char* application, unsigned short major,
                                                   unsigned short minor)
{
    AutoUpgradePackageRequest request;
    request.product = product ? product : "";
    request.application = application ? application : "";
    request.major = major;
    request.minor = minor;
    // The check-in thread's upgrade step takes requests from the same queue, hence the lock, held
    // only for the insertion. Requests are not compared, so asking twice queues two entries.
    std::lock_guard<std::mutex> lock(m_requestsLock);
    m_packageRequests.push_back(request);
}

void CPortico::ResetDependentConnections() {}
void CPortico::CloseAllDocuments(BOOL) {}
void CPortico::CloseDocument(void* document)
{
    // The program's documents are the toolkit's: its manager closes one
    // (its views, then the document itself), on the user-interface thread.
    auto* doc = static_cast<wxDocument*>(document);
    RunOnUserInterfaceThread([doc] {
        if (wxDocManager* manager = doc->GetDocumentManager())
            manager->CloseDocument(doc, true);
        else
            ClientLog("A document without a manager is not closed.");
    });
}
void CPortico::OnHelpIndex() { OpenHelpContext(0, nullptr); }
void CPortico::OnHelpUsing() { OpenHelpContext(0, nullptr); }
