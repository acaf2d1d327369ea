// CAutoUpgradeRpcConnection: the client of the auto-upgrade interface
// (client type 7).  It adds to the client connection a session token per
// package, a stop event that cuts the waits between retries short, and the
// state of one upgrade step: whether progress windows are shown, how many
// files were downloaded and whether the step was cancelled.  The package
// work itself (au_package.cpp) is part of the class.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "autoupgrade/au_interface.h"
#include "autoupgrade/au_trust.h"
#include "autoupgrade/patchwell_export.h"
#include "platform/cstring.h"
#include "platform/cstringarray.h"
#include "rpc/client_rpc_connection.h"

class UpgradeProgressDlg;
namespace patchwell {
struct InstallTarget;
struct PackageItem;
}  // namespace patchwell

// The class is exported whole (its type information too), so that a
// program may make one; it reaches the connection's base only through the
// members below, which run Patchwell's own copy of the connection code.
class PATCHWELL_API CAutoUpgradeRpcConnection : public CClientRpcConnection {
    DECLARE_DYNAMIC(CAutoUpgradeRpcConnection)
public:
    // Client type 7 over "ncacn_ip_tcp"; the unique client name is the
    // argument, else the system id.
    PATCHWELL_API explicit CAutoUpgradeRpcConnection(const char* uniqueClientName = nullptr);
    PATCHWELL_API CAutoUpgradeRpcConnection(CLIENT_TYPES type, const char* networkAddress, const char* protocol,
                                            const char* endpoint, const char* uniqueClientName);
    CAutoUpgradeRpcConnection(const CAutoUpgradeRpcConnection&) = delete;
    CAutoUpgradeRpcConnection& operator=(const CAutoUpgradeRpcConnection&) = delete;
    // Disconnects an open session.
    PATCHWELL_API ~CAutoUpgradeRpcConnection() override;

    // One method per procedure, as the interface's description
    // (autoupgrade/au_interface.idl) states it.
#include "autoupgrade/au_interface_client_decls.inc"
    // Connect with the version as two shorts; the token stays the
    // connection's.
    PATCHWELL_API long Connect(const char* clientName, const char* product, const char* application,
                               unsigned short major, unsigned short minor);

    // Sets the stop event (any thread): the current or next wait between
    // retries ends at once, and the upgrade step ends after the call it is
    // in (nothing of it is installed; not a cancellation).
    PATCHWELL_API void StopCommunications();
    bool IsStopped() const { return m_bStopRequested; }
    // Waits on the stop event for ms; nonzero when it was set.
    int CheckForInterrupt(int ms) const override;

    // "ServerRpcAddress" and "RpcProtocol" of HKLM
    // "SOFTWARE\Orvanta\Sonvale\Client": 0 when both were found and set,
    // else -1.
    PATCHWELL_API int LoadSonvaleClientRegistrySettings();

    // Points the connection at one auto-upgrade server and binds: the HTTP
    // address, the address, the protocol, the auto-upgrade endpoint, the
    // verbose flag and an exception handler that never tries again.  For
    // "ncacn_ip_tcp" a failed reachability test gives 1722 without a
    // binding.  0 or the binding's error.
    PATCHWELL_API long BindToServer(const char* httpAddress, const char* address, const char* protocol, int verbose);
    // The version of the bound server's first interface.
    PATCHWELL_API void GetBoundInterfaceVersion(unsigned short* major, unsigned short* minor);

    int IsConnected() const { return m_bConnected; }
    void SetShowProgressDialogs(int show) { m_bShowProgressDialogs = show; }
    int GetShowProgressDialogs() const { return m_bShowProgressDialogs; }
    void IncrementFilesDownloaded() { ++m_nFilesDownloaded; }
    int GetUpdatedFileCount() const { return m_nFilesDownloaded; }
    int IsCancelled() const { return m_bCancelled; }
    // The step was cancelled because a folder of the upgrade cannot be
    // written (the holding folder, or an item's file in it), not by the
    // user; that folder.
    int IsFolderUnwritable() const { return m_bFolderUnwritable; }
    const CString& GetUnwritableFolder() const { return m_strUnwritableFolder; }
    // A file of this step was refused for its signature: nothing of the
    // step is installed and no further package is read.
    int IsUntrusted() const { return m_bUntrusted; }
    // A download of this step failed (the server's answers): nothing of the
    // step is installed, no further package is read, and the program goes
    // on with the version it has.
    int IsDownloadFailed() const { return m_bDownloadFailed; }
    void SetMajorRpcVersionToUpgradeTo(unsigned short v) { m_wMajorToUpgradeTo = v; }
    void SetMinorRpcVersionToUpgradeTo(unsigned short v) { m_wMinorToUpgradeTo = v; }
    unsigned short GetMajorRpcVersionToUpgradeTo() const { return m_wMajorToUpgradeTo; }
    unsigned short GetMinorRpcVersionToUpgradeTo() const { return m_wMinorToUpgradeTo; }

    // The package chain of one upgrade step (au_package.cpp).  The file
    // list collects the downloaded names, each in double quotes; the status
    // word carries a refusal (1) to the later packages.
    PATCHWELL_API int PerformUpgrade(int clientType, const char* product, const char* application,
                                     CStringArray& files);
    PATCHWELL_API int UpgradeClients(const char* product, const char* application, unsigned short major,
                                     unsigned short minor, CStringArray& files, int& status);
    // 1 when at least one item of the package was downloaded completely.
    PATCHWELL_API int UpgradeThisPackage(const char* product, const char* application, unsigned short major,
                                         unsigned short minor, CStringArray& files, int& status);
    // One package with its own list: -12 when files came and the watcher
    // was started; else -54, -295 or 0 from the session's result.
    PATCHWELL_API long UpgradeSelf(int clientType);
    PATCHWELL_API long UpgradePackage(int clientType, const char* product, const char* application);

private:
    void Init(const char* uniqueClientName);
    // The user's Cancel (or a file that cannot be saved): the step is
    // cancelled and nothing of it may reach the watcher.
    void Abandon(CStringArray& files);
    // A file of the step cannot be saved in `folder`: the box naming
    // `path`, and the step cancelled as unwritable.
    void StopUnwritable(const std::string& folder, const std::string& path, CStringArray& files);
    // A download failed: logged with its cause, the step's downloads
    // removed, the user told once; not a cancellation.
    void FailDownload(const std::string& name, const std::string& cause, int holdingFolder, CStringArray& files);
    // Removes the step's listed downloads and their signatures (and the
    // signature of `name`) from the holding folder and empties the list.
    void DropStep(int holdingFolder, const std::string& name, CStringArray& files);
    bool StepEnded() const { return m_bCancelled || m_bUntrusted || m_bDownloadFailed || m_bStopRequested; }
    // The parts of UpgradeThisPackage, in their order (au_package.cpp).
    struct PackageRun;
    // The items of the package block, each in turn until the step ends; 1
    // when one was downloaded.
    int UpgradePackageItems(PackageRun& run, const _AutoUpgradePackageBlock& block);
    // One item: compared with the installed file, its signature checked,
    // the user asked about a newer one, then fetched; whether it was.
    bool UpgradeItem(PackageRun& run, uint32_t index);
    // The item's name (without its required mark); false for an item that
    // is skipped (".", "..", a signature) or refused.
    bool ReadItem(PackageRun& run, uint32_t index, patchwell::PackageItem* item);
    // The item's signature, fetched and checked before a byte of the item;
    // false when the item is not to be fetched (refused, or current).
    bool CheckItemSignature(PackageRun& run, patchwell::PackageItem& item, const patchwell::InstallTarget& target,
                            int itemStatus, std::string* signatureText, bool* signedItem);
    // The signed `version` against the versions installed; false when it
    // is not to be fetched.
    bool SignedVersionWanted(PackageRun& run, patchwell::PackageItem& item, const patchwell::InstallTarget& target,
                             int itemStatus, const std::string& version, const std::string& signatureText,
                             bool signedItem);
    // The user's answer about newer software, asked once a package.
    int AnswerNewer(PackageRun& run);
    // The holding folder, made and opened when the first item is fetched;
    // false (the step stopped as unwritable) when it cannot be.
    bool OpenHolding(PackageRun& run);
    // The download of one item, when its install fits on the disks.
    bool FetchItem(PackageRun& run, const _AutoUpgradePackageItem& raw, const patchwell::PackageItem& item,
                   const patchwell::InstallTarget& target, const std::string& signatureText, bool signedItem);
    // Downloads one item into the holding folder, after its signature (the
    // text fetched first, null for an unsigned item): checked against the
    // signature before it takes its name, the signature written beside it,
    // then listed and counted.  `installed` is the installed file of the
    // item, when there is one.
    int DownloadItem(const _AutoUpgradePackageItem& item, const CString& name, int holdingFolder,
                     CStringArray& files, const patchwell::UpgradeTrust& trust, const std::string* installed,
                     const std::string* signatureText);
    // The parts of DownloadItem, in their order.
    struct ItemDownload;
    enum class ItemTransfer { Complete, Failed, Cancelled, Stopped };
    enum class ItemPlacing { Named, Failed, LeftOut };
    // The item's blocks into its file in the holding folder, the progress
    // stepped; Complete only when the total is the item's size.
    ItemTransfer ReceiveItem(ItemDownload& item);
    // A complete download's times set, its bytes checked against the
    // signature, the signature written beside it, then its name taken;
    // LeftOut when the step has been dealt with (refused, the installed
    // bytes, a name that cannot take a file).
    ItemPlacing PlaceDownload(ItemDownload& item);
    // The download listed and counted, or the step dropped, cancelled or
    // failed as the transfer ended; 1 when listed.
    int EndDownload(ItemDownload& item, ItemTransfer transfer);
    // Fetches a signature file's bytes (at most its 4 KB) into `text`;
    // false when the download failed (the step is then dropped).
    bool FetchSignatureText(const _AutoUpgradePackageItem& signature, const std::string& file,
                            const std::string& item, std::string* text, CStringArray& files);
    // Refuses the step for a file that cannot be trusted: logged, its
    // downloads removed, the user told once.
    void RefuseUntrusted(const std::string& name, const std::string& version, const std::string& reason,
                         int holdingFolder, CStringArray& files);

    int m_bConnected = 0;
    // Auto-reset; set by StopCommunications, consumed by a wait.
    mutable std::mutex m_stopLock;
    mutable std::condition_variable m_stopSignal;
    mutable bool m_bStopSet = false;
    // Stays set: the step is to end.
    std::atomic<bool> m_bStopRequested{false};
    CString m_strUniqueClientName;
    unsigned short m_wMajorToUpgradeTo = 0;
    unsigned short m_wMinorToUpgradeTo = 0;
    int m_bShowProgressDialogs = 1;
    int m_nFilesDownloaded = 0;
    int m_bCancelled = 0;
    int m_bFolderUnwritable = 0;
    CString m_strUnwritableFolder;
    int m_bUntrusted = 0;
    int m_bDownloadFailed = 0;
};

// An exported class without members; nothing uses it.
class CRPCClient {
public:
    PATCHWELL_API CRPCClient& operator=(const CRPCClient&);
};
