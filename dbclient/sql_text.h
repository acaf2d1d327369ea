// Small text helpers of the statement builder: numbers written in the "C"
// form whatever the user's locale, date texts checked before they go into
// a statement, and integer values read from a record slot by its length.
#pragma once

#include "dbclient/schema_model.h"
#include "platform/cstring.h"

#include <cstddef>
#include <cstdint>

namespace kpxsql {

// "%f" of value with a point as the decimal separator.
CString FixedText(double value);
// True when text reads as a date and time (the system's own date parser).
bool IsDateText(const char* text);
// The integer in the slot of a tinyint, smallint or int column, read by the
// node's length (1 byte unsigned, 2 bytes signed, else 4 bytes signed).
int32_t ReadSlotInteger(const tagKPXSQLFIELDNODE& node, const void* record);
// The bind type that fills exactly the node's length for a tinyint or
// smallint slot.
uint32_t SlotIntegerBindType(const tagKPXSQLFIELDNODE& node);
}  // namespace kpxsql
