// The installed state of the client folder: per item installed by an
// upgrade, the signed version it was installed under.  It lives in the
// client folder as ".vigilo-installed" (a hidden name, so never an item's),
// written by the watcher with the files it puts in place (and by the
// client when it puts a new watcher in place), replaced whole so that a
// kill leaves the old state or the new one.  An item whose signed version
// is older than its record is never installed again: a file once signed
// cannot be served again to go back.  No record (an installation from
// before this file, an item never upgraded): no bar.
//
// Text form, one record a line:
//   vigilo-installed 1
//   item <version> <name>      (name to the line's end)
//   end
//
// A state that cannot be read whole (cut short, emptied, damaged, not
// readable) or a name that is not a regular file (a folder, a link) is
// never written over: the writer sets it aside (".vigilo-installed.
// set-aside-<UTC time>") and keeps every complete, well-formed item line of
// it.  The writers (watcher and client) hold the lock on the client folder
// around reading, changing and writing it, so no write is lost; each write
// goes through a part file of its own name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace patchwell {

constexpr const char* kInstalledStateName = ".vigilo-installed";

struct InstalledItem {
    std::string name;
    std::string version;
};

struct InstalledState {
    std::vector<InstalledItem> items;
};

// The text, and the reverse; false for any text this writer would not
// produce.
std::string FormatInstalledState(const InstalledState& state);
bool ParseInstalledState(std::string_view text, InstalledState* state);
// What a damaged text still says: every complete line (ended by its line
// feed) that is a well-formed item record, the first of each name.
InstalledState SalvageInstalledState(std::string_view text);

// A version text as the state holds it: 1 to 64 characters, no blank or
// control character.
bool IsStateVersion(std::string_view version);
// Whether the record (name, version) reads back as itself.
bool IsRecordable(std::string_view name, std::string_view version);

// Reads the client folder's state: 1 read whole, 0 none, -1 damaged or not
// a regular file (*state then holds what SalvageInstalledState keeps of
// it: the records that still bar going back).  It changes nothing.
int ReadInstalledState(const std::string& clientFolder, InstalledState* state);

// What an update of the state did.
struct InstalledStateUpdate {
    int error = 0;            // 0 when written, else the errno (the state is then as it was)
    bool damaged = false;     // the state found could not be read whole, or was not a regular file
    std::string setAside;     // the name the damaged state now has ("" when none)
    size_t kept = 0;          // records of the damaged state kept
    std::vector<std::string> refused;  // names whose record would not read back: not recorded
};

// Under the client folder's lock: reads the state (a damaged one set aside
// as above), records each of `changes` (RecordInstalled; one that would
// not read back is refused and left out) and replaces the state whole.
InstalledStateUpdate UpdateInstalledState(const std::string& clientFolder, const std::vector<InstalledItem>& changes);
// The client log's lines for what an update did (none for a plain write).
std::vector<std::string> InstalledStateNotes(const std::string& clientFolder, const InstalledStateUpdate& update);

// Removes, under the lock, the part files writers killed before their
// commit left beside the state (those of earlier versions too); how many.
int RemoveStaleInstalledStateParts(const std::string& clientFolder);

// The record of `name` (ASCII case ignored), or null.
const InstalledItem* FindInstalled(const InstalledState& state, std::string_view name);
// Sets the record of `name` to `version`; an empty version (a file put in
// place unsigned) removes it.  False (nothing changed) for a record that
// would not read back.
bool RecordInstalled(InstalledState* state, std::string_view name, std::string_view version);
// Whether the signed version `version` of `name` is older than its
// record; the recorded version then in `recorded`.
bool OlderThanInstalled(const InstalledState& state, std::string_view name, const std::string& version,
                        std::string* recorded);

}  // namespace patchwell
