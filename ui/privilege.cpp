// Look-ups in the privilege tables; every index is checked against the
// table it reads.
#include "ui/privilege.h"

#include <array>

namespace {

// Cuts one joined array of option rows into a table per kind and answers bounded look-ups in it.
// The spans are worked out once, at the first look-up, and the count and the row look-up both go
// through them. A kind or option out of range yields 0, -1 or the zeroed end row, so a caller
// tests nStringId and needs no null check.
const _PrivilegeStruct kEndRow = {0, 0, 0};

// Where each table begins in the joined rows and how many options it has.
struct TableSpan {
    std::size_t first = 0;
    int count = 0;
};

const std::array<TableSpan, ZAV_SECURITY_KINDS>& Spans()
{
    static const std::array<TableSpan, ZAV_SECURITY_KINDS> spans = [] {
        std::array<TableSpan, ZAV_SECURITY_KINDS> bykind{};
        std::array<TableSpan, ZAV_SECURITY_KINDS> tables{};
        std::size_t table = 0;
        std::size_t start = 0;
        // A row with string id 0 closes a table. With the ids 5, 7, 0, 9, 0 the tables become {0,
        // 2} and {3, 1}; rows after the last end row belong to no table.
        for (std::size_t i = 0; i < g_privilegeRows_count && table < tables.size(); ++i) {
            if (g_privilegeRows[i].nStringId == 0) {
                tables[table] = {start, static_cast<int>(i - start)};
                ++table;
                start = i + 1;
            }
        }
        for (std::size_t k = 0; k < bykind.size() && k < g_privilegeKinds_count; ++k) {
            const int t = g_privilegeKinds[k].nTable;
            // A kind whose table number was not reached above keeps the empty span, so its count
            // is 0 and its options give the end row.
            if (t >= 0 && static_cast<std::size_t>(t) < table)
                bykind[k] = tables[static_cast<std::size_t>(t)];
        }
        return bykind;
    }();
    return spans;
}

bool ValidKind(int kind)
{
    return kind >= 0 && kind < ZAV_SECURITY_KINDS;
}

}

int GetPrivilegeClientNames(int kind)
{
    if (!ValidKind(kind) || static_cast<std::size_t>(kind) >= g_privilegeKinds_count)
        return 0;
    return g_privilegeKinds[kind].nNameId;
}

int GetPrivilegeCount(int kind)
{
    return ValidKind(kind) ? Spans()[static_cast<std::size_t>(kind)].count : 0;
}

const _PrivilegeStruct& GetClientPrivileges(int kind, int option)
{
    if (!ValidKind(kind))
        return kEndRow;
    const TableSpan& span = Spans()[static_cast<std::size_t>(kind)];
    if (option < 0 || option >= span.count)
        return kEndRow;
    return g_privilegeRows[span.first + static_cast<std::size_t>(option)];
}

int GetPermissionWordOffset(int kind, int wordKind)
{
    if (wordKind < 1 || wordKind > 4)
        return -1;
    for (std::size_t i = 0; i < g_permissionWords_count; ++i)
        if (g_permissionWords[i].nKind == kind) {
            const PermissionWordRow& row = g_permissionWords[i];
            const int32_t offsets[4] = {row.nOffset1, row.nOffset2, row.nOffset3, row.nOffset4};
            // Word kinds start at 1 and the array at 0, so word kind 3 takes nOffset3.
            return offsets[wordKind - 1];
        }
    return -1;
}
