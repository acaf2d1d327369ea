// The remote database channel's bind lengths (beside its procedure tables,
// remote_db_procedures.h): the length that a column bound with length 0
// takes from its bind type, DB-Library's sizes.  The channel's client fills
// the lengths it sends from this table, and the test server reads the binds
// it receives with it, so both agree on a row's layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace zav_remote_db {

// Indexed by bind type.  0: the caller must give the length (13, a varying
// binary bind, takes its target's size, which only the caller knows).
inline constexpr uint32_t kDefaultBindLengths[] = {
    0,   // 0
    1,   // 1
    2,   // 2
    4,   // 3
    1,   // 4
    1,   // 5
    1,   // 6
    8,   // 7
    8,   // 8
    8,   // 9
    1,   // 10
    1,   // 11
    258, // 12
    0,   // 13 varying binary
    4,   // 14
    4,   // 15
    4,   // 16
    19,  // 17
    19,  // 18
    19,  // 19
    19,  // 20
};
static_assert(std::size(kDefaultBindLengths) == 21, "bind types 0 to 20");

// The length a bind of length 0 takes from its type; 0 for a type the table
// does not know.
constexpr uint32_t DefaultBindLength(uint32_t type)
{
    return type < std::size(kDefaultBindLengths) ? kDefaultBindLengths[type] : 0;
}

}  // namespace zav_remote_db
