// The package work of an upgrade step: the chain of packages, one package
// compared item by item with the client's files, and the download of one
// item in 32 KB blocks into a hidden part file of the holding folder,
// renamed to the item's name only when every block arrived, the total is
// the item's size and the bytes verify against the item's signature (the
// item "NAME.minisig", fetched with it and kept beside it).  An item whose
// signature, fetched alone, verifies against the installed file is current
// whatever its version text says (a server whose version text the bytes do
// not carry never loops); where unsigned files are allowed, an unsigned
// download with the installed file's very bytes is dropped.  A step whose
// download fails, that the user cancels or that has a file that cannot be
// trusted is abandoned whole: its file list is emptied and its downloads
// removed, so a half set or an unsigned file never reaches the watcher.
// Only the user's Cancel (and a file that cannot be saved) marks the step
// cancelled; a failed download is logged with its cause, told once, and
// the program goes on with the version it has.
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "autoupgrade/au_connection.h"
#include "autoupgrade/au_files.h"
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

void CAutoUpgradeRpcConnection::DropStep(int holding, const std::string& name, CStringArray& files)
{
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

int CAutoUpgradeRpcConnection::UpgradeThisPackage(const char* product, const char* application,
                                                  unsigned short major, unsigned short minor, CStringArray& files,
                                                  int& status)
{
    const std::string client = ClientFolder();
    Descriptor holding{OpenHoldingFolder(client)};
    if (StepEnded() || status == kStatusDeclined) return 0;
    if (holding.fd < 0) {
        ClientLog("Autoupgrade: the holding folder %s/%s cannot be used (error %d)", client.c_str(),
                  kHoldingFolderName, errno);
        ShowCannotSave(client + "/" + kHoldingFolderName);
        Abandon(files);
        return 0;
    }

    SetLastError(Connect(m_strUniqueClientName, product, application, major, minor));
    if (!IsConnected()) return 0;

    int downloaded = 0;
    auto block = std::make_unique<_AutoUpgradePackageBlock>();
    if (OpenPackage2(block.get()) == 0) {
        const uint32_t count = PackageItemCount(*block);
        if (block->count > count)
            ClientLog("Autoupgrade: package %s/%s lists %u items; only the first %u are read", product,
                      application, unsigned(block->count), unsigned(count));
        const UpgradeTrust trust = LoadUpgradeTrust();
        bool asked = false;
        int answer = kStatusDownload;
        for (uint32_t i = 0; i < count && !StepEnded(); ++i) {
            const _AutoUpgradePackageItem& raw = block->items[i];
            PackageItem item;
            ItemVerdict verdict = ReadPackageItem(raw, &item);
            if (verdict == ItemVerdict::Skip) continue;
            if (verdict == ItemVerdict::Refused) {
                ClientLog("Autoupgrade: item %u of package %s/%s has no plain file name; refused", unsigned(i),
                          product, application);
                continue;
            }
            // A signature comes with its item and is never installed itself.
            if (IsSignatureName(item.name)) continue;
            // A program or library of ours has its own file name here
            // ("QUILLET.EXE" is "quillet"), as the watcher will place it.
            const bool codec = IsCodecItemName(item.name.c_str());
            const std::string local = codec ? client + "/" + kCodecFolderName + "/" + item.name
                                            : client + "/" + ProgramFile(item.name.c_str());
            const bool exists = FileExists(local);
            if (!exists && !item.required) continue;
            int itemStatus = exists ? int(CompareLocalFile(local, raw, item.version.c_str())) : kStatusDownload;
            const _AutoUpgradePackageItem* signature = FindSignatureItem(*block, count, item.name);
            bool signatureFetched = false;
            if (itemStatus == kStatusNewer && signature && !trust.keys.empty() &&
                signature->size <= kMaxSignatureFileSize) {
                // The signature alone first: the installed file may be the
                // very file signed, whatever its version text says.
                const std::string file = SignatureName(item.name);
                ::unlinkat(holding.fd, file.c_str(), 0);
                if (!DownloadItem(*signature, CString(file.c_str()), holding.fd, files, nullptr, nullptr)) continue;
                signatureFetched = true;
                const TrustVerdict installed =
                    CheckFileTrust(trust, -1, local, client + "/" + kHoldingFolderName + "/" + file, item.name,
                                   &item.version);
                if (installed.trust == FileTrust::Signed) {
                    ::unlinkat(holding.fd, file.c_str(), 0);
                    LogSignedButOtherText(item.name, local, item.version);
                    continue;
                }
            }
            if (itemStatus == kStatusNewer) {
                if (!asked) {
                    asked = true;
                    answer = Box(LoadText(kIdsNewerSoftware), LoadText(kIdsInformation),
                                 MB_YESNO | MB_ICONINFORMATION) == IDYES
                                 ? kStatusDownload
                                 : kStatusDeclined;
                }
                itemStatus = answer;
            }
            // A refusal stays for the rest of the step.
            if (status != kStatusDeclined) status = itemStatus;
            if (itemStatus != kStatusDownload) {
                if (signatureFetched) ::unlinkat(holding.fd, SignatureName(item.name).c_str(), 0);
                continue;
            }
            if (!signatureFetched && !FetchSignature(item.name, item.version, signature, trust, holding.fd, files))
                continue;
            if (DownloadItem(raw, CString(item.name.c_str()), holding.fd, files, &trust, exists ? &local : nullptr))
                downloaded = 1;
        }
    }
    // A step stopped between two items hands nothing on.
    if (m_bStopRequested) DropStep(holding.fd, std::string(), files);
    Disconnect();
    // A step abandoned whole has downloaded nothing that counts.
    return StepEnded() ? 0 : downloaded;
}

bool CAutoUpgradeRpcConnection::FetchSignature(const std::string& name, const std::string& version,
                                               const _AutoUpgradePackageItem* signature, const UpgradeTrust& trust,
                                               int holding, CStringArray& files)
{
    const std::string file = SignatureName(name);
    // No older signature may stand in for this one.
    ::unlinkat(holding, file.c_str(), 0);
    if (!signature) {
        if (trust.allowUnsigned) return true;
        RefuseUntrusted(name, version, "it has no signature", holding, files);
        return false;
    }
    if (trust.keys.empty() && !trust.allowUnsigned) {
        RefuseUntrusted(name, version,
                        trust.keysDamaged ? "the trusted key setting is not a list of keys"
                                          : "this computer trusts no key",
                        holding, files);
        return false;
    }
    if (signature->size > kMaxSignatureFileSize) {
        RefuseUntrusted(name, version, "its signature file is too large", holding, files);
        return false;
    }
    return DownloadItem(*signature, CString(file.c_str()), holding, files, nullptr, nullptr) != 0;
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

int CAutoUpgradeRpcConnection::DownloadItem(const _AutoUpgradePackageItem& raw, const CString& name, int holding,
                                            CStringArray& files, const UpgradeTrust* trust,
                                            const std::string* installed)
{
    const std::string target = ClientFolder() + "/" + kHoldingFolderName + "/" + name.GetString();
    std::string version;
    FieldText(raw.version, sizeof raw.version, &version);
    std::unique_ptr<DownloadProgress> progress;
    if (m_bShowProgressDialogs && trust) progress = MakeProgressWindow();
    if (progress)
        progress->Begin(FormatText(kIdsDownloading, {name, CString(version.c_str()), Number(long(raw.size))}),
                        int(raw.size / ZAV_AU_TRANSFER_BLOCK + 1));

    ReplacementFile download(holding, name.GetString(), 0600, false);
    if (const int error = download.Open()) {
        ClientLog("Autoupgrade: cannot create a file in %s (error %d)", target.c_str(), error);
        ShowCannotSave(target);
        Abandon(files);
        return 0;
    }
    std::vector<unsigned char> buffer(ZAV_AU_TRANSFER_BLOCK);
    uint64_t received = 0;
    bool failed = false, cannotWrite = false, cancelled = false, stopped = false;
    CString cause;
    for (;;) {
        if (m_bStopRequested) {
            stopped = true;
            break;
        }
        unsigned long count = 0;
        long result = TransferBuffer2(name, buffer.data(), ZAV_AU_TRANSFER_BLOCK, &count);
        if (!BlockAnswerValid(result, uint32_t(count), ZAV_AU_TRANSFER_BLOCK, received, raw.size)) {
            if (result != 0)
                cause.Format("a block after %llu of %u bytes failed with status %ld", (unsigned long long)received,
                             unsigned(raw.size), result);
            else if (count > ZAV_AU_TRANSFER_BLOCK)
                cause.Format("the server answered %lu bytes for a block of %u", count, unsigned(ZAV_AU_TRANSFER_BLOCK));
            else
                cause.Format("the server sent more than the item's %u bytes", unsigned(raw.size));
            failed = true;
            break;
        }
        if (count > 0 && download.Write(buffer.data(), count) != 0) {
            failed = cannotWrite = true;
            break;
        }
        received += count;
        if (progress && !progress->Step()) {
            cancelled = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (count != ZAV_AU_TRANSFER_BLOCK) break;
    }
    if (!failed && !cancelled && !stopped && received != raw.size) {
        cause.Format("it ended after %llu of %u bytes", (unsigned long long)received, unsigned(raw.size));
        failed = true;
    }
    if (!failed && !cancelled && !stopped) {
        time_t modified = 0;
        struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
        if (TimestampToTime(raw.modified, &modified)) times[1] = {modified, 0};
        time_t accessed = 0;
        if (TimestampToTime(raw.accessed, &accessed)) times[0] = {accessed, 0};
        ::futimens(download.fd(), times);
        // The bytes as written are checked before the file takes its name.
        std::string untrusted;
        if (trust) {
            const std::string signature =
                ClientFolder() + "/" + kHoldingFolderName + "/" + SignatureName(name.GetString());
            const TrustVerdict verdict =
                CheckFileTrust(*trust, download.fd(), target, signature, name.GetString(), &version);
            if (verdict.trust == FileTrust::Refused) untrusted = verdict.reason;
            else if (verdict.trust == FileTrust::Unsigned) {
                // Nothing vouches for the version text: bytes the installed
                // file already has are no upgrade (else a server whose text
                // the bytes do not carry would upgrade at every start).
                if (installed && SameFileBytes(download.fd(), *installed)) {
                    ClientLog("Autoupgrade: %s v%s is the installed file's very bytes; nothing to install",
                              name.GetString(), version.c_str());
                    download.Abandon();
                    return 0;
                }
                ClientLog("Autoupgrade: %s v%s is taken unsigned (%s): the administrator allows unsigned upgrades",
                          name.GetString(), version.c_str(), verdict.reason.c_str());
            }
        }
        if (!untrusted.empty()) {
            download.Abandon();
            RefuseUntrusted(name.GetString(), version, untrusted, holding, files);
            return 0;
        }
        if (const int error = download.Commit()) {
            ClientLog("Autoupgrade: cannot put %s in place (error %d)", target.c_str(), error);
            failed = cannotWrite = true;
        }
    }
    if (failed || cancelled || stopped) download.Abandon();

    if (stopped) {
        // The program ends: the step is dropped without a word to the user.
        ClientLog("Autoupgrade: the download of %s stopped: the program ends; nothing of this upgrade is installed",
                  name.GetString());
        DropStep(holding, name.GetString(), files);
        return 0;
    }

    if (cancelled) {
        Abandon(files);
        IncrementFilesDownloaded();
        return 0;
    }
    if (failed && cannotWrite) {
        ShowCannotSave(target);
        Abandon(files);
        return 0;
    }
    if (failed) {
        FailDownload(name.GetString(), cause.GetString(), holding, files);
        return 0;
    }
    if (!trust) return 1;
    files.Add("\"" + name + "\"");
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
