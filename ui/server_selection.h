// The registered servers: the user's list under HKEY_CURRENT_USER and the
// machine-wide copy under HKEY_LOCAL_MACHINE, one sub-key per server.  These
// are the decisions of the server-selection and registration dialogs, kept
// apart from the windows.
#pragma once

#include "platform/cstring.h"
#include "platform/export.h"
#include "platform/registry_api.h"

#include <string>
#include <vector>

constexpr const char* ZAV_SERVERS_KEY = "SOFTWARE\\Orvanta\\Sonvale\\Client\\Servers";
constexpr int ZAV_SERVER_NAME_MAX = 119;

struct ServerEntry {
    CString name;
    CString protocol;  // the RPC protocol sequence as stored
    CString address;
    CString uuid;
    DWORD isDefault = 0;
};

// "TCP/IP" <-> "ncacn_ip_tcp" and the other four.  A stored value outside
// the table is shown empty; a shown value outside it is stored unchanged.
ZAV_API CString ProtocolSequenceFromShown(const CString& shown);
ZAV_API CString ShownProtocolFromSequence(const CString& sequence);
ZAV_API const char* const* ShownProtocolNames(int* count);

// A typed name may become a sub-key: not empty, no backslash, at most 119
// characters, not "." or "..".
ZAV_API bool IsValidServerName(const char* name);

// The entries of a hive's list in registry order.
ZAV_API std::vector<ServerEntry> ReadServerEntries(HKEY hive);
ZAV_API bool ServerEntryExists(HKEY hive, const char* name);
// The default entry of a hive; the last one enumerated wins.  1 when found.
ZAV_API int LoadFromRegistry(HKEY hive, CString& address, CString& protocol);
// Copies every entry of one hive's list into the other's: 1 when every
// write succeeded (or there was nothing to copy), 0 otherwise.
ZAV_API int CopySettings(HKEY from, HKEY to);
// Writes the current local time as the list's "Timestamp": 1 on success.
ZAV_API int StampModifiedTime(HKEY hive);
// Copies the machine-wide list to the user when it is newer (or the user's
// list has no time stamp).
ZAV_API void CheckAndCopyCurrentUserSettings();
// Whether the machine-wide list can be written (writes "Test" = 1).
ZAV_API bool MachineServerListWritable();

// The addresses of the hosted service that moved: an address that holds a
// retired name is replaced whole by the current name it maps to.
struct HostedAddressRewrite {
    std::string retired;
    std::string current;
};
ZAV_API void SetHostedAddressRewrites(std::vector<HostedAddressRewrite> rewrites);
// The deployment's table: the values of the machine-wide key
// "SOFTWARE\Orvanta\Sonvale\Client\HostedAddressRewrites", each named
// after a retired host name with the current name as its text.  Used when
// the program has set none.
constexpr const char* ZAV_HOSTED_REWRITES_KEY = "SOFTWARE\\Orvanta\\Sonvale\\Client\\HostedAddressRewrites";
ZAV_API std::vector<HostedAddressRewrite> ReadHostedAddressRewrites();
ZAV_API CString RewriteHostedAddress(const CString& address);

// The user's list as the selection dialog shows it: addresses lower-cased
// and rewritten, the results written back.
ZAV_API std::vector<ServerEntry> RefreshServerEntries();

enum class SaveServerResult {
    Saved,
    InvalidName,    // refused before any change
    NameTaken,      // another entry has the name: ask, then save with overwrite
    Failed,         // the registry refused a write
};
// What the registration dialog's OK writes: the former entry (when renamed)
// is removed, the entry of the name gets the address, the protocol sequence
// of the shown protocol, an empty UUID and "IsDefault" 0.
ZAV_API SaveServerResult SaveServerEntry(const char* formerName, const char* name, const char* address,
                                         const char* shownProtocol, bool overwrite);
ZAV_API int DeleteServerEntry(const char* name);
// "IsDefault" 1 on the entry of that name (exact comparison), 0 elsewhere.
ZAV_API int SetDefaultServer(const char* name);
ZAV_API int ClearDefaultServer();
// The user's list copied into the machine-wide list, which is stamped: 1 on
// success, 0 when any write failed.
ZAV_API int SaveServersForAllUsers();
