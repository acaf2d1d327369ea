// The watcher's journal: what each file's step is and whether the run has
// reached its clean-up.  It lives in the holding folder as ".vigilo-journal",
// is written beside itself, synced and renamed over the old one (the folder
// synced too), so after a kill it is one whole version.  A watcher that
// finds it recovers from it before anything else.
//
// Text form, one record a line:
//   vigilo-journal 1
//   client <type>
//   phase <replace|installers|cleanup>
//   file <state> <had-old 0|1> <size> <name>      (name to the line's end)
//   end
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vigilo {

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

// Reads the journal of the holding folder: 1 read, 0 none, -1 unreadable
// or damaged.
int ReadJournal(const std::string& holdingFolder, Journal* journal);
// Writes it beside, syncs, renames over, syncs the folder.  False on failure.
bool WriteJournal(const std::string& holdingFolder, const Journal& journal);
bool RemoveJournal(const std::string& holdingFolder);

}  // namespace vigilo
