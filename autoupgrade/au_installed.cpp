// The installed state (see au_installed.h).  The reader takes outside
// bytes (whatever is in the client folder) and accepts only what the
// writer produces; what it does not accept is never written over.
#include "autoupgrade/au_installed.h"

#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "autoupgrade/au_parse.h"
#include "autoupgrade/au_plain_name.h"
#include "autoupgrade/set_aside.h"
#include "platform/small_file.h"

namespace patchwell {

namespace {

// The reader refuses a text with more records than this, salvage stops at this many, and
// UpdateInstalledState will not write a state its own reader refuses, so the one limit holds for
// reading and writing.
constexpr size_t kMaxItems = 10000;
constexpr size_t kMaxStateSize = 4u << 20;

}  // namespace

// Bytes are taken as unsigned char so that 0x80 and above pass; as a signed char they would be
// negative and fail the 0x20 test. A blank must be refused because the first blank in a record is
// what parts the version from the name.
bool IsStateVersion(std::string_view version)
{
    if (version.empty() || version.size() > 64) return false;
    for (unsigned char c : version)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

std::string FormatInstalledState(const InstalledState& state)
{
    std::string text = "vigilo-installed 1\n";
    for (const InstalledItem& item : state.items) text += "item " + item.version + " " + item.name + "\n";
    return text + "end\n";
}

// Strict reader: one wrong line refuses the whole text. The result is built in a local and moved
// out only after "end", so on false *state is untouched.
bool ParseInstalledState(std::string_view text, InstalledState* state)
{
    InstalledState out;
    bool header = false, end = false;
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        if (nl == std::string_view::npos) return false;  // every record ends its line
        std::string_view line = text.substr(0, nl);
        text = text.substr(nl + 1);
        if (end) return false;  // nothing after "end"
        if (!header) {
            if (line != "vigilo-installed 1") return false;
            header = true;
        } else if (line == "end") {
            end = true;
        } else if (line.substr(0, 5) == "item ") {
            line.remove_prefix(5);
            const size_t blank = line.find(' ');
            if (blank == std::string_view::npos) return false;
            const std::string_view version = line.substr(0, blank), name = line.substr(blank + 1);
            // A second record of a name, even in other letter case, makes the text damaged: two
            // versions for one item would leave the bar against older ones in doubt.
            if (!IsRecordable(name, version) || FindInstalled(out, name)) return false;
            out.items.push_back({std::string(name), std::string(version)});
            if (out.items.size() > kMaxItems) return false;
        } else {
            return false;
        }
    }
    if (!end) return false;
    *state = std::move(out);
    return true;
}

// Lenient counterpart of ParseInstalledState: header, "end" and unusable lines are passed over,
// and a missing header or "end" does not matter. Of two records with one name the first stays,
// where the strict reader refuses both.
InstalledState SalvageInstalledState(std::string_view text)
{
    InstalledState out;
    while (!text.empty() && out.items.size() < kMaxItems) {
        const size_t nl = text.find('\n');
        if (nl == std::string_view::npos) break;  // a line cut short says nothing
        std::string_view line = text.substr(0, nl);
        text = text.substr(nl + 1);
        if (line.substr(0, 5) != "item ") continue;
        line.remove_prefix(5);
        const size_t blank = line.find(' ');
        if (blank == std::string_view::npos) continue;
        const std::string_view version = line.substr(0, blank), name = line.substr(blank + 1);
        if (IsRecordable(name, version) && !FindInstalled(out, name))
            out.items.push_back({std::string(name), std::string(version)});
    }
    return out;
}

namespace {

std::string StatePath(const std::string& clientFolder) { return clientFolder + "/" + kInstalledStateName; }

// The state at its name: 1 read whole, 0 none, -1 damaged or not a regular
// file (*state then what is kept of it).
int ReadState(const std::string& path, InstalledState* state)
{
    std::string text;
    const SmallFileRead read = ReadSmallFile(path, kMaxStateSize, &text);
    if (read == SmallFileRead::Missing) {
        *state = InstalledState();
        return 0;
    }
    // A text that was read but does not parse is salvaged; a read that failed otherwise leaves no
    // text to salvage, so the state is empty. Both count as damaged.
    if (read == SmallFileRead::Read && ParseInstalledState(text, state)) return 1;
    *state = read == SmallFileRead::Read ? SalvageInstalledState(text) : InstalledState();
    return -1;
}

// The part file earlier writers gave the state, of one fixed name.
constexpr const char* kOldPartSuffix = ".part";

}  // namespace

int ReadInstalledState(const std::string& clientFolder, InstalledState* state)
{
    return ReadState(StatePath(clientFolder), state);
}

InstalledStateUpdate UpdateInstalledState(const std::string& clientFolder, const std::vector<InstalledItem>& changes)
{
    InstalledStateUpdate update;
    // Held until the function returns, so that reading, changing and writing are one step to other
    // writers. Releasing it earlier would let two updates start from the same state and one lose
    // its records.
    const FolderLock lock(clientFolder);
    if ((update.error = lock.error()) != 0) return update;
    const std::string path = StatePath(clientFolder);
    InstalledState state;
    update.damaged = ReadState(path, &state) < 0;
    bool keptName = false;
    if (update.damaged) {
        // Never written over: kept for the administrator under a name of
        // its own, and its well-formed records go on in the new state.
        update.kept = state.items.size();
        update.setAside = SetAsideKeepingName(path, &keptName);
        if (update.setAside.empty()) {
            // A failed set-aside ends the update before anything is written. EIO stands in when
            // errno is 0, as error 0 would tell the caller the state was written.
            update.error = errno ? errno : EIO;
            return update;
        }
    }
    // Changes apply in order, so the last one for a name wins. A refused one does not stop the
    // others.
    for (const InstalledItem& change : changes)
        if (!RecordInstalled(&state, change.name, change.version)) update.refused.push_back(change.name);
    const std::string text = FormatInstalledState(state);
    // What this writer writes, its reader reads back as it is.
    InstalledState back;
    // Also catches growth past the limit: 10000 records and one new name give 10001, which the
    // reader refuses, so the update ends with EINVAL and nothing is written.
    if (!ParseInstalledState(text, &back) || back.items.size() != state.items.size()) update.error = EINVAL;
    else update.error = WriteSmallFile(path, text, 0644);
    if (update.error && keptName) {
        // The damaged state is still at its name: its second name goes.
        RemoveSetAsideLink(update.setAside);
        // Emptied so that InstalledStateNotes says the state is left as it is instead of naming a
        // file that is gone.
        update.setAside.clear();
    }
    return update;
}

// For a damaged state, an empty setAside selects the "left as it is" line. The error line is
// separate and can follow either one.
std::vector<std::string> InstalledStateNotes(const std::string& clientFolder, const InstalledStateUpdate& update)
{
    std::vector<std::string> notes;
    const std::string path = StatePath(clientFolder);
    if (update.damaged && !update.setAside.empty())
        notes.push_back("the installed state " + path + " could not be read whole; it is set aside as " +
                        update.setAside + " and its " + std::to_string(update.kept) +
                        " well-formed records are kept");
    else if (update.damaged)
        notes.push_back("the installed state " + path + " could not be read whole; it is left as it is");
    for (const std::string& name : update.refused)
        notes.push_back("the installed version of " + name + " is not recorded: its record would not read back");
    if (update.error)
        notes.push_back("the installed state " + path + " cannot be written (error " + std::to_string(update.error) +
                        ": " + std::strerror(update.error) + ")");
    return notes;
}

// The lock keeps this from deleting the part file of an UpdateInstalledState still at work. When
// the lock cannot be had nothing is removed, and the 0 returned is the same as for nothing found.
int RemoveStaleInstalledStateParts(const std::string& clientFolder)
{
    const FolderLock lock(clientFolder);
    if (lock.error()) return 0;
    int removed = RemoveReplacementParts(clientFolder, kInstalledStateName);
    if (::unlink((StatePath(clientFolder) + kOldPartSuffix).c_str()) == 0) ++removed;
    return removed;
}

const InstalledItem* FindInstalled(const InstalledState& state, std::string_view name)
{
    // Sizes are compared first because strncasecmp looks at no more than name.size() characters:
    // without that test "foo" would match "foo.dll". The pointer returned goes into state.items
    // and holds only until that vector changes.
    for (const InstalledItem& item : state.items)
        if (item.name.size() == name.size() && ::strncasecmp(item.name.data(), name.data(), name.size()) == 0)
            return &item;
    return nullptr;
}

// The one test shared by both readers and RecordInstalled; loosening it in one place only would
// let records be written that do not read back.
bool IsRecordable(std::string_view name, std::string_view version)
{
    return IsStateVersion(version) && IsPlainItemName(name);
}

bool RecordInstalled(InstalledState* state, std::string_view name, std::string_view version)
{
    // A removal skips the test, since it writes no record. Removing a name that has none also
    // returns true.
    if (!version.empty() && !IsRecordable(name, version)) return false;
    for (size_t i = 0; i < state->items.size(); ++i) {
        InstalledItem& item = state->items[i];
        if (item.name.size() != name.size() || ::strncasecmp(item.name.data(), name.data(), name.size()) != 0)
            continue;
        // The loop ends at the first match, so the index is not used after the erase. A replaced
        // record also takes the new spelling of the name.
        if (version.empty()) state->items.erase(state->items.begin() + long(i));
        else item = {std::string(name), std::string(version)};
        return true;
    }
    if (!version.empty()) state->items.push_back({std::string(name), std::string(version)});
    return true;
}

bool OlderThanInstalled(const InstalledState& state, std::string_view name, const std::string& version,
                        std::string* recorded)
{
    const InstalledItem* item = FindInstalled(state, name);
    // An equal version is not older, so the same version may be installed again. *recorded is set
    // only when the answer is true.
    if (!item || CompareSignedVersions(version, item->version) >= 0) return false;
    *recorded = item->version;
    return true;
}

}  // namespace patchwell
