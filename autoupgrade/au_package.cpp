// The package work of an upgrade step: the chain of packages, one package
// compared item by item with the client's files, and the download of one
// item in 32 KB blocks into a hidden part file of the holding folder,
// renamed to the item's name only when every block arrived and the total
// is the item's size.  A step that fails or is cancelled is abandoned
// whole: its file list is emptied, so a half set never reaches the watcher.
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "autoupgrade/au_connection.h"
#include "autoupgrade/au_files.h"
#include "autoupgrade/au_guard.h"
#include "autoupgrade/au_names.h"
#include "autoupgrade/au_parse.h"
#include "autoupgrade/au_platform.h"
#include "autoupgrade/au_progress.h"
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
    for (const CString& entry : files) ForgetDownload(Unquoted(entry));
    files.RemoveAll();
}

int CAutoUpgradeRpcConnection::UpgradeThisPackage(const char* product, const char* application,
                                                  unsigned short major, unsigned short minor, CStringArray& files,
                                                  int& status)
{
    const std::string client = ClientFolder();
    Descriptor holding{OpenHoldingFolder(client)};
    if (m_bCancelled || status == kStatusDeclined) return 0;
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
        bool asked = false;
        int answer = kStatusDownload;
        for (uint32_t i = 0; i < count && !m_bCancelled; ++i) {
            const _AutoUpgradePackageItem& raw = block->items[i];
            PackageItem item;
            ItemVerdict verdict = ReadPackageItem(raw, &item);
            if (verdict == ItemVerdict::Skip) continue;
            if (verdict == ItemVerdict::Refused) {
                ClientLog("Autoupgrade: item %u of package %s/%s has no plain file name; refused", unsigned(i),
                          product, application);
                continue;
            }
            // A program or library of ours has its own file name here
            // ("QUILLET.EXE" is "quillet"), as the watcher will place it.
            const bool codec = IsCodecItemName(item.name.c_str());
            const std::string local = codec ? client + "/" + kCodecFolderName + "/" + item.name
                                            : client + "/" + ProgramFile(item.name.c_str());
            const bool exists = FileExists(local);
            if (!exists && !item.required) continue;
            int itemStatus = exists ? int(CompareLocalFile(local, raw, item.version.c_str())) : kStatusDownload;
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
            if (itemStatus != kStatusDownload) continue;
            if (RepeatRefused(item.name, raw, item.version)) {
                ClientLog("Autoupgrade: %s v%s was the last download of that name; not fetched again",
                          item.name.c_str(), item.version.c_str());
                continue;
            }
            if (DownloadItem(raw, CString(item.name.c_str()), holding.fd, files)) {
                RememberDownload(item.name, raw, item.version);
                downloaded = 1;
            }
        }
    }
    Disconnect();
    return m_bCancelled ? 0 : downloaded;
}

int CAutoUpgradeRpcConnection::DownloadItem(const _AutoUpgradePackageItem& raw, const CString& name, int holding,
                                            CStringArray& files)
{
    const std::string target = ClientFolder() + "/" + kHoldingFolderName + "/" + name.GetString();
    std::string version;
    FieldText(raw.version, sizeof raw.version, &version);
    std::unique_ptr<DownloadProgress> progress;
    if (m_bShowProgressDialogs) progress = MakeProgressWindow();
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
    bool failed = false, cannotWrite = false, cancelled = false;
    for (;;) {
        unsigned long count = 0;
        long result = TransferBuffer2(name, buffer.data(), ZAV_AU_TRANSFER_BLOCK, &count);
        if (!BlockAnswerValid(result, uint32_t(count), ZAV_AU_TRANSFER_BLOCK, received, raw.size)) {
            ClientLog("Autoupgrade: block of %s failed (result %ld, %lu bytes after %llu of %u)", name.GetString(),
                      result, count, (unsigned long long)received, unsigned(raw.size));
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
    if (!failed && !cancelled && received != raw.size) {
        ClientLog("Autoupgrade: %s ended after %llu of %u bytes", name.GetString(), (unsigned long long)received,
                  unsigned(raw.size));
        failed = true;
    }
    if (!failed && !cancelled) {
        time_t modified = 0;
        struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
        if (TimestampToTime(raw.modified, &modified)) times[1] = {modified, 0};
        time_t accessed = 0;
        if (TimestampToTime(raw.accessed, &accessed)) times[0] = {accessed, 0};
        ::futimens(download.fd(), times);
        if (const int error = download.Commit()) {
            ClientLog("Autoupgrade: cannot put %s in place (error %d)", target.c_str(), error);
            failed = cannotWrite = true;
        }
    }
    if (failed || cancelled) download.Abandon();

    if (cancelled) {
        Abandon(files);
        IncrementFilesDownloaded();
        return 0;
    }
    if (failed) {
        if (cannotWrite) ShowCannotSave(target);
        Abandon(files);
        return 0;
    }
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
