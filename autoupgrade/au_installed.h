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
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace patchwell {

constexpr const char* kInstalledStateName = ".vigilo-installed";
// The part file a write of the state goes through (beside it, renamed over it).
constexpr const char* kInstalledStatePartSuffix = ".part";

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

// A version text as the state holds it: 1 to 64 characters, no blank or
// control character.
bool IsStateVersion(std::string_view version);

// Reads the client folder's state: 1 read, 0 none, -1 unreadable or
// damaged (an empty state is then used: no bar).
int ReadInstalledState(const std::string& clientFolder, InstalledState* state);
// Replaces the state file whole (written beside it, synced, renamed over
// it, the folder synced); 0 or the errno.
int WriteInstalledState(const std::string& clientFolder, const InstalledState& state);

// The record of `name` (ASCII case ignored), or null.
const InstalledItem* FindInstalled(const InstalledState& state, std::string_view name);
// Sets the record of `name` to `version`; an empty version (a file put in
// place unsigned) removes it.
void RecordInstalled(InstalledState* state, std::string_view name, std::string_view version);
// Whether the signed version `version` of `name` is older than its
// record; the recorded version then in `recorded`.
bool OlderThanInstalled(const InstalledState& state, std::string_view name, const std::string& version,
                        std::string* recorded);

}  // namespace patchwell
