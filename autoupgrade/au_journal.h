// The watcher's journal: what each file's step is and whether the run has
// reached its clean-up.  It lives in the client folder as ".vigilo-journal"
// (never in the holding folder, where downloads are written, and no
// download can carry a hidden name), is written beside itself, synced and
// renamed over the old one (the folder synced too), so after a kill it is
// one whole version; the part file has a name of its own each time
// (ReplacementFile), and a recovery removes those a killed run left.  A watcher that finds it recovers from it before
// anything else, but only when the files are the ones it names: each
// download and each replaced file by its hash, the backups by the old
// file's hash.  A journal that cannot be read or does not match is set
// aside (renamed, kept for the administrator) and not followed.
//
// Text form, one record a line:
//   vigilo-journal 2
//   client <type>
//   phase <replace|installers|cleanup>
//   file <state> <had-old 0|1> <size> <new hash> <old hash or -> <name>
//                                                  (name to the line's end)
//   end
// Hashes are BLAKE2b-256 in lower-case hex.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace patchwell {

constexpr const char* kJournalName = ".vigilo-journal";

// A file's progress.  Pending: checked, nothing written.  BackedUp: the old
// file (when there was one) copied to its backup.  Staged: the new file
// written and synced beside the destination.  Replaced: renamed into place.
enum class FileState { Pending, BackedUp, Staged, Replaced };
enum class Phase { Replace, Installers, Cleanup };

struct JournalEntry {
    std::string name;  // the name as the command line gave it
    uint64_t size = 0; // the download's size at the check
    FileState state = FileState::Pending;
    bool hadOld = false;  // a destination existed and was backed up
    std::string newHash;  // of the download, checked against its signature
    std::string oldHash;  // of the old file (its backup), "" when none yet
};

struct Journal {
    int clientType = 0;
    Phase phase = Phase::Replace;
    std::vector<JournalEntry> entries;
};

// The journal's text, and the reverse; false for any text this writer
// would not produce (unknown record, bad number, a name that is not plain,
// a missing "end").
std::string FormatJournal(const Journal& journal);
bool ParseJournal(std::string_view text, Journal* journal);

// A plain file name: not empty, at most 255 bytes, no '/' or '\', no
// control character, not "." or "..", and not beginning with '-' or '.'
// (hidden names are the tools' own part files and this journal).
bool IsPlainName(std::string_view name);

// A hash as the journal writes it: 64 lower-case hex digits.
bool IsJournalHash(std::string_view text);

// Reads the journal of the client folder: 1 read, 0 none, -1 damaged (or
// not a regular file), -2 present but not readable by this process (its
// errno in *error): such a journal says nothing, and is left as it is.
int ReadJournal(const std::string& clientFolder, Journal* journal, int* error = nullptr);
// Replaces it whole (WriteSmallFile).  False on failure, errno set.
bool WriteJournal(const std::string& clientFolder, const Journal& journal);
bool RemoveJournal(const std::string& clientFolder);
// Removes the part files of journal writes a killed run left (those of
// earlier versions too).  Only for the watcher, which writes it alone.
void RemoveStaleJournalParts(const std::string& clientFolder);

// What became of a journal that was set aside.
struct JournalAside {
    std::string name;      // the name it now has ("" when it could not be moved)
    bool removed = false;  // it could not be moved and was removed instead
    std::string Text() const;  // the name, "(removed)", or why it is still there
};
// Renames the journal aside (".vigilo-journal.set-aside-<UTC time>", kept
// for the administrator); when it cannot be moved it is removed, so that
// it never stops a start.
JournalAside SetJournalAside(const std::string& clientFolder);

}  // namespace patchwell
