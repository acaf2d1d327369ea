// The privilege tables: for every security client kind the options a program
// may offer, each a bit in one of the kind's permission words of the
// user-rights record, and where in the record those words lie.  The tables
// are data files turned into constant arrays at build time.
#pragma once

#include "platform/export.h"
#include "platform/wintypes.h"

#include <cstddef>
#include <cstdint>

// The security client kind of a program (-1: none).
enum _CT_ENUM : int {
    CT_NONE = -1,
    CT_DOCKETRY = 0,
    CT_KIND_LAST = 13,
};
constexpr int ZAV_SECURITY_KINDS = 14;

// One option of a privilege table; a table ends with a row whose string id
// is 0.  The row's index is the option number.
struct _PrivilegeStruct {
    int32_t nStringId;
    uint32_t dwMask;
    int16_t nWordKind;
};

// A kind: its display name and the number of its table in the rows below.
struct PrivilegeKind {
    int32_t nNameId;
    int32_t nTable;
};
// A kind's permission words: record offsets of word kinds 1-4, -1 for none.
struct PermissionWordRow {
    int32_t nKind;
    int32_t nOffset1;
    int32_t nOffset2;
    int32_t nOffset3;
    int32_t nOffset4;
};
// Naming a right from its place: offset, kind of the naming table, word kind.
struct PrivilegeAddress {
    int32_t nOffset;
    int32_t nKind;
    int16_t nWordKind;
};

extern const _PrivilegeStruct g_privilegeRows[];
extern const std::size_t g_privilegeRows_count;
extern const PrivilegeKind g_privilegeKinds[];
extern const std::size_t g_privilegeKinds_count;
extern const PermissionWordRow g_permissionWords[];
extern const std::size_t g_permissionWords_count;
extern const PrivilegeAddress g_privilegeAddresses[];
extern const std::size_t g_privilegeAddresses_count;

// The string id of a kind's display name; 0 outside 0-13.
ZAV_API int GetPrivilegeClientNames(int kind);
// The number of options of a kind's table (0 outside 0-13).
ZAV_API int GetPrivilegeCount(int kind);
// The row of an option.  An option outside the kind's table, or a kind
// outside 0-13, gives the end row (string id 0, no bit), never a row of
// another table.
ZAV_API const _PrivilegeStruct& GetClientPrivileges(int kind, int option);
// The record offset of a kind's word for a word kind; -1 when it has none.
ZAV_API int GetPermissionWordOffset(int kind, int wordKind);
