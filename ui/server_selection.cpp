// The server lists in the registry: reading, copying, stamping, the default
// entry, saving an entry under a checked name.
#include "ui/server_selection.h"

#include "common/registry.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <tuple>

namespace {

// Keeps a server list as one registry sub-key per server and moves it between the user's hive and
// the machine-wide one. Whole entries are read through ReadEntry and written through WriteEntry,
// so both hives share one layout. The "Timestamp" on the parent key decides whether the machine's
// list replaces entries of the user's; publishing copies the other way and stamps the machine's
// list. A name given by a caller is checked before it becomes part of a key path.
struct ProtocolName {
    const char* shown;
    const char* stored;
};
constexpr std::array<ProtocolName, 5> kProtocols = {{
    {"TCP/IP", "ncacn_ip_tcp"},
    {"IPX/SPX", "ncacn_spx"},
    {"NetBEUI", "ncacn_np"},
    {"HTTP", "ncacn_http"},
    {"HTTPS", "ncacn_https"},
}};
// Must hold the same names in the same order as kProtocols: ShownProtocolNames returns this array
// with the size of that one.
const char* const kShownNames[] = {"TCP/IP", "IPX/SPX", "NetBEUI", "HTTP", "HTTPS"};

// The table set by the program. Empty means none was set, and RewriteHostedAddress then reads the
// registry instead.
std::vector<HostedAddressRewrite>& Rewrites()
{
    static std::vector<HostedAddressRewrite> rewrites;
    return rewrites;
}

CString EntryPath(const char* name)
{
    CString path(ZAV_SERVERS_KEY);
    path += "\\";
    path += name;
    return path;
}

std::vector<CString> SubKeyNames(HKEY hive)
{
    std::vector<CString> names;
    CRegistry servers(ZAV_SERVERS_KEY, hive, 0, 1);
    if (!servers.GetOpened())
        return names;
    for (DWORD i = 0;; ++i) {
        char name[256] = {};
        // The call overwrites the size with the length of the name it found, so it is set anew for
        // each index.
        DWORD size = sizeof name;
        // The end of the list and a real error both stop here; the names found so far are
        // returned.
        if (RegEnumKeyEx(servers.GetHandle(), i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name);
    }
    return names;
}

// When the sub-key cannot be opened the entry still carries its name, with the other fields at
// their defaults.
ServerEntry ReadEntry(HKEY hive, const CString& name)
{
    ServerEntry entry;
    entry.name = name;
    CRegistry key(EntryPath(name.GetString()).GetString(), hive, 0, 1);
    if (!key.GetOpened())
        return entry;
    key.GetValue("Protocol", entry.protocol);
    key.GetValue("Address", entry.address);
    key.GetValue("UUID", entry.uuid);
    unsigned long flag = 0;
    if (key.GetValue("IsDefault", &flag))
        entry.isDefault = static_cast<DWORD>(flag);
    return entry;
}

int WriteEntry(HKEY hive, const ServerEntry& entry)
{
    CRegistry key(EntryPath(entry.name.GetString()).GetString(), hive, 1, 0);
    if (!key.GetOpened())
        return 0;
    int ok = key.SetValue("Protocol", entry.protocol.GetString(), REG_SZ);
    // With &= the later values are still written after one has failed, and the result stays 0.
    ok &= key.SetValue("Address", entry.address.GetString(), REG_SZ);
    ok &= key.SetValue("UUID", entry.uuid.GetString(), REG_SZ);
    ok &= key.SetValue("IsDefault", static_cast<unsigned long>(entry.isDefault));
    return ok;
}

// The "Timestamp" as (year, month, day, hour, minute, second).
bool ReadTimestamp(HKEY hive, std::tuple<int, int, int, int, int, int>& when)
{
    CRegistry servers(ZAV_SERVERS_KEY, hive, 0, 1);
    CString text;
    if (!servers.GetOpened() || !servers.GetValue("Timestamp", text))
        return false;
    int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
    // All six numbers must be read; a partly readable text counts as no time stamp.
    if (std::sscanf(text.GetString(), "%d/%d/%d %d:%d:%d", &month, &day, &year, &hour, &minute, &second) != 6)
        return false;
    // The year goes first because tuples compare from left to right: 12/31/2023 becomes (2023, 12,
    // 31, ...) and sorts before 01/01/2024, although its month is greater.
    when = {year, month, day, hour, minute, second};
    return true;
}

}

CString ProtocolSequenceFromShown(const CString& shown)
{
    for (const auto& p : kProtocols)
        if (shown.Compare(p.shown) == 0)
            return p.stored;
    return shown;
}

CString ShownProtocolFromSequence(const CString& sequence)
{
    for (const auto& p : kProtocols)
        if (sequence.Compare(p.stored) == 0)
            return p.shown;
    return CString();
}

const char* const* ShownProtocolNames(int* count)
{
    if (count)
        *count = static_cast<int>(kProtocols.size());
    return kShownNames;
}

bool IsValidServerName(const char* name)
{
    if (!name || !*name)
        return false;
    const CString text(name);
    // A backslash would make the name a path to a nested key instead of one sub-key.
    if (text.GetLength() > ZAV_SERVER_NAME_MAX || text.Find('\\') >= 0)
        return false;
    if (text.Compare(".") == 0 || text.Compare("..") == 0)
        return false;
    for (int i = 0; i < text.GetLength(); ++i)
        if (static_cast<unsigned char>(text.GetString()[i]) < 0x20)
            return false;
    return true;
}

std::vector<ServerEntry> ReadServerEntries(HKEY hive)
{
    std::vector<ServerEntry> entries;
    for (const CString& name : SubKeyNames(hive))
        entries.push_back(ReadEntry(hive, name));
    return entries;
}

bool ServerEntryExists(HKEY hive, const char* name)
{
    if (!IsValidServerName(name))
        return false;
    CRegistry key(EntryPath(name).GetString(), hive, 0, 1);
    return key.GetOpened() != 0;
}

// The address and the protocol are left as they were when no entry is the default.
int LoadFromRegistry(HKEY hive, CString& address, CString& protocol)
{
    int found = 0;
    for (const ServerEntry& entry : ReadServerEntries(hive)) {
        if (entry.isDefault) {
            address = entry.address;
            protocol = entry.protocol;
            found = 1;
        }
    }
    return found;
}

int CopySettings(HKEY from, HKEY to)
{
    CRegistry source(ZAV_SERVERS_KEY, from, 0, 1);
    if (!source.GetOpened())
        return 1;
    // Opened before the entries are read, so a target that cannot be opened gives 0 even when the
    // source has no entries.
    CRegistry target(ZAV_SERVERS_KEY, to, 1, 0);
    if (!target.GetOpened())
        return 0;
    int ok = 1;
    // Merges: an entry of the same name is overwritten, while entries that only the target has
    // stay.
    for (const ServerEntry& entry : ReadServerEntries(from))
        ok &= WriteEntry(to, entry);
    return ok;
}

int StampModifiedTime(HKEY hive)
{
    CRegistry servers(ZAV_SERVERS_KEY, hive, 1, 0);
    if (!servers.GetOpened())
        return 0;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64] = {};
    // The order month, day, year must match the sscanf pattern in ReadTimestamp.
    std::strftime(text, sizeof text, "%m/%d/%Y %H:%M:%S", &local);
    return servers.SetValue("Timestamp", text, REG_SZ);
}

void CheckAndCopyCurrentUserSettings()
{
    std::tuple<int, int, int, int, int, int> machine, user;
    // Without a readable machine stamp there is nothing to compare with, and the user's list stays
    // as it is.
    if (!ReadTimestamp(HKEY_LOCAL_MACHINE, machine))
        return;
    // The comparison is reached only when the user's stamp was read; equal stamps copy nothing.
    if (!ReadTimestamp(HKEY_CURRENT_USER, user) || user < machine) {
        CopySettings(HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER);
        // Stamped with the present time, so that the next call does not copy the same list over
        // the user's later changes.
        StampModifiedTime(HKEY_CURRENT_USER);
    }
}

bool MachineServerListWritable()
{
    CRegistry servers(ZAV_SERVERS_KEY, HKEY_LOCAL_MACHINE, 1, 0);
    return servers.GetOpened() && servers.SetValue("Test", 1UL);
}

void SetHostedAddressRewrites(std::vector<HostedAddressRewrite> rewrites)
{
    Rewrites() = std::move(rewrites);
}

std::vector<HostedAddressRewrite> ReadHostedAddressRewrites()
{
    std::vector<HostedAddressRewrite> rewrites;
    CRegistry key(ZAV_HOSTED_REWRITES_KEY, HKEY_LOCAL_MACHINE, 0, 1);
    if (!key.GetOpened())
        return rewrites;
    for (DWORD i = 0;; ++i) {
        char name[256] = {};
        DWORD nameSize = sizeof name;
        BYTE data[256] = {};
        // One byte is kept back: the buffer is zeroed, so the text ends even when the stored value
        // lacks its terminator.
        DWORD dataSize = sizeof data - 1;
        DWORD type = 0;
        const LONG rc = RegEnumValue(key.GetHandle(), i, name, &nameSize, nullptr, &type, data, &dataSize);
        // A name or text too long for the buffers is passed over; the loop goes on with the next
        // index.
        if (rc == ERROR_MORE_DATA)
            continue;
        if (rc != ERROR_SUCCESS)
            break;
        if (type == REG_SZ && name[0])
            rewrites.push_back({name, reinterpret_cast<const char*>(data)});
    }
    return rewrites;
}

CString RewriteHostedAddress(const CString& address)
{
    // The program's table replaces the registry's as a whole; the two are not merged.
    const std::vector<HostedAddressRewrite> table = Rewrites().empty() ? ReadHostedAddressRewrites() : Rewrites();
    // The first match wins. An empty retired name would be found in any address, so it is skipped.
    // With "oldhost" mapped to "newhost", "oldhost:443" becomes "newhost", without the port.
    for (const HostedAddressRewrite& r : table)
        if (!r.retired.empty() && address.Find(r.retired.c_str()) >= 0)
            return CString(r.current.c_str());
    return address;
}

std::vector<ServerEntry> RefreshServerEntries()
{
    std::vector<ServerEntry> entries = ReadServerEntries(HKEY_CURRENT_USER);
    for (ServerEntry& entry : entries) {
        // Lower-cased before the look-up, so a retired name has to be given in lower case to be
        // found here.
        entry.address.MakeLower();
        entry.address = RewriteHostedAddress(entry.address);
        // If the key cannot be opened the registry keeps its address, while the returned entry has
        // the rewritten one.
        CRegistry key(EntryPath(entry.name.GetString()).GetString(), HKEY_CURRENT_USER, 0, 0);
        if (key.GetOpened())
            key.SetValue("Address", entry.address.GetString(), REG_SZ);
    }
    return entries;
}

SaveServerResult SaveServerEntry(const char* formerName, const char* name, const char* address,
                                 const char* shownProtocol, bool overwrite)
{
    if (!IsValidServerName(name))
        return SaveServerResult::InvalidName;
    // An empty former name means a new entry, an equal one an edit in place, a different one a
    // rename.
    const bool renamed = formerName && *formerName && CString(formerName).Compare(name) != 0;
    const bool isNew = !formerName || !*formerName;
    // An edit in place skips this test, since it would find the entry itself and report its own
    // name as taken.
    if ((renamed || isNew) && !overwrite && ServerEntryExists(HKEY_CURRENT_USER, name))
        return SaveServerResult::NameTaken;
    // The former name is checked as well, so that a text with a backslash never reaches
    // DeleteSubKey.
    if (renamed && IsValidServerName(formerName)) {
        CRegistry servers(ZAV_SERVERS_KEY, HKEY_CURRENT_USER, 0, 0);
        if (servers.GetOpened())
            servers.DeleteSubKey(formerName);
    }
    ServerEntry entry;
    entry.name = name;
    entry.address = address ? address : "";
    entry.protocol = ProtocolSequenceFromShown(CString(shownProtocol ? shownProtocol : ""));
    entry.isDefault = 0;
    return WriteEntry(HKEY_CURRENT_USER, entry) ? SaveServerResult::Saved : SaveServerResult::Failed;
}

int DeleteServerEntry(const char* name)
{
    if (!IsValidServerName(name))
        return 0;
    CRegistry servers(ZAV_SERVERS_KEY, HKEY_CURRENT_USER, 0, 0);
    return servers.GetOpened() && servers.DeleteSubKey(name);
}

// Writes the flag on each entry, not just the chosen one, so that an earlier default is cleared. A
// name that is not in the list clears them all and still gives 1; ClearDefaultServer relies on
// this by passing null.
int SetDefaultServer(const char* name)
{
    int ok = 1;
    for (const CString& entryName : SubKeyNames(HKEY_CURRENT_USER)) {
        CRegistry key(EntryPath(entryName.GetString()).GetString(), HKEY_CURRENT_USER, 0, 0);
        const unsigned long flag = entryName.Compare(name ? name : "") == 0 ? 1 : 0;
        // The && sits inside the &=, so an entry that cannot be written does not keep the others
        // from being set.
        ok &= key.GetOpened() && key.SetValue("IsDefault", flag);
    }
    return ok;
}

int ClearDefaultServer()
{
    return SetDefaultServer(nullptr);
}

int SaveServersForAllUsers()
{
    const int copied = CopySettings(HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE);
    // The new stamp is what makes CheckAndCopyCurrentUserSettings fetch this list for users whose
    // own stamp is older.
    const int stamped = StampModifiedTime(HKEY_LOCAL_MACHINE);
    return copied && stamped;
}
