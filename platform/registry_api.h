// The registry layer: Windows-style calls over one SQLite database per root
// key.  HKEY_LOCAL_MACHINE lives in a system folder (default
// /var/lib/orvanta/registry/HKLM.db), HKEY_CURRENT_USER under
// $XDG_CONFIG_HOME/orvanta/ (default ~/.config/orvanta/HKCU.db); the
// environment variable ORVANTA_REGISTRY_DIR moves both ($DIR/HKLM.db and
// $DIR/HKCU.db; the machine hive there only when it and every folder of its
// path belong to root or to the owner of the program's folder, none is a
// link and nobody else may write them or put another in their place; it is
// then opened through the folder as checked).  HKEY_CLASSES_ROOT is HKEY_LOCAL_MACHINE's
// "SOFTWARE\Classes".  Key paths and value names
// compare without regard to case.  The calls answer the Windows codes
// (ERROR_SUCCESS, 2 not found, 5 access denied, 234 more data ...); a root
// whose database file cannot be written refuses writes with 5.
#pragma once

#include "platform/export.h"
#include "platform/wintypes.h"

#include <string>
#include <vector>

HKEY__* const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY__*>(static_cast<uintptr_t>(0x80000000u));
HKEY__* const HKEY_CURRENT_USER = reinterpret_cast<HKEY__*>(static_cast<uintptr_t>(0x80000001u));
HKEY__* const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY__*>(static_cast<uintptr_t>(0x80000002u));
HKEY__* const HKEY_USERS = reinterpret_cast<HKEY__*>(static_cast<uintptr_t>(0x80000003u));

using REGSAM = DWORD;
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

ZAV_API LONG RegOpenKeyEx(HKEY root, const char* subKey, DWORD options, REGSAM access, HKEY* result);
ZAV_API LONG RegCreateKeyEx(HKEY root, const char* subKey, DWORD reserved, char* className,
                            DWORD options, REGSAM access, void* security, HKEY* result,
                            DWORD* disposition);
ZAV_API LONG RegCloseKey(HKEY key);
// `type` and `size` may be null; with a null `data` the size is reported.
// A buffer too small answers ERROR_MORE_DATA (234) with the needed size.
ZAV_API LONG RegQueryValueEx(HKEY key, const char* name, DWORD* reserved, DWORD* type, BYTE* data,
                             DWORD* size);
ZAV_API LONG RegSetValueEx(HKEY key, const char* name, DWORD reserved, DWORD type,
                           const BYTE* data, DWORD size);
ZAV_API LONG RegDeleteValue(HKEY key, const char* name);
// Deletes a sub-key that has no sub-keys of its own.
ZAV_API LONG RegDeleteKey(HKEY key, const char* subKey);
ZAV_API LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* reserved,
                          char* className, DWORD* classSize, void* lastWrite);
ZAV_API LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* reserved,
                          DWORD* type, BYTE* data, DWORD* dataSize);

// The database file that holds a root key's hive at this moment (after
// ORVANTA_REGISTRY_DIR and XDG_CONFIG_HOME); empty for a root without one.
ZAV_API std::string RegHiveFile(HKEY root);
// Why the machine hive that ORVANTA_REGISTRY_DIR names is not used ("" when
// it is, or the variable names none).  Then machine settings are read from
// the fixed hive and none is written: every write to HKEY_LOCAL_MACHINE
// (and HKEY_CLASSES_ROOT) answers ERROR_ACCESS_DENIED and a notice says why.
ZAV_API std::string RegMachineHiveRefusal();
// Whether a root's hive may be written: its file (or, before it exists, its
// folder) and the folder carry write permission for this user.  For the
// superuser, who passes every permission check, a hive whose mode has no
// write bit at all counts as read-only, so "chmod a-w" stands for "not an
// administrator" in every case.
ZAV_API bool RegHiveWritable(HKEY root);
// Where the registry's notices go (a machine hive it did not take, and
// why); each is given once per process.  Without a sink they go to
// standard error.
using RegNoticeSink = void (*)(const char* line);
ZAV_API void RegSetNoticeSink(RegNoticeSink sink);
// Closes the cached database connections of this process (tests use it when
// they move ORVANTA_REGISTRY_DIR; open key handles stay valid and reconnect).
ZAV_API void RegCloseHives();

// REG_MULTI_SZ images: each item with its terminating zero, then one more
// zero.  Empty items cannot be stored (they would end the list) and are left
// out; reading stops at the first empty item or at the end of the data.
ZAV_API std::string RegMultiSzImage(const std::vector<std::string>& items);
ZAV_API std::vector<std::string> RegMultiSzItems(const BYTE* data, DWORD size);
