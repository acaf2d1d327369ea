// The package work of an upgrade step: the chain of packages, one package
// compared item by item with the client's files, and the download of one
// item.  Where an item lives and whether it can be installed is the
// watcher's own rule (au_install_target.h); what cannot be is left out with
// a line in the log.  An item's signature (the item "NAME.minisig") is
// fetched first, into memory: its key, its trusted comment against the
// item's name and version, and the version recorded for the installed item
// (au_installed.h: never an older one again, and one equal to it is
// current; a signed version the bar cannot order is refused) are checked
// before a byte of the item is fetched.  An item whose signature verifies
// against the installed file is current whatever its version text says (a
// server whose version text the bytes do not carry never loops); where
// unsigned files are allowed, an unsigned download with the installed
// file's very bytes is dropped.  The item then comes in 32 KB blocks into a hidden part file
// of the holding folder (made only now: a start that fetches nothing never
// needs it), after a check that the whole install fits (the download, the
// watcher's copy and the old file's backup); it takes its name, with its
// signature beside it, only when every block arrived, the total is the
// item's size and the bytes verify.  A step whose download fails (the
// server's answers, or a disk that cannot take the file), that the user
// cancels or that has a file that cannot be trusted is abandoned whole: its
// file list is emptied and its downloads removed, so a half set or an
// unsigned file never reaches the watcher.  Only the user's Cancel and a
// folder that cannot be written (the holding folder, or a file in it that
// cannot be made) mark the step cancelled, the latter told as such; a
// failed download is logged with its cause, told once, and the program
// goes on with the version it has.
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "autoupgrade/au_connection.h"
#include "autoupgrade/au_files.h"
#include "autoupgrade/au_install_target.h"
#include "autoupgrade/au_installed.h"
#include "autoupgrade/au_names.h"
#include "autoupgrade/au_parse.h"
#include "autoupgrade/au_platform.h"
#include "autoupgrade/au_progress.h"
#include "autoupgrade/au_trust.h"
#include "autoupgrade/patchwell.h"
#include "common/client_log.h"
#include "common/version_info.h"
#include "platform/replace_file.h"

using namespace patchwell;

namespace {

// Why a block's answer cannot be taken, for the log.
CString BlockFaultCause(long result, unsigned long count, uint64_t received, uint64_t size)
{
    CString cause;
    if (result != 0)
        cause.Format("a block after %llu of %u bytes failed with status %ld", (unsigned long long)received,
                     unsigned(size), result);
    else if (count > ZAV_AU_TRANSFER_BLOCK)
        cause.Format("the server answered %lu bytes for a block of %u", count, unsigned(ZAV_AU_TRANSFER_BLOCK));
    else
        cause.Format("the server sent more than the item's %u bytes", unsigned(size));
    return cause;
}

constexpr int kStatusDownload = 2;
constexpr int kStatusDeclined = 1;
constexpr int kStatusNewer = 0;

// A descriptor closed when the scope ends.
struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0) ::close(fd);
    }
};

bool HasFileVersion(const std::string& path, const char* version)
{
    if (!FileExists(path)) return false;
    _KPXFileVersionInfoRecord record{};
    int error = 0;
    return GetKPXFileVersionInfo(path.c_str(), &record, &error) == 0 && std::strcmp(record.version, version) == 0;
}

template <size_t N>
bool AnyExists(const std::string& folder, const char* const (&names)[N])
{
    for (const char* name : names)
        if (FileExists(folder + "/" + ProgramFile(name))) return true;
    return false;
}

std::string Unquoted(const CString& entry)
{
    std::string s = entry.GetString();
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    return s;
}

// The item of the block that is `name`'s signature, or null.
const _AutoUpgradePackageItem* FindSignatureItem(const _AutoUpgradePackageBlock& block, uint32_t count,
                                                 const std::string& name)
{
    const std::string wanted = SignatureName(name);
    for (uint32_t i = 0; i < count; ++i) {
        PackageItem item;
        if (ReadPackageItem(block.items[i], &item) == ItemVerdict::Use && item.name == wanted) return &block.items[i];
    }
    return nullptr;
}

// The installed file is the item as signed: current, whatever the texts
// say; their mismatch is logged once a run for each item name.
void LogSignedButOtherText(const std::string& name, const std::string& local, const std::string& version)
{
    static std::mutex lock;
    static std::set<std::string> logged;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!logged.insert(name).second) return;
    }
    _KPXFileVersionInfoRecord record{};
    int error = 0;
    const bool known = GetKPXFileVersionInfo(local.c_str(), &record, &error) == 0;
    ClientLog("Autoupgrade: %s is current: the installed file is the one signed as v%s, though its own version "
              "text is <%s>",
              name.c_str(), version.c_str(), known ? record.version : "");
}

// A fault of the disk that takes the bytes (full, over quota, failing),
// not of the name the file is to have.
bool IsWriteFault(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG || error == EIO; }

// A refusal of an item that is told to the log once a run for each item
// name (the program may upgrade more than once a run).
void LogOncePerRun(const std::string& name, const std::string& text)
{
    static std::mutex lock;
    static std::set<std::string> logged;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!logged.insert(name).second) return;
    }
    ClientLog("%s", text.c_str());
}

// Whether the install of the step's items, this one (`target`, `size`
// bytes, with its signature) added, fits on every file system it writes:
// the download in the holding folder, and beside each target the
// watcher's copy of the new file and the backup of the old one.  The
// step's earlier downloads are already in the holding folder; their
// copies and backups are still to come.  Else false with the cause.
bool RoomForInstall(const std::string& client, int holding, const std::string& holdingPath,
                    const CStringArray& files, const InstallTarget& target, uint64_t size, uint64_t signatureSize,
                    std::string* cause)
{
    struct Need {
        std::string folder;
        uint64_t bytes = 0;
        uint64_t free = UINT64_MAX;
    };
    std::vector<std::pair<dev_t, Need>> needs;
    auto add = [&](int fd, const std::string& folder, uint64_t bytes) {
        struct stat st;
        struct statvfs space;
        const bool known = fd >= 0 ? ::fstat(fd, &st) == 0 && ::fstatvfs(fd, &space) == 0
                                   : ::stat(folder.c_str(), &st) == 0 && ::statvfs(folder.c_str(), &space) == 0;
        if (!known) return;
        for (auto& [dev, need] : needs)
            if (dev == st.st_dev) {
                need.bytes += bytes;
                return;
            }
        // Some room for the small files written beside (journal, state).
        needs.push_back({st.st_dev, {folder, bytes + 65536, uint64_t(space.f_bavail) * uint64_t(space.f_frsize)}});
    };
    // The watcher's copy beside a target and the backup of the file there.
    auto addInstall = [&](const InstallTarget& t, uint64_t bytes) {
        std::string folder = t.path.substr(0, t.path.rfind('/'));
        // A codec folder still to be made is made in the client folder.
        if (!FileExists(folder)) folder = client;
        struct stat st;
        const uint64_t old = t.exists && ::stat(t.path.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
        add(-1, folder, bytes + old);
    };
    add(holding, holdingPath, size + signatureSize);
    addInstall(target, size);
    for (const CString& entry : files) {
        const std::string listed = Unquoted(entry);
        struct stat st;
        if (::fstatat(holding, listed.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        addInstall(FindInstallTarget(client, listed, uint64_t(st.st_size)), uint64_t(st.st_size));
    }
    for (const auto& [dev, need] : needs) {
        if (need.free >= need.bytes) continue;
        *cause = "its install needs " + std::to_string(need.bytes) + " bytes and the file system of " + need.folder +
                 " has " + std::to_string(need.free) + " free";
        return false;
    }
    return true;
}

void ShowCannotSave(const std::string& path)
{
    Box(FormatText(kIdsCannotSave, {CString(path.c_str())}), LoadText(kIdsError), MB_OK | MB_ICONERROR);
}

}  // namespace

int CAutoUpgradeRpcConnection::PerformUpgrade(int, const char* product, const char* application, CStringArray& files)
{
    int status = 0;
    UpgradeClients(product, application, 0, 0, files, status);
    return 1;
}

int CAutoUpgradeRpcConnection::UpgradeClients(const char* product, const char* application, unsigned short major,
                                              unsigned short minor, CStringArray& files, int& status)
{
    UpgradeThisPackage(product, application, major, minor, files, status);
    const std::string client = ClientFolder();
    if (strcasecmp(product, "AutoUpgradeInterface2") == 0 && strcasecmp(application, "Patchwell") == 0) {
        if (HasFileVersion(client + "/" + ProgramFile(kFrameworkLibrary), kHotfixFrameworkVersion) &&
            HasFileVersion(client + "/" + ProgramFile(kCommonLibrary), kHotfixCommonVersion))
            UpgradeThisPackage("ZAV", "Hotfix\\6_2_2_7Client", major, minor, files, status);
    }
    if (strcasecmp(product, "ZAV") == 0 && strcasecmp(application, "Clients") == 0) {
        if (AnyExists(client, kSiblingClientFiles))
            UpgradeThisPackage(product, "BrisaExtras", major, minor, files, status);
        if (AnyExists(client, kSiblingSRClientFiles))
            UpgradeThisPackage(product, "BrisaSRExtras", major, minor, files, status);
    }
    return 1;
}

void CAutoUpgradeRpcConnection::Abandon(CStringArray& files)
{
    m_bCancelled = 1;
    files.RemoveAll();
}

void CAutoUpgradeRpcConnection::StopUnwritable(const std::string& folder, const std::string& path,
                                               CStringArray& files)
{
    ClientLog("Autoupgrade: the upgrade stopped: the folder %s cannot be written; nothing of this upgrade is "
              "installed",
              folder.c_str());
    ShowCannotSave(path);
    Abandon(files);
    m_bFolderUnwritable = 1;
    m_strUnwritableFolder = folder.c_str();
}

void CAutoUpgradeRpcConnection::DropStep(int holdingFolder, const std::string& name, CStringArray& files)
{
    // The folder of an earlier package's downloads, when this one has not
    // opened it; never made here.
    Descriptor opened{holdingFolder < 0 ? OpenExistingHoldingFolder(ClientFolder()) : -1};
    const int holding = holdingFolder < 0 ? opened.fd : holdingFolder;
    if (holding < 0) {
        files.RemoveAll();
        return;
    }
    for (const CString& entry : files) {
        const std::string listed = Unquoted(entry);
        ::unlinkat(holding, listed.c_str(), 0);
        ::unlinkat(holding, SignatureName(listed).c_str(), 0);
    }
    if (!name.empty()) ::unlinkat(holding, SignatureName(name).c_str(), 0);
    files.RemoveAll();
}

void CAutoUpgradeRpcConnection::FailDownload(const std::string& name, const std::string& cause, int holding,
                                             CStringArray& files)
{
    ClientLog("Autoupgrade: the download of %s failed: %s; nothing of this upgrade is installed", name.c_str(),
              cause.c_str());
    m_bDownloadFailed = 1;
    DropStep(holding, name, files);
    TellDownloadFailedOnce();
}

// One package's state while its items are read: the client folder, the
// holding folder (opened when the first item is fetched), the block, the
// machine's trust, the versions installed, and the user's answer about
// newer items, which holds for the whole package.
struct CAutoUpgradeRpcConnection::PackageRun {
    PackageRun(const char* p, const char* a, CStringArray& f, int& s)
        : product(p), application(a), client(ClientFolder()), holdingPath(client + "/" + kHoldingFolderName),
          files(f), status(s)
    {
    }
    const char* product;
    const char* application;
    const std::string client;
    const std::string holdingPath;
    CStringArray& files;
    int& status;
    Descriptor holding{-1};
    const _AutoUpgradePackageBlock* block = nullptr;
    uint32_t count = 0;
    UpgradeTrust trust;
    InstalledState installed;
    bool asked = false;
    int answer = kStatusDownload;
};

int CAutoUpgradeRpcConnection::UpgradeThisPackage(const char* product, const char* application,
                                                  unsigned short major, unsigned short minor, CStringArray& files,
                                                  int& status)
{
    if (StepEnded() || status == kStatusDeclined) return 0;
    PackageRun run(product, application, files, status);
    SetLastError(Connect(m_strUniqueClientName, product, application, major, minor));
    if (!IsConnected()) return 0;

    int downloaded = 0;
    auto block = std::make_unique<_AutoUpgradePackageBlock>();
    if (OpenPackage2(block.get()) == 0) downloaded = UpgradePackageItems(run, *block);
    // A step stopped between two items hands nothing on.
    if (m_bStopRequested) DropStep(run.holding.fd, std::string(), files);
    Disconnect();
    // A step abandoned whole has downloaded nothing that counts.
    return StepEnded() ? 0 : downloaded;
}

int CAutoUpgradeRpcConnection::UpgradePackageItems(PackageRun& run, const _AutoUpgradePackageBlock& block)
{
    run.block = &block;
    run.count = PackageItemCount(block);
    if (block.count > run.count)
        ClientLog("Autoupgrade: package %s/%s lists %u items; only the first %u are read", run.product,
                  run.application, unsigned(block.count), unsigned(run.count));
    run.trust = LoadUpgradeTrust();
    if (ReadInstalledState(run.client, &run.installed) < 0)
        ClientLog("Autoupgrade: the installed state %s/%s cannot be read whole; only its %zu well-formed "
                  "records are known",
                  run.client.c_str(), kInstalledStateName, run.installed.items.size());
    int downloaded = 0;
    for (uint32_t i = 0; i < run.count && !StepEnded(); ++i)
        if (UpgradeItem(run, i)) downloaded = 1;
    return downloaded;
}

bool CAutoUpgradeRpcConnection::UpgradeItem(PackageRun& run, uint32_t index)
{
    const _AutoUpgradePackageItem& raw = run.block->items[index];
    PackageItem item;
    if (!ReadItem(run, index, &item)) return false;
    // Where the item lives and whether it can be installed there: the
    // watcher's own rule.
    const InstallTarget target = FindInstallTarget(run.client, item.name, raw.size);
    if (!target.exists && !item.required) return false;
    if (target.refused || target.notAFile) {
        LogOncePerRun(item.name, "Autoupgrade: " + item.name + " v" + item.version +
                                     " cannot be installed: " + target.reason + "; it is left out");
        return false;
    }
    int itemStatus = target.exists ? int(CompareLocalFile(target.path, raw, item.version.c_str())) : kStatusDownload;
    if (itemStatus != kStatusNewer && itemStatus != kStatusDownload) {
        if (run.status != kStatusDeclined) run.status = itemStatus;
        return false;
    }
    std::string signatureText;
    bool signedItem = false;
    if (!CheckItemSignature(run, item, target, itemStatus, &signatureText, &signedItem)) return false;
    if (itemStatus == kStatusNewer) itemStatus = AnswerNewer(run);
    // A refusal stays for the rest of the step.
    if (run.status != kStatusDeclined) run.status = itemStatus;
    if (itemStatus != kStatusDownload) return false;
    return FetchItem(run, raw, item, target, signatureText, signedItem);
}

bool CAutoUpgradeRpcConnection::ReadItem(PackageRun& run, uint32_t index, PackageItem* item)
{
    const ItemVerdict verdict = ReadPackageItem(run.block->items[index], item);
    if (verdict == ItemVerdict::Skip) return false;
    if (verdict == ItemVerdict::Refused) {
        ClientLog("Autoupgrade: item %u of package %s/%s has no plain file name; refused", unsigned(index),
                  run.product, run.application);
        return false;
    }
    // A signature comes with its item and is never installed itself.
    return !IsSignatureName(item->name);
}

bool CAutoUpgradeRpcConnection::CheckItemSignature(PackageRun& run, PackageItem& item, const InstallTarget& target,
                                                   int itemStatus, std::string* signatureText, bool* signedItem)
{
    const UpgradeTrust& trust = run.trust;
    const _AutoUpgradePackageItem* signature = FindSignatureItem(*run.block, run.count, item.name);
    if (!signature || (trust.keys.empty() && trust.allowUnsigned)) {
        // Taken unsigned where the administrator allows it (checked and
        // logged after the download).
        if (trust.allowUnsigned) return true;
        RefuseUntrusted(item.name, item.version, "it has no signature", run.holding.fd, run.files);
        return false;
    }
    if (trust.keys.empty()) {
        RefuseUntrusted(item.name, item.version,
                        trust.keysDamaged ? "the trusted key setting is not a list of keys"
                                          : "this computer trusts no key",
                        run.holding.fd, run.files);
        return false;
    }
    if (signature->size > kMaxSignatureFileSize) {
        RefuseUntrusted(item.name, item.version, "its signature file is too large", run.holding.fd, run.files);
        return false;
    }
    if (!FetchSignatureText(*signature, SignatureName(item.name), item.name, signatureText, run.files)) return false;
    const TrustVerdict alone = CheckSignatureText(trust, *signatureText, item.name, &item.version);
    if (alone.trust == FileTrust::Refused) {
        RefuseUntrusted(item.name, item.version, alone.reason, run.holding.fd, run.files);
        return false;
    }
    *signedItem = alone.trust == FileTrust::Signed;
    return SignedVersionWanted(run, item, target, itemStatus, alone.version, *signatureText, *signedItem);
}

bool CAutoUpgradeRpcConnection::SignedVersionWanted(PackageRun& run, PackageItem& item, const InstallTarget& target,
                                                    int itemStatus, const std::string& version,
                                                    const std::string& signatureText, bool signedItem)
{
    // The replay bar orders signed versions: one it cannot order is never
    // fetched.
    if (signedItem && !IsSignedVersion(version)) {
        LogOncePerRun(item.name, "Autoupgrade: " + item.name + " v" + version +
                                     " is not installed: its signed version is not 1 to 4 whole "
                                     "numbers of at most 2147483647 separated by dots; it is left out");
        return false;
    }
    // A file once signed is never served again to go back.
    const InstalledItem* record = signedItem ? FindInstalled(run.installed, item.name) : nullptr;
    if (record && CompareSignedVersions(version, record->version) < 0) {
        LogOncePerRun(item.name, "Autoupgrade: " + item.name + " v" + version + " is not installed: v" +
                                     record->version + " was installed; an older version is never installed again");
        return false;
    }
    // The installed file may be the very file signed, whatever its version
    // text says.
    if (signedItem && target.exists && itemStatus == kStatusNewer &&
        CheckTrust(run.trust, -1, target.path, &signatureText, item.name, &item.version).trust == FileTrust::Signed) {
        LogSignedButOtherText(item.name, target.path, item.version);
        return false;
    }
    // Else the version recorded for the installed file may be the one
    // signed (1.2.4 and 1.2.4.0 alike): current, whatever the file's own
    // version text says.
    if (record && target.exists && itemStatus == kStatusNewer && CompareSignedVersions(version, record->version) == 0) {
        LogOncePerRun(item.name, "Autoupgrade: " + item.name + " is current: v" + record->version +
                                     " is installed and the item is signed as v" + version);
        return false;
    }
    return true;
}

int CAutoUpgradeRpcConnection::AnswerNewer(PackageRun& run)
{
    if (!run.asked) {
        run.asked = true;
        run.answer = Box(LoadText(kIdsNewerSoftware), LoadText(kIdsInformation), MB_YESNO | MB_ICONINFORMATION) == IDYES
                         ? kStatusDownload
                         : kStatusDeclined;
    }
    return run.answer;
}

bool CAutoUpgradeRpcConnection::OpenHolding(PackageRun& run)
{
    if (run.holding.fd >= 0) return true;
    std::string aside;
    run.holding.fd = OpenHoldingFolder(run.client, &aside);
    const int error = errno;
    if (!aside.empty())
        ClientLog("Autoupgrade: %s was not a folder; it is set aside as %s", run.holdingPath.c_str(), aside.c_str());
    if (run.holding.fd >= 0) return true;
    ClientLog("Autoupgrade: the holding folder %s cannot be made or opened (error %d: %s)", run.holdingPath.c_str(),
              error, std::strerror(error));
    StopUnwritable(run.holdingPath, run.holdingPath, run.files);
    return false;
}

bool CAutoUpgradeRpcConnection::FetchItem(PackageRun& run, const _AutoUpgradePackageItem& raw,
                                          const PackageItem& item, const InstallTarget& target,
                                          const std::string& signatureText, bool signedItem)
{
    if (!OpenHolding(run)) return false;
    // An install that cannot fit is a failed download, found before
    // anything is fetched.
    std::string noRoom;
    if (!RoomForInstall(run.client, run.holding.fd, run.holdingPath, run.files, target, raw.size,
                        signatureText.size(), &noRoom)) {
        FailDownload(item.name, noRoom, run.holding.fd, run.files);
        return false;
    }
    return DownloadItem(raw, CString(item.name.c_str()), run.holding.fd, run.files, run.trust,
                        target.exists ? &target.path : nullptr, signedItem ? &signatureText : nullptr) != 0;
}

bool CAutoUpgradeRpcConnection::FetchSignatureText(const _AutoUpgradePackageItem& raw, const std::string& file,
                                                   const std::string& item, std::string* text, CStringArray& files)
{
    std::vector<unsigned char> buffer(ZAV_AU_TRANSFER_BLOCK);
    uint64_t received = 0;
    text->clear();
    CString cause;
    for (;;) {
        if (m_bStopRequested) {
            ClientLog("Autoupgrade: the download of %s stopped: the program ends; nothing of this upgrade is "
                      "installed",
                      file.c_str());
            DropStep(-1, item, files);
            return false;
        }
        unsigned long count = 0;
        const long result = TransferBuffer2(file.c_str(), buffer.data(), ZAV_AU_TRANSFER_BLOCK, &count);
        if (!BlockAnswerValid(result, uint32_t(count), ZAV_AU_TRANSFER_BLOCK, received, raw.size)) {
            cause = BlockFaultCause(result, count, received, raw.size);
            break;
        }
        text->append(reinterpret_cast<const char*>(buffer.data()), count);
        received += count;
        if (count != ZAV_AU_TRANSFER_BLOCK) {
            if (received == raw.size) return true;
            cause.Format("it ended after %llu of %u bytes", (unsigned long long)received, unsigned(raw.size));
            break;
        }
    }
    FailDownload(item, "its signature " + file + ": " + cause.GetString(), -1, files);
    return false;
}

void CAutoUpgradeRpcConnection::RefuseUntrusted(const std::string& name, const std::string& version,
                                                const std::string& reason, int holding, CStringArray& files)
{
    ClientLog("Autoupgrade: %s v%s is not installed: %s; nothing of this upgrade is installed", name.c_str(),
              version.c_str(), reason.c_str());
    m_bUntrusted = 1;
    DropStep(holding, name, files);
    // Once a run of the program, in plain words; the log has the details.
    TellUntrustedOnce();
}

// One item's download as its parts hand it on.
struct CAutoUpgradeRpcConnection::ItemDownload {
    ItemDownload(const _AutoUpgradePackageItem& r, const CString& n, int h, CStringArray& f, const UpgradeTrust& t,
                 const std::string* i, const std::string* s)
        : raw(r), name(n), holding(h), files(f), trust(t), installed(i), signatureText(s),
          target(ClientFolder() + "/" + kHoldingFolderName + "/" + n.GetString())
    {
    }
    const _AutoUpgradePackageItem& raw;
    const CString& name;
    int holding;
    CStringArray& files;
    const UpgradeTrust& trust;
    const std::string* installed;
    const std::string* signatureText;
    const std::string target;  // the download's path in the holding folder
    std::string version;
    DownloadProgress* progress = nullptr;
    ReplacementFile* file = nullptr;
    CString cause;  // why the download failed, when it did
};

int CAutoUpgradeRpcConnection::DownloadItem(const _AutoUpgradePackageItem& raw, const CString& name, int holding,
                                            CStringArray& files, const UpgradeTrust& trust,
                                            const std::string* installed, const std::string* signatureText)
{
    ItemDownload item(raw, name, holding, files, trust, installed, signatureText);
    FieldText(raw.version, sizeof raw.version, &item.version);
    std::unique_ptr<DownloadProgress> progress;
    if (m_bShowProgressDialogs) progress = MakeProgressWindow();
    if (progress)
        progress->Begin(FormatText(kIdsDownloading, {name, CString(item.version.c_str()), Number(long(raw.size))}),
                        int(raw.size / ZAV_AU_TRANSFER_BLOCK + 1));
    item.progress = progress.get();

    ReplacementFile download(holding, name.GetString(), 0600, false);
    if (const int error = download.Open()) {
        ClientLog("Autoupgrade: cannot create a file in %s (error %d: %s)", item.target.c_str(), error,
                  std::strerror(error));
        StopUnwritable(ClientFolder() + "/" + kHoldingFolderName, item.target, files);
        return 0;
    }
    item.file = &download;
    ItemTransfer transfer = ReceiveItem(item);
    if (transfer == ItemTransfer::Complete) {
        const ItemPlacing placing = PlaceDownload(item);
        if (placing == ItemPlacing::LeftOut) return 0;
        if (placing == ItemPlacing::Failed) transfer = ItemTransfer::Failed;
    }
    if (transfer != ItemTransfer::Complete) download.Abandon();
    return EndDownload(item, transfer);
}

CAutoUpgradeRpcConnection::ItemTransfer CAutoUpgradeRpcConnection::ReceiveItem(ItemDownload& item)
{
    std::vector<unsigned char> buffer(ZAV_AU_TRANSFER_BLOCK);
    uint64_t received = 0;
    for (;;) {
        if (m_bStopRequested) return ItemTransfer::Stopped;
        unsigned long count = 0;
        long result = TransferBuffer2(item.name, buffer.data(), ZAV_AU_TRANSFER_BLOCK, &count);
        if (!BlockAnswerValid(result, uint32_t(count), ZAV_AU_TRANSFER_BLOCK, received, item.raw.size)) {
            item.cause = BlockFaultCause(result, count, received, item.raw.size);
            return ItemTransfer::Failed;
        }
        if (count > 0) {
            if (const int error = item.file->Write(buffer.data(), count)) {
                // A full disk (or any local write fault) is a failed
                // download: nothing installed, the next start tries again.
                item.cause.Format("it cannot be written to %s (error %d: %s)", item.target.c_str(), error,
                                  std::strerror(error));
                return ItemTransfer::Failed;
            }
        }
        received += count;
        if (item.progress && !item.progress->Step()) return ItemTransfer::Cancelled;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (count != ZAV_AU_TRANSFER_BLOCK) break;
    }
    if (received != item.raw.size) {
        item.cause.Format("it ended after %llu of %u bytes", (unsigned long long)received, unsigned(item.raw.size));
        return ItemTransfer::Failed;
    }
    return ItemTransfer::Complete;
}

CAutoUpgradeRpcConnection::ItemPlacing CAutoUpgradeRpcConnection::PlaceDownload(ItemDownload& item)
{
    ReplacementFile& download = *item.file;
    time_t modified = 0;
    struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
    if (TimestampToTime(item.raw.modified, &modified)) times[1] = {modified, 0};
    time_t accessed = 0;
    if (TimestampToTime(item.raw.accessed, &accessed)) times[0] = {accessed, 0};
    ::futimens(download.fd(), times);
    // The bytes as written are checked before the file takes its name.
    const TrustVerdict verdict =
        CheckTrust(item.trust, download.fd(), item.target, item.signatureText, item.name.GetString(), &item.version);
    if (verdict.trust == FileTrust::Refused) {
        download.Abandon();
        RefuseUntrusted(item.name.GetString(), item.version, verdict.reason, item.holding, item.files);
        return ItemPlacing::LeftOut;
    }
    if (verdict.trust == FileTrust::Unsigned) {
        // Nothing vouches for the version text: bytes the installed file
        // already has are no upgrade (else a server whose text the bytes do
        // not carry would upgrade at every start).
        if (item.installed && SameFileBytes(download.fd(), *item.installed)) {
            ClientLog("Autoupgrade: %s v%s is the installed file's very bytes; nothing to install",
                      item.name.GetString(), item.version.c_str());
            download.Abandon();
            return ItemPlacing::LeftOut;
        }
        ClientLog("Autoupgrade: %s v%s is taken unsigned (%s): the administrator allows unsigned upgrades",
                  item.name.GetString(), item.version.c_str(), verdict.reason.c_str());
    }
    // The watcher checks the download again against its signature, written
    // beside it first.
    const std::string signatureFile = SignatureName(item.name.GetString());
    int error = 0;
    if (item.signatureText) {
        ReplacementFile signature(item.holding, signatureFile, 0600, false);
        error = signature.Open();
        if (!error) error = signature.Write(*item.signatureText);
        if (!error) error = signature.Commit();
    } else {
        ::unlinkat(item.holding, signatureFile.c_str(), 0);
    }
    bool named = false;
    if (!error) {
        error = download.Commit();
        named = error != 0;
    }
    if (error && named && !IsWriteFault(error)) {
        // The name cannot take a file (a folder stands there): the file
        // cannot be saved, as when it cannot be created.
        ClientLog("Autoupgrade: cannot put %s in place (error %d: %s)", item.target.c_str(), error,
                  std::strerror(error));
        download.Abandon();
        ::unlinkat(item.holding, signatureFile.c_str(), 0);
        StopUnwritable(ClientFolder() + "/" + kHoldingFolderName, item.target, item.files);
        return ItemPlacing::LeftOut;
    }
    if (error) {
        item.cause.Format("it cannot be written to %s (error %d: %s)", item.target.c_str(), error,
                          std::strerror(error));
        return ItemPlacing::Failed;
    }
    return ItemPlacing::Named;
}

int CAutoUpgradeRpcConnection::EndDownload(ItemDownload& item, ItemTransfer transfer)
{
    if (transfer == ItemTransfer::Stopped) {
        // The program ends: the step is dropped without a word to the user.
        ClientLog("Autoupgrade: the download of %s stopped: the program ends; nothing of this upgrade is installed",
                  item.name.GetString());
        DropStep(item.holding, item.name.GetString(), item.files);
        return 0;
    }
    if (transfer == ItemTransfer::Cancelled) {
        Abandon(item.files);
        IncrementFilesDownloaded();
        return 0;
    }
    if (transfer == ItemTransfer::Failed) {
        FailDownload(item.name.GetString(), item.cause.GetString(), item.holding, item.files);
        return 0;
    }
    item.files.Add("\"" + item.name + "\"");
    IncrementFilesDownloaded();
    return 1;
}

long CAutoUpgradeRpcConnection::UpgradeSelf(int clientType)
{
    return UpgradePackage(clientType, "AutoUpgradeInterface2", "Patchwell");
}

long CAutoUpgradeRpcConnection::UpgradePackage(int clientType, const char* product, const char* application)
{
    CStringArray files;
    int status = 0;
    UpgradeThisPackage(product, application, 0, 0, files, status);
    if (files.GetSize() > 0) {
        SpawnUpgradeWatch(files, clientType);
        return -12;
    }
    const long last = GetLastError();
    if (last == -54) return -54;
    return last ? -295 : 0;
}
