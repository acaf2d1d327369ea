// The watcher's work as a plain state machine: each Step() does one small
// piece and says how long to wait before the next, so the dialog's 100 ms
// timer (or a loop without a display, or a test) drives it.
//
// Order: take "ZAVVigiloMutex"; wait until the client's mutex is gone;
// housekeeping; recovery from a journal left by a killed run (only when
// its files are the ones it names); checks (each download verified against
// its signature and the machine's trusted keys); backing up and replacing
// each file (the staged copy verified again before it is renamed into
// place; journal written after every step);
// the registration pass; installers; clean-up; restoring the client
// programs.  Files are never moved aside: each is replaced by a synced copy
// renamed over it, so every program stays present at every moment.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "autoupgrade/au_installed.h"
#include "autoupgrade/au_journal.h"
#include "autoupgrade/au_trust.h"
#include "platform/handles.h"
#include "watcher/vigilo_ui.h"

namespace vigilo {

// The journal is the auto-upgrade layer's (its client reads it too).
using patchwell::FileState;
using patchwell::IsPlainName;
using patchwell::Journal;
using patchwell::JournalEntry;
using patchwell::kJournalName;
using patchwell::Phase;

// How a run ended (the program's exit code).
enum VigiloExit : int {
    kExitDone = 0,           // every file in place (or nothing to do)
    kExitNothingReplaced = 1,// a check failed: nothing was replaced
    kExitRolledBack = 2,     // cancelled or unrecoverable: the old files are back
    kExitOtherWatcher = 3,   // another watcher holds "ZAVVigiloMutex"
    kExitBadClientType = 4,  // no client-program row for the number
    kExitJournalDamaged = 5, // a journal that cannot be read or does not match the
                             // files: set aside, rolled back only where it proves
                             // what to restore
    kExitNotRecorded = 6,    // every file in place, but the installed state could
                             // not be written: a first run keeps its journal in the
                             // replace phase (the next start's recovery records
                             // again), a recovery run ends it
};

struct VigiloOptions {
    std::string clientFolder;  // absolute, no trailing '/'
    int clientType = 0;
    std::vector<std::string> names;  // as the command line gave them
    int pollMs = 100;
    int waitBoxPolls = 20;
    int retryMs = 1000;         // between failed copies or renames
    int retryLimit = 10;        // failed attempts before Retry/Cancel
    // An installer is waited for however long it runs; every this many
    // milliseconds the status says it still runs.
    DWORD installerNoteMs = 10 * 60 * 1000;
};

// The client programs' short name for a client type number, or null.
const char* ClientShortName(int clientType);

class CVigiloUpgrade {
public:
    CVigiloUpgrade(VigiloOptions options, VigiloUi& ui);
    ~CVigiloUpgrade();
    CVigiloUpgrade(const CVigiloUpgrade&) = delete;
    CVigiloUpgrade& operator=(const CVigiloUpgrade&) = delete;

    // One piece of work; false once the run has ended.
    bool Step();
    // Milliseconds to wait before the next Step().
    int NextDelayMs() const { return m_delayMs; }
    bool Finished() const { return m_state == State::Done; }
    int ExitCode() const { return m_exit; }
    // Until the client has ended, the window stays minimised.
    bool Waiting() const { return m_state == State::WaitClient || m_state == State::Start; }
    const std::string& ShortName() const { return m_shortName; }

private:
    enum class State { Start, WaitClient, Housekeeping, Recover, Check, Replace, Register, Installers, Cleanup,
                       Restore, Done };

    void Finish(int exitCode);
    void DoStart();
    void DoWaitClient();
    void DoHousekeeping();
    void DoRecover();
    void DoCheck();
    void DoReplace();
    void DoRegister();
    void DoInstallers();
    void DoCleanup();
    void DoRestore();

    bool SaveJournal();
    // A line for the status and the client log.
    void Note(const std::string& text);
    std::string JournalFailureText() const;
    // The hidden part and staged files a killed run may have left for `e`.
    void RemoveLeftovers(const JournalEntry& e) const;
    // A failed attempt of the current file: wait and retry, and after the
    // limit ask Retry/Cancel; Cancel rolls back.
    void AttemptFailed(const std::string& text);
    void RollBack();
    // False when the state could not be written (the failure noted).
    bool RecordInstalledVersions();
    // The holding folder goes once it is empty.
    void RemoveEmptyHolding() const;
    // Why the journal's files are not the ones it names ("" when they are).
    std::string JournalMismatch() const;
    // Whether the file at `path` verifies against the signature of `e`
    // and has its hash; the reason in *why when not.
    bool VerifiedAs(const JournalEntry& e, const std::string& path, std::string* why) const;
    std::string Holding() const;
    std::string Source(const JournalEntry& e) const;
    std::string SignatureOf(const JournalEntry& e) const;
    std::string Destination(const JournalEntry& e, bool create) const;
    std::string Backup(const std::string& destination) const;
    std::string Temp(const std::string& destination) const;
    // Starts the installer `windowsName` when this run put it in place;
    // true when it runs (DoInstallers then polls it), false when it is not
    // there or could not start (the failure told).
    bool StartInstaller(const char* windowsName, const std::vector<std::string>& arguments,
                        const std::string& failureText, const std::string& failureCaption);
    // Polls the running installer; true while it runs.
    bool InstallerRuns();

    VigiloOptions m_options;
    VigiloUi& m_ui;
    State m_state = State::Start;
    int m_exit = kExitDone;
    int m_delayMs = 0;
    HANDLE m_watcherMutex = nullptr;
    std::string m_shortName;
    int m_polls = 0;
    Journal m_journal;
    size_t m_index = 0;
    int m_failures = 0;
    bool m_journalWritten = false;
    bool m_recovering = false;      // this run follows a journal a killed or unfinished run left
    bool m_foreignJournal = false;  // a journal this user may not read stands at its name
    // The installers' pass: which one is next, the one running.
    int m_installerStep = 0;
    HANDLE m_installer = nullptr;
    std::string m_installerPath;
    std::chrono::steady_clock::time_point m_installerStart;
    std::chrono::steady_clock::time_point m_installerNoted;
    patchwell::UpgradeTrust m_trust;
    patchwell::InstalledState m_installed;  // the client folder's installed state
};

}  // namespace vigilo
