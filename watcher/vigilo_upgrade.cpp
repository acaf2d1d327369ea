// The watcher's steps (see vigilo_upgrade.h).  Every change to the client
// folder is a synced copy renamed over its target, and the journal (in the
// client folder) is rewritten after each, so a run killed anywhere is
// finished (or rolled back) by the next one.
#include "watcher/vigilo_upgrade.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/named_mutex.h"
#include "platform/placeholder_fill.h"
#include "platform/process.h"
#include "autoupgrade/au_install_target.h"
#include "autoupgrade/au_installed.h"
#include "common/client_log.h"
#include "common/program_names.h"
#include "watcher/vigilo_client_names.h"
#include "watcher/vigilo_files.h"
#include "watcher/vigilo_kill_points.h"
#include "watcher/vigilo_trust.h"

namespace vigilo {

namespace {

constexpr const char* kHoldingFolder = "UPD_TEMP";
constexpr const char* kCodecFolder = "ziduzor";
constexpr const char* kWatcherMutex = "ZAVVigiloMutex";
constexpr const char* kBoxCaption = "ZAV auto upgrade";
constexpr const char* kErrorCaption = "ZAV auto upgrade error";

bool Equal(const std::string& a, const char* b) { return ::strcasecmp(a.c_str(), b) == 0; }

bool IsCodecFile(const std::string& name)
{
    return Equal(name, "ZIVI.INF") || Equal(name, "ZIDUZOR.ACM") || Equal(name, "ZIDUZOR.AX");
}

std::string Extension(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? "" : name.substr(dot);
}

// A program of ours must be runnable once in place; other files are data.
mode_t NewFileMode(const std::string& name)
{
    const ProgramNameRow* row = FindProgramByWindowsName(name.c_str());
    if (row && row->kind != ProgramKind::Library && row->kind != ProgramKind::ClientAside) return 0755;
    return 0644;
}

// Our own texts with their "%s" and "%d" places filled in order; the
// values are put in as they stand, never read as formats.
std::string Format(const std::string& format, const std::string& a, const std::string& b = "",
                   const std::string& c = "")
{
    return FillPlaceholders(format, {a, b, c});
}

// The hidden part file that CopyBeside writes beside `path`.
std::string PartOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".vigilo-part";
}

bool RegularFile(const std::string& path, struct stat* st)
{
    return ::lstat(path.c_str(), st) == 0 && S_ISREG(st->st_mode);
}

}  // namespace

const char* ClientShortName(int clientType)
{
    if (clientType < 0 || size_t(clientType) >= g_vigiloClientNames_count) return nullptr;
    return g_vigiloClientNames[clientType];
}

// The watcher's mutex exists from the start on (the window's constructor
// makes this object), so a client started just after the watcher sees it.
CVigiloUpgrade::CVigiloUpgrade(VigiloOptions options, VigiloUi& ui)
    : m_options(std::move(options)), m_ui(ui), m_watcherMutex(CreateOwnedMutex(kWatcherMutex))
{
}

CVigiloUpgrade::~CVigiloUpgrade()
{
    if (m_installer) CloseHandle(m_installer);
    if (m_watcherMutex) CloseHandle(m_watcherMutex);
}

bool CVigiloUpgrade::Step()
{
    m_delayMs = 0;
    switch (m_state) {
    case State::Start: DoStart(); break;
    case State::WaitClient: DoWaitClient(); break;
    case State::Housekeeping: DoHousekeeping(); break;
    case State::Recover: DoRecover(); break;
    case State::Check: DoCheck(); break;
    case State::Replace: DoReplace(); break;
    case State::Register: DoRegister(); break;
    case State::Installers: DoInstallers(); break;
    case State::Cleanup: DoCleanup(); break;
    case State::Restore: DoRestore(); break;
    case State::Done: return false;
    }
    return m_state != State::Done;
}

void CVigiloUpgrade::Finish(int exitCode)
{
    m_exit = exitCode;
    m_state = State::Done;
    if (m_watcherMutex) {
        CloseHandle(m_watcherMutex);
        m_watcherMutex = nullptr;
    }
}

std::string CVigiloUpgrade::Holding() const { return m_options.clientFolder + "/" + kHoldingFolder; }

std::string CVigiloUpgrade::Source(const JournalEntry& e) const
{
    const std::string found = FindNameNoCase(Holding(), e.name);
    return Holding() + "/" + (found.empty() ? e.name : found);
}

std::string CVigiloUpgrade::SignatureOf(const JournalEntry& e) const
{
    const std::string name = patchwell::SignatureName(e.name);
    const std::string found = FindNameNoCase(Holding(), name);
    return Holding() + "/" + (found.empty() ? name : found);
}

bool CVigiloUpgrade::VerifiedAs(const JournalEntry& e, const std::string& path, std::string* why) const
{
    const FileCheck check = CheckFile(m_trust, path, SignatureOf(e), e.name);
    if (!check.Accepted()) {
        *why = check.verdict.reason;
        return false;
    }
    if (check.hash != e.newHash) {
        *why = "its bytes are not those of the checked download";
        return false;
    }
    return true;
}

std::string CVigiloUpgrade::Destination(const JournalEntry& e, bool create) const
{
    const patchwell::InstallTarget target = patchwell::FindInstallTarget(m_options.clientFolder, e.name, e.size);
    if (create && IsCodecFile(e.name)) {
        const std::string folder = target.path.substr(0, target.path.rfind('/'));
        if (::mkdir(folder.c_str(), 0755) == 0) SyncFolderOf(folder);
    }
    return target.path;
}

std::string CVigiloUpgrade::Backup(const std::string& destination) const
{
    const size_t slash = destination.rfind('/');
    return destination.substr(0, slash + 1) + "BACKUP_" + destination.substr(slash + 1);
}

std::string CVigiloUpgrade::Temp(const std::string& destination) const
{
    const size_t slash = destination.rfind('/');
    return destination.substr(0, slash + 1) + "." + destination.substr(slash + 1) + ".vigilo-new";
}

std::string CVigiloUpgrade::JournalFailureText() const
{
    return Format("There has been an error (%d) writing the file <%s> as part of the autoupgrade process.  Please "
                  "make sure that all ZAV clients applications are currently closed down, and then press Retry to "
                  "try again.",
                  std::to_string(errno), m_options.clientFolder + "/" + kJournalName);
}

void CVigiloUpgrade::RemoveLeftovers(const JournalEntry& e) const
{
    const std::string destination = Destination(e, false);
    ::unlink(Temp(destination).c_str());
    ::unlink(PartOf(destination).c_str());
    ::unlink(PartOf(Backup(destination)).c_str());
}

void CVigiloUpgrade::Note(const std::string& text)
{
    m_ui.Status(text);
    ClientLog("Autoupgrade watcher: %s", text.c_str());
}

void CVigiloUpgrade::RemoveEmptyHolding() const
{
    if (::rmdir(Holding().c_str()) == 0) SyncFolderOf(Holding());
}

bool CVigiloUpgrade::SaveJournal()
{
    if (!m_journalWritten && m_foreignJournal) {
        // This run's journal takes the name: the one it could not read is
        // kept for its owner under another.
        const patchwell::JournalAside aside = patchwell::SetJournalAside(m_options.clientFolder);
        Note(Format("The upgrade journal <%s> that this user cannot read is set aside as <%s>.",
                    m_options.clientFolder + "/" + kJournalName, aside.Text()));
        m_foreignJournal = false;
    }
    if (!m_journalWritten) KillPointBeforeJournal();
    if (!patchwell::WriteJournal(m_options.clientFolder, m_journal)) {
        m_ui.Status("Cannot write the upgrade journal in " + m_options.clientFolder + ": " + std::strerror(errno));
        return false;
    }
    m_journalWritten = true;
    KillPoint();
    return true;
}

void CVigiloUpgrade::DoStart()
{
    // Exactly one watcher works on a folder: a second one ends at once.
    if (!m_watcherMutex) {
        m_ui.Status("Another upgrade watcher is running.");
        Finish(kExitOtherWatcher);
        return;
    }
    const char* name = ClientShortName(m_options.clientType);
    if (!name) {
        m_ui.Status("No client program has the type " + std::to_string(m_options.clientType) + ".");
        Finish(kExitBadClientType);
        return;
    }
    m_shortName = name;
    m_ui.Status(Format("Waiting for <%s> to shut down...", m_shortName));
    m_state = State::WaitClient;
}

void CVigiloUpgrade::DoWaitClient()
{
    if (HANDLE client = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, m_shortName.c_str())) {
        CloseHandle(client);
        if (++m_polls >= m_options.waitBoxPolls) {
            m_ui.Ask("ZAV auto upgrade cannot proceed until all client applications are closed down.  Please shut "
                     "them down, and then press OK to continue with the process.",
                     kBoxCaption, BoxKind::Ok);
            m_polls = 0;
        }
        m_delayMs = m_options.pollMs;
        return;
    }
    m_state = State::Housekeeping;
}

// The client programs moved aside by an older run (".ex_") are put back
// when their program is missing; any other ".ex_" file is deleted.
void CVigiloUpgrade::DoHousekeeping()
{
    m_ui.Status("Corvela auto upgrade is completing the upgrade process.");
    m_trust = patchwell::LoadUpgradeTrust();
    // A damaged state still bars what its well-formed records name; it is
    // set aside when this run records.
    if (patchwell::ReadInstalledState(m_options.clientFolder, &m_installed) < 0)
        m_ui.Status(Format("The installed state <%s> cannot be read whole; %s of its records are used.",
                           m_options.clientFolder + "/" + patchwell::kInstalledStateName,
                           std::to_string(m_installed.items.size())));
    DoRestore();
    m_state = State::Recover;
}

void CVigiloUpgrade::DoRestore()
{
    const std::string& folder = m_options.clientFolder;
    std::vector<std::string> aside;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name.size() > 4 && Equal(name.substr(name.size() - 4), ".ex_")) aside.push_back(name);
        }
        ::closedir(dir);
    }
    for (const std::string& name : aside) {
        const std::string path = folder + "/" + name;
        const ProgramNameRow* row = FindProgramByFileName(name.c_str());
        if (row && row->kind == ProgramKind::ClientAside) {
            // The program's upgrade name with ".EXE" in place of ".EX_".
            std::string windows = row->windowsName;
            windows.replace(windows.size() - 4, 4, ".EXE");
            const char* program = ProgramFileName(windows.c_str());
            struct stat st;
            if (program && FindNameNoCase(folder, program).empty() && RegularFile(path, &st)) {
                const std::string target = folder + "/" + program;
                m_ui.Status(Format("Restoring <%s> to <%s>...", path, target));
                if (RenameInto(path, target) == 0) continue;
            }
        }
        ::unlink(path.c_str());
    }
    if (m_state == State::Restore) Finish(m_exit);
}

std::string CVigiloUpgrade::JournalMismatch() const
{
    for (const JournalEntry& e : m_journal.entries) {
        const std::string destination = Destination(e, false);
        std::string why;
        if (e.state == FileState::Replaced) {
            if (HashFile(destination) != e.newHash) return Format("<%s> is not the file put in place", destination);
        } else {
            struct stat st;
            if (!RegularFile(Source(e), &st) || uint64_t(st.st_size) != e.size)
                return Format("the download <%s> is gone", e.name);
            if (!VerifiedAs(e, Source(e), &why)) return Format("the download <%s>: %s", e.name, why);
        }
        if (e.state != FileState::Pending && e.hadOld && HashFile(Backup(destination)) != e.oldHash)
            return Format("<%s> is not the backup of the old file", Backup(destination));
    }
    return "";
}

void CVigiloUpgrade::DoRecover()
{
    // The watcher runs alone (its mutex): a part file of the journal is
    // what a run killed while writing it left; those of the installed state
    // are removed under its lock (the client writes it too).
    patchwell::RemoveStaleJournalParts(m_options.clientFolder);
    patchwell::RemoveStaleInstalledStateParts(m_options.clientFolder);
    Journal journal;
    int error = 0;
    const int found = patchwell::ReadJournal(m_options.clientFolder, &journal, &error);
    if (found == 0) {
        // A run killed after its journal went may have left the holding
        // folder empty.
        if (m_options.names.empty()) RemoveEmptyHolding();
        m_state = State::Check;
        return;
    }
    if (found == -2) {
        // Another user's (root's): nothing can be said about the files, and
        // it is not this user's to move unless this run needs the name.
        Note(Format("The upgrade journal <%s> cannot be read by this user (error %s: %s); it is left as it is and "
                    "not followed.",
                    m_options.clientFolder + "/" + kJournalName, std::to_string(error), std::strerror(error)));
        m_foreignJournal = true;
        m_state = State::Check;
        return;
    }
    if (found < 0) {
        // Nothing can be said about the files: they are left as they are
        // (each is whole, old or new), and the journal never stops a start.
        const patchwell::JournalAside aside = patchwell::SetJournalAside(m_options.clientFolder);
        Note(Format("The upgrade journal cannot be read; it is set aside as <%s> and not followed.", aside.Text()));
        m_exit = m_options.names.empty() ? kExitJournalDamaged : kExitDone;
        m_state = State::Check;
        return;
    }
    m_journal = std::move(journal);
    m_journalWritten = true;
    m_recovering = true;
    if (m_journal.phase == Phase::Cleanup) {
        m_ui.Status("Recovering the interrupted upgrade...");
        m_state = State::Cleanup;
        return;
    }
    // Rolled forward only when every file is the one the journal names,
    // each download verified again; else rolled back where it can be.
    const std::string mismatch = JournalMismatch();
    if (!mismatch.empty()) {
        m_ui.Status("The upgrade journal does not match the files (" + mismatch + "); the upgrade is rolled back.");
        RollBack();
        return;
    }
    m_ui.Status("Recovering the interrupted upgrade...");
    m_index = 0;
    m_state = m_journal.phase == Phase::Replace ? State::Replace : State::Register;
}

void CVigiloUpgrade::DoCheck()
{
    m_journal = Journal();
    m_journal.clientType = m_options.clientType;
    for (const std::string& name : m_options.names) {
        bool duplicate = false;
        for (const JournalEntry& e : m_journal.entries) duplicate = duplicate || Equal(e.name, name.c_str());
        if (duplicate) continue;
        JournalEntry e;
        e.name = name;
        struct stat st;
        bool ok = IsPlainName(name) && !patchwell::IsSignatureName(name);
        ok = ok && !FindNameNoCase(Holding(), name).empty() && RegularFile(Source(e), &st) && st.st_size > 0;
        FileCheck check;
        if (ok) {
            check = CheckFile(m_trust, Source(e), SignatureOf(e), name);
            if (!check.Accepted())
                m_ui.Status(Format("The download <%s> is not installed: %s.", name, check.verdict.reason));
            else if (check.verdict.trust == patchwell::FileTrust::Unsigned)
                m_ui.Status(Format("The download <%s> is installed unsigned (%s): the administrator allows unsigned "
                                   "upgrades.",
                                   name, check.verdict.reason));
            ok = check.Accepted() && RegularFile(Source(e), &st) && st.st_size > 0;
        } else {
            m_ui.Status(Format("The download <%s> is missing, empty or not a plain file name.", name));
        }
        if (!ok) {
            m_ui.Ask("There has been an error in the autoupgrade process.  Please close the application and try "
                     "again.",
                     kBoxCaption, BoxKind::Ok);
            m_exit = kExitNothingReplaced;
            m_state = State::Restore;
            return;
        }
        e.size = uint64_t(st.st_size);
        // Where it goes and whether it may be installed there: the client's
        // own rule; and never a version older than the one installed.
        const patchwell::InstallTarget target = patchwell::FindInstallTarget(m_options.clientFolder, name, e.size);
        std::string recorded;
        std::string refusal;
        if (target.refused) refusal = target.reason;
        else if (check.verdict.trust == patchwell::FileTrust::Signed &&
                 patchwell::OlderThanInstalled(m_installed, name, check.verdict.version, &recorded))
            refusal = "it is signed as v" + check.verdict.version + " and v" + recorded + " is installed";
        if (!refusal.empty()) {
            m_ui.Status(Format("The download <%s> is not installed: %s.", name, refusal));
            m_ui.Ask("There has been an error in the autoupgrade process.  Please close the application and try "
                     "again.",
                     kBoxCaption, BoxKind::Ok);
            m_exit = kExitNothingReplaced;
            m_state = State::Restore;
            return;
        }
        e.newHash = check.hash;
        m_journal.entries.push_back(e);
    }
    if (m_journal.entries.empty()) {
        m_state = State::Restore;
        return;
    }
    if (!SaveJournal()) {
        m_exit = kExitNothingReplaced;
        m_state = State::Restore;
        return;
    }
    m_index = 0;
    m_failures = 0;
    m_state = State::Replace;
}

void CVigiloUpgrade::AttemptFailed(const std::string& text)
{
    if (++m_failures < m_options.retryLimit) {
        m_delayMs = m_options.retryMs;
        return;
    }
    m_failures = 0;
    if (m_ui.Ask(text, kErrorCaption, BoxKind::RetryCancel) == BoxAnswer::Retry) return;
    m_ui.Status("The upgrade is cancelled; the old files are put back.");
    RollBack();
}

void CVigiloUpgrade::DoReplace()
{
    if (m_index >= m_journal.entries.size()) {
        if (!RecordInstalledVersions()) {
            m_exit = kExitNotRecorded;
            if (!m_recovering) {
                // Not recorded, not done: the journal stays in its replace
                // phase, and the next start's recovery records again.
                const std::string text =
                    Format("The upgrade put its files in place, but the record of their versions <%s> cannot be "
                           "written.  The upgrade is finished at the next start of the program.",
                           m_options.clientFolder + "/" + patchwell::kInstalledStateName);
                ClientLog("Autoupgrade watcher: %s", text.c_str());
                m_ui.Ask(text, kBoxCaption, BoxKind::Ok);
                m_state = State::Restore;
                return;
            }
            // Recorded once more in vain: the journal ends, so the program
            // starts; the state keeps its earlier records.
            Note("The upgrade is finished without the record of its versions.");
        }
        m_journal.phase = Phase::Installers;
        SaveJournal();
        m_state = State::Register;
        return;
    }
    JournalEntry& e = m_journal.entries[m_index];
    const std::string source = Source(e);
    const std::string destination = Destination(e, true);
    const std::string temp = Temp(destination);
    struct stat old;
    const bool hasOld = RegularFile(destination, &old);
    switch (e.state) {
    case FileState::Pending: {
        m_ui.Status(Format("Processing <%s>...", e.name));
        const std::string backup = Backup(destination);
        m_ui.Status(Format("Backing up <%s> to <%s>...", destination, backup));
        // The backup is what a roll-back puts back, so it must be whole
        // before the file is touched.
        if (hasOld) {
            if (int error = CopyBeside(destination, backup)) {
                AttemptFailed(Format("There has been an error (%d) copying the file <%s> to <%s> as part of the "
                                     "autoupgrade process.  Please make sure that all ZAV clients applications are "
                                     "currently closed down, and then press Retry to try the copy again.",
                                     std::to_string(error), destination, backup));
                return;
            }
        }
        // What a roll-back may put back is the backup with this hash.
        e.oldHash = hasOld ? HashFile(backup) : "";
        if (hasOld && e.oldHash.empty()) {
            AttemptFailed(Format("There has been an error (%d) copying the file <%s> to <%s> as part of the "
                                 "autoupgrade process.  Please make sure that all ZAV clients applications are "
                                 "currently closed down, and then press Retry to try the copy again.",
                                 std::to_string(EIO), destination, backup));
            return;
        }
        e.hadOld = hasOld;
        e.state = FileState::BackedUp;
        m_failures = 0;
        if (!SaveJournal()) {
            // Not recorded, not done: a later kill must not find the file
            // further on than the journal says.
            e.state = FileState::Pending;
            AttemptFailed(JournalFailureText());
        }
        return;
    }
    case FileState::BackedUp: {
        m_ui.Status(Format("Loading <%s> into <%s>...", source, destination));
        // The new file keeps the replaced file's mode and owner, and the
        // item's time that the download carries.
        CopyLook look;
        struct stat src;
        int error = ::stat(source.c_str(), &src) == 0 ? 0 : errno;
        if (!error) {
            look.times[0] = src.st_atim;
            look.times[1] = src.st_mtim;
            if (hasOld) {
                look.mode = old.st_mode & 07777;
                look.setOwner = true;
                look.uid = old.st_uid;
                look.gid = old.st_gid;
            } else {
                look.mode = NewFileMode(e.name);
            }
            uint64_t copied = 0;
            error = WriteCopy(source, temp, look, &copied);
            if (!error && copied != e.size) {
                ::unlink(temp.c_str());
                error = EIO;
            }
        }
        if (error) {
            AttemptFailed(Format("There has been an error (%d) copying the file <%s> to <%s> as part of the "
                                 "autoupgrade process.  Please make sure that all ZAV clients applications are "
                                 "currently closed down, and then press Retry to try the copy again.",
                                 std::to_string(error), source, destination));
            return;
        }
        e.state = FileState::Staged;
        m_failures = 0;
        if (!SaveJournal()) {
            // Not recorded, not done: a later kill must not find the file
            // further on than the journal says.
            e.state = FileState::BackedUp;
            AttemptFailed(JournalFailureText());
        }
        return;
    }
    case FileState::Staged: {
        struct stat st;
        if (!RegularFile(temp, &st)) {
            // Killed after the rename and before the journal said so, or
            // the staged copy was lost: write it again from the download.
            e.state = FileState::BackedUp;
            return;
        }
        // The bytes that go into place are checked as they lie on disk.
        std::string why;
        if (!VerifiedAs(e, temp, &why)) {
            ::unlink(temp.c_str());
            m_ui.Status(Format("<%s> is not put in place: %s; the upgrade is rolled back.", destination, why));
            RollBack();
            return;
        }
        if (int error = RenameInto(temp, destination)) {
            AttemptFailed(Format("There has been an error (%d) renaming the file <%s> to <%s> as part of the "
                                 "autoupgrade process.  Please make sure that all ZAV clients applications are "
                                 "currently closed down, and then press Retry to try again.",
                                 std::to_string(error), temp, destination));
            return;
        }
        e.state = FileState::Replaced;
        m_failures = 0;
        if (!SaveJournal()) {
            // Not recorded, not done: a later kill must not find the file
            // further on than the journal says.
            e.state = FileState::Staged;
            AttemptFailed(JournalFailureText());
        }
        return;
    }
    case FileState::Replaced:
        ++m_index;
        return;
    }
}

// Every file put in place is recorded with the version its signature
// names (a file taken unsigned loses its record), before the journal leaves
// the replace phase: a run killed in between records them again.
bool CVigiloUpgrade::RecordInstalledVersions()
{
    std::vector<patchwell::InstalledItem> changes;
    for (const JournalEntry& e : m_journal.entries)
        changes.push_back({e.name, patchwell::SignedVersionOf(SignatureOf(e), e.name)});
    const patchwell::InstalledStateUpdate update = patchwell::UpdateInstalledState(m_options.clientFolder, changes);
    for (const std::string& note : patchwell::InstalledStateNotes(m_options.clientFolder, update)) Note(note);
    if (update.error) return false;
    for (const patchwell::InstalledItem& change : changes)
        patchwell::RecordInstalled(&m_installed, change.name, change.version);
    return true;
}

// Undoes every file from its backup (or removes a file that was new), in
// reverse order, but only where the journal proves what to restore: the
// backup has the old file's hash, or the file to remove has the new one's.
// A file that cannot be proved is left as it is (whole, old or new) and
// the journal is then set aside for the administrator; else the journal
// and the downloads go.
void CVigiloUpgrade::RollBack()
{
    bool unproven = false;
    for (size_t i = m_journal.entries.size(); i-- > 0;) {
        JournalEntry& e = m_journal.entries[i];
        const std::string destination = Destination(e, false);
        RemoveLeftovers(e);
        if (e.state != FileState::Staged && e.state != FileState::Replaced) continue;
        const std::string now = HashFile(destination);
        const std::string backup = Backup(destination);
        if (e.hadOld ? now == e.oldHash : now.empty()) {
            // Still (or again) the old file.
        } else if (e.hadOld && HashFile(backup) == e.oldHash) {
            int error = 0;
            for (int attempt = 0; attempt < m_options.retryLimit; ++attempt) {
                if ((error = CopyBeside(backup, destination)) == 0) break;
                ::usleep(useconds_t(m_options.retryMs) * 1000);
            }
            if (error) {
                // The journal stays: the next watcher tries again.
                m_ui.Ask(Format("There has been an error (%d) copying the file <%s> to <%s> as part of the "
                                "autoupgrade process.  Please make sure that all ZAV clients applications are "
                                "currently closed down, and then press OK to try the copy again.",
                                std::to_string(error), backup, destination),
                         kErrorCaption, BoxKind::Ok);
                m_exit = kExitRolledBack;
                m_state = State::Restore;
                return;
            }
        } else if (!e.hadOld && now == e.newHash) {
            ::unlink(destination.c_str());
            SyncFolderOf(destination);
        } else {
            m_ui.Status(Format("<%s> is left as it is: the journal does not prove what it was.", destination));
            unproven = true;
            continue;
        }
        e.state = FileState::Pending;
        if (m_journalWritten) SaveJournal();
    }
    if (unproven) {
        const patchwell::JournalAside aside = patchwell::SetJournalAside(m_options.clientFolder);
        Note(Format("The upgrade journal is set aside as <%s>.", aside.Text()));
        m_exit = kExitJournalDamaged;
        m_state = State::Restore;
        return;
    }
    for (const JournalEntry& e : m_journal.entries) {
        ::unlink(Source(e).c_str());
        ::unlink(SignatureOf(e).c_str());
    }
    // The holding folder before the journal: a run killed in between
    // finds the journal and removes what is left.
    RemoveEmptyHolding();
    patchwell::RemoveJournal(m_options.clientFolder);
    m_exit = kExitRolledBack;
    m_state = State::Restore;
}

// Libraries are found through the programs' own run path and the codec's
// files are in place once copied: on this system neither registration nor
// the codec's install section has anything to run, so both are only named.
void CVigiloUpgrade::DoRegister()
{
    // Every name of the list, duplicates included; a recovery run has only
    // the journal's names.
    std::vector<std::string> names = m_options.names;
    if (names.empty())
        for (const JournalEntry& e : m_journal.entries) names.push_back(e.name);
    for (const std::string& name : names) {
        JournalEntry e;
        e.name = name;
        if (!IsPlainName(name)) continue;
        const std::string ext = Extension(name);
        if (Equal(ext, ".DLL") || Equal(ext, ".OCX"))
            m_ui.Status(Format("Registering <%s>... (nothing to register here)", Destination(e, false)));
        else if (IsCodecFile(name) && Equal(ext, ".INF"))
            m_ui.Status(Format("Installing <%s>... (nothing to install here)", Destination(e, false)));
    }
    m_state = State::Installers;
}

// An installer runs only when this run put it in place, it is a whole
// regular file with the size checked, executable, and it is started by its
// absolute path (never found on the search path).  It is waited for however
// long it runs: each step polls it, so the window keeps answering and says
// that it runs.
bool CVigiloUpgrade::StartInstaller(const char* windowsName, const std::vector<std::string>& arguments,
                                    const std::string& failureText, const std::string& failureCaption)
{
    const JournalEntry* entry = nullptr;
    for (const JournalEntry& e : m_journal.entries)
        if (Equal(e.name, windowsName)) entry = &e;
    if (!entry) return false;
    const std::string path = Destination(*entry, false);
    m_ui.Status(Format("Launching <%s>...", path));
    struct stat st;
    DWORD error = 0;
    std::string why;
    if (entry->state != FileState::Replaced || !RegularFile(path, &st) || uint64_t(st.st_size) != entry->size ||
        !(st.st_mode & S_IXUSR)) {
        error = ERROR_ACCESS_DENIED;
    } else if (!VerifiedAs(*entry, path, &why)) {
        // Run only as the signature and the checked download say.
        m_ui.Status(Format("<%s> is not run: %s.", path, why));
        error = ERROR_ACCESS_DENIED;
    } else {
        std::vector<std::string> argv{path};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        error = StartProcess(argv, m_options.clientFolder, 0, &m_installer);
    }
    if (error) {
        m_installer = nullptr;
        m_ui.Ask(Format(failureText, std::to_string(error)), failureCaption, BoxKind::Ok);
        return false;
    }
    m_installerPath = path;
    m_installerStart = m_installerNoted = std::chrono::steady_clock::now();
    m_ui.Status(Format("<%s> runs; the upgrade waits for it to end.", path));
    return true;
}

bool CVigiloUpgrade::InstallerRuns()
{
    DWORD exitCode = 0;
    if (GetExitCodeProcess(m_installer, &exitCode) && exitCode == STILL_ACTIVE) {
        const auto now = std::chrono::steady_clock::now();
        if (now - m_installerNoted >= std::chrono::milliseconds(m_options.installerNoteMs)) {
            m_installerNoted = now;
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - m_installerStart).count();
            m_ui.Status(Format("<%s> still runs (%s s); the upgrade waits for it to end.", m_installerPath,
                               std::to_string(seconds)));
        }
        m_delayMs = 100;
        return true;
    }
    m_ui.Status(Format("<%s> ended with %s.", m_installerPath, std::to_string(exitCode)));
    CloseHandle(m_installer);
    m_installer = nullptr;
    return false;
}

void CVigiloUpgrade::DoInstallers()
{
    if (m_installer && InstallerRuns()) return;
    switch (m_installerStep++) {
    case 0:
        StartInstaller("VCREDIST.EXE", {"/q", "/r:n"},
                       "The Auto Upgrade process downloaded a new version of the VCREDIST.EXE application, but could "
                       "not execute it (Error %d.)  This application must be run before any ZAV applications are "
                       "attempted to be executed.",
                       "Unable to execute VCREDIST.EXE");
        return;
    case 1:
        StartInstaller("TONEPACKS.EXE", {},
                       "The Auto Upgrade process downloaded a new version of the Tone Packapplication, but could not "
                       "execute it (Error %d.)  This application must be run before any ZAV applications are "
                       "attempted to be executed.",
                       "Unable to execute Tone Packs");
        return;
    case 2:
        for (const JournalEntry& e : m_journal.entries) {
            if (!Equal(e.name, "PLENARY.EXE")) continue;
            if (m_ui.Ask("Auto upgrade has just downloaded a new full installation,  and you must run this "
                         "installation before running this application.  Would you like this installation run for "
                         "you now?",
                         "Warning!", BoxKind::YesNo) == BoxAnswer::Yes)
                StartInstaller("PLENARY.EXE", {}, "The full installation could not be executed (Error %d.)",
                               "Warning");
            else
                m_ui.Ask("Be sure to run the applications 'Plenary.exe' in the directory c:\\sonvale\\installations "
                         "before running the application.",
                         "Warning", BoxKind::Ok);
            break;
        }
        return;
    default: break;
    }
    // The runtime libraries come from the system here: there are no local
    // copies to remove.
    m_ui.Status("Runtime libraries: provided by the system, nothing to remove.");
    m_journal.phase = Phase::Cleanup;
    SaveJournal();
    m_state = State::Cleanup;
}

void CVigiloUpgrade::DoCleanup()
{
    for (const JournalEntry& e : m_journal.entries) {
        const std::string source = Source(e);
        m_ui.Status(Format("Deleting <%s>...", source));
        ::unlink(source.c_str());
        ::unlink(SignatureOf(e).c_str());
        RemoveLeftovers(e);
    }
    // The holding folder before the journal: a run killed in between
    // finds the journal and removes what is left.
    RemoveEmptyHolding();
    patchwell::RemoveStaleJournalParts(m_options.clientFolder);
    patchwell::RemoveJournal(m_options.clientFolder);
    m_state = State::Restore;
}

}  // namespace vigilo
