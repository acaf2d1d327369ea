// The start of the upgrade watcher: its argument vector from the file list
// (the list's quotes stripped; no shell ever sees it), a downloaded watcher
// checked against its signature and put in place by rename with the old one
// kept as its backup, and the watcher started detached in the client
// folder.  A journal left by a killed run starts the watcher for its
// recovery, unless it cannot be read: it is then set aside.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "autoupgrade/au_files.h"
#include "autoupgrade/au_installed.h"
#include "autoupgrade/au_journal.h"
#include "autoupgrade/au_names.h"
#include "autoupgrade/au_parse.h"
#include "autoupgrade/au_platform.h"
#include "autoupgrade/au_trust.h"
#include "autoupgrade/patchwell.h"
#include "common/client_log.h"
#include "common/version_info.h"
#include "platform/process.h"
#include "platform/replace_file.h"

using namespace patchwell;

namespace {

std::string Unquoted(const CString& entry)
{
    std::string s = entry.GetString();
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    return s;
}

// Copies a file beside the target and renames it into place.
bool CopyBeside(const std::string& from, const std::string& to)
{
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st;
    if (::fstat(in, &st) != 0) {
        ::close(in);
        return false;
    }
    ReplacementFile out(to, int(st.st_mode & 0777), false);
    bool ok = out.Open() == 0;
    char buffer[65536];
    while (ok) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = out.Write(buffer, size_t(n)) == 0;
    }
    ::close(in);
    return ok && out.Commit() == 0;
}

// The new watcher replaces the old by rename once its bytes verify against
// its signature; the old one is kept as "BACKUP_" and its name.  The
// holding folder's copy and its signature are gone afterwards; its signed
// version is recorded in the installed state.  False when the new watcher
// cannot be trusted or is older than the installed one (nothing is then put
// in place).
bool RefreshWatcher(const std::string& client)
{
    const std::string name = ProgramFile(kWatcherName);
    const std::string current = client + "/" + name;
    const std::string backup = client + "/BACKUP_" + name;
    const std::string fresh = client + "/" + kHoldingFolderName + "/" + kWatcherName;
    const std::string signature = client + "/" + kHoldingFolderName + "/" + SignatureName(kWatcherName);
    const TrustVerdict verdict = CheckFileTrust(LoadUpgradeTrust(), -1, fresh, signature, kWatcherName, nullptr);
    if (verdict.trust == FileTrust::Refused) {
        ClientLog("Autoupgrade: the new watcher %s is not put in place: %s; nothing of this upgrade is installed",
                  fresh.c_str(), verdict.reason.c_str());
        ::unlink(fresh.c_str());
        ::unlink(signature.c_str());
        TellUntrustedOnce();
        return false;
    }
    // Never an older watcher than the one installed, by its own version
    // record or by the version recorded when it was put in place.
    InstalledState state;
    ReadInstalledState(client, &state);
    std::string older;
    if (verdict.trust == FileTrust::Signed) {
        _KPXFileVersionInfoRecord record{};
        int error = 0;
        if (GetKPXFileVersionInfo(current.c_str(), &record, &error) == 0 &&
            CompareVersionTexts(verdict.version.c_str(), record.version) < 0)
            older = record.version;
        else if (!OlderThanInstalled(state, kWatcherName, verdict.version, &older))
            older.clear();
    }
    if (!older.empty()) {
        ClientLog("Autoupgrade: the new watcher %s is not put in place: it is signed as v%s and v%s is installed; "
                  "nothing of this upgrade is installed",
                  fresh.c_str(), verdict.version.c_str(), older.c_str());
        ::unlink(fresh.c_str());
        ::unlink(signature.c_str());
        TellUntrustedOnce();
        return false;
    }
    if (verdict.trust == FileTrust::Unsigned)
        ClientLog("Autoupgrade: the new watcher is taken unsigned (%s): the administrator allows unsigned upgrades",
                  verdict.reason.c_str());
    ::unlink(signature.c_str());
    CopyBeside(current, backup);
    // A download is the user's file of mode 0600; the watcher must run.
    ::chmod(fresh.c_str(), 0755);
    if (::rename(fresh.c_str(), current.c_str()) != 0) {
        const int error = errno;
        ClientLog("Autoupgrade: cannot put the new watcher %s in place (error %d)", current.c_str(), error);
        Box(FormatText(kIdsCopyFailed, {Number(error), CString(fresh.c_str()), CString(current.c_str()),
                                        CString(current.c_str())}),
            LoadText(kIdsWarning), MB_OK | MB_ICONWARNING);
        ::unlink(fresh.c_str());
        return true;
    }
    const InstalledStateUpdate update = UpdateInstalledState(
        client, {{kWatcherName, verdict.trust == FileTrust::Signed ? verdict.version : std::string()}});
    for (const std::string& note : InstalledStateNotes(client, update)) ClientLog("Autoupgrade: %s", note.c_str());
    return true;
}

}  // namespace

int SpawnUpgradeWatch(CStringArray& files, int clientType)
{
    if (files.GetSize() == 0) return 0;
    const std::string client = ClientFolder();
    std::vector<std::string> names;
    bool watcher = false;
    for (const CString& entry : files) {
        if (entry.CompareNoCase(CString("\"") + kWatcherName + "\"") == 0) watcher = true;
        else names.push_back(Unquoted(entry));
    }
    if (watcher) {
        if (!RefreshWatcher(client)) return 0;
        if (names.empty()) return 0;
    }
    std::vector<std::string> argv;
    argv.push_back(client + "/" + ProgramFile(kWatcherName));
    argv.push_back("/" + std::to_string(clientType));
    argv.insert(argv.end(), names.begin(), names.end());
    DWORD error = StartProcess(argv, client, PROCESS_DETACHED, nullptr);
    if (error) {
        ClientLog("Autoupgrade: the watcher %s could not be started (error %lu)", argv[0].c_str(),
                  (unsigned long)error);
        return 0;
    }
    return 1;
}

int UpgradeJournalPresent()
{
    const std::string client = ClientFolder();
    Journal journal;
    int error = 0;
    const int found = ReadJournal(client, &journal, &error);
    if (found >= 0) return found;
    // A journal that cannot be read says nothing the watcher could follow:
    // it never stops a start.  One this user may not read is another's
    // (root's): it is left to them as it is.
    if (found == -2) {
        ClientLog("Autoupgrade: the upgrade journal in %s is not readable by this user (error %d: %s); it is left "
                  "as it is and not followed",
                  client.c_str(), error, std::strerror(error));
        return 0;
    }
    const JournalAside aside = SetJournalAside(client);
    ClientLog("Autoupgrade: the upgrade journal in %s cannot be read; it is set aside as %s and not followed",
              client.c_str(), aside.Text().c_str());
    return 0;
}

int SpawnUpgradeWatchForRecovery(int clientType)
{
    const std::string client = ClientFolder();
    std::vector<std::string> argv = {client + "/" + ProgramFile(kWatcherName), "/" + std::to_string(clientType)};
    DWORD error = StartProcess(argv, client, PROCESS_DETACHED, nullptr);
    if (error) {
        ClientLog("Autoupgrade: the watcher %s could not be started for recovery (error %lu)", argv[0].c_str(),
                  (unsigned long)error);
        return 0;
    }
    ClientLog("Autoupgrade: the watcher was started to finish an interrupted upgrade.");
    return 1;
}
